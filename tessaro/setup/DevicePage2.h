#pragma once
// The device manager's USB Sensor page. For now an empty page that shows no device, so
// that the device manager runs its device-independent steps and its OK writes nothing.
#include "tessaro/setup/DevicePage.h"

namespace tessaro {

class CDevicePage2 : public CDevicePage {
 public:
  enum : int { IDD = 171 };
  static const platform::DialogTemplate kTemplate;

  explicit CDevicePage2(CDeviceDlg* owner);
};

}  // namespace tessaro
