/*
 * Runs the life of the main window: Create builds the window, the view, the menus and the sample
 * worker, a timer then polls for work, and DestroyWindow takes it all down once. Library events
 * reach the frame as a code in the shared buffer, which OnTimer takes and RefreshState turns into
 * captions, button states and memory steps on the view. Window closes go through CloseWhenIdle,
 * which waits until no popup or dialog is open, and CloseLogger then saves and stops things in a
 * fixed order. The last functions turn a picture into a device-independent bitmap and write it as
 * a BMP file.
 */
#include "quillet/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QSaveFile>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/SharedWord.h"
#include "platform/windows/BlockedClose.h"
#include "platform/windows/FileDialog.h"
#include "quillet/MyGlobal.h"
#include "quillet/MyGlobalProc.h"
#include "quillet/QuilletView.h"
#include "tessaro/BusyFlag.h"

namespace quillet {

using namespace std::chrono_literals;

namespace {

constexpr int kViewId = 0xE900;

// One row of the table that OnCreate builds the menus from and ChangeMenuLanguage captions again.
// Submenu indexes menus_, so it must be 0 or 1.
struct MenuItem {
  int Submenu;
  int Command;  // 0: a separator
  const char* Text;
  int Item;  // language key (2, 4, item)
};
constexpr MenuItem kMenu128[] = {
    {0, CMainFrame::kOption, "Option", 4},
    {0, 0, nullptr, 0},
    {0, CMainFrame::kExcel, "Excel Automation", 6},
    {0, CMainFrame::kCamera, "Camera Manager", 7},
    {1, CMainFrame::kSaveVxk, "VXK Format...", 9},
    {1, CMainFrame::kSaveCsv, "CSV Format...", 10},
};

void PutLe16(QByteArray& b, int at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Takes 64 bits so that callers can pass a size worked out without int overflow; the low 32 bits
// are stored.
void PutLe32(QByteArray& b, int at, std::int64_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Each byte goes through uint8_t first: a plain char of 0x80 or more may be negative, and its sign
// would fill the higher bytes.
std::int32_t GetLe32(const QByteArray& b, int at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + i])) << (8 * i);
  return static_cast<std::int32_t>(v);
}

}  // namespace

// The frame's own top-level window: its close and resize reach the frame.
class CMainFrame::FrameWidget final : public QWidget {
 public:
  explicit FrameWidget(CMainFrame* frame)
      : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), frame_(frame) {}
  // Called before the deferred deletion, so that an event still reaching this window does not
  // touch a frame that may be gone.
  void Forget() { frame_ = nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The frame decides; it hides and releases this window itself.
    event->ignore();
    if (frame_ != nullptr) frame_->CloseWhenIdle();
  }
  // The view fills the client area. It is null while Create is still building and after
  // DestroyWindow, when a resize has nothing to move.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (frame_ != nullptr && frame_->view_ != nullptr) {
      frame_->view_->MoveWindow(0, 0, event->size().width(), event->size().height());
    }
  }

 private:
  CMainFrame* frame_;
};

CMainFrame::CMainFrame(CMyGlobal& global, WorkerFactory makeWorker)
    : global_(global), makeWorker_(std::move(makeWorker)) {
  if (!makeWorker_) makeWorker_ = [](CMyGlobal& g) { return std::make_unique<CMyGlobalProc>(g); };
}

// A frame whose window was already closed has done its shut-down; destroyed_ keeps it from running
// twice.
CMainFrame::~CMainFrame() {
  if (!destroyed_) DestroyWindow();
}

// Null for an index other than 0 or 1, and before OnCreate or after DestroyWindow. The frame keeps
// ownership.
QMenu* CMainFrame::PopupMenu(int submenu) const {
  return submenu >= 0 && submenu < 2 ? menus_[submenu].get() : nullptr;
}

// Works once per frame: after DestroyWindow, destroyed_ refuses a second window.
bool CMainFrame::Create() {
  if (HasWindow() || destroyed_) return false;
  auto widget = std::make_unique<FrameWidget>(this);
  widget->setWindowTitle(QStringLiteral("Veltrin Quillet"));
  widget->resize(kClientWidth, kClientHeight);
  widget_ = std::move(widget);
  Attach(widget_.get());
  // A close from the window manager while a dialog blocks the window: Qt drops it.
  blockedClose_ = platform::BlockedCloseWatch::Install(widget_.get(), [this] { CloseWhenIdle(); });
  view_ = std::make_unique<CQuilletView>(global_, this);
  view_->Create(this, platform::CRect(0, 0, kClientWidth, kClientHeight), kViewId);
  // The frame's accelerator: Ctrl+P prints the page as it is, without the preview.
  auto* print = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), widget_.get());
  QObject::connect(print, &QShortcut::activated, widget_.get(), [this] {
    if (view_ != nullptr) view_->OnFilePrint();
  });
  // A failed start goes through the whole shut-down, so OnDestroyed is called in this case too.
  if (OnCreate() != 0) {
    DestroyWindow();
    return false;
  }
  return true;
}

