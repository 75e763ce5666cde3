#include "platform/windows/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

#include <optional>

#include "platform/windows/Dialog.h"
#include "platform/windows/Static.h"

namespace platform {
namespace {

constexpr int kUnbounded = 100000;

struct Placed {
  QRect needed;  // control coordinates
  QRect room;
};

std::optional<Placed> LabelText(const QLabel* label) {
  // A static that shortens its text (path ellipsis) fits by design.
  if (!label->wordWrap() || label->text().isEmpty() || label->textFormat() != Qt::PlainText) return std::nullopt;
  const int m = label->margin();
  QRect room = label->contentsRect().adjusted(m, m, -m, -m);
  // A framed label indents its text on the sides it is aligned to, as the toolkit draws it.
  int indent = label->indent();
  if (indent < 0 && label->frameWidth() > 0) indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
  if (indent > 0) {
    const Qt::Alignment a = label->alignment();
    if (a & Qt::AlignLeft) room.setLeft(room.left() + indent);
    if (a & Qt::AlignRight) room.setRight(room.right() - indent);
    if (a & Qt::AlignTop) room.setTop(room.top() + indent);
    if (a & Qt::AlignBottom) room.setBottom(room.bottom() - indent);
  }
  const int flags = static_cast<int>(label->alignment()) | Qt::TextWordWrap;
  QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), kUnbounded), flags, label->text());
  needed = QStyle::alignedRect(label->layoutDirection(), label->alignment(), needed.size(), room);
  return Placed{needed, room};
}

std::optional<Placed> GroupTitle(const QGroupBox* box) {
  const auto* owner = dynamic_cast<const CStatic*>(CWnd::FromHandle(box));
  if (owner == nullptr || box->title().isEmpty()) return std::nullopt;
  // The title must stay inside the box.
  return Placed{owner->GetTitleRect().ToQRect(), box->rect()};
}

std::optional<Placed> ButtonText(const QAbstractButton* button) {
  if (button->text().isEmpty()) return std::nullopt;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  Qt::Alignment align = Qt::AlignCenter;
  if (qobject_cast<const QCheckBox*>(button) != nullptr) {
    contents = QStyle::SE_CheckBoxContents;
    align = Qt::AlignLeft | Qt::AlignVCenter;
  } else if (qobject_cast<const QRadioButton*>(button) != nullptr) {
    contents = QStyle::SE_RadioButtonContents;
    align = Qt::AlignLeft | Qt::AlignVCenter;
  } else if (const auto* push = qobject_cast<const QPushButton*>(button)) {
    if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
  }
  const QRect room = button->style()->subElementRect(contents, &option, button);
  const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
  return Placed{QStyle::alignedRect(button->layoutDirection(), align, text, room), room};
}

std::optional<Placed> TextOf(const QWidget* w) {
  if (const auto* label = qobject_cast<const QLabel*>(w)) return LabelText(label);
  if (const auto* box = qobject_cast<const QGroupBox*>(w)) return GroupTitle(box);
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return ButtonText(button);
  return std::nullopt;
}

// Statics and group boxes draw only their text and lines: they hide nothing below them.
bool Opaque(const QWidget* w) {
  return qobject_cast<const QLabel*>(w) == nullptr && qobject_cast<const QGroupBox*>(w) == nullptr;
}

// The first shown sibling stacked above `w` whose rectangle meets `textInParent`.
const CWnd* CoveringSibling(const QWidget* w, const QRect& textInParent) {
  const QWidget* parent = w->parentWidget();
  if (parent == nullptr) return nullptr;
  bool above = false;
  for (const QObject* o : parent->children()) {
    const auto* sibling = qobject_cast<const QWidget*>(o);
    if (sibling == nullptr || sibling->isWindow()) continue;
    if (sibling == w) {
      above = true;
      continue;
    }
    if (!above || sibling->isHidden() || !Opaque(sibling)) continue;
    const CWnd* owner = CWnd::FromHandle(sibling);
    if (owner == nullptr) continue;
    if (sibling->geometry().intersects(textInParent)) return owner;
  }
  return nullptr;
}

void Visit(const QWidget* parent, std::vector<TextMisfit>& out) {
  for (const QObject* o : parent->children()) {
    const auto* w = qobject_cast<const QWidget*>(o);
    if (w == nullptr || w->isWindow()) continue;
    const CWnd* owner = CWnd::FromHandle(w);
    if (owner == nullptr) continue;  // the toolkit's own parts of a control
    // A control its dialog hides is not on view; a page waiting hidden for its turn is.
    if (w->isHidden() && dynamic_cast<const CDialog*>(owner) == nullptr) continue;
    if (const std::optional<Placed> p = TextOf(w)) {
      const bool inside = p->room.contains(p->needed);
      const CWnd* cover = CoveringSibling(w, p->needed.translated(w->pos()));
      if (!inside || cover != nullptr) {
        QString text = w->property("text").toString();
        if (const auto* box = qobject_cast<const QGroupBox*>(w)) text = box->title();
        const auto* dialog = dynamic_cast<const CDialog*>(owner->GetParent());
        out.push_back({.dialogId = dialog != nullptr ? dialog->Template().id : 0,
                       .id = owner->GetDlgCtrlID(),
                       .text = text,
                       .needed = p->needed,
                       .room = p->room,
                       .lineWidth = w->fontMetrics().size(0, text).width(),
                       .covered = cover != nullptr,
                       .coveredBy = cover != nullptr ? cover->GetDlgCtrlID() : 0});
      }
    }
    Visit(w, out);
  }
}

}  // namespace

std::vector<TextMisfit> TextsThatDoNotFit(const CWnd& window) {
  std::vector<TextMisfit> out;
  if (const QWidget* w = window.Widget()) Visit(w, out);
  return out;
}

QString Describe(const TextMisfit& m) {
  auto rect = [](const QRect& r) {
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
  };
  QString line = QStringLiteral("dialog %1 control %2 \"%3\": needs %4 (%5 on one line), has %6")
                     .arg(m.dialogId)
                     .arg(m.id)
                     .arg(m.text, rect(m.needed))
                     .arg(m.lineWidth)
                     .arg(rect(m.room));
  if (m.covered) {
    line += m.coveredBy != 0 ? QStringLiteral(", covered by control %1").arg(m.coveredBy)
                             : QStringLiteral(", covered by a page");
  }
  return line;
}

}  // namespace platform
