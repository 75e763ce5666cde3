#include "platform/windows/Static.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>

#include <utility>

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

// A group box drawn as the templates were laid out for it: the caption at the top edge
// and the frame's top line through the caption's middle, broken behind it. The toolkit's
// own group box draws its line below the caption, about eleven dialog units down, right
// where the templates put the first control inside the box.
class TemplateGroupBox final : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

  QRect CaptionRect() const {
    if (title().isEmpty()) return {};
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, title());
    return QRect(QPoint(CaptionIndent(), 0), text);
  }

  // An etched line: a shadow line with a light one a pixel lower and further right, two
  // pixels wide on every side.
  QRegion FrameLine() const {
    const auto [shadow, light] = LineRects();
    if (shadow.width() < 2 || shadow.height() < 2) return {};
    auto outline = [](const QRect& r) { return QRegion(r).subtracted(QRegion(r.adjusted(1, 1, -1, -1))); };
    return outline(shadow).united(outline(light));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect caption = CaptionRect();
    if (!caption.isEmpty()) {
      p.setClipRegion(QRegion(rect()).subtracted(QRegion(caption.adjusted(-kGap, 0, kGap, 0))));
    }
    const auto [shadow, light] = LineRects();
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen strokes a rectangle one pixel wider and taller than it is given.
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(shadow.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(light.adjusted(0, 0, -1, -1));
    p.setClipping(false);
    if (!caption.isEmpty()) {
      style()->drawItemText(&p, caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, palette(), isEnabled(),
                            title(), QPalette::WindowText);
    }
  }

 private:
  static constexpr int kGap = 2;  // the line stops this far from the caption's text
  int CaptionIndent() const { return fontMetrics().averageCharWidth() + kGap; }
  // The pixels each line runs along; the top line at half the caption's height.
  std::pair<QRect, QRect> LineRects() const {
    const int top = fontMetrics().height() / 2;
    const QRect shadow(0, top, width() - 1, height() - top - 1);
    return {shadow, shadow.translated(1, 1)};
  }
};

}  // namespace

bool CStatic::Create(CWnd* parent, const CRect& rect, int id, unsigned style, ControlKind kind, const QString& text) {
  if (HasWindow() || parent == nullptr || parent->Widget() == nullptr) return false;
  kind_ = kind;
  QWidget* widget = nullptr;
  switch (kind) {
    case ControlKind::GroupBox: widget = new TemplateGroupBox(parent->Widget()); break;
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
  const auto* box = dynamic_cast<const TemplateGroupBox*>(Widget());
  return box != nullptr ? CRect::FromQRect(box->CaptionRect()) : CRect();
}

QRegion CStatic::GetFrameLine() const {
  const auto* box = dynamic_cast<const TemplateGroupBox*>(Widget());
  return box != nullptr ? box->FrameLine() : QRegion();
}

}  // namespace platform
