#pragma once
// The USB sensors' experiment mode page (template 174) with its Analog, Digital and Event
// Driven pages. It fills its mode list itself and sends nothing to the device.
#include "tessaro/setup/ExperimentPage.h"

namespace tessaro {

class CExperimentPage2 final : public CExperimentPage {
 public:
  enum : int { IDD = 174 };
  static const platform::DialogTemplate kTemplate;

  CExperimentPage2(platform::CWnd* parent, ExperimentPageOwner* owner);

  // Refills the mode list (no selection until the next SetMode), then the pages' texts.
  void ChangeLanguage() override;

 protected:
  std::vector<CModePage*> MakeModePages() override;
  int PageOfMode(int mode) const override;
  void Collect() override;
};

}  // namespace tessaro
