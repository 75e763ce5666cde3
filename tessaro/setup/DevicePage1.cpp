/*
 * Supplies what the shared channel page leaves open for an interface: its picture, the digital
 * outputs, the range codes, the calibration dialog's starting values and the handover of settings.
 * The overrides work on the inherited Device and Channel, so those must already name the slot and
 * channel meant. The digital outputs take two steps: ticking a box only rewrites the number in the
 * output label, and the Digital Output button then reads that label, sends the number and sets it
 * back to 0. The label is therefore the only store of the pending output value.
 */
#include "tessaro/setup/DevicePage1.h"

#include <algorithm>
#include <mutex>

#include "platform/Numbers.h"
#include "platform/windows/Button.h"
#include "tessaro/comm/RecordTextLock.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ZeroDlg.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;
using P = CDeviceChannelPage;

namespace {

// Must stay above kTemplate, which uses it while being initialised: objects in one source file are
// initialised in the order they are defined.
const QStringList kDecimalChoices{"0", "1", "2", "3", "4", "5", "6"};
constexpr int kPictureGroupInterfaces = 1;
// The model whose fourth channel takes a range code too.
constexpr int kFourRangeModel = 5;
// Sensors on the fourth channel that the digital outputs drive.
constexpr int kOutputSensorA = 26;
constexpr int kOutputSensorB = 50;
// Counted from 0, so 3 is the fourth channel.
constexpr int kOutputChannel = 3;

}  // namespace

// Icons of channels 4-7, the value text, the device list and its two buttons are part of
// the page but never shown.
const DialogTemplate CDevicePage1::kTemplate{
    IDD,
    "",
    {0, 0, 392, 199},
    WS_CHILD,
    {
        {P::IDC_SENSOR_GROUP, K::GroupBox, {0, 0, 211, 198}, "Sensor Infomation"},
        {P::IDC_ICON0, K::Label, {3, 9, 24, 19}, "", SS_NOTIFY},
        {P::IDC_ICON0 + 1, K::Label, {29, 9, 24, 19}, "", SS_NOTIFY},
        {P::IDC_ICON0 + 2, K::Label, {55, 9, 24, 19}, "", SS_NOTIFY},
        {P::IDC_ICON0 + 3, K::Label, {81, 9, 24, 19}, "", SS_NOTIFY},
        {P::IDC_ICON4, K::Label, {107, 9, 24, 19}, "", SS_NOTIFY | WS_HIDDEN},
        {P::IDC_ICON4 + 1, K::Label, {133, 9, 24, 19}, "", SS_NOTIFY | WS_HIDDEN},
        {P::IDC_ICON4 + 2, K::Label, {159, 9, 24, 19}, "", SS_NOTIFY | WS_HIDDEN},
        {P::IDC_ICON4 + 3, K::Label, {185, 9, 24, 19}, "", SS_NOTIFY | WS_HIDDEN},
        {P::IDC_TITLE, K::Label, {3, 29, 206, 21}},
        {P::IDC_SENSOR_NAME, K::Label, {3, 51, 84, 13}},
        {P::IDC_RANGE_TEXT, K::Label, {88, 51, 121, 13}},
        {P::IDC_UNIT, K::Label, {3, 65, 53, 13}},
        {P::IDC_DECIMALS, K::DropDownList, {57, 65, 38, 89}, "", 0, kDecimalChoices},
        {P::IDC_VALUE, K::Label, {96, 51, 113, 13}, "", WS_HIDDEN},
        {P::IDC_RANGE, K::DropDownList, {3, 79, 92, 70}},
        {P::IDC_INVERSION, K::CheckBox, {3, 93, 89, 10}, "Inversion"},
        {P::IDC_UNIT_CHANGE, K::PushButton, {96, 64, 113, 12}, "Unit Change"},
        {P::IDC_CALIBRATION, K::PushButton, {96, 76, 113, 12}, "Calibration"},
        {P::IDC_DIGITAL_OUTPUT, K::PushButton, {96, 88, 88, 12}, "Digital Output"},
        {P::IDC_OUTPUT_VALUE, K::Label, {188, 89, 20, 12}, "0", SS_RIGHT},
        // Each output box reaches to the next, the last one ending inside the group box's
        // line: the toolkit's check mark and font are wider than the shell's these were
        // measured for.
        {P::IDC_CH1, K::CheckBox, {97, 101, 37, 10}, "CH[I]"},
        {P::IDC_CH2, K::CheckBox, {134, 101, 38, 10}, "CH[II]"},
        {P::IDC_CH3, K::CheckBox, {172, 101, 37, 10}, "CH[III]"},
        {P::IDC_SENSOR_PICTURE, K::Label, {97, 111, 100, 85}},
        {P::IDC_INTERFACE_PICTURE, K::Label, {3, 118, 91, 54}},
        {P::IDC_DEVICE_LIST, K::DropDownList, {3, 176, 91, 60}, "", WS_HIDDEN},
        {P::IDC_DEVICE_BUTTON1, K::PushButton, {3, 181, 44, 12}, "", WS_HIDDEN},
        {P::IDC_DEVICE_BUTTON2, K::PushButton, {50, 181, 44, 12}, "", WS_HIDDEN},
        {P::IDC_EXPERIMENT_GROUP, K::GroupBox, {212, 0, 179, 198}, "Experiment Setting"},
        {P::IDC_FRAME, K::Frame, {214, 9, 174, 187}, "", WS_HIDDEN},
    }};

