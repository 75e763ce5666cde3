#pragma once
// The logger's top-level window: it continues the start when it is created (hands itself
// to the library, adds the first experiment, asks for a device while none is connected,
// starts the worker and the 200 ms timer), turns the host event codes into refreshes of
// the view, relabels itself after a language change, and runs the shut-down sequence once
// however it is closed. It also captures itself as a BMP for the picture save.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

#include "platform/windows/Wnd.h"

class QMenu;
namespace platform {
class BlockedCloseWatch;
}
class QTimer;

namespace quillet {

class CMyGlobal;
class CMyGlobalProc;
class CQuilletView;

class CMainFrame : public platform::CWnd {
 public:
  using WorkerFactory = std::function<std::unique_ptr<CMyGlobalProc>(CMyGlobal&)>;
  static constexpr int kEventTimer = 1;
  static constexpr int kClientWidth = 799;
  static constexpr int kClientHeight = 599;
  enum Command : int { kOption = 32771, kExcel = 32772, kCamera = 32773, kSaveVxk = 32774, kSaveCsv = 32775 };

  explicit CMainFrame(CMyGlobal& global, WorkerFactory makeWorker = {});
  ~CMainFrame() override;

  // Makes the window (hidden) with its view and runs OnCreate; false when that failed
  // (the window is then gone again, through the shut-down sequence).
  bool Create();
  int OnCreate();
  void OnTimer(int id) override;
  void RefreshState(int step);
  void ChangeViewLanguage();
  void ChangeMenuLanguage();
  // The shut-down sequence, then the view and the window go. Runs once.
  bool DestroyWindow() override;
  // Closes the frame as its close box does once no dialog or menu is open: a handler of
  // the view may be waiting in one, and the frame's end takes the view with it. An open
  // menu is dismissed; a dialog is the user's to answer, and the close waits for it. Every
  // close from outside (window manager, end of the session, SIGTERM) comes this way.
  void CloseWhenIdle();
  void CloseLogger();
  void ClearExperimentData(int experiment, int run);
  // Brings the window to the front, restored when it was minimised (a second start).
  void BringForward();

  // The window as a packed DIB (header, colour table, bits); false when none was made.
  bool CaptureWindow(QWidget* window, QByteArray* dib);
  // A DIB of the image: 8 bits with its colour table for an indexed image, else 24 bits.
  // Empty for the bit-field compression.
  static QByteArray MakeDib(const QImage& image, int compression);
  // Writes a BMP file through a temporary file and a rename; false on any failure, the
  // old file then left as it was.
  static bool SaveDibFile(const QString& path, const QByteArray& dib);
  static constexpr int kBiRgb = 0;
  static constexpr int kBiBitfields = 3;

  CQuilletView* View() const { return view_.get(); }
  CMyGlobalProc* Worker() const { return worker_.get(); }
  QMenu* PopupMenu(int submenu) const;
  bool Destroyed() const { return destroyed_; }
  // Told after the window has gone (the program then ends its loop).
  std::function<void()> OnDestroyed;

  int UnsavedData = 0;
  int ExitRequest = 0;
  int TickCount = 0;
  // The last host event code a tick took (0 none yet), for whoever watches the frame: a
  // later tick that finds no code keeps it.
  int LastEventCode = 0;

 private:
  class FrameWidget;

  CMyGlobal& global_;
  WorkerFactory makeWorker_;
  std::unique_ptr<QWidget> widget_;
  std::unique_ptr<CQuilletView> view_;
  std::unique_ptr<CMyGlobalProc> worker_;
  std::unique_ptr<QMenu> menus_[2];
  std::unique_ptr<QTimer> closeRetry_;
  std::unique_ptr<platform::BlockedCloseWatch> blockedClose_;
  bool closed_ = false;
  bool destroyed_ = false;
};

}  // namespace quillet
