#pragma once
// The device manager's Interface page. For now an empty page that shows no device, so
// that the device manager runs its device-independent steps and its OK writes nothing.
#include "tessaro/setup/DevicePage.h"

namespace tessaro {

class CDevicePage1 : public CDevicePage {
 public:
  enum : int { IDD = 170 };
  static const platform::DialogTemplate kTemplate;

  explicit CDevicePage1(CDeviceDlg* owner);
};

}  // namespace tessaro
