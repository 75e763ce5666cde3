/*
 * Runs a page's modal-dialog handler nested inside the owner's handler, so both windows count as
 * busy until it returns; without an owner, only the page does.
 */
#include "tessaro/setup/DevicePage.h"

#include "tessaro/setup/DeviceDlg.h"

namespace tessaro {

CDevicePage::CDevicePage(const platform::DialogTemplate& dialogTemplate, CDeviceDlg* owner)
    : CDialog(dialogTemplate, owner), owner_(owner) {}

void CDevicePage::RunDialogHandler(const std::function<void()>& handler) {
  if (owner_ == nullptr) {
    RunHandler(handler);
    return;
  }
  owner_->RunPageHandler([this, &handler] { RunHandler(handler); });
}

}  // namespace tessaro
