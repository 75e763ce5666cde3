/*
 * Supplies what the shared channel page leaves open for the USB sensors: the live value of the
 * shown channel, four range codes, the calibration dialog's starting values and the handover of
 * settings. The value is drawn when a channel's extras are shown and again after a calibration,
 * both times through ShowValue. Channel texts are read under the record's text lock, while the
 * measured value is read without a lock because it is a single number that another thread keeps
 * writing.
 */
#include "tessaro/setup/DevicePage2.h"

#include <mutex>

#include "tessaro/comm/RecordTextLock.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/setup/ModePageValues.h"
#include "tessaro/setup/ZeroDlg.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;
using P = CDeviceChannelPage;

namespace {

// Has to be defined before kTemplate, whose initialisation uses it.
const QStringList kDecimalChoices{"0", "1", "2", "3", "4", "5", "6"};
// The USB thread sends every module the code of its own channel.
constexpr int kUsbRangeCodes = 4;
// The USB calibration dialog always offers two points.
constexpr int kUsbPointIndex = 1;

}  // namespace

const DialogTemplate CDevicePage2::kTemplate{
    IDD,
    "",
    {0, 0, 391, 199},
    WS_CHILD,
    {
        {P::IDC_SENSOR_GROUP, K::GroupBox, {0, 0, 211, 198}, "Sensor Infomation"},
        {P::IDC_ICON0, K::Label, {5, 9, 39, 35}, "", SS_NOTIFY},
        {P::IDC_ICON0 + 1, K::Label, {58, 9, 39, 35}, "", SS_NOTIFY},
        {P::IDC_ICON0 + 2, K::Label, {111, 9, 39, 35}, "", SS_NOTIFY},
        {P::IDC_ICON0 + 3, K::Label, {164, 9, 39, 35}, "", SS_NOTIFY},
        {P::IDC_TITLE, K::Label, {5, 45, 198, 23}},
        {P::IDC_SENSOR_NAME, K::Label, {5, 68, 80, 13}},
        {P::IDC_RANGE_TEXT, K::Label, {86, 68, 117, 13}},
        {P::IDC_UNIT, K::Label, {5, 82, 49, 13}},
        {P::IDC_DECIMALS, K::DropDownList, {56, 82, 38, 89}, "", 0, kDecimalChoices},
        {P::IDC_VALUE, K::Label, {94, 82, 109, 25}},
        {P::IDC_RANGE, K::DropDownList, {5, 96, 88, 70}},
        {P::IDC_INVERSION, K::CheckBox, {5, 111, 88, 10}, "Inversion"},
        {P::IDC_UNIT_CHANGE, K::PushButton, {4, 122, 90, 14}, "Unit Change"},
        {P::IDC_CALIBRATION, K::PushButton, {4, 136, 90, 14}, "Calibration"},
        {P::IDC_SENSOR_PICTURE, K::Label, {94, 108, 110, 88}},
        {P::IDC_EXPERIMENT_GROUP, K::GroupBox, {212, 0, 178, 198}, "Experiment Setting"},
        {P::IDC_FRAME, K::Frame, {214, 9, 173, 187}, "", WS_HIDDEN},
    }};

CDevicePage2::CDevicePage2(CDeviceDlg* owner) : CDeviceChannelPage(kTemplate, owner, kUsbSensors) {}

CExperimentPage* CDevicePage2::MakeExperimentPage() { return new CExperimentPage2(this, this); }

// Without a channel the value label is emptied, so that no reading of an earlier channel stays on
// view.
void CDevicePage2::ShowChannelExtras(ChannelInfo* channel, int) {
  if (channel == nullptr) {
    SetTextOf(IDC_VALUE, QString(), 10, 0, 0);
    return;
  }
  ShowValue(*channel);
}

// The relaxed load gives one whole reading but no ordering against the channel's other fields, so
// don't infer from it that those are up to date. Four decimals are asked for: 1.5 is formatted as
// 1.5000, with Separator() given for the decimal mark.
void CDevicePage2::ShowValue(ChannelInfo& channel) {
  // The receive thread writes the value as it goes.
  SetTextOf(IDC_VALUE, mode_pages::ShowNumber(u"%.4f", LoadRelaxed(channel.CurrentValue), Separator()), 30, 3, 0);
}

// Fills all four codes whatever the model. With two channels in the record, the last two codes are
// 0 and the result is still 4.
int CDevicePage2::RangeCodes(DeviceInfo& device, int (&codes)[kChannels]) const {
  for (int k = 0; k < kUsbRangeCodes; ++k) {
    ChannelInfo* c = k < static_cast<int>(device.Channels.size()) ? device.Channels[static_cast<std::size_t>(k)] : nullptr;
    codes[k] = c != nullptr ? RangeCode(Get(c->RangeIndex)) : 0;
  }
  return kUsbRangeCodes;
}

void CDevicePage2::FillCalibration(CZeroDlg& dialog, ChannelInfo& channel) {
  dialog.DeviceType = kUsbSensors;
  dialog.DeviceSlot = Device;
  dialog.Channel = Channel;
  dialog.PointIndex = kUsbPointIndex;
  // The lock covers the unit text only; the fields above come from this page and from constants.
  const std::lock_guard<std::mutex> texts(RecordTextLock(&channel));
  dialog.UnitText = GetText(channel.Unit);
}

// The channel is looked up again after the dialog, and nothing is drawn if none is shown any more.
void CDevicePage2::AfterCalibration() {
  if (ChannelInfo* channel = ShownChannel()) ShowValue(*channel);
}

// Copies field by field instead of assigning the whole struct, so fields not listed here, such as
// the scope ones, keep what Settings already held. A new setting of the USB page has to be added
// here to get through. `collected` itself is not altered.
void CDevicePage2::TakeSettings(DevicePageSettings& collected) {
  DevicePageSettings& s = Settings;
  s.Interval = collected.Interval;
  s.ExperimentTime = collected.ExperimentTime;
  s.TotalCount = collected.TotalCount;
  s.SlitCount = collected.SlitCount;
  s.GateTiming = collected.GateTiming;
  s.TriggerMode = collected.TriggerMode;
  s.TriggerChannel = collected.TriggerChannel;
  s.LowerLimit = collected.LowerLimit;
  s.UpperLimit = collected.UpperLimit;
  s.TriggerCondition = collected.TriggerCondition;
}

}  // namespace tessaro
