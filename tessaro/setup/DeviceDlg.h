#pragma once
// The device manager: the modeless settings window of the connected device, and with its
// 250 ms timer the dispatcher that turns the library's event codes 1 to 7 into the host's.
// Made hidden when the host hands over its window, hidden (not closed) by OK and Cancel,
// destroyed by the library; the object deletes itself once its window is gone.
#include <functional>

#include "platform/windows/Dialog.h"
#include "tessaro/Records.h"

namespace tessaro {

class CDevicePage;

class CDeviceDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 133,
    IDC_PAGE_FRAME = 1054,
    kTimerId = 1,
    kTimerMs = 250,
  };
  enum : int { kInterfacePage = 0, kUsbSensorPage = 1 };
  static const platform::DialogTemplate kTemplate;

  explicit CDeviceDlg(platform::CWnd* parent = nullptr);

  // The page shown: 0 Interface, 1 USB Sensor (or what the last device change asked).
  int PageIndex = 0;
  // 1 when a device page's GetSettings found a device since the last OK or Cancel.
  int Changed = 0;
  // The Interface page and the USB Sensor page; null until OnInitDialog and once their
  // windows are gone.
  CDevicePage* Pages[2] = {nullptr, nullptr};

  bool OnInitDialog() override;
  void OnTimer(int id) override;
  // 1 shows the USB Sensor page (on the USB record); anything else the Interface page.
  void SelectPage(int page);
  void ChangeLanguage();
  // Rebuilds the current experiment's settings and sensors from the live record.
  void RefreshExperiment();
  // OK (also the automatic mode choice): writes the shown page's settings, then hides.
  void OnBnClickedOk();
  // Cancel, Escape and the close box: hides and writes nothing.
  void OnBnClickedCancel();
  void OnOK() override { OnBnClickedOk(); }
  void OnCancel() override { OnBnClickedCancel(); }
  // Stops the timer and destroys the pages, then the window (the object goes with it).
  bool DestroyWindow() override;
  // Runs a page's handler that waits in a modal dialog as a handler of this window: the
  // timer leaves the event codes until it has ended.
  void RunPageHandler(const std::function<void()>& handler) { RunHandler(handler); }

  // Makes page `index` (0 Interface, 1 USB Sensor) for `owner`; tests put their own in.
  using PageMaker = std::function<CDevicePage*(int index, CDeviceDlg* owner)>;

 protected:
  void OnWindowGone() override;
  void PostNcDestroy() override;

 private:
  void HandleEventCode(LibraryBuffer& b, int code);
  void DeviceChanged(LibraryBuffer& b);
  void ChooseModeAutomatically(LibraryBuffer& b);
  void GpsOrExperimentChanged(LibraryBuffer& b);
  void ApplyInterfacePage(LibraryBuffer& b);
  void ApplyUsbPage(LibraryBuffer& b);
};

// Replaces the device pages that device managers made from now on create, for a scope.
class ScopedDevicePageMaker {
 public:
  explicit ScopedDevicePageMaker(CDeviceDlg::PageMaker maker);
  ~ScopedDevicePageMaker();
  ScopedDevicePageMaker(const ScopedDevicePageMaker&) = delete;
  ScopedDevicePageMaker& operator=(const ScopedDevicePageMaker&) = delete;

 private:
  CDeviceDlg::PageMaker previous_;
};

}  // namespace tessaro
