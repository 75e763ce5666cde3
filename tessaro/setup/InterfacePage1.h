#pragma once
// The interface's Analog Input Mode page (template 140): the whole step table, the three
// acquisition bands (one on model 5) and the high-speed channel of the memory mode.
#include "tessaro/setup/AnalogPage.h"

namespace tessaro {

class CInterfacePage1 final : public CAnalogPage {
 public:
  enum : int { IDD = 140 };
  static const platform::DialogTemplate kTemplate;

  explicit CInterfacePage1(CExperimentPage* parent);
};

}  // namespace tessaro
