#pragma once
// The windows half's message service: the core's messages become real message boxes,
// shown on the GUI thread also when a receive thread asks (the thread waits for the
// answer; StopRequests answers it IDCANCEL when the threads are stopped).
#include "tessaro/core/MessageService.h"

namespace tessaro {

class CMessageBoxService final : public MessageService {
 public:
  int ShowMessage(const QString& text, const QString& caption, unsigned style) override;
  // Every request to the GUI thread is answered as cancelled (message boxes and the
  // dialogs that receive threads open alike), and boxes open for one are closed.
  void StopRequests() override;
  void ResumeRequests() override;
};

// Installs the message-box service for the core's messages (once a QApplication exists,
// typically when the host hands its window to the library); Remove restores the default.
void InstallMessageBoxes();
// The one message-box service of the process.
CMessageBoxService& MessageBoxes();
void RemoveMessageBoxes();

}  // namespace tessaro
