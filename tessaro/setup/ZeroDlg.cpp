#include "tessaro/setup/ZeroDlg.h"

#include <QFontMetrics>

#include <algorithm>
#include <optional>

#include "platform/SharedWord.h"
#include "platform/windows/ComboBox.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ModePageValues.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

namespace {

constexpr int kTimerId = 1;
constexpr int kTimerMs = 250;
constexpr int kValueFont = 64;
constexpr int kUnitFont = 12;
constexpr int kAlignRight = 2;
constexpr int kAlignCentred = 3;
constexpr int kAlignCentredLines = 1;
constexpr int kMessageFont = 13;

QString Separator() {
  const LibraryBuffer* b = TheApp().Buffer();
  return b != nullptr ? b->DecimalSeparator : QStringLiteral(".");
}

QString ValueText(float value) { return mode_pages::ShowNumber(u"%.4f", value, Separator()); }

// The channel record `channel` of device record `slot`, null when either is not there.
ChannelInfo* ChannelOf(int slot, int channel) {
  const LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->ExperimentStore == nullptr || slot < 0 || slot >= b->DeviceCount) return nullptr;
  const auto& devices = b->ExperimentStore->Devices;
  if (static_cast<std::size_t>(slot) >= devices.size() || devices[static_cast<std::size_t>(slot)] == nullptr) return nullptr;
  const DeviceInfo& device = *devices[static_cast<std::size_t>(slot)];
  // The receive thread counts the channels it identifies.
  const int count = std::min<int>(LoadAcquire(device.ChannelCount), static_cast<int>(device.Channels.size()));
  if (channel < 0 || channel >= count) return nullptr;
  return device.Channels[static_cast<std::size_t>(channel)];
}

}  // namespace

const DialogTemplate CZeroDlg::kTemplate{
    CZeroDlg::IDD,
    "Calibration",
    {0, 0, 246, 84},
    WS_POPUP,
    {
        {CZeroDlg::IDC_VALUE, K::Label, {5, 5, 170, 56}, "", SS_SUNKEN},
        {CZeroDlg::IDC_UNIT, K::Label, {180, 5, 61, 12}},
        {CZeroDlg::IDC_POINTS, K::DropDownList, {180, 21, 61, 60}},
        {CZeroDlg::IDC_REFERENCE, K::Edit, {180, 38, 61, 13}},
        {CZeroDlg::IDC_SET, K::PushButton, {81, 65, 50, 14}, "Set"},
        {CZeroDlg::IDC_ORIGINAL, K::PushButton, {136, 65, 50, 14}, "Original"},
        {IDOK, K::DefPushButton, {191, 65, 50, 14}, "Exit"},
    }};

CZeroDlg::CZeroDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CZeroDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  value_.SubclassDlgItem(IDC_VALUE, this);
  unit_.SubclassDlgItem(IDC_UNIT, this);
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDC_SET, app.GetResourceString(3, 24, 1, QStringLiteral("Set")));
  SetDlgItemText(IDC_ORIGINAL, app.GetResourceString(3, 24, 2, QStringLiteral("Original")));
  SetDlgItemText(IDOK, app.GetResourceString(3, 24, 3, QStringLiteral("Exit")));
  auto* points = GetDlgItem<CComboBox>(IDC_POINTS);
  points->ResetContent();
  points->AddString(app.GetResourceString(3, 24, 4, QStringLiteral("1 Point")));
  points->AddString(app.GetResourceString(3, 24, 5, QStringLiteral("2 Point")));
  points->AddString(app.GetResourceString(3, 24, 6, QStringLiteral("3 Point")));

  PointIndex = std::clamp(PointIndex, -1, 2);
  const bool severalPoints = PointIndex > 0;
  points->SetCurSel(severalPoints ? PointIndex : -1);
  points->EnableWindow(false);
  GetDlgItem(IDC_REFERENCE)->EnableWindow(severalPoints);

  unit_.SetText(UnitText, kUnitFont, kAlignRight, 0);
  value_.SetText(ValueText(0.0f), kValueFont, kAlignCentred, 0);
  On(IDC_SET, BN_CLICKED, [this] { OnSet(); });
  On(IDC_ORIGINAL, BN_CLICKED, [this] { OnOriginal(); });
  // The network logger's channels are not watched, as their values are not shown.
  if (DeviceType != kNetworkLogger) {
    watched_ = ChannelOf(DeviceSlot, Channel);
    if (watched_ != nullptr) sensorId_ = Get(watched_->SensorId);
  }
  SetTimer(kTimerId, kTimerMs);
  CenterWindow();
  return true;
}

void CZeroDlg::OnTimer(int id) {
  if (id == kTimerId) ShowValue();
  CDialog::OnTimer(id);
}

