/*
 * A timer polls the event code in the shared library buffer; a code in this dialog's range is
 * taken and handled on the dialog's thread. A device change switches the page, rebuilds the
 * current experiment from the live data and may choose a mode by itself, while a run end or memory
 * step is only passed on as a host event code. OK collects the settings of the page PageIndex
 * names and writes them to the device record and the live data. OK and Cancel only hide the
 * window, so the pages and the timer live on until the window is destroyed.
 */
#include "tessaro/setup/DeviceDlg.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "tessaro/BusyFlag.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ChannelOrder.h"
#include "tessaro/setup/DevicePage.h"
#include "tessaro/setup/DevicePage1.h"
#include "tessaro/setup/DevicePage2.h"
#include "tessaro/setup/DeviceSettings.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

// Rectangles are x, y, width, height: the frame takes the top 199 of 214 units and the buttons sit
// under it, Cancel ending at 331 + 62 = 393, the full width.
const DialogTemplate CDeviceDlg::kTemplate{IDD,
                                           "Device Manger",
                                           {0, 0, 393, 214},
                                           WS_POPUP | WS_CAPTION,
                                           {
                                               {IDC_PAGE_FRAME, K::Frame, {0, 0, 393, 199}},
                                               {IDOK, K::DefPushButton, {269, 199, 62, 14}, "OK"},
                                               {IDCANCEL, K::PushButton, {331, 199, 62, 14}, "Cancel"},
                                           }};

namespace {

// Compared with both the live experiment kind and the kind in the device settings; entering or
// leaving it switches the scope mode.
constexpr int kScopeKind = 3;
// Sensor id looked for on live channel 0 only, where it turns the automatic mode choice to
// Digital.
constexpr int kRizizAdiz = 23;
// Request kinds of an interface slot: digital input chosen, digital input running.
constexpr int kDigitalChosen = 3;
constexpr int kDigitalRunning = 4;

// Used when no page maker is installed. The caller owns the page until its window exists; after
// that the page deletes itself with its window.
CDevicePage* MakeStandardPage(int index, CDeviceDlg* owner) {
  if (index == CDeviceDlg::kInterfacePage) return new CDevicePage1(owner);
  return new CDevicePage2(owner);
}

// The function-local static is built at first use, so it does not depend on the initialization
// order of other files. An empty maker means the standard pages.
CDeviceDlg::PageMaker& PageMakerSlot() {
  static CDeviceDlg::PageMaker maker;
  return maker;
}

// The slot must lie within both the buffer's count and the stored vector, which may differ: with a
// count of 3 and two stored devices, slot 2 gives null. Callers must check the result.
DeviceInfo* DeviceAt(LibraryBuffer& b, int slot) {
  if (b.ExperimentStore == nullptr || slot < 0 || slot >= b.DeviceCount) return nullptr;
  const auto& devices = b.ExperimentStore->Devices;
  return static_cast<std::size_t>(slot) < devices.size() ? devices[static_cast<std::size_t>(slot)] : nullptr;
}

// Clamped to the channel array, so a negative or too large count in the shared data cannot lead a
// loop outside it.
int LiveChannelCount(LiveData& live) {
  return std::clamp(Get(live.ActiveChannelCount), 0, static_cast<int>(live.Channels.size()));
}

// The live and device sample counts start again. During a run the current experiment
// restarts with them, or the host's worker would append the new stream after the old
// samples; the worker is held off while the counts change under it.
void RestartSampleCounts(LibraryBuffer& b, DeviceInfo& device) {
  LiveData& live = *b.LiveData;
  auto restartLive = [&] {
    for (int i = 0; i < LiveChannelCount(live); ++i) Put(live.Channels[static_cast<std::size_t>(i)]->SampleCount, 0);
    Put(live.SampleCount, 0);
    Put(device.SampleCount, 0);
  };
  if (Get(live.Running) == 0) {
    restartLive();
    return;
  }
  const BusyHold hold(&b);
  restartLive();
  const int current = Get(b.CurrentExperiment);
  // Without a current experiment the restart ends with the live and device counts.
  if (Get(b.ExperimentCount) <= 0 || current < 0) return;
  if (Experiment* e = TheApp().ExperimentAt(current)) {
    for (ExperimentSensor* sensor : e->Sensors) Put(sensor->DataCount, 0);
    Put(e->DataCount, 0);
  }
}

}  // namespace

