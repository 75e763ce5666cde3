#pragma once
// The USB sensors' Event Driven Mode page (template 177): the interface's page on its own
// template, with its own default for the fourth condition.
#include "tessaro/setup/EventPage.h"

namespace tessaro {

class CUSBPage3 final : public CEventPage {
 public:
  enum : int { IDD = 177 };
  static const platform::DialogTemplate kTemplate;

  explicit CUSBPage3(CExperimentPage* parent);
};

}  // namespace tessaro
