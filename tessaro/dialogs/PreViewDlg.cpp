/*
 * Shows a small report page and collects a comment to go with it. OnInitDialog attaches page_ to
 * its control and starts a timer; the tick has DrawPage render the page into an image and gives it
 * to page_, while OnComment gives it the text. The two setters only store and invalidate, and
 * OnPaint puts image and text together, so they may arrive in either order. The caller sets
 * PicturePath before the tick and reads Comment once the dialog has closed.
 */
#include "tessaro/dialogs/PreViewDlg.h"

#include <QImageReader>
#include <QPainter>

#include "tessaro/controls/MyStatic.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

namespace {

// A rectangle as the system draws one: the outline on its first and last pixel rows and
// columns (right and bottom exclusive), white inside, with a one-pixel black pen.
void OutlinedRect(QPainter& painter, int left, int top, int right, int bottom) {
  // Narrow clients give empty or inverted boxes: with a width of 79 the inner boxes would run from
  // 40 to 39.
  if (right - left < 1 || bottom - top < 1) return;
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(Qt::white);
  // A one-pixel outline covers one column and row more than the rectangle's size, hence the extra
  // -1: edges 25 and 125 put lines on columns 25 and 124.
  painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

// Line breaks of the system's texts (CR LF, CR, LF) as Qt's.
QString Lines(QString text) {
  // CR LF has to go first; replacing the single CR first would turn each pair into two line
  // breaks.
  return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

}  // namespace

void CPreviewPage::SetPage(QImage page) {
  page_ = std::move(page);
  Invalidate(false);
}

void CPreviewPage::SetComment(QString comment, QFont font) {
  comment_ = std::move(comment);
  font_ = std::move(font);
  Invalidate(false);
}

QRect CPreviewPage::CommentRect(QSize client) {
  // Two pixels inside the top-left corner (40, 166) of DrawPage's lower box. QRect's corner points
  // are inclusive, hence the -1: a width of 300 gives columns 42 to 257.
  return QRect(QPoint(42, 168), QPoint(client.width() - 42 - 1, 268 - 1));
}

void CPreviewPage::OnPaint(QPainter& painter) {
  const QRect client = GetClientRect().ToQRect();
  if (page_.isNull()) {
    painter.fillRect(client, Widget()->palette().window());
  } else {
    painter.drawImage(0, 0, page_);
  }
  if (!comment_.isEmpty()) {
    const QRect box = CommentRect(client.size());
    // Without save and restore the clip to the comment box would also cut off the border drawn
    // last.
    painter.save();
    painter.setClipRect(box);
    painter.setFont(font_);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, Lines(comment_));
    painter.restore();
  }
  // The static's border.
  painter.setPen(QPen(Widget()->palette().dark().color(), 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(client.adjusted(0, 0, -1, -1));
}

const DialogTemplate CPreViewDlg::kTemplate{
    CPreViewDlg::IDD,
    "Logger Print",
    {0, 0, 388, 209},
    WS_POPUP | WS_CAPTION,
    {
        {CPreViewDlg::IDC_PREVIEW_GROUP, K::GroupBox, {7, 4, 186, 201}, "Print Preview"},
        // The drawing reaches 268 pixels below the area's top; 187 units are 304 pixels.
        {CPreViewDlg::IDC_PAGE, K::Label, {13, 14, 174, 187}, "", WS_BORDER},
        {CPreViewDlg::IDC_COMMENT_GROUP, K::GroupBox, {199, 4, 182, 178}, "Comment Input"},
        {CPreViewDlg::IDC_COMMENT_EDIT, K::Edit, {205, 14, 170, 162}, "", ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL},
        {CPreViewDlg::IDC_COMMENT, K::PushButton, {199, 188, 56, 14}, "Comment"},
        {IDOK, K::DefPushButton, {262, 188, 56, 14}, "Print"},
        {IDCANCEL, K::PushButton, {325, 188, 56, 14}, "Cancel"},
    }};

CPreViewDlg::CPreViewDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CPreViewDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Must come before the timer's tick, which measures page_ and paints through it.
  page_.SubclassDlgItem(IDC_PAGE, this);
  const CTessaroApp& app = TheApp();
  SetWindowText(app.GetResourceString(3, 36, 0, QStringLiteral("Logger Print")));
  SetDlgItemText(IDC_PREVIEW_GROUP, app.GetResourceString(3, 36, 1, QStringLiteral("Print Preview")));
  SetDlgItemText(IDC_COMMENT_GROUP, app.GetResourceString(3, 36, 2, QStringLiteral("Comment Input")));
  SetDlgItemText(IDC_COMMENT, app.GetResourceString(3, 36, 3, QStringLiteral("Comment")));
  SetDlgItemText(IDOK, app.GetResourceString(3, 36, 4, QStringLiteral("Print")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  // Height 8 pixels, normal weight, the shell's sans-serif face.
  textFont_ = CellHeightFont(8);
  On(IDC_COMMENT, BN_CLICKED, [this] { OnComment(); });
  SetTimer(kDrawTimer, 1000);
  return true;
}

QImage CPreViewDlg::DrawPage(QSize client, const QString& picturePath, const QString& title, const QFont& font) {
  // A client without area would give a null image, which QPainter cannot draw on, so the page is
  // at least one pixel each way.
  QImage page(client.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  const int w = client.width();
  // The page frame P: the area moved in by 25 on every side (right and bottom exclusive).
  const int pl = 25, pt = 25, pr = w - 25, pb = client.height() - 25;
  OutlinedRect(painter, pl, pt, pr, pb);
  // A width of 300 gives pr = 275 and middle = 150, so the title is clipped to columns 100 to 199.
  const int middle = pl + (pr - pl) / 2;
  const QRect titleRect(QPoint(middle - 50, pt + 15), QPoint(middle + 50 - 1, pt + 15 + 50 - 1));
  painter.save();
  painter.setClipRect(titleRect);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, title);
  painter.restore();
  // The title's rectangle reaches down to row 89 but this box starts at row 65, so the order
  // matters: the white box covers any text that comes so low.
  OutlinedRect(painter, pl + 15, pt + 40, pr - 15, pt + 140);
  OutlinedRect(painter, pl + 15, pt + 141, pr - 15, pt + 241);
  QImageReader reader(picturePath);  // keeps the reader's allocation limit
  const QImage picture = reader.read();
  // The picture fills its target whatever its proportions: a width of 300 stretches it to 215 by
  // 89 pixels. At 85 or less no width remains.
  if (!picture.isNull() && w - 85 > 0) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(45, 70, w - 85, 89), picture);
  }
  return page;
}

void CPreViewDlg::OnTimer(int id) {
  if (id != kDrawTimer) {
    CDialog::OnTimer(id);
    return;
  }
  // Makes the timer a single shot; otherwise the picture would be read and drawn again every
  // second.
  KillTimer(kDrawTimer);
  if (!PicturePath.isEmpty()) {
    const QString title = TheApp().GetResourceString(1, 5, 9, QStringLiteral("Experiment Report"));
    page_.SetPage(DrawPage(page_.GetClientRect().ToQRect().size(), PicturePath, title, textFont_));
  }
  CDialog::OnTimer(id);
}

void CPreViewDlg::OnComment() {
  const QString text = GetDlgItemText(IDC_COMMENT_EDIT);
  // An emptied edit does not withdraw a comment: the one taken earlier stays in Comment and on the
  // page.
  if (text.isEmpty()) return;
  Comment = text;
  page_.SetComment(Comment, textFont_);
}

void CPreViewDlg::OnOK() {
  // Print does nothing until the Comment button has taken a text; text only typed into the edit
  // does not count.
  if (Comment.isEmpty()) return;
  CDialog::OnOK();
}

}  // namespace tessaro
