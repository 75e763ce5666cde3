// The print preview through its export, answered through the modal hook: what Print and
// Cancel give back, and the page area before and after its drawing tick.
#include <QFile>
#include <QImage>

#include <algorithm>
#include <functional>

#include "platform/windows/Edit.h"
#include "tessaro/dialogs/PreViewDlg.h"
#include "tessaro/tests/dialogs/ChoiceDialogsFixture.h"

namespace tessaro::test {
namespace {

using platform::CButton;
using platform::CDialog;

// Indexed as row times two plus column, so 2 is the lower left. SetUp paints with these and the
// page test looks them up the same way. None is white or black, which keeps them apart from paper
// and outlines.
const QRgb kQuadrants[4] = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};

// Ink of text and lines: darker than the window colour around it.
bool Dark(QRgb c) { return qGray(c) < 160; }

// Dark pixels of `image` inside `rect`.
int DarkPixels(const QImage& image, const QRect& rect) {
  // QRect's bottom() and right() are the last row and column inside it, hence the <= in both
  // loops. The rectangle has to lie within the image, as pixel() has no valid result outside it.
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) n += Dark(image.pixel(x, y)) ? 1 : 0;
  return n;
}

class PreviewDlgTest : public ChoiceDialogsTest {
 protected:
  void SetUp() override {
    ChoiceDialogsTest::SetUp();
    Start();
    // Four coloured quadrants: red, green above; blue, yellow below.
    QImage picture(40, 20, QImage::Format_RGB32);
    // The lower half adds 2 and the right half adds 1: pixel (25, 12) takes index 3, yellow.
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) picture.setPixel(x, y, kQuadrants[(y >= 10 ? 2 : 0) + (x >= 20 ? 1 : 0)]);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // picture.
    ASSERT_TRUE(picture.save(Bmp(), "BMP"));
    QFile damaged(Damaged());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The length is given because the data holds zero bytes: without it QByteArray would stop at
    // the first one and keep three bytes. 32 takes in the literal's closing zero as well.
    damaged.write(QByteArray("BM\x36\x00\x00\x00garbage that is no bitmap", 32));
  }
  QString Bmp() const { return dir_.filePath(QStringLiteral("window.bmp")); }
  QString Damaged() const { return dir_.filePath(QStringLiteral("damaged.bmp")); }

  // grab() has the widget paint itself into a pixmap, so the result is a snapshot: later ticks and
  // clicks leave it as it was.
  static QImage PageArea(CPreViewDlg& d) { return d.GetDlgItem(CPreViewDlg::IDC_PAGE)->Widget()->grab().toImage(); }
  static void Click(CDialog& d, int id) { d.GetDlgItem<CButton>(id)->Click(); }
  // Fills the edit box and no more. The dialog takes the text over when IDC_COMMENT is clicked.
  static void Type(CDialog& d, const QString& text) { d.SetDlgItemText(CPreViewDlg::IDC_COMMENT_EDIT, text); }
};

// 388 x 209 units, the page area tall enough for the drawing: 266 pixels and its margin.
TEST(PreviewTemplate, PageAreaHoldsTheDrawing) {
  const platform::DialogTemplate& t = CPreViewDlg::kTemplate;
  EXPECT_EQ(t.id, 138);
  EXPECT_EQ(t.rect.cx, 388);
  EXPECT_EQ(t.rect.cy, 209);
  const auto page = std::find_if(t.controls.begin(), t.controls.end(),
                                 [](const platform::ControlTemplate& c) { return c.id == CPreViewDlg::IDC_PAGE; });
  // Fatal, because the iterator is dereferenced right below.
  ASSERT_NE(page, t.controls.end());
  EXPECT_GE(page->rect.cy, 185);
  // The drawing starts 25 pixels down and is 266 high, so 291 pixels are needed. The dialog test
  // asks the same of the real widget.
  EXPECT_GE(platform::DialogUnitsToPixelsY(page->rect.cy), 266 + 25);
  for (const platform::ControlTemplate& c : t.controls) {
    EXPECT_LE(c.rect.x + c.rect.cx, t.rect.cx) << c.id;
    EXPECT_LE(c.rect.y + c.rect.cy, t.rect.cy) << c.id;
  }
}

// The numeric values go into the trace text and the screenshot names, so a new order renames the
// pictures.
enum class Picture { kNone, kQuadrants, kMissing, kDamaged };

