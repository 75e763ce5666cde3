#pragma once
// What the library's windows half offers the core. The windows half registers itself
// when the library is loaded; the core then installs its message service from the
// library's start on and its dialog factory while the host's window is set, unless a
// test has installed doubles of its own. Without a QApplication the windows half offers
// neither: messages go to standard error and no dialog is created.
namespace tessaro {

class DialogFactory;
class MessageService;

class WindowsHalf {
 public:
  virtual ~WindowsHalf() = default;
  // Null when the process has no QApplication.
  virtual MessageService* MessageServiceForProcess() = 0;
  virtual DialogFactory* DialogFactoryForProcess() = 0;
  // The string table of `languageId` has just been loaded: the toolkit's own texts follow.
  virtual void LanguageLoaded(int languageId) = 0;
};

void RegisterWindowsHalf(WindowsHalf* half);
WindowsHalf* RegisteredWindowsHalf();

}  // namespace tessaro