// The network logger has no live value to show here.
void CZeroDlg::ShowValue() {
  if (DeviceType == kNetworkLogger || DeviceSlot == -1 || Channel == -1) return;
  if (!ShowsItsSensor()) return;
  ChannelInfo* channel = ChannelOf(DeviceSlot, Channel);
  if (channel == nullptr) return;
  // The receive thread writes the value as it goes.
  const float value = LoadRelaxed(channel->CurrentValue);
  value_.SetText(ValueText(value), kValueFont, kAlignCentred, 0);
}

// The receive thread identifies a sensor put in or taken out while the dialog is open; a
// calibration meant for one sensor must not reach another.
bool CZeroDlg::ShowsItsSensor() {
  if (sensorChanged_) return false;
  if (watched_ == nullptr) return true;
  ChannelInfo* channel = ChannelOf(DeviceSlot, Channel);
  if (channel == watched_ && Get(channel->SensorId) == sensorId_) return true;
  SensorChanged(channel == nullptr || (channel == watched_ && Get(channel->SensorId) == 0));
  return false;
}

void CZeroDlg::SensorChanged(bool removed) {
  sensorChanged_ = true;
  const CTessaroApp& app = TheApp();
  const QString text =
      removed ? app.GetResourceString(3, 24, 8,
                                      QStringLiteral("The sensor was taken out of this channel.\n"
                                                     "This calibration has stopped.\nPress Exit."))
              : app.GetResourceString(3, 24, 7,
                                      QStringLiteral("Another sensor was put into this channel.\n"
                                                     "This calibration has stopped.\n"
                                                     "Press Exit, then choose the channel again."));
  // Empty lines above centre the message in the value box.
  const int room = value_.GetClientRect().Height() / QFontMetrics(CellHeightFont(kMessageFont)).lineSpacing();
  const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
  value_.SetText(QString(std::max(0, (room - lines) / 2), QLatin1Char('\n')) + text, kMessageFont, kAlignCentredLines,
                 0);
  unit_.SetText(QString(), kUnitFont, kAlignRight, 0);
  for (int id : {IDC_SET, IDC_ORIGINAL, IDC_REFERENCE}) GetDlgItem(id)->EnableWindow(false);
}

void CZeroDlg::ReportNotDelivered() {
  const CTessaroApp& app = TheApp();
  MessageBox(app.GetResourceString(1, 4, 15,
                                   QStringLiteral("The calibration did not reach the sensor module.\n"
                                                  "Check that the module is plugged in, then open Calibration again.")),
             app.GetResourceString(1, 0, 4, QStringLiteral("Tessaro")), MB_OK);
}

void CZeroDlg::OnSet() {
  if (!ShowsItsSensor()) return;
  CTessaroApp& app = TheApp();
  if (DeviceType == kUsbSensors) {
    // A typed 0 is a real reference (ice water); an empty or unreadable text records
    // nothing, but the press still counts as a point.
    const QString typed = GetDlgItemText(IDC_REFERENCE);
    if (!typed.isEmpty()) {
      if (const std::optional<float> reference = mode_pages::ReadNumber(typed, Separator())) {
        lastValue_ = *reference;
        app.SetZeroS(Channel, counter_, lastValue_);
      }
    }
    if (counter_ < PointIndex) {
      ++counter_;
      return;
    }
    const ZeroResult result = app.SetZeroValue(kUsbSensors, DeviceSlot, Channel, PointIndex, 0.0f);
    counter_ = 0;
    if (result == ZeroResult::kNotComputed) {
      MessageBox(app.GetResourceString(1, 4, 14,
                                       QStringLiteral("The calibration could not be computed from these points.|"
                                                      "Please set the points again.")),
                 app.GetResourceString(1, 0, 4, QStringLiteral("Tessaro")), MB_OK);
    } else if (result == ZeroResult::kNotDelivered) {
      ReportNotDelivered();
    }
    return;
  }
  if (DeviceType == kNetworkLogger) return;
  if (counter_ <= PointIndex) {
    app.SetZeroValue(DeviceType, DeviceSlot, Channel, 1, 0.0f);
    ++counter_;
    return;
  }
  MessageBox(app.GetResourceString(1, 4, 3, QStringLiteral("This Sensor is completed the calibration")),
             app.GetResourceString(1, 0, 4, QStringLiteral("Tessaro")), MB_OK);
}

// The network logger, the GPS and the virtual input have no calibration to undo.
void CZeroDlg::OnOriginal() {
  if (!ShowsItsSensor()) return;
  if (DeviceType != kNetworkLogger && DeviceType != kGps && DeviceType != kVirtualInput) {
    const ZeroResult result = TheApp().SetZeroValue(DeviceType, DeviceSlot, Channel, 0, 0.0f);
    if (DeviceType == kUsbSensors && result == ZeroResult::kNotDelivered) ReportNotDelivered();
  }
  counter_ = 0;
}

void CZeroDlg::OnOK() {
  KillTimer(kTimerId);
  EndDialog(IDOK);
}

// Exit is the only way out: Escape and the close command leave the dialog open.
void CZeroDlg::OnCancel() {}

}  // namespace tessaro
