/*
 * Drives the sensor half of a device tab, with channel icons, picture, range, decimals, unit and
 * calibration, beside an experiment page that the variant makes. SelectDevice and OnSelectChannel
 * set Device and Channel; ShownDevice and ShownChannel look the records up from these indices at
 * each use and give null when an index no longer fits. Edits go through WriteChannel, which
 * changes the stored record and the live channels that match it. Unit change and calibration note
 * what they opened on and compare it after their modal dialog, since the channel can change
 * meanwhile.
 */
#include "tessaro/setup/DeviceChannelPage.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "tessaro/comm/RecordTextLock.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/DeviceDlg.h"
#include "tessaro/setup/ModePageValues.h"
#include "tessaro/setup/UnitChangeDlg.h"
#include "tessaro/setup/ZeroDlg.h"

namespace tessaro {

using namespace platform;

namespace {

// Sensor ids with a strip picture (group 2, index id) and with a photo (4096 + id).
constexpr int kStripIds[] = {1,  2,  5,  7,  8,  9,  10, 13, 14, 16, 17, 20, 22, 23, 25, 29, 30, 31, 32, 33,
                             34, 35, 36, 37, 39, 40, 42, 44, 47, 50, 56, 59, 60, 61, 62, 63, 65, 66, 67, 68,
                             69, 72, 74, 75, 76, 77, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 135};
// Not the same set as the strips: sensor 36, for example, has a strip but no photo, so it is shown
// with photo 0 beside strip 36.
constexpr int kPhotoIds[] = {1,  2,  5,  7,  8,  9,  10, 13, 14, 16, 17, 20, 22, 23, 25, 29,
                             30, 31, 32, 33, 34, 35, 37, 39, 40, 42, 44, 47, 50, 69, 72, 75,
                             76, 77, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 135};
// The USB page has no strip for this sensor.
constexpr int kNoUsbStrip = 63;
constexpr int kPictureGroupSensors = 2;
constexpr int kRangePairs = 4;

bool Listed(const int* begin, const int* end, int id) { return std::find(begin, end, id) != end; }

// The slot has to lie below both the reported DeviceCount and the size of the vector, as the two
// are separate values. The entry itself may still be null, so callers test the result.
DeviceInfo* DeviceInSlot(int slot) {
  const LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->ExperimentStore == nullptr || slot < 0 || slot >= b->DeviceCount) return nullptr;
  const auto& devices = b->ExperimentStore->Devices;
  return static_cast<std::size_t>(slot) < devices.size() ? devices[static_cast<std::size_t>(slot)] : nullptr;
}

// Accepts a null device, so it can be chained onto a failed device lookup. The smaller of the
// record's own count and the vector's size is the limit.
ChannelInfo* ChannelOf(DeviceInfo* device, int channel) {
  if (device == nullptr || channel < 0) return nullptr;
  const int count = std::min(Get(device->ChannelCount), static_cast<int>(device->Channels.size()));
  return channel < count ? device->Channels[static_cast<std::size_t>(channel)] : nullptr;
}

}  // namespace

// Sensor 63 is in the strip list too, so the USB test has to come first: it gives 0 on the USB
// page and 63 elsewhere. An unlisted sensor gives 0.
int SensorStripIndex(int sensorId, int deviceType) {
  if (deviceType == kUsbSensors && sensorId == kNoUsbStrip) return 0;
  return Listed(std::begin(kStripIds), std::end(kStripIds), sensorId) ? sensorId : 0;
}

int SensorPhotoId(int sensorId) { return Listed(std::begin(kPhotoIds), std::end(kPhotoIds), sensorId) ? sensorId : 0; }

// Codes start at 1 and leave 0 for an index out of range: 0 gives 1, 3 gives 4, while 4 and -1
// give 0.
int RangeCode(int rangeIndex) { return rangeIndex >= 0 && rangeIndex < kRangePairs ? rangeIndex + 1 : 0; }

