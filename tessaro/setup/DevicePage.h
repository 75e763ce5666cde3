#pragma once
// What the device manager needs of its device pages (the Interface page and the USB
// Sensor page) and of the experiment mode page inside each: the settings a page collects
// for OK, the device it shows, and the mode switch of the automatic mode choice.
// Pages are child dialogs that delete themselves once their window is gone.
#include <functional>

#include "platform/windows/Dialog.h"

namespace tessaro {

class CDeviceDlg;

// A device page's copy of its experiment page's settings, as OK writes them into the
// device record. The USB page fills the fields it has and leaves the others alone.
struct DevicePageSettings {
  int Kind = 0;
  int MissingSensor = 0;  // 1 Digital chosen without its sensor, 2 Scope without its sensor
  float Interval = 0.2f;
  int ExperimentTime = 20;
  int TotalCount = 100;
  int HighSpeedChannel = 0;
  int SlitCount = 1;
  int GateTiming = 0;
  float OldModeValue = 2.5f;
  int TriggerMode = 0;
  int TriggerChannel = 0;
  float LowerLimit = -10.0f;
  float UpperLimit = 10.0f;
  int TriggerCondition = 0;
  int ScopeChannelCount = 1;
  int ScopeSampleCount = 250;
  int ScopeIntervalStep = 0;
  int ScopeGain[2] = {0, 0};
  int ScopeSlope[2] = {0, 0};
  int ScopeInterval[2] = {8, 8};
  int ScopeScale[2] = {4, 4};
  int ScopeTriggerLevel[2] = {50, 50};
};

// The experiment mode page of a device page, as the automatic mode choice drives it.
class ExperimentModePage {
 public:
  virtual ~ExperimentModePage() = default;

  int Changed = 0;     // raised by every edit since the last collection
  int DeviceType = 0;  // what SetMode was last given
  int DeviceSlot = 0;
  int Mode = 0;        // the chosen experiment kind; written before SetMode is called

  // Shows the page of `mode` for the device (`type`, `slot`) and loads its values.
  virtual void SetMode(int slot, int type, int mode) = 0;
};

class CDevicePage : public platform::CDialog {
 public:
  CDevicePage(const platform::DialogTemplate& dialogTemplate, CDeviceDlg* owner);

  // The device slot shown, -1 none.
  int Device = -1;
  // Filled by GetSettings for OK.
  DevicePageSettings Settings;

  // With a device shown: raises the owner's Changed and fills Settings from the
  // experiment page. Without one: nothing.
  virtual void GetSettings() {}
  // Shows device slot `slot` (-1 none).
  virtual void SelectDevice(int slot) { (void)slot; }
  // Null while the page has no experiment page.
  virtual ExperimentModePage* ExperimentPage() { return nullptr; }
  virtual void ChangeLanguage() {}

 protected:
  // A handler of ours in a modal loop still uses the object: it goes when the handler ends.
  void PostNcDestroy() override { DeleteWhenIdle(); }

  CDeviceDlg* Owner() const { return owner_; }
  // Runs a handler that opens a modal dialog inside the owner's handler too: the device
  // manager then leaves its event codes until the dialog has closed, so that no device
  // change rebuilds the live record under it.
  void RunDialogHandler(const std::function<void()>& handler);

 private:
  CDeviceDlg* owner_;
};

}  // namespace tessaro
