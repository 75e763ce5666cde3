#pragma once
// The announcer's one window: the products with a newer version on the update server, and
// the download of a chosen product's setup program to a file the user names.
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/Registry.h"
#include "platform/windows/Dialog.h"
#include "zozurudez/AnnouncerSettings.h"
#include "zozurudez/FtpClient.h"
#include "zozurudez/StartupCheck.h"

namespace platform {
class CEdit;
class CListBox;
}  // namespace platform

namespace zozurudez {

class TForm1 : public platform::CDialog {
 public:
  enum : int {
    IDC_PANEL1 = 1000,
    IDC_LISTBOX1 = 1001,
    IDC_MEMO1 = 1002,
  };
  static const platform::DialogTemplate kTemplate;

  using Options = StartupOptions;

  TForm1();
  explicit TForm1(Options options);
  ~TForm1() override;

  // The start-up: reads the texts and settings, fetches the version list and fills the
  // list. Returns -1 when the window is shown and the program runs on, else the program's
  // exit status (0: nothing to offer or no server; 1: the list was bad or failed to arrive,
  // after its message box).
  int FormCreate();
  // The same, from what the check already found.
  int FormCreate(const StartupFindings& found);
  // The download of the selected entry's setup program.
  void ListBox1DblClick();

  platform::CListBox* ListBox1() const;
  platform::CEdit* Memo1() const;
  const QStringList& RemoteFiles() const { return remoteFiles_; }
  const QString& CompletionText() const { return completionText_; }
  bool IsDownloading() const { return downloading_; }

  // Called once the user has closed the window (after a running download has ended).
  void SetClosedHandler(std::function<void()> handler) { closedHandler_ = std::move(handler); }
  bool IsClosed() const { return closed_; }

  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;

 protected:
  bool PreTranslateKey(int key) override;
  void OnClose() override;

 private:
  void ShowError(const QString& text);
  // Runs `work` on a thread while this thread goes on painting; returns its result.
  FtpResult RunWhilePainting(const std::function<FtpResult()>& work);
  void CloseForm();

  Options options_;
  std::optional<ServerSettings> server_;
  QStringList remoteFiles_;
  QString completionText_;
  bool downloading_ = false;
  bool closeAsked_ = false;
  bool closed_ = false;
  std::function<void()> closedHandler_;
};

}  // namespace zozurudez