// Returns 0, or -1 when the worker does not start. The worker comes last, after the first
// experiment is added and the device manager has been tried.
int CMainFrame::OnCreate() {
  tessaro::LibraryBuffer& b = global_.Buffer;
  // The only window handed to the library: it starts the receive threads and the
  // modeless windows, so it is handed over once.
  global_.MySetParentWnd(widget_.get());
  b.ParentWndSet = 1;
  const int first = global_.MyAddExperiment(100, global_.MyGetResourceString(0, 6, 0, QStringLiteral("Experiment")));
  platform::StoreRelease(b.CurrentExperiment, first);
  for (int k = 0; k < 2; ++k) menus_[k] = std::make_unique<QMenu>(widget_.get());
  for (const MenuItem& item : kMenu128) {
    QMenu* menu = menus_[item.Submenu].get();
    if (item.Command == 0) {
      menu->addSeparator();
    } else {
      menu->addAction(QString::fromUtf8(item.Text))->setData(item.Command);
    }
  }
  std::this_thread::sleep_for(100ms);
  ChangeMenuLanguage();
  if (platform::LoadAcquire(b.DeviceManagerState) == -1) {
    const int state = global_.MyOpenDeviceManager(widget_.get(), 0);
    if (state != -1) {
      const int count = platform::LoadAcquire(b.ExperimentCount);
      const int cur = platform::LoadAcquire(b.CurrentExperiment);
      // The index is checked against the published count and the vector's own size, as the two are
      // separate values.
      if (b.ExperimentStore != nullptr && cur >= 0 && cur < count &&
          static_cast<std::size_t>(cur) < b.ExperimentStore->Experiments.size()) {
        tessaro::Experiment* e = b.ExperimentStore->Experiments[static_cast<std::size_t>(cur)];
        for (tessaro::ExperimentSensor* s : e->Sensors) {
          if (s != nullptr) platform::StoreRelease(s->DataCount, 0);
        }
        platform::StoreRelease(e->DataCount, 0);
      }
      // Published after the counts are zeroed: a thread that reads the new state with acquire also
      // sees the emptied counts.
      platform::StoreRelease(b.DeviceManagerState, state);
    }
  }
  worker_ = makeWorker_(global_);
  if (worker_ == nullptr || !worker_->Start(widget_.get())) {
    worker_.reset();
    std::fprintf(stderr, "quillet: the sample worker thread cannot be started\n");
    return -1;
  }
  SetTimer(kEventTimer, 200);
  return 0;
}

// Every 200 ms, handles an exit request or else at most one event code.
void CMainFrame::OnTimer(int) {
  if (ExitRequest == 1) {
    // Cleared before the close is queued, so that the next tick does not queue another.
    ExitRequest = 0;
    // The close arrives as a message, after this tick.
    QTimer::singleShot(0, widget_.get(), [w = widget_.get()] { w->close(); });
    return;
  }
  // Six ticks raise TickCount from 0 to 6, and the seventh resets it without looking at the event
  // code; a code set by then stays in the buffer until the eighth.
  if (TickCount > 5) {
    TickCount = 0;
    return;
  }
  ++TickCount;
  // Taken and cleared in one step: a code set between a read and a clear would be lost.
  const int code = platform::Take(global_.Buffer.HostEventCode);
  if (code != 0) LastEventCode = code;
  switch (code) {
    case tessaro::kHostRefresh:
    case tessaro::kHostSettingsApplied: RefreshState(0); break;
    case tessaro::kHostMemoryStep: RefreshState(6); break;
    case tessaro::kHostDeviceEndedRun:
      if (view_ != nullptr) view_->SetStoppedState();
      break;
    default: break;
  }
}

