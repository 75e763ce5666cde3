/*
 * Gives the USB sensor kind an empty child page, sized like the other kind pages.
 */
#include "tessaro/setup/DevPage2.h"

#include "tessaro/setup/ConnectDlg.h"

namespace tessaro {

using namespace platform;

const DialogTemplate CDevPage2::kTemplate{IDD, "", {0, 0, 197, 53}, WS_CHILD, {}};

CDevPage2::CDevPage2(CConnectDlg* dialog) : CDialog(kTemplate, dialog), dialog_(dialog) {}

}  // namespace tessaro