// Unlike RangeCode, falls back to a valid index, so RangeText can use the result on Ranges without
// a further check.
int RangePair(int rangeIndex) { return rangeIndex >= 0 && rangeIndex < kRangePairs ? rangeIndex : 0; }

QString RangeText(ChannelInfo& channel, const QString& separator) {
  const int pair = RangePair(Get(channel.RangeIndex));
  const float low = LoadRelaxed(channel.Ranges[pair][0]);
  const float high = LoadRelaxed(channel.Ranges[pair][1]);
  return mode_pages::ShowNumber(u"%.4f", low, separator) + QStringLiteral(" ~ ") +
         mode_pages::ShowNumber(u"%.4f", high, separator);
}

// A USB sensor's live channel matches by type and channel index whatever slot it carries; for
// other device types the slot has to agree as well.
bool ShowsDeviceChannel(ChannelInfo& live, int type, int slot, int channel) {
  if (Get(live.DeviceType) != type || Get(live.ChannelIndex) != channel) return false;
  return type == kUsbSensors || Get(live.DeviceSlot) == slot;
}

CDeviceChannelPage::CDeviceChannelPage(const DialogTemplate& dialogTemplate, CDeviceDlg* owner, int deviceType)
    : CDevicePage(dialogTemplate, owner), deviceType_(deviceType) {}

bool CDeviceChannelPage::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int i = 0; i < kChannels; ++i) icons_[static_cast<std::size_t>(i)].SubclassDlgItem(IDC_ICON0 + i, this);
  sensorPicture_.SubclassDlgItem(IDC_SENSOR_PICTURE, this);
  const int textIds[] = {IDC_TITLE, IDC_SENSOR_NAME, IDC_RANGE_TEXT, IDC_UNIT, IDC_VALUE};
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    // A variant's template may leave some of these texts out; the missing ones stay unattached,
    // and SetTextOf later passes over them.
    if (GetDlgItem(textIds[i]) != nullptr) texts_[i].SubclassDlgItem(textIds[i], this);
  }
  InitVariantControls();

  // Made before ChangeLanguage and SelectDevice run below, because both pass their work on to it.
  experiment_ = MakeExperimentPage();
  if (experiment_->Create(this)) {
    experiment_->ShowWindow(SW_SHOW);
    // Right of the sensor half, in the size of the frame that the template keeps for it.
    const CRect frame = GetDlgItem(IDC_FRAME)->GetClientRect();
    experiment_->MoveWindow(GetDlgItem(IDC_SENSOR_GROUP)->GetClientRect().Width() + 6, 16, frame.Width(),
                            frame.Height());
  } else {
    delete experiment_;  // without a window it cannot delete itself
    experiment_ = nullptr;
  }

  for (int i = 0; i < kChannels; ++i) On(IDC_ICON0 + i, STN_CLICKED, [this, i] { OnSelectChannel(i); });
  On(IDC_DECIMALS, CBN_SELENDOK, [this] { OnSelectDecimals(); });
  On(IDC_RANGE, CBN_SELENDOK, [this] { OnSelectRange(); });
  On(IDC_INVERSION, BN_CLICKED, [this] { OnInversion(); });
  On(IDC_UNIT_CHANGE, BN_CLICKED, [this] { RunDialogHandler([this] { OnUnitChange(); }); });
  On(IDC_CALIBRATION, BN_CLICKED, [this] { RunDialogHandler([this] { OnCalibration(); }); });

  ChangeLanguage();
  SelectDevice(-1);
  // SelectDevice(-1) has just set the mode with the serial interface type; this second call leaves
  // the page with the tab's own device type.
  if (experiment_ != nullptr) experiment_->SetMode(-1, deviceType_, 0);
  return true;
}

