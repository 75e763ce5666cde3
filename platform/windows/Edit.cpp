#include "platform/windows/Edit.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QValidator>

#include <algorithm>
#include <functional>

namespace platform {
namespace {

using Notify = std::function<void(int)>;

bool IsLineBreak(QChar c) { return c == QLatin1Char('\n') || c == QChar(QChar::ParagraphSeparator); }

// Whether a key types its text, as the text control decides it: a format character (a
// joiner, a direction mark) even with Ctrl held, otherwise nothing with Ctrl or Ctrl+Shift.
// Everything but a control character counts, a tab included: the first unit of a pair and
// a format character are not printable, and are typed all the same.
bool TypesText(const QKeyEvent& event) {
  const QString text = event.text();
  if (text.isEmpty()) return false;
  const QChar first = text.at(0);
  if (first.category() == QChar::Other_Format) return true;
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) return false;
  return first.category() != QChar::Other_Control || first == QLatin1Char('\t');
}

// The limit of a single-line edit. The line control hands every change to its validator
// with the cursor after the new text, so the excess is cut just before the cursor: from
// what was typed, pasted or dropped, never from what was there.
class LimitValidator final : public QValidator {
 public:
  LimitValidator(QObject* parent, int limit) : QValidator(parent), limit_(limit) {}
  void SetLimit(int limit) { limit_ = limit; }
  // The program's own texts pass whole.
  bool ProgramSet = false;

  State validate(QString& input, int& pos) const override {
    if (ProgramSet || limit_ <= 0) return Acceptable;
    const int excess = CEdit::LimitLength(input) - limit_;
    if (excess <= 0) return Acceptable;
    const int end = std::clamp(pos, 0, static_cast<int>(input.size()));
    // Keep the longest start of the new text that fits beside the rest.
    int start = end;
    int removed = 0;
    while (start > 0 && removed < excess) {
      --start;
      removed += IsLineBreak(input.at(start)) ? 2 : 1;
    }
    if (start > 0 && input.at(start).isLowSurrogate() && input.at(start - 1).isHighSurrogate()) --start;
    input.remove(start, end - start);
    pos = start;
    return CEdit::LimitLength(input) <= limit_ ? Acceptable : Invalid;
  }

 private:
  int limit_;
};

class LineEdit final : public QLineEdit {
 public:
  LineEdit(QWidget* parent, Notify notify) : QLineEdit(parent), notify_(std::move(notify)) {}

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    notify_(EN_SETFOCUS);
  }
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    notify_(EN_KILLFOCUS);
  }

 private:
  Notify notify_;
};

class TextEdit final : public QPlainTextEdit {
 public:
  TextEdit(QWidget* parent, bool wantReturn, Notify notify)
      : QPlainTextEdit(parent), wantReturn_(wantReturn), notify_(std::move(notify)) {}

  int Limit = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Without ES_WANTRETURN, Enter belongs to the dialog's default button.
    if (!wantReturn_ && enter) {
      event->ignore();
      return;
    }
    if (Limit > 0 && !isReadOnly()) {
      const QString typed = enter ? QStringLiteral("\n") : event->text();
      if ((enter || TypesText(*event)) && CEdit::LimitLength(typed) > Room()) {
        event->accept();  // the system's edit stops typing at its limit
        return;
      }
    }
    QPlainTextEdit::keyPressEvent(event);
  }
  void insertFromMimeData(const QMimeData* source) override {
    if (Limit <= 0 || source == nullptr || !source->hasText()) {
      QPlainTextEdit::insertFromMimeData(source);
      return;
    }
    QString cut = CEdit::CutToLimit(source->text(), Room());
    if (!cut.isEmpty()) insertPlainText(cut.replace(QLatin1String("\r\n"), QLatin1String("\n")));
  }
  void inputMethodEvent(QInputMethodEvent* event) override {
    if (Limit > 0 && !event->commitString().isEmpty()) {
      QInputMethodEvent cut(event->preeditString(), event->attributes());
      cut.setCommitString(CEdit::CutToLimit(event->commitString(), Room()), event->replacementStart(),
                          event->replacementLength());
      QPlainTextEdit::inputMethodEvent(&cut);
      return;
    }
    QPlainTextEdit::inputMethodEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override {
    QPlainTextEdit::focusInEvent(event);
    notify_(EN_SETFOCUS);
  }
  void focusOutEvent(QFocusEvent* event) override {
    QPlainTextEdit::focusOutEvent(event);
    notify_(EN_KILLFOCUS);
  }


 private:
  // What a new text may take: the limit less what stays once the selection is replaced.
  int Room() const {
    const int kept = CEdit::LimitLength(toPlainText()) - CEdit::LimitLength(textCursor().selectedText());
    return std::max(0, Limit - kept);
  }

  bool wantReturn_;
  Notify notify_;
};

}  // namespace

