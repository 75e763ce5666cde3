/*
 * Lets the user put the USB sensors in order by clicking their boxes. The caller sets SensorCount
 * before opening the dialog and reads Position after IDOK. In between, clicks_ holds the order:
 * OnInitDialog sizes it, OnSensor asks it for the next place, OnReset empties it and OnOK has it
 * fill Position.
 */
#include "tessaro/setup/USBSensorDlg.h"

#include <mutex>

#include "platform/Numbers.h"
#include "platform/windows/Button.h"
#include "tessaro/comm/RecordTextLock.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

namespace {

constexpr int kSensors = ChannelOrderClicks::kMaxSensors;

// The name of channel `i` of the USB record, empty without one.
QString SensorNameOf(int i) {
  const LibraryBuffer* b = TheApp().Buffer();
  // Each link from the buffer to the channel is tested before it is followed, so a record that is
  // absent or shorter than expected gives an empty name.
  if (b == nullptr || b->ExperimentStore == nullptr || kUsbSlot >= b->DeviceCount) return {};
  const auto& devices = b->ExperimentStore->Devices;
  if (static_cast<std::size_t>(kUsbSlot) >= devices.size() || devices[kUsbSlot] == nullptr) return {};
  const DeviceInfo& usb = *devices[kUsbSlot];
  if (i < 0 || static_cast<std::size_t>(i) >= usb.Channels.size() || usb.Channels[static_cast<std::size_t>(i)] == nullptr) {
    return {};
  }
  const ChannelInfo& channel = *usb.Channels[static_cast<std::size_t>(i)];
  // Held until the returned QString has been built, so the name is read under this channel's text
  // lock.
  const std::lock_guard<std::mutex> texts(RecordTextLock(&channel));
  return GetText(channel.SensorName);
}

}  // namespace

// The boxes and the place labels need consecutive ids in the same order, because the handlers
// reach them as IDC_SENSOR0 + i and IDC_POSITION0 + i.
const DialogTemplate CUSBSensorDlg::kTemplate{
    CUSBSensorDlg::IDD,
    "USB Sensor Channel",
    {0, 0, 172, 104},
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    {
        {CUSBSensorDlg::IDC_SENSOR_GROUP, K::GroupBox, {7, 4, 112, 76}, "Sensor List"},
        {CUSBSensorDlg::IDC_SENSOR0 + 0, K::CheckBox, {15, 17, 98, 10}},
        {CUSBSensorDlg::IDC_SENSOR0 + 1, K::CheckBox, {15, 32, 98, 10}},
        {CUSBSensorDlg::IDC_SENSOR0 + 2, K::CheckBox, {15, 47, 98, 10}},
        {CUSBSensorDlg::IDC_SENSOR0 + 3, K::CheckBox, {15, 62, 98, 10}},
        {CUSBSensorDlg::IDC_INDEX_GROUP, K::GroupBox, {124, 4, 41, 76}, "Index"},
        {CUSBSensorDlg::IDC_POSITION0 + 0, K::Label, {130, 18, 29, 8}, "", SS_CENTER},
        {CUSBSensorDlg::IDC_POSITION0 + 1, K::Label, {130, 33, 29, 8}, "", SS_CENTER},
        {CUSBSensorDlg::IDC_POSITION0 + 2, K::Label, {130, 48, 29, 8}, "", SS_CENTER},
        {CUSBSensorDlg::IDC_POSITION0 + 3, K::Label, {130, 63, 29, 8}, "", SS_CENTER},
        {IDOK, K::DefPushButton, {59, 85, 50, 14}, "OK"},
        {CUSBSensorDlg::IDC_RESET, K::PushButton, {115, 85, 50, 14}, "Reset"},
    }};

CUSBSensorDlg::CUSBSensorDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CUSBSensorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  SetWindowText(app.GetResourceString(3, 28, 0, QStringLiteral("USB Sensor Channel")));
  SetDlgItemText(IDC_SENSOR_GROUP, app.GetResourceString(3, 28, 1, QStringLiteral("Sensor List")));
  SetDlgItemText(IDC_INDEX_GROUP, app.GetResourceString(3, 28, 2, QStringLiteral("Index")));
  SetDlgItemText(IDC_RESET, app.GetResourceString(3, 28, 3, QStringLiteral("Reset")));
  // The caller's count comes from the USB record; more boxes than four there are not.
  clicks_ = ChannelOrderClicks(SensorCount);
  // Taken back from clicks_, so the loop below and OnReset work with the same count as the click
  // order.
  SensorCount = clicks_.Count();
  for (int i = 0; i < kSensors; ++i) {
    const bool present = i < SensorCount;
    CWnd* box = GetDlgItem(IDC_SENSOR0 + i);
    box->SetWindowText(present ? SensorNameOf(i) : QString());
    box->EnableWindow(present);
    // The index is captured by value, since the handler runs long after this loop has ended.
    On(IDC_SENSOR0 + i, BN_CLICKED, [this, i] { OnSensor(i); });
  }
  On(IDC_RESET, BN_CLICKED, [this] { OnReset(); });
  CenterWindow();
  return true;
}

void CUSBSensorDlg::OnSensor(int i) {
  auto* box = GetDlgItem<CButton>(IDC_SENSOR0 + i);
  const int place = clicks_.Click(i);
  // A negative place means the click was not given one; the box and its label are left as they
  // are.
  if (place < 0) return;
  // The box stays ticked and locked until Reset.
  box->SetCheck(BST_CHECKED);
  // A disabled box takes no further clicks, so a sensor keeps the place it was given. The first
  // sensor clicked shows 0, the next 1.
  box->EnableWindow(false);
  SetDlgItemText(IDC_POSITION0 + i, Format(u"%d", place));
}

void CUSBSensorDlg::OnReset() {
  clicks_.Reset();
  for (int i = 0; i < kSensors; ++i) {
    auto* box = GetDlgItem<CButton>(IDC_SENSOR0 + i);
    // Just the boxes of present sensors are enabled again; those beyond SensorCount stay disabled
    // as OnInitDialog left them. The place labels are cleared for all four.
    if (i < SensorCount) {
      box->SetCheck(BST_UNCHECKED);
      box->EnableWindow(true);
    }
    SetDlgItemText(IDC_POSITION0 + i, QString());
  }
}

// With three sensors and a click on sensor 2 alone, sensor 2 has place 0, sensor 0 place 1 and
// sensor 1 place 2.
void CUSBSensorDlg::OnOK() {
  // Sensors left unclicked follow the clicked ones in module order, so every sensor has
  // its own place whatever the user did.
  clicks_.Finish(Position);
  // Comes last, so Position is already filled when the dialog closes with IDOK.
  CDialog::OnOK();
}

}  // namespace tessaro