void CDeviceChannelPage::ChangeLanguage() {
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDC_SENSOR_GROUP, app.GetResourceString(3, 17, 4, QStringLiteral("Sensor Infomation")));
  if (auto* ranges = GetDlgItem<CComboBox>(IDC_RANGE)) {
    ranges->ResetContent();
    // An entry's position is the channel's RangeIndex, and so the row of Ranges that RangeText
    // shows; the order must not change. Index 3 is valid for RangePair but has no entry here, so
    // ShowChannel then selects nothing.
    ranges->AddString(app.GetResourceString(3, 17, 5, QStringLiteral("Full Range")));
    ranges->AddString(app.GetResourceString(3, 17, 6, QStringLiteral("Detail Range")));
    ranges->AddString(app.GetResourceString(3, 17, 7, QStringLiteral("Accurate Range")));
    ranges->SetCurSel(0);
  }
  if (auto* decimals = GetDlgItem<CComboBox>(IDC_DECIMALS)) decimals->SetCurSel(0);
  SetDlgItemText(IDC_INVERSION, app.GetResourceString(3, 17, 8, QStringLiteral("Inversion")));
  SetDlgItemText(IDC_UNIT_CHANGE, app.GetResourceString(3, 17, 9, QStringLiteral("Unit Change")));
  SetDlgItemText(IDC_CALIBRATION, app.GetResourceString(3, 17, 10, QStringLiteral("Calibration")));
  if (GetDlgItem(IDC_DIGITAL_OUTPUT) != nullptr) {
    SetDlgItemText(IDC_DIGITAL_OUTPUT, app.GetResourceString(3, 17, 11, QStringLiteral("Digital Output")));
  }
  SetDlgItemText(IDC_EXPERIMENT_GROUP, app.GetResourceString(3, 17, 12, QStringLiteral("Experiment Setting")));
  if (experiment_ != nullptr) experiment_->ChangeLanguage();
}

DeviceInfo* CDeviceChannelPage::ShownDevice() const { return Device == -1 ? nullptr : DeviceInSlot(Device); }

ChannelInfo* CDeviceChannelPage::ShownChannel() const {
  return Channel == -1 ? nullptr : ChannelOf(ShownDevice(), Channel);
}

QString CDeviceChannelPage::Separator() {
  const LibraryBuffer* b = TheApp().Buffer();
  return b != nullptr ? b->DecimalSeparator : QStringLiteral(".");
}

void CDeviceChannelPage::SetTextOf(int id, const QString& text, int fontHeight, int alignment, int breakColumn) {
  if (auto* label = GetDlgItem<CMyStatic>(id)) label->SetText(text, fontHeight, alignment, breakColumn);
}

