#include "tessaro/dialogs/SimpleBrowser.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace tessaro {

using namespace platform;

// The engine's page: navigations of the main frame ask the browser first.
class SimpleBrowser::Page final : public QWebEnginePage {
 public:
  Page(SimpleBrowser* browser, QObject* parent)
      : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent), browser_(browser) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (!isMainFrame) return true;
    return !browser_->OnBeforeNavigate(url.toString(), QString());
  }

 private:
  SimpleBrowser* browser_;
};

// The child window 0xE900 that holds the engine's view.
class SimpleBrowser::Control final : public CWnd {
 public:
  Control(SimpleBrowser* browser) {
    view_ = new QWebEngineView(browser->Widget());
    // The view fills the browser window whatever its size.
    auto* layout = qobject_cast<QVBoxLayout*>(browser->Widget()->layout());
    if (layout == nullptr) {
      layout = new QVBoxLayout(browser->Widget());
      layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(view_);
    page_ = new Page(browser, view_);
    view_->setPage(page_);
    SetWidget(view_, browser, kBrowserChildId, WS_CHILD | WS_VISIBLE);
    view_->show();
  }
  QWebEngineView* View() const { return view_.data(); }
  QWebEnginePage* EnginePage() const { return page_.data(); }

 private:
  QPointer<QWebEngineView> view_;
  QPointer<Page> page_;
};

SimpleBrowser::SimpleBrowser() = default;

SimpleBrowser::~SimpleBrowser() {
  // The view goes before the object whose events it sends.
  control_.reset();
}

bool SimpleBrowser::Create(unsigned style, const CRect& rect, CWnd* parent, int id) {
  control_.reset();
  document_.clear();
  navigated_ = false;
  return CWnd::Create(parent, rect, id, style & ~WS_POPUP);
}

bool SimpleBrowser::CreateFromControl(CWnd* parent, int id, const CRect&) {
  if (parent == nullptr) return false;
  CWnd* placeholder = parent->GetDlgItem(id);
  if (placeholder == nullptr || placeholder->Widget() == nullptr) return false;
  const CRect rect = CRect::FromQRect(placeholder->Widget()->geometry());
  placeholder->DestroyWindow();
  return Create(WS_CHILD | WS_VISIBLE, rect, parent, id);
}

QWebEngineView* SimpleBrowser::View() const { return control_ != nullptr ? control_->View() : nullptr; }

bool SimpleBrowser::StartEngine() {
  if (!HasWindow()) return false;
  if (View() == nullptr) {
    control_.reset();
    control_ = std::make_unique<Control>(this);
    QWebEnginePage* page = control_->EnginePage();
    QWebEngineView* view = control_->View();
    // The signals reach the browser only while its view lives.
    QObject::connect(page, &QWebEnginePage::loadStarted, view, [this] { OnDownloadBegin(); });
    QObject::connect(page, &QWebEnginePage::loadProgress, view, [this](int p) { OnProgressChange(p, 100); });
    QObject::connect(page, &QWebEnginePage::loadFinished, view, [this, view](bool) {
      OnDownloadComplete();
      OnDocumentComplete(view->url().toString());
    });
    QObject::connect(page, &QWebEnginePage::urlChanged, view, [this](const QUrl& url) { OnNavigateComplete(url.toString()); });
    QObject::connect(page, &QWebEnginePage::linkHovered, view, [this](const QString& link) { OnStatusTextChange(link); });
    QObject::connect(page, &QWebEnginePage::titleChanged, view, [this](const QString& title) { OnTitleChange(title); });
  }
  return View() != nullptr;
}

void SimpleBrowser::Show() {
  blankPending_ = false;
  if (QWebEngineView* view = View()) view->setHtml(document_);
}

QString SimpleBrowser::GetDocument() const { return HasWindow() ? document_ : QString(); }

void SimpleBrowser::Navigate(const QString& address) {
  if (!StartEngine()) return;
  document_.clear();
  navigated_ = true;
  blankPending_ = false;
  View()->load(QUrl(address));
}

void SimpleBrowser::Write(const QString& html) {
  if (!HasWindow() || html.isEmpty()) return;
  document_ += html;
  navigated_ = false;
  if (!StartEngine()) return;
  Show();
}

void SimpleBrowser::Clear() {
  if (!HasWindow()) return;
  document_.clear();
  navigated_ = false;
  QWebEngineView* view = View();
  if (view == nullptr || blankPending_) return;
  // The blank document is shown once control returns, unless a Write comes first: a
  // clear followed by a write loads one page, not two.
  blankPending_ = true;
  QMetaObject::invokeMethod(
      view, [this] {
        if (blankPending_) Show();
      },
      Qt::QueuedConnection);
}

void SimpleBrowser::Refresh() {
  QWebEngineView* view = View();
  if (!HasWindow() || view == nullptr) return;
  if (navigated_) {
    view->reload();
  } else {
    Show();
  }
}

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
  Clear();
  Write(text);
  return text;
}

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
