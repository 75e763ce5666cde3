#include "tessaro/setup/DevicePage1.h"

namespace tessaro {

using namespace platform;

const DialogTemplate CDevicePage1::kTemplate{IDD, "", {0, 0, 392, 199}, WS_CHILD, {}};

CDevicePage1::CDevicePage1(CDeviceDlg* owner) : CDevicePage(kTemplate, owner) {}

}  // namespace tessaro