// Steps 1 to 4 do nothing, 5 changes the language and tells the user, 6 moves the memory mode on,
// and other values bring the view in line with the live data. The timer passes 0 and 6.
void CMainFrame::RefreshState(int step) {
  tessaro::LibraryBuffer& b = global_.Buffer;
  if (step >= 1 && step <= 4) return;
  if (step == 5) {
    ChangeViewLanguage();
    MessageBox(global_.MyGetResourceString(1, 1, 0, QStringLiteral("It is changed the language of software by user.")),
               global_.MyGetResourceString(1, 5, 0, QStringLiteral("Veltrin Quillet")), platform::MB_OK);
    return;
  }
  if (b.LiveData == nullptr || view_ == nullptr) return;
  tessaro::LiveData& live = *b.LiveData;
  const float interval = platform::LoadRelaxed(live.Interval);
  // The small addend makes up for float rounding before the cut to int: 0.005f is slightly below
  // 0.005, so times 10000 it gives 49.999999, which would become 49 instead of 50.
  view_->ViewInterval = static_cast<int>(static_cast<double>(interval) * 10000.0 + 0.00001);
  if (step == 6) {
    // With nothing done yet the memory run starts afresh in mode 1; once something is done, mode 1
    // becomes 2 and other modes stay as they are.
    if (platform::LoadAcquire(live.MemoryDone) == 0) {
      platform::StoreRelease(live.MemoryDone, 0);
      platform::StoreRelease(live.MemoryTotal, 0);
      platform::StoreRelease(live.MemoryMode, 1);
    } else if (platform::LoadAcquire(live.MemoryMode) == 1) {
      platform::StoreRelease(live.MemoryMode, 2);
    }
    return;
  }
  const int stop = platform::LoadRelaxed(live.StopCount);
  if (view_->WindowCount != stop && view_->GraphTool != 1) view_->WindowCount = stop;
  switch (platform::LoadRelaxed(live.ExperimentKind)) {
    case 0:
      // Both sides are floats, so an interval of exactly 0.005f takes the other branch.
      if (interval < 0.005f) {
        view_->ButtonCaption[2] = global_.MyGetResourceString(1, 5, 18, QStringLiteral("Load"));
        view_->ButtonCaption[3] = global_.MyGetResourceString(1, 5, 16, QStringLiteral("Pause"));
        view_->ButtonState[22] = 1;
        view_->ButtonState[23] = 1;
      } else {
        view_->ButtonCaption[2] = global_.MyGetResourceString(1, 5, 6, QStringLiteral("Collect"));
        view_->ButtonCaption[3] = global_.MyGetResourceString(1, 5, 7, QStringLiteral("Replay"));
        view_->ButtonState[22] = 0;
      }
      break;
    case 2:
      view_->ButtonCaption[2] = global_.MyGetResourceString(1, 5, 6, QStringLiteral("Collect"));
      view_->ButtonState[22] = 1;
      break;
    default:
      view_->ButtonState[22] = 0;
      break;
  }
  view_->Invalidate(false);
}

// Finds each action by the command number kept in its data. A separator has no data, which reads
// as 0, and rows with command 0 are skipped, so the two never meet.
void CMainFrame::ChangeMenuLanguage() {
  for (const MenuItem& item : kMenu128) {
    if (item.Command == 0) continue;
    QMenu* menu = menus_[item.Submenu].get();
    if (menu == nullptr) continue;
    for (QAction* action : menu->actions()) {
      if (action->data().toInt() == item.Command) {
        action->setText(global_.MyGetResourceString(2, 4, item.Item, QString::fromUtf8(item.Text)));
      }
    }
  }
}

void CMainFrame::ChangeViewLanguage() {
  ChangeMenuLanguage();
  if (view_ == nullptr) return;
  CQuilletView& v = *view_;
  v.TitleCaption = global_.MyGetResourceString(1, 5, 2, QStringLiteral("Experiment"));
  v.ButtonCaption[0] = global_.MyGetResourceString(1, 5, 3, QStringLiteral("Start"));
  v.ButtonCaption[1] = global_.MyGetResourceString(1, 5, 5, QStringLiteral("Clear"));
  v.ButtonCaption[2] = global_.MyGetResourceString(1, 5, 6, QStringLiteral("Collect"));
  v.ButtonCaption[3] = global_.MyGetResourceString(1, 5, 7, QStringLiteral("Replay"));
  v.HomepageCaption = global_.MyGetResourceString(1, 5, 17, QStringLiteral("Homepage Link"));
  v.Invalidate(false);
}

