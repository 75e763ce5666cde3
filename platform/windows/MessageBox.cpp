#include "platform/windows/MessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>

#include <algorithm>

#include "platform/windows/GuiThread.h"
#include "platform/windows/Static.h"
#include "platform/windows/ToolkitLanguage.h"

namespace platform {
namespace {

constexpr int kIconId = 20;
constexpr int kTextId = 21;

std::vector<int> ButtonsOf(unsigned style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

DialogTemplate MakeTemplate(const QString& caption, const std::vector<int>& buttons, bool closable) {
  DialogTemplate t;
  t.caption = caption;
  t.style = WS_POPUP | WS_CAPTION | (closable ? WS_SYSMENU : 0u);
  t.fontPoints = 0;  // laid out from its own text, in the application's font
  t.controls.push_back({kIconId, ControlKind::Label, {}});
  t.controls.push_back({kTextId, ControlKind::Label, {}});
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    t.controls.push_back({buttons[i], i == 0 ? ControlKind::DefPushButton : ControlKind::PushButton, {},
                          StandardButtonText(buttons[i])});
  }
  return t;
}

// What Escape and the close box answer; 0 for nothing.
int EscapeAnswer(const std::vector<int>& buttons) {
  if (std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end()) return IDCANCEL;
  if (buttons.size() == 1 && buttons.front() == IDOK) return IDOK;
  return 0;
}

}  // namespace

CMessageBox::CMessageBox(CWnd* owner, QString text, QString caption, unsigned style)
    : CDialog(boxTemplate_, owner),
      text_(std::move(text)),
      caption_(std::move(caption)),
      style_(style),
      buttons_(ButtonsOf(style)) {
  boxTemplate_ = MakeTemplate(caption_, buttons_, EscapeAnswer(buttons_) != 0);
}

bool CMessageBox::OnInitDialog() {
  CDialog::OnInitDialog();
  QWidget* window = Widget();
  const int margin = 12;
  const int buttonWidth = 75;
  const int buttonHeight = 23;
  // Icon.
  QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
  switch (style_ & MB_ICONMASK) {
    case MB_ICONERROR: icon = QStyle::SP_MessageBoxCritical; break;
    case MB_ICONQUESTION: icon = QStyle::SP_MessageBoxQuestion; break;
    case MB_ICONWARNING: icon = QStyle::SP_MessageBoxWarning; break;
    case MB_ICONINFORMATION: icon = QStyle::SP_MessageBoxInformation; break;
    default: break;
  }
  int textLeft = margin;
  int iconSize = 0;
  if (auto* label = dynamic_cast<QLabel*>(GetDlgItem(kIconId)->Widget())) {
    if (icon != QStyle::SP_CustomBase) {
      iconSize = 32;
      label->setPixmap(window->style()->standardIcon(icon).pixmap(iconSize, iconSize));
      label->setGeometry(margin, margin, iconSize, iconSize);
      textLeft += iconSize + margin;
    } else {
      label->hide();
    }
  }
  // Text, wrapped at a readable width.
  CWnd* text = GetDlgItem(kTextId);
  text->SetWindowText(text_);
  const QFontMetrics metrics(text->Widget()->font());
  QString shown = text_;
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  const QRect bounds = metrics.boundingRect(QRect(0, 0, 420, 10000), Qt::TextWordWrap, shown);
  const int textHeight = std::max(bounds.height(), iconSize);
  text->MoveWindow(textLeft, margin, bounds.width() + 2, textHeight);
  // Buttons, right-aligned below.
  const int count = static_cast<int>(buttons_.size());
  const int buttonsWidth = count * buttonWidth + (count - 1) * 6;
  const int width = std::max(textLeft + bounds.width() + 2 + margin, buttonsWidth + 2 * margin);
  const int buttonTop = margin + textHeight + margin;
  int x = width - margin - buttonsWidth;
  for (int id : buttons_) {
    GetDlgItem(id)->MoveWindow(x, buttonTop, buttonWidth, buttonHeight);
    x += buttonWidth + 6;
  }
  window->resize(width, buttonTop + buttonHeight + margin);
  CenterWindow();
  GetDlgItem(buttons_.front())->SetFocus();
  return false;
}

bool CMessageBox::Answer(int id) {
  if (std::find(buttons_.begin(), buttons_.end(), id) == buttons_.end()) return false;
  EndDialog(id);
  return true;
}

void CMessageBox::OnCancel() {
  if (const int answer = EscapeAnswer(buttons_); answer != 0) EndDialog(answer);
}

bool CMessageBox::OnCommand(int id, int code) {
  if (code == BN_CLICKED && id != IDCANCEL && std::find(buttons_.begin(), buttons_.end(), id) != buttons_.end()) {
    EndDialog(id);
    return true;
  }
  return CDialog::OnCommand(id, code);
}

int MessageBox(CWnd* owner, const QString& text, const QString& caption, unsigned style) {
  if (!IsGuiThread()) {
    // Off the GUI thread there is no owner window to use.
    return CallOnGuiThread([text, caption, style] { return MessageBox(nullptr, text, caption, style); }, IDCANCEL);
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return IDCANCEL;
  CMessageBox box(owner, text, caption, style);
  const int result = box.DoModal();
  return result > 0 ? result : IDCANCEL;
}

}  // namespace platform
