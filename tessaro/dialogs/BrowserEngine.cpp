// The browser engine module: a web engine view on the default profile as the browser's
// child 0xE900, its main-frame navigations asked of the browser first and its events
// passed to the browser.
#include "tessaro/dialogs/BrowserEngine.h"

#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <type_traits>

#include "tessaro/dialogs/SimpleBrowser.h"

// What the web engine runs when a program that links it starts: it makes the OpenGL
// context that its views share. Loaded later, as this module is, the engine leaves that to
// its user.
namespace QtWebEngineCore {
Q_DECL_IMPORT void initialize();
}

namespace tessaro {

namespace {

using namespace platform;

class Page final : public QWebEnginePage {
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

class Engine final : public CWnd, public BrowserEngine {
 public:
  explicit Engine(SimpleBrowser* browser) {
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
    SetWidget(view_, browser, SimpleBrowser::kBrowserChildId, WS_CHILD | WS_VISIBLE);
    view_->show();
    // The signals reach the browser only while its view lives.
    QWebEngineView* view = view_.data();
    QObject::connect(page_, &QWebEnginePage::loadStarted, view, [browser] { browser->OnDownloadBegin(); });
    QObject::connect(page_, &QWebEnginePage::loadProgress, view,
                     [browser](int p) { browser->OnProgressChange(p, 100); });
    QObject::connect(page_, &QWebEnginePage::loadFinished, view, [browser, view](bool) {
      browser->OnDownloadComplete();
      browser->OnDocumentComplete(view->url().toString());
    });
    QObject::connect(page_, &QWebEnginePage::urlChanged, view,
                     [browser](const QUrl& url) { browser->OnNavigateComplete(url.toString()); });
    QObject::connect(page_, &QWebEnginePage::linkHovered, view,
                     [browser](const QString& link) { browser->OnStatusTextChange(link); });
    QObject::connect(page_, &QWebEnginePage::titleChanged, view,
                     [browser](const QString& title) { browser->OnTitleChange(title); });
  }

  QWebEngineView* View() const override { return view_.data(); }
  QWidget* ViewWidget() const override { return view_.data(); }
  void SetHtml(const QString& html) override {
    if (view_ != nullptr) view_->setHtml(html);
  }
  void Load(const QUrl& url) override {
    if (view_ != nullptr) view_->load(url);
  }
  void Reload() override {
    if (view_ != nullptr) view_->reload();
  }

 private:
  QPointer<QWebEngineView> view_;
  QPointer<Page> page_;
};

}  // namespace

}  // namespace tessaro

extern "C" __attribute__((visibility("default"))) tessaro::BrowserEngine* TessaroMakeBrowserEngine(
    tessaro::SimpleBrowser* browser) {
  if (browser == nullptr || browser->Widget() == nullptr) return nullptr;
  // Once; it does nothing when the program had the engine set up at its start.
  QtWebEngineCore::initialize();
  return new tessaro::Engine(browser);
}
static_assert(std::is_same_v<decltype(&TessaroMakeBrowserEngine), tessaro::MakeBrowserEngine>);
