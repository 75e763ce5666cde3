#pragma once
// The experiment mode page of a device page: a list of experiment kinds and, below it,
// one mode page per kind, only the chosen one visible. It loads the chosen page for the
// device, keeps the changed flag the mode pages raise, and collects their values into its
// settings record when the device manager's OK asks. The interface and USB variants
// derive from it.
#include <QString>

#include <vector>

#include "platform/windows/Dialog.h"
#include "tessaro/setup/DevicePage.h"
#include "tessaro/setup/ExperimentPageOwner.h"

namespace tessaro {

class CModePage;

class CExperimentPage : public platform::CDialog, public ExperimentModePage {
 public:
  enum : int { IDC_MODE_LIST = 1053, IDC_FRAME = 1054 };

  // The settings record handed to the device page (its Kind is not used: the device page
  // reads the mode field).
  DevicePageSettings Settings;

  bool OnInitDialog() override;
  // Names of the kinds from the language table, then the mode pages' texts.
  virtual void ChangeLanguage();
  // Shows the page of `mode` for device (`type`, `slot`) and loads it; slot -1 leaves
  // everything. The mode field takes the mode shown.
  void SetMode(int slot, int type, int mode) override;
  // With the changed flag: raises the owner's flag, collects the mode pages' values and
  // clears the changed flag. Without it the record keeps the last collection.
  void GetSettings();
  // Destroys the mode pages' windows, then its own.
  bool DestroyWindow() override;

  // The mode page of mode `index`; null before OnInitDialog and once its window is gone.
  CModePage* ModePage(int index) const;
  int ModePageCount() const { return static_cast<int>(pages_.size()); }
  // The mode whose page is visible.
  int ShownMode() const { return shown_; }

 protected:
  CExperimentPage(const platform::DialogTemplate& dialogTemplate, platform::CWnd* parent, ExperimentPageOwner* owner,
                  int deviceType);
  void PostNcDestroy() override { delete this; }

  // The mode pages in mode order, not yet created.
  virtual std::vector<CModePage*> MakeModePages() = 0;
  // The mode whose page shows `mode` (values without a page of their own show mode 0's).
  virtual int PageOfMode(int mode) const = 0;
  // What the variant does for a new mode before its page is shown.
  virtual void BeforeShowing(int mode) { (void)mode; }
  virtual void Collect() = 0;

  // Name of mode `index` (0-3) from the language table.
  static QString ModeName(int index);

 private:
  void OnSelectMode();
  void ShowPage(int index);

  ExperimentPageOwner* owner_;
  std::vector<CModePage*> pages_;
  int shown_ = 0;
};

}  // namespace tessaro
