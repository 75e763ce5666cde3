#pragma once
// What every mode page of an experiment page shares: it is a hidden child page of the
// experiment page, loaded for a device, edited only while the experiment page has a
// device, marking the experiment page changed on each edit, and deleting itself once its
// window is gone.
#include <QString>

#include "platform/windows/Dialog.h"
#include "tessaro/Records.h"

namespace tessaro {

class CExperimentPage;

class CModePage : public platform::CDialog {
 public:
  CModePage(const platform::DialogTemplate& dialogTemplate, CExperimentPage* parent);

  // Shows the stored settings of device record `slot`; the mode is not used.
  virtual void LoadSettings(int type, int slot, int mode) = 0;
  virtual void ChangeLanguage() = 0;

 protected:
  void PostNcDestroy() override { delete this; }

  CExperimentPage& Page() const { return *page_; }
  // The experiment page has a device: edits act only then.
  bool Active() const;
  void MarkChanged() const;
  // The settings of device record `slot`; null without one.
  static ExperimentSettings* SettingsOf(int slot);
  static DeviceInfo* DeviceOf(int slot);
  // The library's decimal separator for value fields ("." without a buffer).
  static QString Separator();
  void Enable(int id, bool enable) const;

 private:
  CExperimentPage* page_;
};

}  // namespace tessaro
