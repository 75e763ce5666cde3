#pragma once
// A window as the dialogs use it: found by its control id, shown, enabled, moved,
// painted, timed, and told of its controls' notifications. Each CWnd holds at most one
// Qt widget. However the widget goes (DestroyWindow, or with its parent), the object is
// told last through PostNcDestroy, where self-deleting pages and windows delete
// themselves; an object that goes first takes its widget with it.
#include <QPainter>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/DialogCodes.h"
#include "platform/windows/WinDefs.h"

class QTimer;

namespace platform {

namespace detail {
class WindowWidget;
}

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // ---- The window itself.
  QWidget* Widget() const { return widget_.data(); }
  bool HasWindow() const { return !widget_.isNull(); }
  // Creates a window painted by this object (OnPaint), a child of `parent` at `rect`
  // (parent client pixels), or a top-level window when `parent` is null or the style has
  // WS_POPUP. Created visible unless the style has WS_HIDDEN.
  bool Create(CWnd* parent, const CRect& rect, int id, unsigned style = 0);
  // Takes the place of the control `id` of `parent` (usually a template placeholder):
  // same rectangle, id, style, visibility and enabled state; the placeholder goes.
  bool SubclassDlgItem(int id, CWnd* parent);
  // Adopts a window made elsewhere (the host's frame), for use as a parent or owner.
  bool Attach(QWidget* widget);
  QWidget* Detach();
  // The object that holds `widget` (made or attached by this layer), or null.
  static CWnd* FromHandle(const QWidget* widget);
  // Destroys the window and its child windows; then PostNcDestroy runs (which may
  // delete this object), so callers must not touch the object afterwards.
  virtual bool DestroyWindow();

  int GetDlgCtrlID() const { return id_; }
  unsigned GetStyle() const { return style_; }
  CWnd* GetParent() const { return parent_; }
  // The child window with control id `id` (its first, in creation order), as T; null
  // when there is none or it is not a T.
  template <class T = CWnd>
  T* GetDlgItem(int id) const {
    return dynamic_cast<T*>(FindChild(id));
  }

  virtual void SetWindowText(const QString& text);
  virtual QString GetWindowText() const;
  void SetDlgItemText(int id, const QString& text);
  QString GetDlgItemText(int id) const;

  bool ShowWindow(int command);
  // Visible itself and all its parents, as on screen.
  bool IsWindowVisible() const;
  bool EnableWindow(bool enable = true);
  bool IsWindowEnabled() const;
  // Child windows: parent client pixels. Top-level windows: screen pixels, client size.
  void MoveWindow(int x, int y, int width, int height, bool repaint = true);
  void MoveWindow(const CRect& rect, bool repaint = true);
  CRect GetClientRect() const;
  CRect GetWindowRect() const;  // screen pixels
  QPoint ScreenToClient(QPoint p) const;
  QPoint ClientToScreen(QPoint p) const;
  void Invalidate(bool erase = true);
  void InvalidateRect(const CRect& rect, bool erase = true);
  void UpdateWindow();
  // Centres a top-level window over its owner's window, or over the screen, and keeps it
  // wholly on the screen that holds the owner (PlaceWindow).
  void CenterWindow();
  void SetFocus();
  // Replaces the window's shape; an empty region restores the full rectangle.
  void SetWindowRgn(const QRegion& region, bool redraw = true);
  int MessageBox(const QString& text, const QString& caption = {}, unsigned style = MB_OK);

  // A timer of this window; the same id again restarts it. OnTimer(id) at each tick.
  bool SetTimer(int id, int elapseMs);
  bool KillTimer(int id);
  bool IsTimerRunning(int id) const;

  // The mouse capture of the layer: at most one window holds it. Moves reach the window
  // that is pressed anyway; the capture tells trackers and the skinned dialogs who
  // owns the drag.
  void SetCapture();
  static void ReleaseCapture();
  static CWnd* GetCapture();