CDeviceDlg::CDeviceDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CDeviceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // An installed maker replaces both standard pages. A page that it does not supply, or that gets
  // no window, leaves a null entry, which is why each use of Pages is checked.
  const PageMaker& maker = PageMakerSlot();
  for (int index : {kInterfacePage, kUsbSensorPage}) {
    CDevicePage* page = maker ? maker(index, this) : MakeStandardPage(index, this);
    if (page == nullptr) continue;
    // Page templates put the pages at the top left, inside the frame; they are made hidden.
    if (!page->Create(this)) {
      delete page;  // without a window it cannot delete itself
      continue;
    }
    page->ShowWindow(SW_HIDE);
    Pages[index] = page;
  }
  if (Pages[kInterfacePage] != nullptr) Pages[kInterfacePage]->ShowWindow(SW_SHOW);
  // Comes after the pages are made, because it passes the language on to them.
  ChangeLanguage();
  SetTimer(kTimerId, kTimerMs);
  return true;
}

// Any index but the USB page's shows the interface page. The USB page is loaded here with its
// fixed slot; the interface page is only shown, and DeviceChanged selects its device later.
// PageIndex is left to the caller.
void CDeviceDlg::SelectPage(int page) {
  CDevicePage* interfacePage = Pages[kInterfacePage];
  CDevicePage* usbPage = Pages[kUsbSensorPage];
  if (page == kUsbSensorPage) {
    if (interfacePage != nullptr) interfacePage->ShowWindow(SW_HIDE);
    if (usbPage != nullptr) {
      usbPage->ShowWindow(SW_SHOW);
      usbPage->SelectDevice(kUsbSlot);
    }
    return;
  }
  if (interfacePage != nullptr) interfacePage->ShowWindow(SW_SHOW);
  if (usbPage != nullptr) usbPage->ShowWindow(SW_HIDE);
}

void CDeviceDlg::ChangeLanguage() {
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDOK, app.GetResourceString(3, 0, 0, QStringLiteral("OK")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  SetWindowText(app.GetResourceString(3, 16, 0, QStringLiteral("Device Manger")));
  for (CDevicePage* page : Pages) {
    if (page != nullptr) page->ChangeLanguage();
  }
}

// ---- The dispatcher ---------------------------------------------------------------------

void CDeviceDlg::OnTimer(int id) {
  if (id != kTimerId) {
    CDialog::OnTimer(id);
    return;
  }
  // Qt delivers ticks inside the modal loops of a code's handling too: the code posted
  // meanwhile waits for the next tick after it.
  if (InHandler()) return;
  LibraryBuffer* b = TheApp().Buffer();
  // The handlers dereference LiveData without testing it again and rely on this check.
  if (b == nullptr || b->LiveData == nullptr || b->ExperimentStore == nullptr) return;
  // One exchange takes the code: a code written since the read is not cleared unseen,
  // and codes for other windows stay in place.
  std::atomic_ref<std::int32_t> eventCode(b->EventCode);
  int code = eventCode.load(std::memory_order_acquire);
  if (code < kEventInterfaceChanged || code > kEventGpsOrExperiment) return;
  if (!eventCode.compare_exchange_strong(code, 0, std::memory_order_acq_rel)) return;
  // A destruction inside its modal loops defers the object's deletion to the end.
  RunHandler([this, b, code] { HandleEventCode(*b, code); });
}

// Codes 1 to 4 are treated alike: which page is meant is read from DeviceManagerState, not from
// the code.
void CDeviceDlg::HandleEventCode(LibraryBuffer& b, int code) {
  LiveData& live = *b.LiveData;
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
      DeviceChanged(b);
      return;
    case kEventDeviceEndedRun:
      // The serial thread clears Running itself before it posts this code, so the end is
      // passed on whatever Running holds.
      Put(live.Running, 0);
      Put(b.RunState, 0);
      Put(b.HostEventCode, static_cast<std::int32_t>(kHostDeviceEndedRun));
      return;
    case kEventMemoryStep:
      Put(b.HostEventCode, static_cast<std::int32_t>(Get(live.ExperimentKind) == kScopeKind ? kHostScopeMemoryStep
                                                                                             : kHostMemoryStep));
      return;
    case kEventGpsOrExperiment:
      GpsOrExperimentChanged(b);
      return;
    default:
      return;
  }
}

