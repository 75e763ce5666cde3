#include "platform/windows/Static.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>

namespace platform {
namespace {

// Shows a label's text the way the system's statics do: line breaks at CR LF, words
// wrapped, or a long path shortened in its middle.
class StaticLabel final : public QLabel {
 public:
  StaticLabel(QWidget* parent, unsigned style, std::function<void(int)> notify)
      : QLabel(parent), style_(style), notify_(std::move(notify)) {
    setTextFormat(Qt::PlainText);
    Qt::Alignment align = Qt::AlignTop;
    if ((style & SS_CENTER) != 0) {
      align |= Qt::AlignHCenter;
    } else if ((style & SS_RIGHT) != 0) {
      align |= Qt::AlignRight;
    } else {
      align |= Qt::AlignLeft;
    }
    setAlignment(align);
    setWordWrap((style & SS_PATHELLIPSIS) == 0);
    if ((style & (SS_SUNKEN | WS_BORDER)) != 0) setFrameStyle(QFrame::Panel | QFrame::Sunken);
  }

  void SetSourceText(const QString& text) {
    source_ = text;
    source_.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Refresh();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Refresh();
  }
  void mousePressEvent(QMouseEvent* event) override {
    if ((style_ & SS_NOTIFY) != 0 && event->button() == Qt::LeftButton) notify_(STN_CLICKED);
    QLabel::mousePressEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if ((style_ & SS_NOTIFY) != 0 && event->button() == Qt::LeftButton) notify_(STN_DBLCLK);
    QLabel::mouseDoubleClickEvent(event);
  }

 private:
  void Refresh() {
    if ((style_ & SS_PATHELLIPSIS) != 0) {
      setText(fontMetrics().elidedText(source_, Qt::ElideMiddle, std::max(0, contentsRect().width())));
    } else {
      setText(source_);
    }
  }

  unsigned style_;
  std::function<void(int)> notify_;
  QString source_;
};

}  // namespace

bool CStatic::Create(CWnd* parent, const CRect& rect, int id, unsigned style, ControlKind kind, const QString& text) {
  if (HasWindow() || parent == nullptr || parent->Widget() == nullptr) return false;
  kind_ = kind;
  QWidget* widget = nullptr;
  switch (kind) {
    case ControlKind::GroupBox: widget = new QGroupBox(parent->Widget()); break;
    case ControlKind::Frame: {
      auto* frame = new QFrame(parent->Widget());
      frame->setFrameStyle(QFrame::Box | QFrame::Plain);
      widget = frame;
      break;
    }
    default: widget = new StaticLabel(parent->Widget(), style, [this](int code) { NotifyParent(code); }); break;
  }
  SetWidget(widget, parent, id, style);
  widget->setGeometry(rect.ToQRect());
  SetWindowText(text);
  widget->setVisible((style & WS_HIDDEN) == 0);
  return true;
}

void CStatic::SetWindowText(const QString& text) {
  text_ = text;
  if (auto* label = dynamic_cast<StaticLabel*>(Widget())) {
    label->SetSourceText(text);
  } else if (auto* group = dynamic_cast<QGroupBox*>(Widget())) {
    group->setTitle(text);
  }
}

QString CStatic::GetWindowText() const { return text_; }

CRect CStatic::GetTitleRect() const {
  const auto* box = dynamic_cast<const QGroupBox*>(Widget());
  if (box == nullptr || box->title().isEmpty()) return {};
  QStyleOptionGroupBox option;
  option.initFrom(box);
  option.text = box->title();
  option.textAlignment = box->alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  option.lineWidth = 1;
  const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
  const QSize text = box->fontMetrics().size(Qt::TextShowMnemonic, box->title());
  return CRect::FromQRect(QStyle::alignedRect(box->layoutDirection(), Qt::AlignCenter, text, label));
}

}  // namespace platform
