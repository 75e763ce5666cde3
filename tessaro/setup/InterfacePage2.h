#pragma once
// The interface's Digital Input Mode page (template 141): gate timing and slit count sent to
// the interface at once, and the old-mode flag and value the device record keeps.
#include "tessaro/setup/DigitalPage.h"

namespace tessaro {

class CInterfacePage2 final : public CDigitalPage {
 public:
  enum : int { IDD = 141 };
  static const platform::DialogTemplate kTemplate;

  explicit CInterfacePage2(CExperimentPage* parent);
};

}  // namespace tessaro
