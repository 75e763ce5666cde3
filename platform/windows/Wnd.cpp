#include "platform/windows/Wnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>
#include <QVariant>

#include <algorithm>

#include "platform/windows/MessageBox.h"
#include "platform/windows/ScreenPlacement.h"
#include "platform/windows/WindowWidget.h"

namespace platform {

namespace detail {

namespace {
constexpr const char* kOwnerProperty = "platform_cwnd";

unsigned MouseFlags(const QMouseEvent* event) {
  unsigned flags = 0;
  if (event->buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
  if (event->buttons() & Qt::RightButton) flags |= MK_RBUTTON;
  if (event->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (event->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}
}  // namespace

// Kept with external linkage: Hobrin and Tessaro each link this layer, and one capture
// must serve both.
CWnd*& CaptureSlot() {
  static CWnd* capture = nullptr;
  return capture;
}

CWnd* OwnerOf(const QWidget* widget) {
  if (widget == nullptr) return nullptr;
  return static_cast<CWnd*>(widget->property(kOwnerProperty).value<void*>());
}

void SetOwnerOf(QWidget* widget, CWnd* owner) {
  widget->setProperty(kOwnerProperty, QVariant::fromValue<void*>(owner));
}

WindowWidget::WindowWidget(CWnd* owner, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), owner_(owner) {
  // The system's windows see every mouse move, not only drags.
  setMouseTracking(true);
}

void WindowWidget::paintEvent(QPaintEvent*) {
  if (owner_ == nullptr) return;
  QPainter painter(this);
  owner_->OnEraseBkgnd(painter);
  owner_->OnPaint(painter);
}

void WindowWidget::mousePressEvent(QMouseEvent* event) {
  if (owner_ == nullptr) return;
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton) owner_->OnLButtonDown(MouseFlags(event), p);
  if (event->button() == Qt::RightButton) owner_->OnRButtonDown(MouseFlags(event), p);
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (owner_ != nullptr && event->button() == Qt::LeftButton) {
    owner_->OnLButtonUp(MouseFlags(event), event->position().toPoint());
  }
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (owner_ != nullptr && event->button() == Qt::LeftButton) {
    owner_->OnLButtonDblClk(MouseFlags(event), event->position().toPoint());
  }
}

void WindowWidget::mouseMoveEvent(QMouseEvent* event) {
  if (owner_ != nullptr) owner_->OnMouseMove(MouseFlags(event), event->position().toPoint());
}

void WindowWidget::keyPressEvent(QKeyEvent* event) {
  if (owner_ != nullptr && owner_->PreTranslateKey(event->key())) {
    event->accept();
    return;
  }
  event->ignore();  // on to the parent window
}

void WindowWidget::closeEvent(QCloseEvent* event) {
  // The owner decides; a dialog turns the close box into its Cancel command.
  event->ignore();
  if (owner_ != nullptr) owner_->OnClose();
}

}  // namespace detail

CWnd::CWnd() = default;

CWnd::~CWnd() {
  for (CWnd* child : children_) child->parent_ = nullptr;
  children_.clear();
  ReleaseWidget();
  if (parent_ != nullptr) parent_->RemoveChild(this);
  if (detail::CaptureSlot() == this) detail::CaptureSlot() = nullptr;
}

void CWnd::ReleaseWidget() {
  QObject::disconnect(destroyedConnection_);
  // Timers live on the widget; an adopted widget outlives this object, its timers must not.
  for (auto& [id, timer] : timers_) delete timer.data();
  timers_.clear();
  QWidget* widget = widget_.data();
  widget_.clear();
  if (widget == nullptr) return;
  if (auto* own = dynamic_cast<detail::WindowWidget*>(widget)) own->Detach();
  detail::SetOwnerOf(widget, nullptr);
  if (ownsWidget_) delete widget;
}

void CWnd::SetWidget(QWidget* widget, CWnd* parent, int id, unsigned style) {
  widget_ = widget;
  ownsWidget_ = true;
  id_ = id;
  style_ = style;
  detail::SetOwnerOf(widget, this);
  destroyedConnection_ = QObject::connect(widget, &QObject::destroyed, [this] { WidgetGone(); });
  if (parent != nullptr && parent != parent_) {
    if (parent_ != nullptr) parent_->RemoveChild(this);
    parent_ = parent;
    parent_->children_.push_back(this);
  }
  if ((style & WS_DISABLED) != 0) widget->setEnabled(false);
}

bool CWnd::Create(CWnd* parent, const CRect& rect, int id, unsigned style) {
  if (HasWindow()) return false;
  QWidget* parentWidget = parent != nullptr ? parent->Widget() : nullptr;
  const bool topLevel = parentWidget == nullptr || (style & WS_POPUP) != 0;
  auto* widget = new detail::WindowWidget(
      this, parentWidget, topLevel ? Qt::Window | Qt::FramelessWindowHint : Qt::WindowFlags());
  SetWidget(widget, parent, id, style);
  widget->setGeometry(rect.ToQRect());
  if ((style & WS_HIDDEN) == 0) widget->show();
  return true;
}

bool CWnd::SubclassDlgItem(int id, CWnd* parent) {
  if (HasWindow() || parent == nullptr) return false;
  CWnd* placeholder = parent->FindChild(id);
  if (placeholder == nullptr || placeholder->Widget() == nullptr) return false;
  QWidget* old = placeholder->Widget();
  auto* widget = new detail::WindowWidget(this, old->parentWidget());
  widget->setGeometry(old->geometry());
  widget->setEnabled(old->isEnabled());
  widget->stackUnder(old);
  // Take the placeholder's place in the parent's creation order as well.
  const auto at = std::find(parent->children_.begin(), parent->children_.end(), placeholder);
  const auto index = at - parent->children_.begin();
  const unsigned style = placeholder->style_;
  const bool hidden = old->isHidden();
  const auto owned = std::find_if(parent->owned_.begin(), parent->owned_.end(),
                                  [&](const std::unique_ptr<CWnd>& c) { return c.get() == placeholder; });
  if (owned != parent->owned_.end()) {
    parent->owned_.erase(owned);  // deletes the placeholder and its widget
  } else {
    placeholder->DestroyWindow();
  }
  SetWidget(widget, parent, id, style);
  // SetWidget appended this window; move it to where the placeholder stood.
  parent->children_.pop_back();
  parent->children_.insert(parent->children_.begin() + std::min<std::ptrdiff_t>(index, parent->children_.size()), this);
  widget->setVisible(!hidden);
  return true;
}

bool CWnd::Attach(QWidget* widget) {
  if (HasWindow() || widget == nullptr) return false;
  widget_ = widget;
  ownsWidget_ = false;
  detail::SetOwnerOf(widget, this);
  destroyedConnection_ = QObject::connect(widget, &QObject::destroyed, [this] { WidgetGone(); });
  return true;
}

CWnd* CWnd::FromHandle(const QWidget* widget) { return widget != nullptr ? detail::OwnerOf(widget) : nullptr; }

QWidget* CWnd::Detach() {
  QWidget* widget = widget_.data();
  const bool owned = ownsWidget_;
  ownsWidget_ = false;
  ReleaseWidget();
  ownsWidget_ = owned;
  return widget;
}

bool CWnd::DestroyWindow() {
  QWidget* widget = widget_.data();
  if (widget == nullptr) return false;
  if (!ownsWidget_) {
    Detach();
    return true;
  }
  // Child widgets go first, then this one; WidgetGone runs from its destroyed signal and
  // may end in PostNcDestroy deleting this object.
  delete widget;
  return true;
}

void CWnd::WidgetGone() {
  widget_.clear();
  QObject::disconnect(destroyedConnection_);
  timers_.clear();
  owned_.clear();
  if (detail::CaptureSlot() == this) detail::CaptureSlot() = nullptr;
  if (parent_ != nullptr) {
    parent_->RemoveChild(this);
    parent_ = nullptr;
  }
  OnWindowGone();
  PostNcDestroy();
}

void CWnd::RemoveChild(CWnd* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

CWnd* CWnd::FindChild(int id) const {
  for (CWnd* child : children_) {
    if (child->id_ == id) return child;
  }
  return nullptr;
}

void CWnd::ForEachDescendant(const std::function<void(CWnd&)>& visit) const {
  const std::vector<CWnd*> children = children_;
  for (CWnd* child : children) {
    visit(*child);
    child->ForEachDescendant(visit);
  }
}

void CWnd::AdoptControl(std::unique_ptr<CWnd> control) { owned_.push_back(std::move(control)); }

void CWnd::RunHandler(const std::function<void()>& handler) {
  // The depth is given back and a deletion that waited is done even when the handler throws.
  struct Leave {
    CWnd* window;
    ~Leave() {
      if (--window->handlerDepth_ == 0 && window->deleteWhenIdle_) delete window;
    }
  };
  ++handlerDepth_;
  const Leave leave{this};
  handler();
}

void CWnd::DeleteWhenIdle() {
  if (handlerDepth_ > 0) {
    deleteWhenIdle_ = true;
    return;
  }
  delete this;
}

void CWnd::SetWindowText(const QString& text) {
  if (QWidget* w = Widget()) w->setWindowTitle(text);
}

QString CWnd::GetWindowText() const {
  QWidget* w = Widget();
  return w != nullptr ? w->windowTitle() : QString();
}

void CWnd::SetDlgItemText(int id, const QString& text) {
  if (CWnd* item = FindChild(id)) item->SetWindowText(text);
}

QString CWnd::GetDlgItemText(int id) const {
  CWnd* item = FindChild(id);
  return item != nullptr ? item->GetWindowText() : QString();
}

bool CWnd::ShowWindow(int command) {
  QWidget* w = Widget();
  if (w == nullptr) return false;
  const bool wasVisible = !w->isHidden();
  w->setVisible(command != SW_HIDE);
  return wasVisible;
}

bool CWnd::IsWindowVisible() const {
  QWidget* w = Widget();
  return w != nullptr && w->isVisible();
}

bool CWnd::EnableWindow(bool enable) {
  QWidget* w = Widget();
  if (w == nullptr) return false;
  const bool wasDisabled = !w->isEnabled();
  w->setEnabled(enable);
  return wasDisabled;
}

bool CWnd::IsWindowEnabled() const {
  QWidget* w = Widget();
  return w != nullptr && w->isEnabled();
}

void CWnd::MoveWindow(int x, int y, int width, int height, bool repaint) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  w->setGeometry(x, y, width, height);
  if (repaint) w->update();
}

void CWnd::MoveWindow(const CRect& rect, bool repaint) {
  MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
}

CRect CWnd::GetClientRect() const {
  QWidget* w = Widget();
  return w != nullptr ? CRect(0, 0, w->width(), w->height()) : CRect();
}

CRect CWnd::GetWindowRect() const {
  QWidget* w = Widget();
  if (w == nullptr) return CRect();
  const QPoint origin = w->mapToGlobal(QPoint(0, 0));
  return CRect(origin.x(), origin.y(), origin.x() + w->width(), origin.y() + w->height());
}

QPoint CWnd::ScreenToClient(QPoint p) const {
  QWidget* w = Widget();
  return w != nullptr ? w->mapFromGlobal(p) : p;
}

QPoint CWnd::ClientToScreen(QPoint p) const {
  QWidget* w = Widget();
  return w != nullptr ? w->mapToGlobal(p) : p;
}

void CWnd::Invalidate(bool) {
  // Erasing is the painted window's own choice (OnEraseBkgnd) at every paint.
  if (QWidget* w = Widget()) w->update();
}

void CWnd::InvalidateRect(const CRect& rect, bool) {
  if (QWidget* w = Widget()) w->update(rect.ToQRect());
}

void CWnd::UpdateWindow() {
  if (QWidget* w = Widget()) w->repaint();
}

void CWnd::CenterWindow() {
  QWidget* w = Widget();
  if (w == nullptr || !w->isWindow()) return;
  QRect over;
  if (QWidget* owner = w->parentWidget(); owner != nullptr && owner->window()->isVisible()) {
    over = owner->window()->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    over = screen->availableGeometry();
  }
  if (!over.isValid()) return;
  const QSize size = FrameSize(w);
  // Centred, then kept on the screen that holds the owner: a box wider than a small
  // owner at the screen's edge would start off the screen.
  PlaceWindow(w, over.center() - QPoint(size.width() / 2, size.height() / 2), over.center());
}

void CWnd::SetFocus() {
  QWidget* w = Widget();
  if (w == nullptr) return;
  w->window()->activateWindow();
  w->setFocus(Qt::OtherFocusReason);
}

void CWnd::SetWindowRgn(const QRegion& region, bool redraw) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  if (region.isEmpty()) {
    w->clearMask();
  } else {
    w->setMask(region);
  }
  if (redraw) w->update();
}

int CWnd::MessageBox(const QString& text, const QString& caption, unsigned style) {
  return platform::MessageBox(this, text, caption, style);
}

bool CWnd::SetTimer(int id, int elapseMs) {
  QWidget* w = Widget();
  if (w == nullptr) return false;
  QPointer<QTimer>& timer = timers_[id];
  if (timer.isNull()) {
    timer = new QTimer(w);
    QObject::connect(timer, &QTimer::timeout, w, [this, id] { OnTimer(id); });
  }
  timer->start(std::max(0, elapseMs));
  return true;
}

bool CWnd::KillTimer(int id) {
  const auto it = timers_.find(id);
  if (it == timers_.end() || it->second.isNull()) return false;
  delete it->second.data();
  timers_.erase(it);
  return true;
}

bool CWnd::IsTimerRunning(int id) const {
  const auto it = timers_.find(id);
  return it != timers_.end() && !it->second.isNull() && it->second->isActive();
}

void CWnd::SetCapture() { detail::CaptureSlot() = this; }
void CWnd::ReleaseCapture() { detail::CaptureSlot() = nullptr; }
CWnd* CWnd::GetCapture() { return detail::CaptureSlot(); }

void CWnd::On(int id, int code, std::function<void()> handler) {
  for (Handler& h : handlers_) {
    if (h.id == id && h.code == code) {
      h.run = std::move(handler);
      return;
    }
  }
  handlers_.push_back({id, code, std::move(handler)});
}

bool CWnd::SendCommand(int id, int code) { return OnCommand(id, code); }

void CWnd::SendScroll(bool vertical, int code, int pos, CWnd* bar) {
  if (vertical) {
    OnVScroll(code, pos, bar);
  } else {
    OnHScroll(code, pos, bar);
  }
}

bool CWnd::OnCommand(int id, int code) {
  for (const Handler& h : handlers_) {
    if (h.id == id && h.code == code && h.run) {
      // A copy: the handler may replace handlers or end this window.
      const std::function<void()> run = h.run;
      run();
      return true;
    }
  }
  return false;
}

std::intptr_t CWnd::OnNotify(int, int, void*) { return 0; }

void CWnd::OnHScroll(int, int, CWnd*) {}
void CWnd::OnVScroll(int, int, CWnd*) {}
void CWnd::OnTimer(int) {}

bool CWnd::OnEraseBkgnd(QPainter& painter) {
  if (QWidget* w = Widget()) painter.fillRect(w->rect(), w->palette().color(QPalette::Window));
  return true;
}

void CWnd::OnPaint(QPainter&) {}

void CWnd::OnLButtonDown(unsigned, QPoint) {
  if ((style_ & SS_NOTIFY) != 0) NotifyParent(STN_CLICKED);
}

void CWnd::OnLButtonUp(unsigned, QPoint) {}

void CWnd::OnLButtonDblClk(unsigned, QPoint) {
  if ((style_ & SS_NOTIFY) != 0) NotifyParent(STN_DBLCLK);
}

void CWnd::OnMouseMove(unsigned, QPoint) {}
void CWnd::OnRButtonDown(unsigned, QPoint) {}

bool CWnd::PreTranslateKey(int) { return false; }

void CWnd::OnClose() {
  if (QWidget* w = Widget()) w->hide();
}

void CWnd::NotifyParent(int code) {
  if (parent_ != nullptr) parent_->OnCommand(id_, code);
}

std::intptr_t CWnd::NotifyParent(int code, void* record) {
  return parent_ != nullptr ? parent_->OnNotify(id_, code, record) : 0;
}

}  // namespace platform
