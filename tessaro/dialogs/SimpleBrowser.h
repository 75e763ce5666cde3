#pragma once
// A child window with an embedded web browser: made in place of a placeholder control,
// it navigates, loads HTML resources of the library and shows HTML text written into
// it, and tells its parent of eight browser events through notifications that carry a
// BrowserNotification.
//
// The engine starts late: a browser window is made with an empty blank document and
// no engine, which starts (a view on the default profile, child 0xE900) at the first
// Write of a non-empty text or the first Navigate; its module is loaded then too
// (BrowserEngine.h). Without the module the browser holds its text and shows nothing.
// Where the engine refuses to start (run by root with its sandbox on, EngineSandbox.h) it
// is never loaded: the browser holds its text and shows its unavailable text instead of
// the page. The browser holds the text of its document: Clear empties it, Write appends
// and shows the whole text, Refresh shows it again; a load still under way is replaced by
// the next. Nothing waits for the engine.
#include <QByteArray>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

#include "platform/windows/Wnd.h"

class QLabel;
class QWebEngineView;

namespace tessaro {

class BrowserEngine;

// The notification codes, in the order of the event operations.
enum BrowserNotificationCode : int {
  kBrowserBeforeNavigate = 0,
  kBrowserDocumentComplete = 1,
  kBrowserDownloadBegin = 2,
  kBrowserProgressChange = 3,
  kBrowserDownloadComplete = 4,
  kBrowserNavigateComplete = 5,
  kBrowserStatusTextChange = 6,
  kBrowserTitleChange = 7,
};

// What the parent receives with each notification, valid during the call only.
struct BrowserNotification {
  // The header: the sending window, its control id and the code.
  platform::CWnd* From = nullptr;
  int IdFrom = 0;
  int Code = 0;
  QString Url;
  QString Frame;
  // The engine does not give a navigation's post data: always none.
  const unsigned char* PostData = nullptr;
  std::uint32_t PostDataSize = 0;
  QString Headers;
  int Progress = 0;
  int ProgressMax = 0;
  QString Text;
};

class SimpleBrowser : public platform::CWnd {
 public:
  enum : int { kBrowserChildId = 0xE900 };

  SimpleBrowser();
  ~SimpleBrowser() override;

  // Makes the browser window, a child of `parent` at `rect`, with the given style and id.
  bool Create(unsigned style, const platform::CRect& rect, platform::CWnd* parent, int id);
  // Takes the place of `parent`'s control `id` (visible child, same rectangle and id); the
  // placeholder goes. `rect` is not used. False when there is no such control.
  bool CreateFromControl(platform::CWnd* parent, int id, const platform::CRect& rect = {});

  // The document text the browser holds; empty without a window.
  QString GetDocument() const;
  void Navigate(const QString& address);
  void Write(const QString& html);
  void Clear();
  void Refresh();
  // Clears the document and writes the HTML resource `id` of the library (Qt resource
  // ":/tessaro/html/<id>") into it; returns its text, empty without a window or resource.
  QString LoadFromResource(int id);

  // The engine's view once it has started, else null; for tests and pictures.
  QWebEngineView* View() const;

  // What the browser shows in place of a page where the engine refuses to start; empty
  // at first. Shown from the first page on, and changed where it shows.
  void SetUnavailableText(const QString& text);
  // The label that shows it, once shown; for tests and pictures.
  QLabel* UnavailableLabel() const;

  // ---- The events; each sends its notification to the parent. Before navigation
  // returns whether to cancel: the parent's answer is not 0.
  virtual bool OnBeforeNavigate(const QString& url, const QString& frame);
  virtual void OnDocumentComplete(const QString& url);
  virtual void OnDownloadBegin();
  virtual void OnProgressChange(int progress, int progressMax);
  virtual void OnDownloadComplete();
  virtual void OnNavigateComplete(const QString& url);
  virtual void OnStatusTextChange(const QString& text);
  virtual void OnTitleChange(const QString& text);

  // The encoding rules of HTML resources: a byte-order mark starts UTF-16 text, a
  // marked "<html" in UTF-16 without a mark is UTF-16 too, everything else is 8-bit
  // text (UTF-8 here).
  static QString DecodeResource(const QByteArray& bytes);

 private:
  std::intptr_t Notify(BrowserNotification& notification);
  bool StartEngine();
  void ShowUnavailable();
  void Show();

  std::unique_ptr<BrowserEngine> engine_;
  QString document_;
  bool navigated_ = false;   // the document came from Navigate, not from our text
  bool blankPending_ = false;
  QString unavailableText_;
  QPointer<QLabel> unavailable_;
};

}  // namespace tessaro
