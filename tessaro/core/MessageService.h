#pragma once
// How the core and the receive threads show a message or ask a question without Qt
// Widgets: the windows half installs a service that shows real message boxes; tests
// install a double that records and answers.
#include <QString>

namespace tessaro {

class MessageService {
 public:
  virtual ~MessageService() = default;
  // A message box without owner window; `style` holds platform::MB_* flags. Returns the
  // button chosen (platform::IDOK, IDCANCEL, IDYES, IDNO, ...).
  virtual int ShowMessage(const QString& text, const QString& caption, unsigned style) = 0;

  // The library stops its receive threads: a message that a thread is waiting for is
  // answered as cancelled, and so is every later one, until ResumeRequests. A service
  // whose messages are answered on another thread than the caller's must do so, or the
  // stop would wait for an answer that the stopping thread itself would have to give.
  // Called on the GUI thread.
  virtual void StopRequests() {}
  virtual void ResumeRequests() {}
};

// The installed service; until one is installed, messages go to standard error and are
// answered with the box's first button.
MessageService& Messages();
// Installs a service (not owned); nullptr restores the default.
void SetMessageService(MessageService* service);
// The installed service, or null while the default answers.
MessageService* InstalledMessageService();

}  // namespace tessaro