void CDeviceDlg::DeviceChanged(LibraryBuffer& b) {
  LiveData& live = *b.LiveData;
  // A change during a run, or with nothing connected, is consumed and not kept.
  if (Get(live.Running) != 0 || Get(b.DeviceManagerState) == -1) return;
  {
    // The hold covers the page switch, the order question and the rebuild, and ends with this
    // block, before the host is told to refresh.
    const BusyHold hold(&b);
    // The state counts from one: state 1 gives page index 0, state 2 gives 1.
    PageIndex = Get(b.DeviceManagerState) - 1;
    SelectPage(PageIndex);
    // Without a confirmed order the modules keep their own order.
    int order[4] = {0, 1, 2, 3};
    if (PageIndex == kUsbSensorPage) {
      DeviceInfo* usb = DeviceAt(b, kUsbSlot);
      const int modules = usb != nullptr ? Get(usb->ModuleCount) : 0;
      if (modules > 1) {
        // The question works on a copy, so a cancelled dialog leaves the modules in their own
        // order even if it has altered the array.
        int chosen[4] = {0, 1, 2, 3};
        if (AskChannelOrder(modules, chosen) == IDOK) std::copy(std::begin(chosen), std::end(chosen), order);
        if (!HasWindow()) return;  // the window went during the question
      }
    }
    TheApp().SetCurrentExperiment(order, PageIndex, 0);
    RefreshExperiment();
    // ChooseModeAutomatically reads this page's Device, so device 0 must be selected first.
    if (PageIndex == kInterfacePage && Pages[kInterfacePage] != nullptr) Pages[kInterfacePage]->SelectDevice(0);
    ChooseModeAutomatically(b);
    if (!HasWindow()) return;
  }
  Put(b.HostEventCode, static_cast<std::int32_t>(kHostRefresh));
}

// Sets the mode from the first live sensor and the device's request kind. With sensor 23, request
// 3 gives mode 1 and request 4 changes nothing, as digital input already runs. With another
// sensor, requests 3 and 4 both give mode 0, and other requests leave the mode alone.
void CDeviceDlg::ChooseModeAutomatically(LibraryBuffer& b) {
  CDevicePage* page = Pages[kInterfacePage];
  ExperimentModePage* e = page != nullptr ? page->ExperimentPage() : nullptr;
  DeviceInfo* device = page != nullptr ? DeviceAt(b, page->Device) : nullptr;
  if (e == nullptr || device == nullptr) return;
  LiveData& live = *b.LiveData;
  const bool rizizAdiz = LiveChannelCount(live) > 0 && Get(live.Channels[0]->SensorId) == kRizizAdiz;
  const int request = Get(device->RequestKind);
  int mode = 0;
  if (rizizAdiz) {
    if (request == kDigitalRunning) return;
    mode = 1;  // Digital
  } else {
    if (request != kDigitalChosen && request != kDigitalRunning) return;
    mode = 0;  // Analog
  }
  e->Changed = 1;
  e->Mode = mode;
  e->SetMode(e->DeviceSlot, e->DeviceType, mode);
  // Applies the choice along the same path as the OK button, so the dialog is hidden as well.
  if (HasWindow()) OnBnClickedOk();
}

