#pragma once
// The interface's experiment mode page (template 173) with its Analog, Digital, Event
// Driven and Scope pages. Choosing a mode also gives RizizAdiz channels the unit of the
// mode, reports a missing sensor, and switches the interface into or out of its digital
// input state; the Digital page's timing and slit count reach the device through it.
#include <QString>

#include "tessaro/setup/ExperimentPage.h"

namespace tessaro {

class CExperimentPage1 final : public CExperimentPage {
 public:
  enum : int { IDD = 173 };
  static const platform::DialogTemplate kTemplate;

  CExperimentPage1(platform::CWnd* parent, ExperimentPageOwner* owner);

  // The names of modes 0-3, as the last ChangeLanguage read them; the device page fills
  // the mode list from the first three.
  QString ModeNames[4];

  void ChangeLanguage() override;
  // Empties the mode list and fills it with the first three names (no Scope).
  void FillModeList();
  // The gate timing and slit count to the interface in slot `slot`, at once.
  void SettingDigital(int slot, int gateTiming, int slitCount);

 protected:
  std::vector<CModePage*> MakeModePages() override;
  int PageOfMode(int mode) const override;
  void BeforeShowing(int mode) override;
  void Collect() override;

 private:
  // The unit and decimals of every live RizizAdiz channel, and of the current
  // experiment's sensor at the same place.
  void SetRizizAdizUnits(int mode);
  bool HasLiveSensor(int sensorId) const;
  void ReportMissing(int item, const char16_t* fallback);
};

}  // namespace tessaro
