#include "platform/windows/Dialog.h"

#include <QApplication>
#include <QPushButton>

#include <map>
#include <memory>

#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Edit.h"
#include "platform/windows/GuiThread.h"
#include "platform/windows/IPAddressCtrl.h"
#include "platform/windows/ListBox.h"
#include "platform/windows/ListCtrl.h"
#include "platform/windows/ProgressCtrl.h"
#include "platform/windows/ScreenPlacement.h"
#include "platform/windows/ScrollBar.h"
#include "platform/windows/SliderCtrl.h"
#include "platform/windows/SpinButtonCtrl.h"
#include "platform/windows/Static.h"
#include "platform/windows/TreeCtrl.h"
#include "platform/windows/WindowWidget.h"

namespace platform {

namespace detail {

// External linkage: one hook for every copy of this layer in the process.
ModalHook& ModalHookSlot() {
  static ModalHook hook;
  return hook;
}

}  // namespace detail

void SetModalHook(ModalHook hook) { detail::ModalHookSlot() = std::move(hook); }

ScopedModalHook::ScopedModalHook(ModalHook hook) : previous_(std::move(detail::ModalHookSlot())) {
  detail::ModalHookSlot() = std::move(hook);
}

ScopedModalHook::~ScopedModalHook() { detail::ModalHookSlot() = std::move(previous_); }

namespace {

std::unique_ptr<CWnd> CreateControl(const ControlTemplate& t, CWnd* parent) {
  const CRect rect = MapDialogRect(t.rect);
  switch (t.kind) {
    case ControlKind::Label:
    case ControlKind::GroupBox:
    case ControlKind::Frame: {
      auto c = std::make_unique<CStatic>();
      c->Create(parent, rect, t.id, t.style, t.kind, t.text);
      return c;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
      auto c = std::make_unique<CButton>();
      c->Create(parent, rect, t.id, t.style, t.kind, t.text);
      return c;
    }
    case ControlKind::Edit: {
      auto c = std::make_unique<CEdit>();
      c->Create(parent, rect, t.id, t.style, t.text);
      return c;
    }
    case ControlKind::DropDownList: {
      auto c = std::make_unique<CComboBox>();
      c->Create(parent, rect, t.id, t.style, t.items);
      return c;
    }
    case ControlKind::ListBox: {
      auto c = std::make_unique<CListBox>();
      c->Create(parent, rect, t.id, t.style, t.items);
      return c;
    }
    case ControlKind::ListView: {
      auto c = std::make_unique<CListCtrl>();
      c->Create(parent, rect, t.id, t.style);
      return c;
    }
    case ControlKind::TreeView: {
      auto c = std::make_unique<CTreeCtrl>();
      c->Create(parent, rect, t.id, t.style);
      return c;
    }
    case ControlKind::HScrollBar:
    case ControlKind::VScrollBar: {
      auto c = std::make_unique<CScrollBar>();
      c->Create(parent, rect, t.id, t.style, t.kind == ControlKind::VScrollBar);
      return c;
    }
    case ControlKind::Slider: {
      auto c = std::make_unique<CSliderCtrl>();
      c->Create(parent, rect, t.id, t.style);
      return c;
    }
    case ControlKind::IpAddress: {
      auto c = std::make_unique<CIPAddressCtrl>();
      c->Create(parent, rect, t.id, t.style);
      return c;
    }
    case ControlKind::SpinButton: {
      auto c = std::make_unique<CSpinButtonCtrl>();
      c->Create(parent, rect, t.id, t.style);
      return c;
    }
    case ControlKind::ProgressBar: {
      auto c = std::make_unique<CProgressCtrl>();
      c->Create(parent, rect, t.id, t.style);
      return c;
    }
  }
  return nullptr;
}

}  // namespace

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : template_(dialogTemplate), parentWnd_(parent) {}

CDialog::~CDialog() {
  // A dialog that is still running modally when its object goes must not leave its loop behind.
  if (loop_ != nullptr) loop_->exit(-1);
}

bool CDialog::MakeWindow(CWnd* parent, bool modal) {
  if (HasWindow()) return false;
  QWidget* parentWidget = parent != nullptr ? parent->Widget() : nullptr;
  const bool child = (template_.style & WS_CHILD) != 0 && !modal;
  if (child && parentWidget == nullptr) return false;
  detail::WindowWidget* widget = nullptr;
  if (child) {
    widget = new detail::WindowWidget(this, parentWidget);
  } else {
    Qt::WindowFlags flags = Qt::Dialog;
    if ((template_.style & WS_CAPTION) == 0) {
      flags |= Qt::FramelessWindowHint;
    } else {
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      if ((template_.style & WS_SYSMENU) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    widget = new detail::WindowWidget(this, parentWidget != nullptr ? parentWidget->window() : nullptr, flags);
  }
  widget->setAttribute(Qt::WA_DeleteOnClose, false);
  // The controls' rectangles are measured in this font: larger, and texts lose their
  // descenders and ends.
  if (template_.fontPoints > 0) widget->setFont(DialogFont(template_.fontPoints));
  SetWidget(widget, child ? parent : nullptr, 0, template_.style);
  const CRect rect = MapDialogRect(template_.rect);
  if (child) {
    widget->setGeometry(rect.ToQRect());
  } else {
    widget->resize(rect.Width(), rect.Height());
    if (parentWidget != nullptr) {
      QWidget* owner = parentWidget->window();
      PlaceWindow(widget, owner->mapToGlobal(QPoint(rect.left, rect.top)), owner->frameGeometry().center());
    }
  }
  widget->setWindowTitle(template_.caption);
  ended_ = false;
  result_ = -1;
  defId_ = 0;
  CreateControls();
  return true;
}

void CDialog::CreateControls() {
  std::shared_ptr<CButton::RadioGroup> group;
  for (const ControlTemplate& t : template_.controls) {
    // A group runs from one WS_GROUP control to the next; radio buttons in it are exclusive.
    if ((t.style & WS_GROUP) != 0) group.reset();
    std::unique_ptr<CWnd> control = CreateControl(t, this);
    if (control == nullptr) continue;
    if (auto* button = dynamic_cast<CButton*>(control.get())) {
      if (t.kind == ControlKind::RadioButton) {
        if (!group) group = std::make_shared<CButton::RadioGroup>();
        button->JoinGroup(group);
      }
      if (t.kind == ControlKind::DefPushButton && defId_ == 0) defId_ = t.id;
    }
    AdoptControl(std::move(control));
  }
}

int CDialog::DoModal() {
  if (!IsGuiThread() || HasWindow()) return -1;
  if (!MakeWindow(parentWnd_, true)) return -1;
  QWidget* window = Widget();
  window->setWindowModality(Qt::ApplicationModal);
  detail::ModalStarted(this);
  QEventLoop loop;
  loop_ = &loop;
  const bool focus = OnInitDialog();
  if (!ended_ && HasWindow()) {
    // OnInitDialog may have resized or moved the window: it opens wholly on the screen
    // that holds (or is nearest to) its middle. A window nobody placed is left to the
    // window system, which keeps it on the screen itself.
    if (window->testAttribute(Qt::WA_Moved)) {
      PlaceWindow(window, window->pos(), window->frameGeometry().center());
    }
    window->show();
    if (focus) FocusFirstControl();
    if (const ModalHook& hook = detail::ModalHookSlot(); hook && !ended_) {
      const ModalHook run = hook;  // the hook may replace itself
      run(*this);
    }
    if (!ended_ && HasWindow()) loop.exec(QEventLoop::DialogExec);
  }
  loop_ = nullptr;
  detail::ModalEnded(this);
  const int result = ended_ ? result_ : -1;
  DestroyWindow();
  return result;
}

void CDialog::FocusFirstControl() {
  QWidget* window = Widget();
  QWidget* first = nullptr;
  ForEachDescendant([&](CWnd& c) {
    QWidget* w = c.Widget();
    if (first == nullptr && w != nullptr && w->isVisibleTo(window) && w->isEnabled() &&
        (w->focusPolicy() & Qt::TabFocus) != 0) {
      first = w;
    }
  });
  if (first == nullptr) return;
  window->activateWindow();
  first->setFocus(Qt::TabFocusReason);
}

bool CDialog::Create(CWnd* parent) {
  if (parent != nullptr) parentWnd_ = parent;
  if (!MakeWindow(parentWnd_, false)) return false;
  OnInitDialog();
  if (HasWindow() && (template_.style & WS_VISIBLE) != 0 && !ended_) Widget()->show();
  return HasWindow();
}

void CDialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  if (loop_ != nullptr) {
    loop_->exit(result);
    if (QWidget* w = Widget()) w->hide();
  } else if (QWidget* w = Widget()) {
    // A modeless dialog or a page is hidden, not destroyed.
    w->hide();
  }
}

bool CDialog::OnInitDialog() { return true; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnCommand(int id, int code) {
  if (CWnd::OnCommand(id, code)) return true;
  if (code != BN_CLICKED) return false;
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

bool CDialog::PreTranslateKey(int key) {
  QWidget* window = Widget();
  // Pages leave Enter and Escape to the dialog that holds them.
  if (window == nullptr || !window->isWindow()) return false;
  if (key == Qt::Key_Escape) {
    SendCommand(IDCANCEL, BN_CLICKED);
    return true;
  }
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  QWidget* focus = QApplication::focusWidget();
  if (auto* button = qobject_cast<QPushButton*>(focus); button != nullptr && window->isAncestorOf(button)) {
    if (button->isEnabled()) button->click();
    return true;
  }
  const int id = defId_ != 0 ? defId_ : IDOK;
  CWnd* target = nullptr;
  ForEachDescendant([&](CWnd& c) {
    if (target == nullptr && c.GetDlgCtrlID() == id && dynamic_cast<CButton*>(&c) != nullptr) target = &c;
  });
  if (target != nullptr && !target->IsWindowEnabled()) return true;  // a disabled default button: nothing
  SendCommand(id, BN_CLICKED);
  return true;
}

void CDialog::OnClose() { SendCommand(IDCANCEL, BN_CLICKED); }

void CDialog::OnWindowGone() {
  if (loop_ != nullptr) loop_->exit(-1);
}

}  // namespace platform
