#pragma once
// The Digital Input Mode page, one body for the interface and the USB sensors: the gate
// timing (T1, T2, T3, T2+T3, shown by a picture) and the slit count. The interface
// variant also shows the old-mode flag and value, takes slit counts 1-19 only, and sends
// timing and count to the device at once; the USB variant stores any count and sends
// nothing.
#include "tessaro/controls/MyDigitalStatic.h"
#include "tessaro/setup/ModePage.h"

namespace tessaro {

class CDigitalPage : public CModePage {
 public:
  enum : int {
    IDC_TIMING = 1069,
    IDC_SLIT_COUNT = 1070,
    IDC_OLD_MODE = 1071,
    IDC_OLD_MODE_VALUE = 1072,
    IDC_TIMING_LABEL = 1073,
    IDC_SLIT_COUNT_LABEL = 1074,
    IDC_PICTURE = 1075,
  };

  int SlitCount = 1;
  int OldMode = 0;
  int GateTiming = 0;  // 0 T1, 1 T2, 2 T3, 3 T2+T3
  float OldModeValue = 2.5f;

  bool OnInitDialog() override;
  void ChangeLanguage() override;
  void LoadSettings(int type, int slot, int mode) override;

  // The quarter of the gate-timing strip on view.
  int PictureIndex() const { return picture_.GetIndex(); }

 protected:
  // `interfaceVariant`: old-mode controls, the 1-19 check and the device commands.
  CDigitalPage(const platform::DialogTemplate& dialogTemplate, CExperimentPage* parent, bool interfaceVariant);

 private:
  void OnSelectTiming();
  void OnChangeSlitCount();
  void OnChangeOldModeValue();
  void ShowPicture(int timing);
  void ShowOldModeValue();
  void SendToDevice();

  bool interface_;
  CMyDigitalStatic picture_;
};

}  // namespace tessaro