bool CEdit::Create(CWnd* parent, const CRect& rect, int id, unsigned style, const QString& text) {
  if (HasWindow() || parent == nullptr || parent->Widget() == nullptr) return false;
  const Notify notify = [this](int code) { NotifyParent(code); };
  QWidget* widget = nullptr;
  if ((style & ES_MULTILINE) != 0) {
    auto* edit = new TextEdit(parent->Widget(), (style & ES_WANTRETURN) != 0, notify);
    edit->setVerticalScrollBarPolicy((style & WS_VSCROLL) != 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit->setReadOnly((style & ES_READONLY) != 0);
    // Signals are blocked while the program sets the text, so this is the user's typing.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] { NotifyParent(EN_CHANGE); });
    widget = edit;
  } else {
    auto* edit = new LineEdit(parent->Widget(), notify);
    edit->setReadOnly((style & ES_READONLY) != 0);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { NotifyParent(EN_CHANGE); });
    widget = edit;
  }
  SetWidget(widget, parent, id, style);
  widget->setGeometry(rect.ToQRect());
  if (!text.isEmpty()) {
    // A template's text is there before the dialog's handlers run: no notification.
    const QSignalBlocker quiet(widget);
    if (auto* line = dynamic_cast<QLineEdit*>(widget)) {
      line->setText(text);
    } else if (auto* multi = dynamic_cast<QPlainTextEdit*>(widget)) {
      multi->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }
  }
  widget->setVisible((style & WS_HIDDEN) == 0);
  return true;
}

void CEdit::SetWindowText(const QString& text) {
  QWidget* widget = Widget();
  if (widget == nullptr) return;
  {
    const QSignalBlocker quiet(widget);
    if (auto* line = dynamic_cast<QLineEdit*>(widget)) {
      auto* limit = dynamic_cast<LimitValidator*>(const_cast<QValidator*>(line->validator()));
      if (limit != nullptr) limit->ProgramSet = true;
      line->setText(text);
      if (limit != nullptr) limit->ProgramSet = false;
    } else if (auto* multi = dynamic_cast<QPlainTextEdit*>(widget)) {
      multi->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }
  }
  // Every set notifies, also one that leaves the text as it was: pages rely on their
  // change handlers running for the texts they write themselves.
  NotifyParent(EN_CHANGE);
}

QString CEdit::GetWindowText() const {
  QWidget* widget = Widget();
  if (auto* line = dynamic_cast<QLineEdit*>(widget)) return line->text();
  if (auto* multi = dynamic_cast<QPlainTextEdit*>(widget)) {
    return multi->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  }
  return {};
}

void CEdit::SetLimitText(int limit) {
  limit_ = std::max(0, limit);
  QWidget* widget = Widget();
  if (auto* line = dynamic_cast<QLineEdit*>(widget)) {
    if (auto* validator = dynamic_cast<LimitValidator*>(const_cast<QValidator*>(line->validator()))) {
      validator->SetLimit(limit_);
    } else {
      line->setValidator(new LimitValidator(line, limit_));
    }
  } else if (auto* multi = dynamic_cast<TextEdit*>(widget)) {
    multi->Limit = limit_;
  }
}

int CEdit::LimitLength(QStringView text) {
  int length = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) continue;
    length += IsLineBreak(c) ? 2 : 1;
  }
  return length;
}

QString CEdit::CutToLimit(QStringView text, int room) {
  qsizetype end = 0;
  int used = 0;
  while (end < text.size()) {
    qsizetype next = end + 1;
    int units = 1;
    const QChar c = text.at(end);
    if (c == QLatin1Char('\r') && next < text.size() && text.at(next) == QLatin1Char('\n')) {
      ++next;
      units = 2;
    } else if (IsLineBreak(c)) {
      units = 2;
    } else if (c.isHighSurrogate() && next < text.size() && text.at(next).isLowSurrogate()) {
      ++next;
      units = 2;
    }
    if (used + units > room) break;
    used += units;
    end = next;
  }
  return text.first(end).toString();
}

void CEdit::SetReadOnly(bool readOnly) {
  QWidget* widget = Widget();
  if (auto* line = dynamic_cast<QLineEdit*>(widget)) line->setReadOnly(readOnly);
  if (auto* multi = dynamic_cast<QPlainTextEdit*>(widget)) multi->setReadOnly(readOnly);
}

}  // namespace platform
