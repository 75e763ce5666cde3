#pragma once
// The USB sensors' Digital Input Mode page (template 176): gate timing and slit count,
// kept for OK; nothing goes to the device.
#include "tessaro/setup/DigitalPage.h"

namespace tessaro {

class CUSBPage2 final : public CDigitalPage {
 public:
  enum : int { IDD = 176 };
  static const platform::DialogTemplate kTemplate;

  explicit CUSBPage2(CExperimentPage* parent);
};

}  // namespace tessaro
