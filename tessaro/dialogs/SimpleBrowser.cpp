/*
 * Keeps the page's text in document_ and starts the engine only when there is something to show.
 * Write and Navigate go through StartEngine, which gets the module's factory from EngineEntry and
 * hands it this object; Show then gives the engine the whole text. The event methods fill a
 * BrowserNotification and send it to the parent through Notify. navigated_ tells Refresh whether
 * to reload an address or show the text again, and blankPending_ joins a Clear with the Write that
 * follows it. Text and navigation calls made before the window exists do nothing.
 */
#include "tessaro/dialogs/SimpleBrowser.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QMetaObject>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>

#include "tessaro/dialogs/BrowserEngine.h"
#include "tessaro/dialogs/EngineSandbox.h"

namespace tessaro {

using namespace platform;

namespace {

// The engine's module, loaded once from the library's own folder; its entry, or null.
MakeBrowserEngine EngineEntry() {
  // A static local is initialized once, even with several threads calling; a failed load is kept
  // as well, so later calls return null without a new attempt.
  static const MakeBrowserEngine entry = [] {
    Dl_info self{};
    // The address of a function in this library makes dladdr report the library's own file, not
    // the program that loaded it.
    if (dladdr(reinterpret_cast<const void*>(&EngineEntry), &self) == 0 || self.dli_fname == nullptr) {
      return MakeBrowserEngine(nullptr);
    }
    const QString folder = QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath();
    QLibrary module(folder + QLatin1Char('/') + QLatin1String(kBrowserEngineModule));
    // Loaded into a running application, the engine says that it was not set up at the
    // start; the module sets it up itself (BrowserEngine.cpp).
    // Other threads may log meanwhile, also before the previous handler is known.
    static std::atomic<QtMessageHandler> previous{nullptr};
    // A message handler is a plain function pointer, so the lambda can capture nothing and has to
    // reach the previous handler through a static. It is in place only while the module loads,
    // drops that one message and passes the others on.
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
      if (text.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin"))) return;
      if (const QtMessageHandler handler = previous.load()) {
        handler(type, context, text);
      } else {
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, text)));
      }
    });
    const bool loaded = module.load();
    qInstallMessageHandler(previous.load());
    auto made = loaded ? reinterpret_cast<MakeBrowserEngine>(module.resolve(kMakeBrowserEngine)) : nullptr;
    if (made == nullptr) std::fprintf(stderr, "tessaro: no browser engine: %s\n", qUtf8Printable(module.errorString()));
    return made;
  }();
  return entry;
}

}  // namespace

SimpleBrowser::SimpleBrowser() = default;

SimpleBrowser::~SimpleBrowser() {
  // The view goes before the object whose events it sends.
  engine_.reset();
}

bool SimpleBrowser::Create(unsigned style, const CRect& rect, CWnd* parent, int id) {
  // A second Create on the same object starts again without engine or text.
  engine_.reset();
  document_.clear();
  navigated_ = false;
  return CWnd::Create(parent, rect, id, style & ~WS_POPUP);
}

bool SimpleBrowser::CreateFromControl(CWnd* parent, int id, const CRect&) {
  if (parent == nullptr) return false;
  CWnd* placeholder = parent->GetDlgItem(id);
  if (placeholder == nullptr || placeholder->Widget() == nullptr) return false;
  // The rectangle has to be read before the placeholder is destroyed, since its widget holds the
  // geometry.
  const CRect rect = CRect::FromQRect(placeholder->Widget()->geometry());
  placeholder->DestroyWindow();
  return Create(WS_CHILD | WS_VISIBLE, rect, parent, id);
}

QWebEngineView* SimpleBrowser::View() const { return engine_ != nullptr ? engine_->View() : nullptr; }

// True only when there is a view to work with, so callers may use engine_ without a check after
// it. An engine that has lost its view is dropped and made anew.
bool SimpleBrowser::StartEngine() {
  if (!HasWindow()) return false;
  if (engine_ == nullptr || engine_->View() == nullptr) {
    engine_.reset();
    // The engine would end the program as it set itself up: it is not even loaded.
    if (EngineRefusesToStart()) {
      ShowUnavailable();
      return false;
    }
    if (const MakeBrowserEngine make = EngineEntry()) engine_.reset(make(this));
  }
  return engine_ != nullptr && engine_->View() != nullptr;
}