CDevicePage1::CDevicePage1(CDeviceDlg* owner) : CDeviceChannelPage(kTemplate, owner, kSerialInterface) {}

// The three output boxes share one handler because the sum is worked out afresh from all of them
// on each click.
void CDevicePage1::InitVariantControls() {
  interfacePicture_.SubclassDlgItem(IDC_INTERFACE_PICTURE, this);
  for (int id : {IDC_CH1, IDC_CH2, IDC_CH3}) On(id, BN_CLICKED, [this] { OnDigitalChannel(); });
  On(IDC_DIGITAL_OUTPUT, BN_CLICKED, [this] { OnDigitalOutput(); });
}

CExperimentPage* CDevicePage1::MakeExperimentPage() { return new CExperimentPage1(this, this); }

bool CDevicePage1::ShowsSlot(int slot) const { return slot == kInterfaceSlot0 || slot == kInterfaceSlot1; }

// With no device the model counts as 0, and the picture for index 0 is requested instead of
// keeping the previous one. The mode list is refilled for the new device, but only once an
// experiment page exists.
void CDevicePage1::ShowDevice(DeviceInfo* device) {
  const int model = device != nullptr ? Get(device->Model) : 0;
  interfacePicture_.SetImage(model, TheApp().GetImageBitmap(kPictureGroupInterfaces, model));
  if (CExperimentPage1* experiment = ExperimentPage()) experiment->FillModeList();
}

// The output controls are enabled only when the fourth channel is shown and holds one of the two
// output sensors; a null channel disables them whatever `sensorId` says. The pending value goes
// back to 0 on each call, so a sum made for one channel is not carried to the next.
void CDevicePage1::ShowChannelExtras(ChannelInfo* channel, int sensorId) {
  const bool outputs =
      channel != nullptr && Channel == kOutputChannel && (sensorId == kOutputSensorA || sensorId == kOutputSensorB);
  for (int id : {IDC_DIGITAL_OUTPUT, IDC_CH1, IDC_CH2, IDC_CH3}) Enable(id, outputs);
  SetDlgItemText(IDC_OUTPUT_VALUE, QStringLiteral("0"));
}

// Returns how many entries of `codes` were filled; entries beyond that are left untouched. Model 5
// gives four, any other model three. A channel that is absent still takes its place with code 0:
// model 5 with three channels listed yields three codes, then 0, and returns 4.
int CDevicePage1::RangeCodes(DeviceInfo& device, int (&codes)[kChannels]) const {
  const int count = Get(device.Model) == kFourRangeModel ? 4 : 3;
  for (int k = 0; k < count; ++k) {
    // Both cases matter: the list may be shorter than `count`, and an entry within it may be null.
    ChannelInfo* c = k < static_cast<int>(device.Channels.size()) ? device.Channels[static_cast<std::size_t>(k)] : nullptr;
    codes[k] = c != nullptr ? RangeCode(Get(c->RangeIndex)) : 0;
  }
  return count;
}

void CDevicePage1::FillCalibration(CZeroDlg& dialog, ChannelInfo& channel) {
  dialog.DeviceType = kSerialInterface;
  dialog.DeviceSlot = Device;
  dialog.Channel = Channel;
  // Keeps the point choice within -1 to 2 whatever the record holds: a code of 7 becomes 2, and -5
  // becomes -1.
  dialog.PointIndex = std::clamp(Get(channel.CalibrationCode), -1, 2);
  // Held to the end of the function, so the unit text cannot be changed under the copy by another
  // holder of this lock.
  const std::lock_guard<std::mutex> texts(RecordTextLock(&channel));
  dialog.UnitText = GetText(channel.Unit);
}

void CDevicePage1::TakeSettings(DevicePageSettings& collected) {
  // The copy has to come before the reset below, or the page's own Settings would lose the marker
  // too.
  Settings = collected;
  // The missing-sensor marker is handed on once.
  collected.MissingSensor = 0;
}

// Starting from 0 makes unticking work without any subtraction: CH[I] and CH[III] ticked give 1 +
// 4 = 5, and unticking CH[I] then gives 4.
void CDevicePage1::OnDigitalChannel() {
  int bits = 0;
  const int weights[] = {1, 2, 4};
  const int ids[] = {IDC_CH1, IDC_CH2, IDC_CH3};
  for (int i = 0; i < 3; ++i) {
    if (GetDlgItem<CButton>(ids[i])->GetCheck() == BST_CHECKED) bits += weights[i];
  }
  SetDlgItemText(IDC_OUTPUT_VALUE, Format(u"%d", bits));
}

// Without a shown channel nothing happens, and the boxes keep their ticks. Otherwise the boxes are
// cleared first, and the number sent comes from the label, not from the boxes.
void CDevicePage1::OnDigitalOutput() {
  if (ShownChannel() == nullptr) return;
  for (int id : {IDC_CH1, IDC_CH2, IDC_CH3}) GetDlgItem<CButton>(id)->SetCheck(BST_UNCHECKED);
  const QString text = GetDlgItemText(IDC_OUTPUT_VALUE);
  // Nothing is sent for an empty label, though the boxes have been cleared by then.
  if (text.isEmpty()) return;
  TheApp().SetDigitalControl(kSerialInterface, Device, StrToLong(text));
  SetDlgItemText(IDC_OUTPUT_VALUE, QStringLiteral("0"));
}

}  // namespace tessaro