void CDeviceDlg::GpsOrExperimentChanged(LibraryBuffer& b) {
  {
    const BusyHold hold(&b);
    DeviceInfo* gps = DeviceAt(b, kGpsSlot);
    // A missing GPS record counts as disconnected and gives 1.
    const int removeFlag = gps != nullptr && Get(gps->Connected) != 0 ? 0 : 1;
    TheApp().SetCurrentExperiment(nullptr, kGps, removeFlag);
    RefreshExperiment();
  }
  Put(b.HostEventCode, static_cast<std::int32_t>(kHostRefresh));
}

// Empties the current experiment's infos and sensors, then adds one info per active device and one
// sensor per active channel. Ten active channels still give at most eight sensors.
void CDeviceDlg::RefreshExperiment() {
  LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->LiveData == nullptr) return;
  const int experiment = Get(b->CurrentExperiment);
  if (Get(b->DeviceManagerState) == -1 || Get(b->ExperimentCount) == 0 || experiment < 0) return;
  CTessaroApp& app = TheApp();
  const Experiment* e = app.ExperimentAt(experiment);
  if (e == nullptr) return;
  if (!e->Infos.empty()) app.ClearExperimentInfo(experiment);
  if (!e->Sensors.empty()) app.ClearSensor(experiment);
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  LiveData& live = *b->LiveData;
  const int stopCount = Get(live.StopCount);
  const int devices = std::clamp(Get(live.ActiveDeviceCount), 0, static_cast<int>(live.Devices.size()));
  for (int i = 0; i < devices; ++i) {
    // Index i addresses the entry just added only because the list was emptied before the loop.
    app.AddExperimentInfo(experiment);
    app.ModifyExperimentInfo(experiment, i, stopCount);
  }
  // Without an active device no sensors are added, whatever the channel count says.
  if (devices == 0) return;
  // An experiment has room for eight sensors.
  const int channels = std::min(LiveChannelCount(live), kExperimentArrayCount);
  for (int i = 0; i < channels; ++i) {
    app.AddSensor(experiment, stopCount);
    app.ModifySensor(experiment, i, stopCount);
  }
}

// ---- OK and Cancel ------------------------------------------------------------------------

void CDeviceDlg::OnBnClickedOk() {
  // The apply step runs first because collecting the page is what can raise Changed. The host code
  // follows the writes, so the host finds the new settings in place.
  LibraryBuffer* b = TheApp().Buffer();
  if (b != nullptr && b->LiveData != nullptr && b->ExperimentStore != nullptr) {
    if (PageIndex == kInterfacePage) ApplyInterfacePage(*b);
    if (PageIndex == kUsbSensorPage) ApplyUsbPage(*b);
  }
  ShowWindow(SW_HIDE);
  if (b != nullptr && Changed == 1) Put(b->HostEventCode, static_cast<std::int32_t>(kHostSettingsApplied));
  Changed = 0;
}

