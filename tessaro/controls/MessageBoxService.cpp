#include "tessaro/controls/MessageBoxService.h"

#include "platform/windows/GuiThread.h"
#include "platform/windows/MessageBox.h"

namespace tessaro {

int CMessageBoxService::ShowMessage(const QString& text, const QString& caption, unsigned style) {
  // Without an owner window, as the core's messages are; off the GUI thread the box is
  // handed over and this thread waits.
  return platform::MessageBox(nullptr, text, caption, style);
}

void CMessageBoxService::StopRequests() { platform::StopGuiRequests(); }
void CMessageBoxService::ResumeRequests() { platform::ResumeGuiRequests(); }

CMessageBoxService& MessageBoxes() {
  static CMessageBoxService service;
  return service;
}

void InstallMessageBoxes() { SetMessageService(&MessageBoxes()); }

void RemoveMessageBoxes() {
  if (&Messages() == &MessageBoxes()) SetMessageService(nullptr);
}

}  // namespace tessaro
