#pragma once
// The Analog Input Mode page, one body for the interface and the USB sensors: interval,
// rate and experiment time kept consistent, the total count, the interval steps of the
// scroll bar and the acquisition bands. The variants differ in template, in the window of
// the step table they offer, their start position, and whether they know the three bands
// of the interface (with model 5's single band and the high-speed channel list).
#include "tessaro/setup/ModePage.h"
#include "tessaro/setup/ModePageValues.h"

namespace tessaro {

class CMyStatic;

class CAnalogPage : public CModePage {
 public:
  enum : int {
    IDC_STEPS = 1055,
    IDC_INTERVAL = 1056,
    IDC_RATE = 1057,
    IDC_TIME = 1058,
    IDC_HIGH_SPEED = 1059,
    IDC_MEMORY_BAND = 1060,
    IDC_ONE_CHANNEL_BAND = 1061,
    IDC_NORMAL_BAND = 1062,
    IDC_SINGLE_BAND = 1069,
    IDC_INTERVAL_LABEL = 9007,
    IDC_RATE_LABEL = 1064,
    IDC_TIME_LABEL = 1065,
    IDC_TOTAL_LABEL = 1066,
    IDC_HIGH_SPEED_LABEL = 1067,
    IDC_TOTAL = 1068,
  };

  struct Variant {
    int FirstStep;      // the step at bar position 0
    int LastStep;       // the step at the bar's last position
    int StartPosition;  // where the bar stands after initialisation
    bool ThreeBands;    // Memory, 1CH and Normal with the high-speed list; else Normal only
  };

  // What the experiment page collects.
  int EditFocus = 0;  // 1 interval edit, 2 rate edit
  float Interval = 0.2f;
  float Rate = 5.0f;
  int ExperimentTime = 20;
  int TotalCount = 100;
  int HighSpeedChannel = 0;

  bool OnInitDialog() override;
  void ChangeLanguage() override;
  void LoadSettings(int type, int slot, int mode) override;
  void OnHScroll(int code, int pos, platform::CWnd* bar) override;

 protected:
  CAnalogPage(const platform::DialogTemplate& dialogTemplate, CExperimentPage* parent, const Variant& variant);

 private:
  void OnChangeInterval();
  void OnChangeRate();
  void OnChangeTime();
  void OnSelectHighSpeedChannel();
  // The time edit's whole number as the experiment time, and the total count from it.
  void TakeTimeAndTotal();
  void ShowTotal();
  void ShowBands();
  void ShowBandLabel(int id, bool active, const QString& text);
  // Model 5: six decimals and a single normal band.
  bool ExactModel() const;
  int LastPosition() const { return variant_.LastStep - variant_.FirstStep; }

  Variant variant_;
};

}  // namespace tessaro