  // ---- Notifications of child controls, delivered to this window.
  // Runs `handler` for `code` from the child `id`; one handler per pair, the last set wins.
  void On(int id, int code, std::function<void()> handler);
  // Delivers `code` as if the child `id` had sent it; false when nothing handled it.
  bool SendCommand(int id, int code);
  void SendScroll(bool vertical, int code, int pos, CWnd* bar);
  // A notification that carries a record (WM_NOTIFY): sent synchronously, the receiver's
  // answer comes back.
  std::intptr_t SendNotify(int id, int code, void* record) { return OnNotify(id, code, record); }

  // ---- Message handlers. The defaults do what the standard window does.
  // Runs the handler set with On; returns whether one ran.
  virtual bool OnCommand(int id, int code);
  // A child's notification with a record; the default answers 0.
  virtual std::intptr_t OnNotify(int id, int code, void* record);
  virtual void OnHScroll(int code, int pos, CWnd* bar);
  virtual void OnVScroll(int code, int pos, CWnd* bar);
  virtual void OnTimer(int id);
  // Fills the client with the window colour and returns true; owner-drawn controls
  // return false without erasing.
  virtual bool OnEraseBkgnd(QPainter& painter);
  virtual void OnPaint(QPainter& painter);
  // With SS_NOTIFY, a press sends STN_CLICKED and a double click STN_DBLCLK to the owner.
  virtual void OnLButtonDown(unsigned flags, QPoint point);
  virtual void OnLButtonUp(unsigned flags, QPoint point);
  virtual void OnLButtonDblClk(unsigned flags, QPoint point);
  virtual void OnMouseMove(unsigned flags, QPoint point);
  virtual void OnRButtonDown(unsigned flags, QPoint point);

 protected:
  // A key the focused control left alone; true when this window used it.
  virtual bool PreTranslateKey(int key);
  // The close box of a top-level window: hides it.
  virtual void OnClose();
  // After the window has gone, as its very last step.
  virtual void PostNcDestroy() {}
  // After the window has gone, before PostNcDestroy; for the layer's own classes.
  virtual void OnWindowGone() {}

  // For control classes: gives this object its widget, as child `id` of `parent`.
  void SetWidget(QWidget* widget, CWnd* parent, int id, unsigned style);
  // Sends `code` with this window's id to its parent.
  void NotifyParent(int code);
  // Sends `code` and `record` with this window's id to its parent; 0 without a parent.
  std::intptr_t NotifyParent(int code, void* record);
  // The parent keeps the controls it created from a template.
  void AdoptControl(std::unique_ptr<CWnd> control);
  // Every window below this one, depth first, in creation order.
  void ForEachDescendant(const std::function<void(CWnd&)>& visit) const;

  // For windows that delete themselves in PostNcDestroy while a handler of theirs may
  // still wait in a modal loop: handlers run through RunHandler, and PostNcDestroy calls
  // DeleteWhenIdle, which deletes the object at once or when the outermost handler ends.
  void RunHandler(const std::function<void()>& handler);
  void DeleteWhenIdle();
  bool InHandler() const { return handlerDepth_ > 0; }

 private:
  friend class detail::WindowWidget;

  CWnd* FindChild(int id) const;
  void RemoveChild(CWnd* child);
  void WidgetGone();
  void ReleaseWidget();

  QPointer<QWidget> widget_;
  QMetaObject::Connection destroyedConnection_;
  bool ownsWidget_ = true;
  CWnd* parent_ = nullptr;
  int id_ = 0;
  unsigned style_ = 0;
  std::vector<CWnd*> children_;
  std::vector<std::unique_ptr<CWnd>> owned_;
  struct Handler {
    int id;
    int code;
    std::function<void()> run;
  };
  std::vector<Handler> handlers_;
  std::map<int, QPointer<QTimer>> timers_;
  int handlerDepth_ = 0;
  bool deleteWhenIdle_ = false;
};

}  // namespace platform
