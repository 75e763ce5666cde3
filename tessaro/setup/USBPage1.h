#pragma once
// The USB sensors' Analog Input Mode page (template 175): steps 10-21 of the interface's
// table (0.05 s to 60 s) and the Normal band only.
#include "tessaro/setup/AnalogPage.h"

namespace tessaro {

class CUSBPage1 final : public CAnalogPage {
 public:
  enum : int { IDD = 175 };
  static const platform::DialogTemplate kTemplate;

  explicit CUSBPage1(CExperimentPage* parent);
};

}  // namespace tessaro