void CDeviceDlg::ApplyInterfacePage(LibraryBuffer& b) {
  CDevicePage* p = Pages[kInterfacePage];
  if (p == nullptr) return;
  // Must precede the test of Changed, which this call raises when a device is shown.
  p->GetSettings();
  if (Changed == 0) return;
  const int d = p->Device;
  DeviceInfo* device = DeviceAt(b, d);
  if (device == nullptr) return;
  CTessaroApp& app = TheApp();
  DevicePageSettings& s = p->Settings;
  ExperimentSettings& r = device->Settings;
  LiveData& live = *b.LiveData;
  if (s.TotalCount != Get(live.StopCount)) Put(live.StopCount, s.TotalCount);
  // The old kind is still in the record here; WriteInterfaceSettings must come after this
  // comparison or the change would go unseen. From kind 3 to 1 only the first branch runs, so
  // MissingSensor stays as it is.
  if (const int kind = Get(r.Kind); kind != s.Kind) {
    if (kind == kScopeKind) {
      Put(live.ScopeMode, 0);
      app.SetScopeMode(s.Kind, d, 0);
    } else if (s.Kind == kScopeKind) {
      // A value of 2 skips the switch to scope mode. The mark is cleared either way, so it counts
      // for this pass only.
      if (s.MissingSensor != 2) {
        Put(live.ScopeMode, 1);
        app.SetScopeMode(kScopeKind, d, 1);
        // Replaces the total count put above: with a total of 1000, StopCount becomes 1000 and
        // then 250.
        Put(live.StopCount, 250);
      }
      s.MissingSensor = 0;
    } else if (s.Kind == 1) {
      s.MissingSensor = 0;
    }
  }
  WriteInterfaceSettings(s, r, live);
  RestartSampleCounts(b, *device);
  if (Get(live.ActiveDeviceCount) != 0) app.ModifyCurrentExperiment(0, kSerialInterface, d);
  // Derived from the live interval, so it is computed after WriteInterfaceSettings has been given
  // the live data.
  Put(live.MemoryMode, MemoryModeOfInterval(Get(live.Interval)));
}

// Follows the interface page's order of collecting, testing Changed, writing and restarting the
// counts, but has no scope switch and leaves MemoryMode alone.
void CDeviceDlg::ApplyUsbPage(LibraryBuffer& b) {
  CDevicePage* q = Pages[kUsbSensorPage];
  if (q == nullptr) return;
  q->GetSettings();
  DeviceInfo* usb = DeviceAt(b, kUsbSlot);
  if (Changed == 0 || usb == nullptr) return;
  const DevicePageSettings& t = q->Settings;
  LiveData& live = *b.LiveData;
  if (t.TotalCount != Get(live.StopCount)) Put(live.StopCount, t.TotalCount);
  WriteUsbSettings(t, usb->Settings, live);
  RestartSampleCounts(b, *usb);
  if (Get(live.ActiveDeviceCount) != 0) TheApp().ModifyCurrentExperiment(0, kUsbSensors, kUsbSlot);
}

void CDeviceDlg::OnBnClickedCancel() {
  // What was edited stays on the pages; nothing is written.
  Changed = 0;
  ShowWindow(SW_HIDE);
}

// ---- Life ---------------------------------------------------------------------------------

bool CDeviceDlg::DestroyWindow() {
  // Stopped first, so no tick reaches pages that are being taken down.
  KillTimer(kTimerId);
  for (CDevicePage*& page : Pages) {
    if (page != nullptr) page->DestroyWindow();
    // The page deletes itself with its window, so the pointer must not outlive the call.
    page = nullptr;
  }
  return CDialog::DestroyWindow();
}

void CDeviceDlg::OnWindowGone() {
  CDialog::OnWindowGone();
  // Child pages go before their parent and have deleted themselves by now.
  Pages[kInterfacePage] = Pages[kUsbSensorPage] = nullptr;
}

// Deletion waits for a running handler to return, because DeviceChanged still calls HasWindow
// after its modal question.
void CDeviceDlg::PostNcDestroy() { DeleteWhenIdle(); }

// The installed maker is saved before it is replaced, and the destructor puts it back, so nested
// scopes must end in reverse order. A dialog reads the maker in OnInitDialog; pages already made
// are unaffected.
ScopedDevicePageMaker::ScopedDevicePageMaker(CDeviceDlg::PageMaker maker) : previous_(std::move(PageMakerSlot())) {
  PageMakerSlot() = std::move(maker);
}

ScopedDevicePageMaker::~ScopedDevicePageMaker() { PageMakerSlot() = std::move(previous_); }

}  // namespace tessaro
