#pragma once
// The embedded browser's engine, a module of its own (kBrowserEngineModule, beside the
// library) that the browser loads when it shows its first page. Linked into the library,
// the web engine would set up its OpenGL context while every program that loads the
// library starts, long before a page is ever shown, if one is.
class QString;
class QUrl;
class QWebEngineView;
class QWidget;

namespace tessaro {

class SimpleBrowser;

class BrowserEngine {
 public:
  virtual ~BrowserEngine() = default;
  // The engine's view, the browser's child window; it goes with the engine.
  virtual QWebEngineView* View() const = 0;
  virtual QWidget* ViewWidget() const = 0;
  virtual void SetHtml(const QString& html) = 0;
  virtual void Load(const QUrl& url) = 0;
  virtual void Reload() = 0;
};

inline constexpr char kBrowserEngineModule[] = "libtessaro_browser.so";
// The module's one entry, of type MakeBrowserEngine: an engine whose view fills `browser`
// and sends its events to it; null when none could be made.
inline constexpr char kMakeBrowserEngine[] = "TessaroMakeBrowserEngine";
using MakeBrowserEngine = BrowserEngine* (*)(SimpleBrowser* browser);

}  // namespace tessaro