void CDeviceChannelPage::Enable(int id, bool enable) {
  if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

// A slot that this tab does not show, or that holds no device, clears the tab just as -1 does.
void CDeviceChannelPage::SelectDevice(int slot) {
  DeviceInfo* device = ShowsSlot(slot) ? DeviceInSlot(slot) : nullptr;
  const QImage* sheet = TheApp().GetImageBitmap(kPictureGroupSensors, kIconSheetIndex);
  if (device == nullptr) {
    // Cleared before ShowChannel runs at the end, which finds its record through these two.
    Device = Channel = -1;
    for (CMyIconStatic& icon : icons_) icon.SetImage(0, sheet);
    ShowDevice(nullptr);
    if (experiment_ != nullptr) experiment_->SetMode(-1, kSerialInterface, 0);
  } else {
    // Set before ShownChannel is called, so that the old channel number is looked up on the new
    // device. The number is kept if that channel holds a sensor: with channel 2 shown, a device
    // with a sensor in channel 2 stays on it.
    Device = slot;
    if (ChannelInfo* shown = ShownChannel(); Channel != -1 && (shown == nullptr || Get(shown->SensorId) == 0)) {
      Channel = -1;
    }
    for (int i = 0; i < kChannels; ++i) {
      ChannelInfo* c = ChannelOf(device, i);
      // A missing channel or a negative sensor id gets picture 0, the same as an empty one.
      icons_[static_cast<std::size_t>(i)].SetImage(c != nullptr ? std::max(0, Get(c->SensorId)) : 0, sheet);
    }
    ShowDevice(device);
    // Both tabs load their mode pages as device type 0: the pages only tell -1 apart.
    if (experiment_ != nullptr) experiment_->SetMode(slot, kSerialInterface, Get(device->Settings.Kind));
  }
  // With -1 for all three, range, inversion and calibration stay disabled until a channel icon is
  // clicked, even when the channel number was kept.
  ShowChannel(-1, -1, -1);
}

// The arguments decide which controls are enabled and which range entry is selected; picture,
// texts and decimals come from the record itself. A rangeIndex or calibrationIndex of -1 disables
// its control, and inversion needs calibrationOn of at least 1.
void CDeviceChannelPage::ShowChannel(int rangeIndex, int calibrationOn, int calibrationIndex) {
  const CTessaroApp& app = TheApp();
  ChannelInfo* channel = ShownChannel();
  auto* inversion = GetDlgItem<CButton>(IDC_INVERSION);
  if (channel == nullptr) {
    const QImage* none = app.GetImageBitmap(kPictureGroupSensors, 0);
    sensorPicture_.SetImage(0, none, none);
    for (int id : {IDC_UNIT_CHANGE, IDC_DECIMALS, IDC_RANGE, IDC_CALIBRATION, IDC_INVERSION}) Enable(id, false);
    if (inversion != nullptr) inversion->SetCheck(BST_UNCHECKED);
    for (int id : {IDC_TITLE, IDC_SENSOR_NAME, IDC_RANGE_TEXT, IDC_UNIT}) SetTextOf(id, QString(), 10, 0, 0);
    ShowChannelExtras(nullptr, 0);
    return;
  }
  const int id = Get(channel->SensorId);
  const int strip = SensorStripIndex(id, deviceType_);
  const int photo = SensorPhotoId(id);
  sensorPicture_.SetImage(photo, app.GetImageBitmap(kPictureGroupSensors, kSensorPhotoBase + photo),
                          app.GetImageBitmap(kPictureGroupSensors, strip));

  Enable(IDC_UNIT_CHANGE, true);
  Enable(IDC_DECIMALS, true);
  if (auto* decimals = GetDlgItem<CComboBox>(IDC_DECIMALS)) {
    const int d = Get(channel->Decimals);
    // A value that has no entry in the list selects nothing instead of a wrong entry.
    decimals->SetCurSel(d >= 0 && d < decimals->GetCount() ? d : -1);
  }
  if (rangeIndex == -1) {
    Enable(IDC_RANGE, false);
  } else {
    if (auto* ranges = GetDlgItem<CComboBox>(IDC_RANGE)) {
      ranges->SetCurSel(rangeIndex >= 0 && rangeIndex < ranges->GetCount() ? rangeIndex : -1);
    }
    Enable(IDC_RANGE, true);
  }
  Enable(IDC_INVERSION, calibrationOn >= 1);
  Enable(IDC_CALIBRATION, calibrationIndex != -1);
  // The box shows the channel's own state, not the last channel's.
  if (inversion != nullptr) inversion->SetCheck(LoadRelaxed(channel->CalibrationFactor) < 0.0f ? BST_CHECKED : BST_UNCHECKED);

  QString label;
  QString name;
  QString unit;
  {
    // The three texts are copied under one lock and shown after it is released, so the lock is not
    // held while controls are updated.
    const std::lock_guard<std::mutex> texts(RecordTextLock(channel));
    label = GetText(channel->Label);
    name = GetText(channel->SensorName);
    unit = GetText(channel->Unit);
  }
  SetTextOf(IDC_TITLE, label, 14, 0, 64);
  SetTextOf(IDC_SENSOR_NAME, name, 13, 0, 0);
  SetTextOf(IDC_RANGE_TEXT, RangeText(*channel, Separator()), 13, 1, 0);
  SetTextOf(IDC_UNIT, unit, 13, 2, 0);
  ShowChannelExtras(channel, id);
}

// Applies the same write to the stored record and then to each matching live channel. As write can
// run several times, it has to set fixed values and not build on the old ones. Without live data
// only the stored record changes.
template <typename Write>
void CDeviceChannelPage::WriteChannel(Write write) {
  ChannelInfo* channel = ShownChannel();
  if (channel == nullptr) return;
  write(*channel);
  const LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->LiveData == nullptr) return;
  LiveData& live = *b->LiveData;
  // The live count is held within the vector's size before it is used as the loop's limit.
  const int count = std::clamp(Get(live.ActiveChannelCount), 0, static_cast<int>(live.Channels.size()));
  for (int i = 0; i < count; ++i) {
    ChannelInfo* c = live.Channels[static_cast<std::size_t>(i)];
    if (c != nullptr && ShowsDeviceChannel(*c, deviceType_, Device, Channel)) write(*c);
  }
}

