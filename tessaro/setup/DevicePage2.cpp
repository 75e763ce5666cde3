#include "tessaro/setup/DevicePage2.h"

namespace tessaro {

using namespace platform;

const DialogTemplate CDevicePage2::kTemplate{IDD, "", {0, 0, 392, 199}, WS_CHILD, {}};

CDevicePage2::CDevicePage2(CDeviceDlg* owner) : CDevicePage(kTemplate, owner) {}

}  // namespace tessaro
