#pragma once
// The interface's Scope Mode page (template 143): for each of two channel sets an
// interval index, a scale index with its gain, a trigger slope and a trigger level; the
// channel count, sample count and the receiver's pending interval step pass through. It
// never talks to the device.
#include "tessaro/setup/ModePage.h"

namespace tessaro {

class CInterfacePage4 final : public CModePage {
 public:
  enum : int {
    IDD = 143,
    IDC_TRIGGER_TEXT = 1029,
    IDC_INTERVAL_BAR = 1055,
    IDC_INTERVAL_TEXT = 1056,
    IDC_CHANNEL_SET = 1084,
    IDC_SCALE_BAR = 1087,
    IDC_SCALE_TEXT = 1088,
    IDC_GAIN_1 = 1089,
    IDC_GAIN_10 = 1090,
    IDC_SLOPE = 1091,
    IDC_TRIGGER_LEVEL = 1092,
    IDC_CHANNEL_SET_LABEL = 1093,
    IDC_SCALE_LABEL = 1094,
    IDC_SLOPE_LABEL = 1095,
    IDC_TRIGGER_LABEL = 1096,
    IDC_INTERVAL_LABEL = 9007,
  };
  enum : int { kLastInterval = 13, kLastScale = 6 };
  static const platform::DialogTemplate kTemplate;

  explicit CInterfacePage4(CExperimentPage* parent);

  int SelectedSet = 0;
  int ChannelCount = 1;
  int SampleCount = 250;
  int IntervalStep = 0;
  int Gain[2] = {0, 0};
  int Slope[2] = {0, 0};
  int IntervalIndex[2] = {8, 8};
  int ScaleIndex[2] = {4, 4};
  int TriggerLevel[2] = {50, 50};

  bool OnInitDialog() override;
  void ChangeLanguage() override;
  void LoadSettings(int type, int slot, int mode) override;
  void OnHScroll(int code, int pos, platform::CWnd* bar) override;
  std::intptr_t OnNotify(int id, int code, void* record) override;

 private:
  void ShowSet();
  void OnGain(int gain);
  void OnSelectChannelSet();
  void ShowScaleText();
};

}  // namespace tessaro