void CDeviceChannelPage::OnSelectChannel(int i) {
  ChannelInfo* c = ChannelOf(ShownDevice(), i);
  // A click on an empty channel is ignored, and the channel shown before stays.
  if (c == nullptr || Get(c->SensorId) == 0) return;
  Channel = i;
  ShowChannel(Get(c->RangeIndex), Get(c->CalibrationOn), Get(c->CalibrationCode));
}

void CDeviceChannelPage::OnSelectDecimals() {
  const int decimals = GetDlgItem<CComboBox>(IDC_DECIMALS)->GetCurSel();
  if (decimals < 0) return;
  WriteChannel([decimals](ChannelInfo& c) { Put(c.Decimals, decimals); });
}

void CDeviceChannelPage::OnSelectRange() {
  ChannelInfo* channel = ShownChannel();
  const int range = GetDlgItem<CComboBox>(IDC_RANGE)->GetCurSel();
  // Picking the range already set ends here, so SetRangeSetting is not called again for it.
  if (channel == nullptr || range < 0 || range == Get(channel->RangeIndex)) return;
  // Stored first, because RangeCodes is given the whole device and its codes go out for all
  // channels together, not just for this one.
  Put(channel->RangeIndex, range);
  int codes[kChannels] = {0, 0, 0, 0};
  const int count = RangeCodes(*ShownDevice(), codes);
  TheApp().SetRangeSetting(deviceType_, Device, count, codes);
  SetTextOf(IDC_RANGE_TEXT, RangeText(*channel, Separator()), 13, 1, 0);
  // Writes the stored record a second time, which changes nothing, and carries the range to the
  // live channels.
  WriteChannel([range](ChannelInfo& c) { Put(c.RangeIndex, range); });
}

void CDeviceChannelPage::OnInversion() {
  if (ShownChannel() == nullptr) return;
  // The sign alone carries the inversion: ShowChannel ticks the box for a factor below zero. A
  // click replaces the whole factor, so it is then exactly -1 or 1.
  const float factor = GetDlgItem<CButton>(IDC_INVERSION)->GetCheck() == BST_CHECKED ? -1.0f : 1.0f;
  WriteChannel([factor](ChannelInfo& c) { Put(c.CalibrationFactor, factor); });
}

// Comparing the record's address is not enough, as the same record can be given another sensor;
// the sensor id is compared too. The window is tested first because the page may have closed
// during the dialog.
bool CDeviceChannelPage::StillShows(const ShownSensor& shown) const {
  if (!HasWindow() || Device != shown.Device || Channel != shown.Channel) return false;
  ChannelInfo* channel = ShownChannel();
  return channel == shown.Record && channel != nullptr && Get(channel->SensorId) == shown.SensorId;
}

CDeviceChannelPage::ShownSensor CDeviceChannelPage::Showing() const {
  ChannelInfo* channel = ShownChannel();
  return {Device, Channel, channel, channel != nullptr ? Get(channel->SensorId) : 0};
}

