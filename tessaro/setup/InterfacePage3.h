#pragma once
// The interface's Event Driven Mode page (template 142).
#include "tessaro/setup/EventPage.h"

namespace tessaro {

class CInterfacePage3 final : public CEventPage {
 public:
  enum : int { IDD = 142 };
  static const platform::DialogTemplate kTemplate;

  explicit CInterfacePage3(CExperimentPage* parent);
};

}  // namespace tessaro
