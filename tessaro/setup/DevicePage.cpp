#include "tessaro/setup/DevicePage.h"

#include "tessaro/setup/DeviceDlg.h"

namespace tessaro {

CDevicePage::CDevicePage(const platform::DialogTemplate& dialogTemplate, CDeviceDlg* owner)
    : CDialog(dialogTemplate, owner), owner_(owner) {}

}  // namespace tessaro
