#pragma once
// The Event Driven Mode page, one body for the interface and the USB sensors: samples on
// the user's request, or when a channel's value meets a condition between two limits.
// The variants differ in template and in the default text of the fourth condition.
#include <QString>

#include "tessaro/setup/ModePage.h"

namespace tessaro {

class CEventPage : public CModePage {
 public:
  enum : int {
    IDC_TRIGGER_MODE = 1069,
    IDC_CHANNEL = 1077,
    IDC_LOWER = 1078,
    IDC_UPPER = 1079,
    IDC_CONDITION = 1080,
    IDC_CHANNEL_LABEL = 1081,
    IDC_LOWER_LABEL = 1082,
    IDC_UPPER_LABEL = 1083,
  };

  int TriggerMode = 0;  // 0 user event, 1 value triggering
  int TriggerChannel = 0;
  float LowerLimit = -10.0f;
  float UpperLimit = 10.0f;
  int TriggerCondition = 0;

  bool OnInitDialog() override;
  void ChangeLanguage() override;
  void LoadSettings(int type, int slot, int mode) override;

 protected:
  CEventPage(const platform::DialogTemplate& dialogTemplate, CExperimentPage* parent, QString fourthCondition);

 private:
  void OnSelectMode();
  void OnSelectChannel();
  void OnSelectCondition();
  void OnChangeLimit(int id, float& limit);
  // Enables the channel, limits and condition for value triggering (showing them from
  // the fields), or disables them.
  void ShowValueTriggering();
  void ShowLimits();

  QString fourthCondition_;
};

}  // namespace tessaro