void SimpleBrowser::ShowUnavailable() {
  // The message goes out once per process, while the label below is made once for each window.
  static bool told = false;
  if (!told) {
    told = true;
    std::fprintf(stderr, "tessaro: the browser engine does not start as root with its sandbox on: no page is shown\n");
  }
  // A QPointer turns null by itself when the label is deleted along with its window, so this test
  // never sees a dangling pointer.
  if (unavailable_ != nullptr) return;
  QWidget* window = Widget();
  auto* layout = qobject_cast<QVBoxLayout*>(window->layout());
  if (layout == nullptr) {
    layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  unavailable_ = new QLabel(unavailableText_, window);
  // A blank panel where the page would be, the text in its middle.
  unavailable_->setFrameShape(QFrame::StyledPanel);
  unavailable_->setBackgroundRole(QPalette::Base);
  unavailable_->setAutoFillBackground(true);
  unavailable_->setAlignment(Qt::AlignCenter);
  unavailable_->setWordWrap(true);
  unavailable_->setMargin(12);
  layout->addWidget(unavailable_);
  unavailable_->show();
}

QLabel* SimpleBrowser::UnavailableLabel() const { return unavailable_.data(); }

void SimpleBrowser::SetUnavailableText(const QString& text) {
  unavailableText_ = text;
  if (unavailable_ != nullptr) unavailable_->setText(text);
}

void SimpleBrowser::Show() {
  // Cancels a blank page still queued by Clear, which would otherwise load the same text a second
  // time.
  blankPending_ = false;
  if (engine_ != nullptr) engine_->SetHtml(document_);
}

QString SimpleBrowser::GetDocument() const { return HasWindow() ? document_ : QString(); }

void SimpleBrowser::Navigate(const QString& address) {
  // Comes before the state is changed: if the engine does not start, the text held so far stays.
  if (!StartEngine()) return;
  document_.clear();
  navigated_ = true;
  blankPending_ = false;
  engine_->Load(QUrl(address));
}

void SimpleBrowser::Write(const QString& html) {
  if (!HasWindow() || html.isEmpty()) return;
  // The text is stored before the engine is tried, so GetDocument returns it even where no page
  // can be shown. Writing "<p>a" and then "b" shows "<p>ab" as one page.
  document_ += html;
  navigated_ = false;
  if (!StartEngine()) return;
  Show();
}

void SimpleBrowser::Clear() {
  if (!HasWindow()) return;
  document_.clear();
  navigated_ = false;
  // Clear never starts the engine: without a view there is nothing to blank, and emptying the text
  // is enough.
  QWidget* view = engine_ != nullptr ? engine_->ViewWidget() : nullptr;
  if (view == nullptr || blankPending_) return;
  // The blank document is shown once control returns, unless a Write comes first: a
  // clear followed by a write loads one page, not two.
  blankPending_ = true;
  // The view is the context object, so Qt drops the queued call if the view is destroyed first.
  QMetaObject::invokeMethod(
      view, [this] {
        if (blankPending_) Show();
      },
      Qt::QueuedConnection);
}

void SimpleBrowser::Refresh() {
  if (!HasWindow() || View() == nullptr) return;
  if (navigated_) {
    engine_->Reload();
  } else {
    Show();
  }
}

// Reads the units low byte first, whatever the machine's own byte order. The bytes FF FE 41 00
// give unit 0 as 0xFEFF and a count of 4 / 2 - 1 = 1, so the result is "A". An odd last byte of
// UTF-16 text is ignored.
QString SimpleBrowser::DecodeResource(const QByteArray& bytes) {
  const qsizetype size = bytes.size();
  auto unit = [&](qsizetype i) -> char16_t {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  auto utf16 = [&](qsizetype first, qsizetype count) {
    QString text(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i) text[i] = QChar(unit(first + i));
    return text;
  };
  if (size > 1 && unit(0) == 0xFEFF) return utf16(1, size / 2 - 1);
  // "<html" takes five units, that is 10 bytes, so more than 9 are needed before unit 4 may be
  // read. The letters are compared in upper case, which lets "<HTML" and "<html" both match.
  if (size > 9 && unit(0) == u'<') {
    static constexpr char16_t kHtml[] = u"HTML";
    bool html = true;
    for (int i = 0; i < 4 && html; ++i) html = QChar(unit(i + 1)).toUpper() == QChar(kHtml[i]);
    if (html) return utf16(0, size / 2);
  }
  return QString::fromUtf8(bytes);
}

QString SimpleBrowser::LoadFromResource(int id) {
  if (!HasWindow()) return {};
  QString text;
  QFile resource(QStringLiteral(":/tessaro/html/%1").arg(id));
  if (resource.open(QIODevice::ReadOnly)) text = DecodeResource(resource.readAll());
  // Clear only queues its blank page and Write cancels it, so one page is loaded. With an empty
  // text Write returns at once and the blank page stays.
  Clear();
  Write(text);
  return text;
}

// Each event method passes a local object, so the parent must copy what it wants to keep after the
// call.
std::intptr_t SimpleBrowser::Notify(BrowserNotification& notification) {
  notification.From = this;
  notification.IdFrom = GetDlgCtrlID();
  return NotifyParent(notification.Code, &notification);
}

bool SimpleBrowser::OnBeforeNavigate(const QString& url, const QString& frame) {
  BrowserNotification n;
  n.Code = kBrowserBeforeNavigate;
  n.Url = url;
  n.Frame = frame;
  return Notify(n) != 0;
}

void SimpleBrowser::OnDocumentComplete(const QString& url) {
  BrowserNotification n;
  n.Code = kBrowserDocumentComplete;
  n.Url = url;
  Notify(n);
}

void SimpleBrowser::OnDownloadBegin() {
  BrowserNotification n;
  n.Code = kBrowserDownloadBegin;
  Notify(n);
}

void SimpleBrowser::OnProgressChange(int progress, int progressMax) {
  BrowserNotification n;
  n.Code = kBrowserProgressChange;
  n.Progress = progress;
  n.ProgressMax = progressMax;
  Notify(n);
}

void SimpleBrowser::OnDownloadComplete() {
  BrowserNotification n;
  n.Code = kBrowserDownloadComplete;
  Notify(n);
}

void SimpleBrowser::OnNavigateComplete(const QString& url) {
  BrowserNotification n;
  n.Code = kBrowserNavigateComplete;
  n.Url = url;
  Notify(n);
}

void SimpleBrowser::OnStatusTextChange(const QString& text) {
  BrowserNotification n;
  n.Code = kBrowserStatusTextChange;
  n.Text = text;
  Notify(n);
}

void SimpleBrowser::OnTitleChange(const QString& text) {
  BrowserNotification n;
  n.Code = kBrowserTitleChange;
  n.Text = text;
  Notify(n);
}

}  // namespace tessaro