// closed_ lets this run once. The order matters: saving needs the store, and the store is cleared
// before the worker and the library's parent window go.
void CMainFrame::CloseLogger() {
  if (closed_) return;
  closed_ = true;
  tessaro::LibraryBuffer& b = global_.Buffer;
  const QString caption = global_.MyGetResourceString(1, 5, 0, QStringLiteral("Veltrin Quillet"));
  // 1. Offer to save; No or a cancelled dialog lets the data go and the shut-down goes
  // on. A failed save asks again: the data are gone once the store is cleared below.
  if (UnsavedData != 0) {
    UnsavedData = 0;
    while (MessageBox(global_.MyGetResourceString(1, 4, 12, QStringLiteral("It saves a data?")), caption,
                      platform::MB_YESNO) == platform::IDYES) {
      platform::CFileDialog dialog(false, {}, QStringLiteral("*.vxk"),
                                   platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT,
                                   QStringLiteral("VXK Files(*.vxk)|*.vxk|All Files(*.*)|*.*||"), this);
      // A cancelled dialog or a nonzero result ends the loop; a result of 0 counts as a failed
      // save, shows the message and asks again.
      if (dialog.DoModal() != platform::IDOK || global_.MyFileExperiment(0, dialog.GetPathName(), 1, 2) != 0) break;
      MessageBox(global_.MyGetResourceString(1, 4, 8, QStringLiteral("Logger file saving is failed!!!")), caption,
                 platform::MB_OK | platform::MB_ICONINFORMATION);
    }
  }
  // 2., 3.
  KillTimer(kEventTimer);
  std::this_thread::sleep_for(100ms);
  // 4. USB sensors connected: closed before the store goes.
  if (platform::LoadAcquire(b.DeviceManagerState) == 2) {
    global_.MyCloseDevice(tessaro::kUsbSensors, 0);
    if (b.ExperimentStore != nullptr && b.ExperimentStore->Devices.size() > tessaro::kUsbSlot &&
        b.ExperimentStore->Devices[tessaro::kUsbSlot] != nullptr) {
      platform::StoreRelease(b.ExperimentStore->Devices[tessaro::kUsbSlot]->SampleCount, 0);
    }
  }
  // 5. A running measurement stopped, then the experiments cleared under the busy flag.
  if (platform::LoadAcquire(b.ExperimentCount) != 0) {
    if (platform::LoadAcquire(b.RunState) == 1) global_.MyStopAllDevice(0);
    // Held to the end of this block, so it covers the clearing but not the stop before it.
    tessaro::BusyHold hold(&b);
    global_.MyClearExperiment();
  }
  // 6. The worker, before the library's threads.
  if (worker_ != nullptr) {
    // The worker object is freed after Stop and Wait have returned, not while they are still under
    // way.
    worker_->SetPause(1);
    worker_->Stop();
    worker_->Wait();
    std::this_thread::sleep_for(1000ms);
    worker_.reset();
  }
  // 7.
  global_.MyFreeParentWnd();
}

// A menu or dialog runs its own event loop inside a call of the view or frame; destroying them
// then would leave that call returning into freed objects. Popups are closed here, a modal dialog
// is left to the user, and the check repeats every 100 ms.
void CMainFrame::CloseWhenIdle() {
  if (destroyed_ || widget_ == nullptr) return;
  QWidget* popup = QApplication::activePopupWidget();
  if (popup == nullptr && QApplication::activeModalWidget() == nullptr) {
    DestroyWindow();
    return;
  }
  if (popup != nullptr) popup->close();
  if (closeRetry_ == nullptr) {
    closeRetry_ = std::make_unique<QTimer>();
    closeRetry_->setSingleShot(true);
    QObject::connect(closeRetry_.get(), &QTimer::timeout, [this] { CloseWhenIdle(); });
  }
  // Starting a running timer restarts it, so several close requests leave one retry pending.
  closeRetry_->start(100);
}

bool CMainFrame::DestroyWindow() {
  if (destroyed_) return false;
  // Set before CloseLogger, whose dialogs run an event loop: a close request that arrives
  // meanwhile finds it set and returns.
  destroyed_ = true;
  // Stopped but not deleted, since this call may be running inside the timer's own timeout.
  if (closeRetry_ != nullptr) closeRetry_->stop();
  blockedClose_.reset();
  CloseLogger();
  if (view_ != nullptr) {
    view_->DestroyWindow();
    view_.reset();
  }
  // The menus are children of the window and also owned here. They go first, or the window would
  // delete them and leave these pointers to delete them again.
  for (auto& menu : menus_) menu.reset();
  Detach();
  if (widget_ != nullptr) {
    static_cast<FrameWidget*>(widget_.get())->Forget();
    widget_->hide();
    // The close may come from the window's own event: it goes once that has returned.
    widget_.release()->deleteLater();
  }
  if (OnDestroyed) OnDestroyed();
  return true;
}