void CDeviceChannelPage::OnUnitChange() {
  ChannelInfo* channel = ShownChannel();
  if (channel == nullptr) return;
  // Taken before the dialog opens; StillShows compares against it afterwards.
  const ShownSensor opened = Showing();
  const CTessaroApp& app = TheApp();
  CUnitChangeDlg dialog(this);
  dialog.FormulaKind = Get(channel->ConversionKind);
  dialog.A = Get(channel->ConversionA);
  dialog.B = Get(channel->ConversionB);
  {
    const std::lock_guard<std::mutex> texts(RecordTextLock(channel));
    dialog.Unit = GetText(channel->Unit);
  }
  // The sensor list's unit, cut as a channel's unit field would hold it, is offered only
  // when the channel's unit has been changed away from it.
  if (const SensorListItem* sensor = app.Sensor(Get(channel->SensorId))) {
    // One element is left for the terminator: a field of 16 would take 15 characters. Without the
    // cut, a longer listed unit would differ from the stored one even when nobody had changed it.
    const QString listed = sensor->Unit.left(static_cast<qsizetype>(std::size(channel->Unit) - 1));
    if (listed != dialog.Unit) dialog.SensorUnit = listed;
  }
  if (dialog.DoModal() != IDOK) return;
  // The receive thread may have put another sensor in the channel, or taken it away,
  // while the dialog was open: the new values were chosen for the one it showed.
  if (!StillShows(opened)) return;
  const int kind = dialog.FormulaKind;
  // Kind 0 keeps the stored coefficients. They are read once here, so the live channels receive
  // the same pair as the stored record.
  const float a = kind != 0 ? dialog.A : Get(channel->ConversionA);
  const float b = kind != 0 ? dialog.B : Get(channel->ConversionB);
  const QString unit = dialog.Unit;
  // The coefficients go before the kind that the receive threads read first.
  WriteChannel([&](ChannelInfo& c) {
    Put(c.ConversionA, a);
    Put(c.ConversionB, b);
    Put(c.ConversionKind, kind);
    // Asked for with the record being written, so each live channel's text is changed under the
    // lock for that channel.
    const std::lock_guard<std::mutex> texts(RecordTextLock(&c));
    SetText(c.Unit, unit);
  });
  QString shown;
  {
    const std::lock_guard<std::mutex> texts(RecordTextLock(channel));
    // Read back from the record so that the label shows the text as the field holds it.
    shown = GetText(channel->Unit);
  }
  SetTextOf(IDC_UNIT, shown, 13, 2, 0);
}

void CDeviceChannelPage::OnCalibration() {
  ChannelInfo* channel = ShownChannel();
  if (channel == nullptr) return;
  const ShownSensor opened = Showing();
  CTessaroApp& app = TheApp();
  CZeroDlg dialog(this);
  FillCalibration(dialog, *channel);
  // Both are fixed before the dialog runs, so the call that ends the mode names the same target as
  // the one that began it, even if the page's selection changes meanwhile.
  const int kind = deviceType_;
  const int target = ZeroSettingTarget();
  sensorPicture_.SetBlink(true);
  app.ZeroSettingMode(kind, target, 1);
  // The result is not looked at: the mode is ended and the page refreshed after Cancel as well as
  // after OK.
  dialog.DoModal();
  app.ZeroSettingMode(kind, target, 0);
  if (!HasWindow()) return;  // the page went during the dialog
  sensorPicture_.SetBlink(false);
  sensorPicture_.Invalidate(false);
  if (StillShows(opened)) AfterCalibration();
}

void CDeviceChannelPage::GetSettings() {
  if (Device == -1 || experiment_ == nullptr) return;
  Owner()->Changed = 1;
  experiment_->GetSettings();
  TakeSettings(experiment_->Settings);
  // Set after TakeSettings, so the experiment page's mode has the last word on the kind.
  Settings.Kind = experiment_->Mode;
  ExperimentPageChanged = 0;
}

bool CDeviceChannelPage::DestroyWindow() {
  // The pointer is cleared first, since the experiment page deletes itself along with its window;
  // anything that runs during the teardown then finds null. The child goes before the page that
  // holds it.
  CExperimentPage* experiment = std::exchange(experiment_, nullptr);
  if (experiment != nullptr && experiment->HasWindow()) experiment->DestroyWindow();
  return CDevicePage::DestroyWindow();
}

}  // namespace tessaro