struct ActionCase {
  const char* name;
  std::function<void(CPreViewDlg&)> act;  // ends the dialog
  int result;
  // Compared when the result is 1. After Cancel the caller's string must be unchanged instead.
  QString out;
  bool leftOpenOnce;  // Print was pressed once and the dialog stayed
};

TEST_F(PreviewDlgTest, PicturesTimesActions) {
  const std::pair<Picture, QString> pictures[] = {
      {Picture::kNone, QString()},
      {Picture::kQuadrants, Bmp()},
      {Picture::kMissing, dir_.filePath(QStringLiteral("missing.bmp"))},
      {Picture::kDamaged, Damaged()},
  };
  const ActionCase actions[] = {
      {"Comment then Print",
       [](CPreViewDlg& d) {
         Type(d, QStringLiteral("Heating water\r\nfor 5 minutes"));
         Click(d, CPreViewDlg::IDC_COMMENT);
         Click(d, platform::IDOK);
       },
       1, QStringLiteral("Heating water\r\nfor 5 minutes"), false},
      {"typed without Comment, Print, then Cancel",
       [](CPreViewDlg& d) {
         // Text that was typed but not taken leaves Comment empty, and Print then keeps the dialog
         // open. The action has to end it with Cancel.
         Type(d, QStringLiteral("never taken"));
         Click(d, platform::IDOK);
         EXPECT_TRUE(d.IsModal());
         EXPECT_TRUE(d.IsWindowVisible());
         EXPECT_TRUE(d.Comment.isEmpty());
         Click(d, platform::IDCANCEL);
       },
       0, QString(), true},
      {"an empty Comment after one with text",
       [](CPreViewDlg& d) {
         // An empty edit does not clear a comment taken earlier, and text typed after the last
         // Comment click is not picked up by Print: "first" comes back.
         Type(d, QStringLiteral("first"));
         Click(d, CPreViewDlg::IDC_COMMENT);
         Type(d, QString());
         Click(d, CPreViewDlg::IDC_COMMENT);
         Type(d, QStringLiteral("typed after the last Comment"));
         Click(d, platform::IDOK);
       },
       1, QStringLiteral("first"), false},
      {"Cancel", [](CPreViewDlg& d) { Click(d, platform::IDCANCEL); }, 0, QString(), false},
  };
  for (const auto& [picture, path] : pictures) {
    for (const ActionCase& c : actions) {
      SCOPED_TRACE(::testing::Message() << "picture " << static_cast<int>(picture) << ", " << c.name);
      // A marker rather than an empty string, so that a Cancel which wrote even an empty text
      // would show.
      QString out = QStringLiteral("untouched");
      const int result = Answer<CPreViewDlg>(
          [&] { return MyPrintMyPreview(nullptr, path, &out); },
          [&](CPreViewDlg& d) {
            EXPECT_EQ(d.PicturePath, path);
            ExpectControlsInside(d);
            EXPECT_EQ(d.GetDlgItemText(platform::IDOK), QStringLiteral("Print"));
            // Drawn a second after opening, not at once.
            EXPECT_TRUE(d.IsTimerRunning(CPreViewDlg::kDrawTimer));
            const QImage before = PageArea(d);
            // Row 12 lies in the margin above the frame at 25, so this pixel shows bare paper once
            // the page is drawn.
            const QPoint inside(before.width() / 2, 12);
            EXPECT_NE(before.pixel(inside), qRgb(255, 255, 255));
            // The tick is delivered by hand, which spares the test the wait. It stops its own
            // timer: the page is drawn once.
            d.OnTimer(CPreViewDlg::kDrawTimer);
            EXPECT_FALSE(d.IsTimerRunning(CPreViewDlg::kDrawTimer));
            const QImage page = PageArea(d);
            const int w = page.width();
            const int h = page.height();
            ASSERT_GE(h, 25 + 266);
            if (picture == Picture::kNone) {
              EXPECT_EQ(page, before);
            } else {
              // White, the frame 25 pixels in, the boxes.
              EXPECT_EQ(page.pixel(inside), qRgb(255, 255, 255));
              // The right and bottom probes mirror the left and top ones: in a width of 500 the
              // last column is 499, and 25 in from it is 474, which is w - 26.
              for (const QPoint p : {QPoint(25, h / 2), QPoint(w - 26, h / 2), QPoint(w / 2, 25), QPoint(w / 2, h - 26),
                                     QPoint(40, 100), QPoint(w - 41, 162), QPoint(60, 65), QPoint(60, 166),
                                     QPoint(60, 265)})
                EXPECT_EQ(page.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
              // The picture stretched onto (45, 70) sized (w - 85) x 89, or its box left empty.
              for (int q = 0; q < 4; ++q) {
                // Takes one or three quarters of each side. With w = 385, quadrant 3 is read at x
                // = 45 + 300 * 3 / 4 = 270 and y = 70 + 267 / 4 = 136. The centres stay clear of
                // the seams, where stretching may blend colours.
                const QPoint centre(45 + (w - 85) * (1 + 2 * (q % 2)) / 4, 70 + 89 * (1 + 2 * (q / 2)) / 4);
                // A missing and a damaged file give the same result: the page is drawn in full and
                // the picture's box stays white.
                const QRgb expected = picture == Picture::kQuadrants ? kQuadrants[q] : qRgb(255, 255, 255);
                EXPECT_EQ(page.pixel(centre), expected) << "quadrant " << q;
              }
              EXPECT_GT(DarkPixels(page, QRect(QPoint(w / 2 - 50, 40), QPoint(w / 2 + 49, 89))), 0) << "title";
            }
            Shoot(d, QStringLiteral("print-preview-%1.png").arg(static_cast<int>(picture)));
            c.act(d);
          });
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(out, c.result == 1 ? c.out : QStringLiteral("untouched"));
    }
  }
}

TEST_F(PreviewDlgTest, TheCommentOverThePageKeptAndReplaced) {
  const int result = Answer<CPreViewDlg>(
      [&] {
        QString out;
        MyPrintMyPreview(nullptr, Bmp(), &out);
        // Checked in here because the string is local to this call. The 0 returned below is the
        // lambda's own and not the preview's result.
        EXPECT_EQ(out, QStringLiteral("."));
        return 0;
      },
      [&](CPreViewDlg& d) {
        // The comment's rectangle above the comment box's bottom outline, which crosses it.
        const QRect comment = CPreviewPage::CommentRect(PageArea(d).size()).adjusted(0, 0, 0, -4);
        EXPECT_EQ(DarkPixels(PageArea(d), comment), 0);
        // Taken before the first tick: it stays after the page is drawn.
        Type(d, QStringLiteral("MMMMMMMMMMMMMMMM\r\nMMMMMMMMMMMMMMMM\r\nMMMMMMMMMMMMMMMM"));
        Click(d, CPreViewDlg::IDC_COMMENT);
        const int first = DarkPixels(PageArea(d), comment);
        EXPECT_GT(first, 100);
        d.OnTimer(CPreViewDlg::kDrawTimer);
        const QImage drawn = PageArea(d);
        // Half the count is enough: the letters now stand on white or on the drawing instead of
        // the window colour, so pixels at their edges can cross the limit in Dark.
        EXPECT_GT(DarkPixels(drawn, comment), first / 2);
        EXPECT_EQ(drawn.pixel(45 + 2, 70 + 2), kQuadrants[0]);
        // A second comment replaces the first: only a dot is left, on the first line.
        Type(d, QStringLiteral("."));
        Click(d, CPreViewDlg::IDC_COMMENT);
        const QImage second = PageArea(d);
        // Over 100 dark pixels before and under 20 now: the old text was removed, not written
        // over.
        const int dot = DarkPixels(second, comment);
        EXPECT_GT(dot, 0);
        EXPECT_LT(dot, 20);
        // From 14 pixels down, where the second and third lines of the first comment stood, no ink
        // may remain.
        EXPECT_EQ(DarkPixels(second, QRect(QPoint(comment.left(), comment.top() + 14), comment.bottomRight())), 0);
        // A repaint keeps the page and the comment.
        d.GetDlgItem(CPreViewDlg::IDC_PAGE)->Widget()->repaint();
        // Compared pixel by pixel, so a repaint that drew the comment twice or lost the page would
        // fail.
        EXPECT_EQ(PageArea(d), second);
        d.Widget()->hide();
        d.Widget()->show();
        EXPECT_EQ(PageArea(d), second);
        Shoot(d, QStringLiteral("print-preview-comment.png"));
        Click(d, platform::IDOK);
      });
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace tessaro::test