// Passed on to the worker; without one nothing happens.
void CMainFrame::ClearExperimentData(int experiment, int run) {
  if (worker_ != nullptr) worker_->ClearExperimentData(experiment, run);
}

void CMainFrame::BringForward() {
  QWidget* w = widget_.get();
  if (w == nullptr) return;
  if (w->isMinimized()) {
    w->showNormal();
  } else {
    w->show();
  }
  QWidget* popup = QApplication::activeModalWidget();
  // A modal dialog blocks the frame, so the dialog is what comes to the front.
  QWidget* front = popup != nullptr ? popup : w;
  front->raise();
  front->activateWindow();
}

// False for a null argument or an empty picture; in the latter case *dib has already been
// overwritten.
bool CMainFrame::CaptureWindow(QWidget* window, QByteArray* dib) {
  if (window == nullptr || dib == nullptr) return false;
  *dib = MakeDib(window->grab().toImage(), kBiRgb);
  return !dib->isEmpty();
}

// Builds a 40-byte header, a palette for indexed images, then the rows. Indexed pictures stay at 8
// bits and others become 24 bits; a null image or the bitfields compression gives an empty array.
QByteArray CMainFrame::MakeDib(const QImage& source, int compression) {
  if (compression == kBiBitfields || source.isNull()) return {};
  const bool indexed = source.format() == QImage::Format_Indexed8;
  const QImage image = indexed ? source : source.convertToFormat(QImage::Format_RGB888);
  const int bits = indexed ? 8 : 24;
  const int colours = indexed ? 256 : 0;
  const int w = image.width();
  const int h = image.height();
  // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 words, so 16 bytes for 15 of colour.
  const int stride = ((bits * w + 31) / 32) * 4;
  const int header = 40;
  // The zero fill also supplies the row padding, each palette entry's fourth byte and the header
  // fields not set below.
  QByteArray dib(header + 4 * colours + stride * h, '\0');
  PutLe32(dib, 0, header);
  PutLe32(dib, 4, w);
  PutLe32(dib, 8, h);
  PutLe16(dib, 12, 1);
  PutLe16(dib, 14, bits);
  PutLe32(dib, 16, compression);
  PutLe32(dib, 20, static_cast<std::int64_t>(stride) * h);
  for (int i = 0; i < colours; ++i) {
    // The palette is written with all 256 entries, black beyond the image's own, because a zero
    // colour count in the header means the full table.
    const QRgb c = i < image.colorCount() ? image.color(i) : 0;
    dib[header + 4 * i] = static_cast<char>(qBlue(c));
    dib[header + 4 * i + 1] = static_cast<char>(qGreen(c));
    dib[header + 4 * i + 2] = static_cast<char>(qRed(c));
  }
  char* out = dib.data() + header + 4 * colours;
  for (int y = 0; y < h; ++y) {
    const uchar* line = image.constScanLine(h - 1 - y);  // bottom-up
    char* row = out + static_cast<std::ptrdiff_t>(stride) * y;
    for (int x = 0; x < w; ++x) {
      if (indexed) {
        row[x] = static_cast<char>(line[x]);
      } else {
        // RGB888 stores red first, while a bitmap row wants blue first, so the outer two bytes
        // change places.
        row[3 * x] = static_cast<char>(line[3 * x + 2]);
        row[3 * x + 1] = static_cast<char>(line[3 * x + 1]);
        row[3 * x + 2] = static_cast<char>(line[3 * x]);
      }
    }
  }
  return dib;
}

// Puts the 14-byte file header before the bitmap. QSaveFile writes to a temporary file, so an
// existing file at the path stays until commit succeeds.
bool CMainFrame::SaveDibFile(const QString& path, const QByteArray& dib) {
  if (dib.size() < 40) return false;
  const int headerSize = GetLe32(dib, 0);
  const int bits = static_cast<std::uint8_t>(dib[14]) | (static_cast<std::uint8_t>(dib[15]) << 8);
  const int colours = bits <= 8 ? (1 << bits) : 0;
  QByteArray file(14, '\0');
  file[0] = 'B';
  file[1] = 'M';
  PutLe32(file, 2, static_cast<std::int64_t>(dib.size()) + 14);
  // Where the pixels begin: 14 + 40 + 4 * 256 = 1078 at 8 bits, 54 at 24 bits. This relies on the
  // full palette that MakeDib writes.
  PutLe32(file, 10, 14 + headerSize + 4 * colours);
  file += dib;
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  if (out.write(file) != file.size()) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

}  // namespace quillet
