#include "platform/windows/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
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
  QRect room = button->style()->subElementRect(contents, &option, button);
  if (qobject_cast<const QPushButton*>(button) != nullptr) {
    // Beside the border a push button's text keeps the margin the style asks for its own
    // buttons: without it the text touches the border. Above and below, the inside of the
    // border is enough (dialogs make buttons only a little taller than their text).
    const int m = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button) / 2;
    room.adjust(m, 0, -m, 0);
  }
  const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
  return Placed{QStyle::alignedRect(button->layoutDirection(), align, text, room), room};
}

QString TextOfControl(const QWidget* w) {
  if (const auto* box = qobject_cast<const QGroupBox*>(w)) return box->title();
  return w->property("text").toString();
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

// The dialog or page that holds `w`: controls of two pages that show in turn never meet.
const QWidget* PageOf(const QWidget* w) {
  for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
    if (dynamic_cast<const CDialog*>(CWnd::FromHandle(p)) != nullptr || p->isWindow()) return p;
  }
  return nullptr;
}

// One page shows with the other when it is the other or holds it.
bool ShownTogether(const QWidget* a, const QWidget* b) {
  return a == b || a == nullptr || b == nullptr || a->isAncestorOf(b) || b->isAncestorOf(a);
}

QRect RectIn(const QWidget* w, const QWidget* root) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); }

// A group box as the check sees it, in the checked window's coordinates.
struct GroupFrame {
  const QGroupBox* box = nullptr;
  QRect rect;
  QRect caption;
  QRegion line;
};

// Every group box on view in `root` and the pages inside it.
void CollectGroups(const QWidget* parent, const QWidget* root, std::vector<GroupFrame>& out) {
  for (const QObject* o : parent->children()) {
    const auto* w = qobject_cast<const QWidget*>(o);
    if (w == nullptr || w->isWindow()) continue;
    const CWnd* owner = CWnd::FromHandle(w);
    if (owner == nullptr) continue;
    if (w->isHidden() && dynamic_cast<const CDialog*>(owner) == nullptr) continue;
    if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
      if (const auto* label = dynamic_cast<const CStatic*>(owner)) {
        const QPoint at = w->mapTo(root, QPoint(0, 0));
        out.push_back({box, RectIn(w, root), label->GetTitleRect().ToQRect().translated(at),
                       label->GetFrameLine().translated(at)});
      }
    }
    CollectGroups(w, root, out);
  }
}

// The first group box whose frame line or caption `w` crosses.
const GroupFrame* CrossedGroup(const QWidget* w, const QWidget* root, const std::vector<GroupFrame>& groups) {
  if (dynamic_cast<const CDialog*>(CWnd::FromHandle(w)) != nullptr) return nullptr;  // a page is no control
  const QRect rect = RectIn(w, root);
  for (const GroupFrame& g : groups) {
    if (g.box == w || !ShownTogether(PageOf(w), PageOf(g.box))) continue;
    if (rect.contains(g.rect)) continue;  // around the whole box
    if (rect.intersects(g.caption) || g.line.intersects(rect)) return &g;
  }
  return nullptr;
}

void Visit(const QWidget* parent, const QWidget* root, const std::vector<GroupFrame>& groups,
           std::vector<TextMisfit>& out) {
  for (const QObject* o : parent->children()) {
    const auto* w = qobject_cast<const QWidget*>(o);
    if (w == nullptr || w->isWindow()) continue;
    const CWnd* owner = CWnd::FromHandle(w);
    if (owner == nullptr) continue;  // the toolkit's own parts of a control
    // A control its dialog hides is not on view; a page waiting hidden for its turn is.
    if (w->isHidden() && dynamic_cast<const CDialog*>(owner) == nullptr) continue;
    const auto* dialog = dynamic_cast<const CDialog*>(owner->GetParent());
    const int dialogId = dialog != nullptr ? dialog->Template().id : 0;
    if (const std::optional<Placed> p = TextOf(w)) {
      const bool inside = p->room.contains(p->needed);
      const CWnd* cover = CoveringSibling(w, p->needed.translated(w->pos()));
      if (!inside || cover != nullptr) {
        const QString text = TextOfControl(w);
        out.push_back({.dialogId = dialogId,
                       .id = owner->GetDlgCtrlID(),
                       .text = text,
                       .needed = p->needed,
                       .room = p->room,
                       .lineWidth = w->fontMetrics().size(0, text).width(),
                       .covered = cover != nullptr,
                       .coveredBy = cover != nullptr ? cover->GetDlgCtrlID() : 0});
      }
    }
    if (const GroupFrame* g = CrossedGroup(w, root, groups)) {
      out.push_back({.dialogId = dialogId,
                     .id = owner->GetDlgCtrlID(),
                     .text = TextOfControl(w),
                     .needed = RectIn(w, root),
                     .room = g->line.boundingRect(),
                     .crossedGroup = CWnd::FromHandle(g->box)->GetDlgCtrlID()});
    }
    Visit(w, root, groups, out);
  }
}

}  // namespace

std::vector<TextMisfit> TextsThatDoNotFit(const CWnd& window) {
  std::vector<TextMisfit> out;
  if (const QWidget* w = window.Widget()) {
    std::vector<GroupFrame> groups;
    CollectGroups(w, w, groups);
    Visit(w, w, groups, out);
  }
  return out;
}

QString Describe(const TextMisfit& m) {
  auto rect = [](const QRect& r) {
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
  };
  if (m.crossedGroup != 0) {
    return QStringLiteral("dialog %1 control %2 \"%3\": its %4 crosses the frame (%5) or caption of group box %6")
        .arg(m.dialogId)
        .arg(m.id)
        .arg(m.text, rect(m.needed), rect(m.room))
        .arg(m.crossedGroup);
  }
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
