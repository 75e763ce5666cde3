// The picture save and the printed report in the whole logger: the file dialog, the
// preview and the print dialog answered through their hooks, the BMP read back field by
// field, the report page painted at several resolutions and printed to a PDF that
// poppler reads back.
#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>

#include "platform/SharedWord.h"
#include "platform/windows/Button.h"
#include "platform/windows/FileDialog.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/PrintDialog.h"
#include "quillet/MainFrame.h"
#include "quillet/QuilletView.h"
#include "quillet/tests/LoggerFixture.h"
#include "tools/testsupport/ChildProcess.h"

namespace quillet_test {
namespace {

// Pure colours survive 16-bit images unchanged.
const QRgb kQuadrants[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
// AnswerPreview compares this id with the template of the dialog it is handed, so that another
// dialog popping up fails the test instead of being answered as the preview.
constexpr int kPreviewTemplate = 138;
constexpr int kCommentEdit = 1032;
constexpr int kCommentButton = 1005;

// Of the picture's colours red, green and blue count as dark too (grey values 87, 127 and 39) and
// yellow does not. Counts of dark pixels therefore only tell lines and text from paper in areas
// that leave the picture out.
bool Dark(QRgb c) { return qGray(c) < 128; }

// Colours as a PDF renderer gives them back: within a few steps per channel.
bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 && std::abs(qBlue(a) - qBlue(b)) <= 8;
}

int DarkPixels(const QImage& image, QRect rect) {
  // Clipping keeps pixel() inside the image. A rectangle wholly outside becomes empty, the loops
  // do not run and the count is 0.
  rect = rect.intersected(image.rect());
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) n += Dark(image.pixel(x, y)) ? 1 : 0;
  return n;
}

// A line at device coordinate `at` (within a pixel) crossing the point `along`.
bool VerticalLineAt(const QImage& image, double at, int along) {
  // The probe is one pixel high and spans a pixel more than the rounding on each side: a line
  // expected at 18.75 is looked for in columns 17 to 20. Both corners of a QRect made from two
  // points are inside it.
  return DarkPixels(image, QRect(QPoint(static_cast<int>(std::floor(at)) - 1, along),
                                 QPoint(static_cast<int>(std::ceil(at)) + 1, along))) > 0;
}
bool HorizontalLineAt(const QImage& image, double at, int along) {
  return DarkPixels(image, QRect(QPoint(along, static_cast<int>(std::floor(at)) - 1),
                                 QPoint(along, static_cast<int>(std::ceil(at)) + 1))) > 0;
}

quint32 Le32(const QByteArray& b, int at) {
  quint32 v = 0;
  // Each byte goes through quint8 first; a plain char of 0x80 or more could be negative and would
  // spread ones over the higher bytes. The bytes 36 00 00 00 give 54. The index is not checked
  // here, so the caller has to make sure of the length.
  for (int i = 0; i < 4; ++i) v |= static_cast<quint32>(static_cast<quint8>(b[at + i])) << (8 * i);
  return v;
}
quint16 Le16(const QByteArray& b, int at) {
  return static_cast<quint16>(static_cast<quint8>(b[at]) | (static_cast<quint8>(b[at + 1]) << 8));
}

QString FixedText(const char16_t* text, std::size_t capacity) {
  // A full array needs no terminating zero: the scan stops at the capacity, and the length found
  // is passed on so that fromUtf16 does not search for one.
  std::size_t n = 0;
  while (n < capacity && text[n] != 0) ++n;
  return QString::fromUtf16(text, static_cast<qsizetype>(n));
}

// Where the report page puts things, in units of 1/600 inch of a page `w` x `h` units.
struct ReportLayout {
  // The numbers below are worked for Letter at 600 dpi, 5100 x 6600 units. They restate the
  // expected layout separately from the view's code, so a deliberate change of the page has to be
  // made here as well.
  int w, h;
  int FrameLeft() const { return 75; }
  int FrameTop() const { return 35; }
  int FrameRight() const { return w - 75; }  // exclusive
  int FrameBottom() const { return h - 35; }
  // The centre of the frame, in integer arithmetic: 75 + 4950 / 2 = 2550 on Letter, which puts the
  // title between 1550 and 3550.
  int Middle() const { return 75 + (w - 150) / 2; }
  QRect Title() const { return QRect(QPoint(Middle() - 1000, 85), QPoint(Middle() + 1000, 485)); }
  // The picture keeps 50 units clear of its box: on Letter it starts at 175, 585 and is 4750 wide,
  // while the box starts at 125 and 535.
  QRect Picture() const { return QRect(175, 585, w - 150 - 200, 4150); }
  int PictureBoxTop() const { return 35 + 500; }
  int TextBoxTop() const { return 35 + 4801; }
  int BoxLeft() const { return 125; }
  int BoxRight() const { return w - 125 - 1; }
  int TextBoxBottom() const { return h - 35 - 50 - 1; }
  // Built from two points, so the right and bottom values are still inside. On Letter it runs from
  // 4885 to 6465, and the outline below it is at 6514.
  QRect Text() const { return QRect(QPoint(175, 35 + 4850), QPoint(w - 175, h - 135)); }
  // The picture's quadrant q's centre.
  QPointF QuadrantCentre(int q) const {
    const QRect p = Picture();
    // q % 2 is the column and q / 2 the row, the same order in which QuadrantPicture picks its
    // colours. Quadrant 1 lies at three quarters of the width and one quarter of the height.
    // Sampling centres keeps clear of edges blurred by scaling.
    return QPointF(p.left() + p.width() * (1 + 2 * (q % 2)) / 4.0, p.top() + p.height() * (1 + 2 * (q / 2)) / 4.0);
  }
};

// Checks a painted report page: `image` holds the printable area at `dpi` from `origin`.
void ExpectReportPage(const QImage& image, QPointF origin, double dpi, QSizeF pageUnits, bool picture,
                      bool text) {
  // Pixels per layout unit: 0.25 at 150 dpi, 1 at 600.
  const double s = dpi / 600.0;
  const ReportLayout r{static_cast<int>(pageUnits.width()), static_cast<int>(pageUnits.height())};
  // The origin is zero for a page painted straight into an image. For a rendered PDF it is the
  // margin, since the image then shows the whole sheet and the layout starts at the printable
  // area.
  auto X = [&](double units) { return origin.x() + units * s; };
  auto Y = [&](double units) { return origin.y() + units * s; };
  auto At = [&](QPointF units) { return QPoint(static_cast<int>(X(units.x())), static_cast<int>(Y(units.y()))); };
  auto Device = [&](const QRect& units) {
    // The far corner is mapped as an exclusive edge and then moved back by one pixel, because
    // QRect stores the last pixel inside. At 0.25 pixels per unit a right end of 3550 becomes 3551
    // * 0.25 = 887.75, cut to 887, so 886 is the last column.
    return QRect(At(units.topLeft()), At(QPointF(units.right() + 1, units.bottom() + 1)) - QPoint(1, 1));
  };
  const int midY = static_cast<int>(Y(r.h / 2.0));
  const int midX = static_cast<int>(X(r.w / 3.0));
  EXPECT_TRUE(VerticalLineAt(image, X(r.FrameLeft()), midY)) << "frame left";
  // FrameRight is exclusive, so the line itself lies one unit before it; the same holds for the
  // frame's bottom.
  EXPECT_TRUE(VerticalLineAt(image, X(r.FrameRight() - 1), midY)) << "frame right";
  EXPECT_TRUE(HorizontalLineAt(image, Y(r.FrameTop()), midX)) << "frame top";
  EXPECT_TRUE(HorizontalLineAt(image, Y(r.FrameBottom() - 1), midX)) << "frame bottom";
  EXPECT_TRUE(HorizontalLineAt(image, Y(r.PictureBoxTop()), midX)) << "picture box top";
  EXPECT_TRUE(HorizontalLineAt(image, Y(r.TextBoxTop()), midX)) << "text box top";
  EXPECT_TRUE(HorizontalLineAt(image, Y(r.TextBoxBottom()), midX)) << "text box bottom";
  // Probed 20 units below the top of the text box. The text starts 49 units below it, so the row
  // holds the box's sides and no letters.
  EXPECT_TRUE(VerticalLineAt(image, X(r.BoxLeft()), static_cast<int>(Y(r.TextBoxTop() + 20)))) << "box left";
  EXPECT_TRUE(VerticalLineAt(image, X(r.BoxRight()), static_cast<int>(Y(r.TextBoxTop() + 20)))) << "box right";
  for (int q = 0; q < 4; ++q) {
    const QRgb c = image.pixel(At(r.QuadrantCentre(q)));
    // Without a picture the same four points have to be white, which shows that nothing was drawn
    // in its place.
    EXPECT_TRUE(Near(c, picture ? kQuadrants[q] : qRgb(255, 255, 255)))
        << "quadrant " << q << ": " << qRed(c) << "," << qGreen(c) << "," << qBlue(c);
  }
  // The title inside its rectangle; nothing else between the frame top and the picture box.
  const QRect title = Device(r.Title());
  EXPECT_GT(DarkPixels(image, title), 0) << "title";
  // Inset by 10 units so that the frame and the top of the picture box do not count. If the whole
  // strip has as many dark pixels as its overlap with the title, then no dark pixel lies beside
  // the title.
  const QRect head(At(QPointF(r.FrameLeft() + 10, r.FrameTop() + 10)), At(QPointF(r.FrameRight() - 10, r.PictureBoxTop() - 10)));
  EXPECT_EQ(DarkPixels(image, head), DarkPixels(image, head.intersected(title)));
  // The text inside its rectangle, nothing below it down to the text box's outline.
  const QRect textRect = Device(r.Text());
  // Compares two booleans, so text that appears when none is expected fails just as missing text
  // does.
  EXPECT_EQ(DarkPixels(image, textRect) > 0, text) << "text";
  // Catches a long report running out of its rectangle: on Letter it covers 6473 to 6504, between
  // the text's last row and the outline at 6514.
  const QRect below(At(QPointF(r.BoxLeft() + 10, r.Text().bottom() + 8)), At(QPointF(r.BoxRight() - 10, r.TextBoxBottom() - 10)));
  EXPECT_EQ(DarkPixels(image, below), 0) << "below the text";
  // White outside the frame.
  EXPECT_EQ(DarkPixels(image, QRect(At(QPointF(0, r.FrameBottom() + 8)), At(QPointF(r.w - 1, r.h - 1)))), 0);
}

QImage QuadrantPicture() {
  QImage picture(40, 20, QImage::Format_RGB32);
  // Pixel (25, 12) gets index 2 + 1 = 3, yellow. Each quadrant is 20 x 10 pixels.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) picture.setPixel(x, y, kQuadrants[(y >= 10 ? 2 : 0) + (x >= 20 ? 1 : 0)]);
  return picture;
}

// Many lines, more than the text box holds.
QString LongReport() {
  QString text;
  for (int i = 0; i < 60; ++i) text += QStringLiteral("Line %1 of the report\r\n").arg(i);
  return text;
}

TEST(ReportPageTest, OnPrintAtAnyResolutionAndPaper) {
  CMyGlobal global;
  // The view has no parent and OnPrint gets a plain painter, so the layout is tested without a
  // frame, a print dialog or a printer.
  CQuilletView view(global, nullptr);
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("window.bmp"));
  ASSERT_TRUE(QuadrantPicture().save(picture, "BMP"));
  view.PicturePath = picture;
  view.ReportText = LongReport();
  for (const QPageSize::PageSizeId paper : {QPageSize::A4, QPageSize::Letter}) {
    for (const int dpi : {150, 300, 600}) {
      SCOPED_TRACE(::testing::Message() << "paper " << paper << " at " << dpi << " dpi");
      const QSize size = QPageSize(paper).sizePixels(dpi);
      QImage page(size, QImage::Format_RGB16);  // 70 MB for A4 at 600 dpi
      ASSERT_FALSE(page.isNull());
      // Text sized in points follows the resolution of the paint device. Without these two calls
      // the image would keep its default one, and the text would not match the size the page has
      // at this dpi.
      page.setDotsPerMeterX(qRound(dpi / 0.0254));
      page.setDotsPerMeterY(qRound(dpi / 0.0254));
      page.fill(Qt::gray);
      {
        // The painter ends with the block; the pixels are read after that, when nothing is
        // painting on the image any more.
        QPainter painter(&page);
        view.OnPrint(painter, page.rect());
      }
      // The page size goes back to layout units: at 150 dpi each pixel is 4 units, at 600 dpi one.
      ExpectReportPage(page, QPointF(0, 0), dpi, QSizeF(size) * 600.0 / dpi, true, true);
      if (dpi == 150 && paper == QPageSize::A4 && !qEnvironmentVariableIsEmpty("VELTRIN_SHOTS"))
        page.save(QDir(qEnvironmentVariable("VELTRIN_SHOTS")).filePath(QStringLiteral("report-page.png")));
    }
  }
  // A missing or damaged picture leaves its box empty; an empty text draws none.
  QFile damaged(dir.filePath(QStringLiteral("damaged.bmp")));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("BM\x10\x00\x00\x00not a bitmap");
  damaged.close();
  // A header that claims 40000 x 40000 pixels: beyond the reader's allocation limit.
  QByteArray huge(54, '\0');
  huge[0] = 'B';
  huge[1] = 'M';
  // Writes low byte first, the order Le32 reads.
  const auto put32 = [&](int at, quint32 v) {
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // A well-formed header with nothing behind it: file size and pixel offset are both 54, the info
  // header is 40 bytes long, with one plane and 24 bits a pixel. The pixels it promises would take
  // 40000 * 40000 * 3 bytes, 4.8 GB, so a reader has to refuse it on the header alone.
  put32(2, 54);
  put32(10, 54);
  put32(14, 40);
  put32(18, 40000);
  put32(22, 40000);
  huge[26] = 1;
  huge[28] = 24;
  QFile large(dir.filePath(QStringLiteral("large.bmp")));
  ASSERT_TRUE(large.open(QIODevice::WriteOnly));
  large.write(huge);
  large.close();
  for (const QString& path :
       {dir.filePath(QStringLiteral("missing.bmp")), damaged.fileName(), large.fileName(), QString()}) {
    SCOPED_TRACE(path.toStdString());
    view.PicturePath = path;
    view.ReportText.clear();
    // The image is not filled beforehand and its contents are undefined, so the white that is
    // checked at the empty picture box has to come from OnPrint.
    QImage page(QPageSize(QPageSize::A4).sizePixels(150), QImage::Format_RGB32);
    page.setDotsPerMeterX(qRound(150 / 0.0254));
    page.setDotsPerMeterY(qRound(150 / 0.0254));
    {
      QPainter painter(&page);
      view.OnPrint(painter, page.rect());
    }
    ExpectReportPage(page, QPointF(0, 0), 150, QSizeF(page.size()) * 4.0, false, false);
  }
}

// Runs the whole logger for each test and works it through clicks and keys on the view. The modal
// dialogs that follow are answered by hooks a test installs for the length of one block. The frame
// and view pointers are borrowed from the started logger, and SetUp leaves a picture on disk for
// tests that print without saving one first.
class OutputTest : public LoggerFixture {
 protected:
  void SetUp() override {
    LoggerFixture::SetUp();
    frame_ = &Start();
    view_ = frame_->View();
    ASSERT_TRUE(QuadrantPicture().save(Picture(), "BMP"));
  }
  QString Picture() const { return dir_.filePath(QStringLiteral("window.bmp")); }
  QString File(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  // CurrentExperiment has to name a stored experiment: -1 turns into a huge index in the cast. The
  // print table puts it back to 0 before each use for this reason.
  tessaro::Experiment& Current() { return *B().ExperimentStore->Experiments.at(static_cast<std::size_t>(B().CurrentExperiment)); }

  // A click on hot rectangle `index` scaled to the view's window, as a person makes it.
  void ClickHotRect(int index) {
    // The hot rectangles are scaled to the widget's present size, so the click lands in the right
    // place whatever size the window got.
    const QRect r = CQuilletView::ScaleRect(CQuilletView::kHotRects[static_cast<std::size_t>(index)], view_->Widget()->size());
    QTest::mouseClick(view_->Widget(), Qt::LeftButton, {}, r.center());
  }
  void ClickPrint() { ClickHotRect(4); }
  void ClickPicture() { ClickHotRect(2); }

  // Answers the preview with `comment` taken (none: Cancel).
  static void AnswerPreview(platform::CDialog& d, const std::optional<QString>& comment) {
    // A failed ASSERT leaves just this function, not the test, and the dialog is then left without
    // an answer.
    ASSERT_EQ(d.Template().id, kPreviewTemplate);
    if (!comment) {
      d.GetDlgItem<platform::CButton>(platform::IDCANCEL)->Click();
      return;
    }
    // The order matters: the text has to be in the edit before the comment button is clicked, and
    // OK comes last, after the button has had its turn.
    d.SetDlgItemText(kCommentEdit, *comment);
    d.GetDlgItem<platform::CButton>(kCommentButton)->Click();
    d.GetDlgItem<platform::CButton>(platform::IDOK)->Click();
  }

  CMainFrame* frame_ = nullptr;
  CQuilletView* view_ = nullptr;
};

TEST_F(OutputTest, PictureSaveWritesTheWindowAsABmp) {
  const QString path = File("saved.bmp");
  int dialogs = 0;
  {
    // The hook answers the dialog from inside the click, so it has to exist before ClickPicture
    // and the checks on the result come after the block.
    const platform::ScopedFileDialogHook hook([&](platform::CFileDialog& d) {
      ++dialogs;
      EXPECT_FALSE(d.IsOpenDialog());
      EXPECT_EQ(d.InitialName(), QStringLiteral("noname"));
      EXPECT_EQ(d.NameFilters(), QStringList{QStringLiteral("all file(s)(*.BMP) (*.bmp)")});
      EXPECT_NE(d.Flags() & platform::OFN_OVERWRITEPROMPT, 0u);
      EXPECT_NE(d.Flags() & platform::OFN_HIDEREADONLY, 0u);
      EXPECT_EQ(d.Parent(), view_);
      EXPECT_TRUE(d.Answer(path));
    });
    ClickPicture();
  }
  EXPECT_EQ(dialogs, 1);
  // The view remembers the saved file; this is the path a later print takes its picture from.
  EXPECT_EQ(view_->PicturePath, path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const QSize window = view_->Widget()->size();
  // Fatal, because the header checks below index up to byte 33 without looking at the length.
  ASSERT_GE(bytes.size(), 54);
  EXPECT_EQ(bytes.left(2), QByteArray("BM"));
  EXPECT_EQ(Le32(bytes, 2), static_cast<quint32>(bytes.size()));
  EXPECT_EQ(Le16(bytes, 6), 0);
  EXPECT_EQ(Le16(bytes, 8), 0);
  EXPECT_EQ(Le32(bytes, 10), 54u);  // 24 bits: no colour table
  EXPECT_EQ(Le32(bytes, 14), 40u);
  EXPECT_EQ(static_cast<int>(Le32(bytes, 18)), window.width());
  // A positive height means the rows are stored bottom-up, the usual order in a BMP.
  EXPECT_EQ(static_cast<int>(Le32(bytes, 22)), window.height());
  EXPECT_EQ(Le16(bytes, 26), 1);
  EXPECT_EQ(Le16(bytes, 28), 24);
  EXPECT_EQ(Le32(bytes, 30), 0u);  // BI_RGB
  const QImage read(path);
  const QImage shown = view_->Widget()->grab().toImage();
  // Both sides are brought to three bytes a pixel, so that a difference in format or alpha does
  // not count, only the colours.
  EXPECT_EQ(read.convertToFormat(QImage::Format_RGB888), shown.convertToFormat(QImage::Format_RGB888));
}

TEST_F(OutputTest, PictureSaveCancelledOrFailing) {
  // A first picture, which every failure keeps.
  const QString good = File("good.bmp");
  {
    const platform::ScopedFileDialogHook hook([&](platform::CFileDialog& d) { d.Answer(good); });
    ClickPicture();
  }
  ASSERT_EQ(view_->PicturePath, good);
  QFile goodFile(good);
  ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
  // Kept to show after each failing save that the earlier file is untouched, not just that its
  // path is still remembered.
  const QByteArray goodBytes = goodFile.readAll();
  goodFile.close();
  // A folder under a name that looks like a picture: the path exists, yet no file can be written
  // there.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.bmp")));

  struct Case {
    const char* name;
    std::function<void(platform::CFileDialog&)> answer;
    bool message;
  };
  const Case cases[] = {
      {"Cancel", [](platform::CFileDialog& d) { d.Cancel(); }, false},
      {"a path that is a folder", [&](platform::CFileDialog& d) { d.Answer(File("folder.bmp")); }, true},
      {"a missing folder", [&](platform::CFileDialog& d) { d.Answer(File("missing/picture.bmp")); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList messages;
    {
      const platform::ScopedFileDialogHook files(c.answer);
      const platform::ScopedModalHook boxes([&](platform::CDialog& d) {
        auto* box = dynamic_cast<platform::CMessageBox*>(&d);
        // Inside the hook this returns from the lambda alone. It states that a failing save may
        // bring up message boxes and no other dialog.
        ASSERT_NE(box, nullptr);
        // The overwrite question for the folder is answered yes; the failure is told.
        if (box->Buttons().size() > 1) {
          box->Answer(platform::IDYES);
          return;
        }
        messages << box->Text();
        EXPECT_EQ(box->Caption(), QStringLiteral("Veltrin Quillet"));
        box->Answer(platform::IDOK);
      });
      ClickPicture();
    }
    // Compares the whole list, so a second notice for the same failure would be caught, and so
    // would any notice after Cancel.
    EXPECT_EQ(messages, c.message ? QStringList{QStringLiteral("Failed to save image file!!!")} : QStringList{});
    EXPECT_EQ(view_->PicturePath, good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(goodFile.readAll(), goodBytes);
    goodFile.close();
    EXPECT_TRUE(QFileInfo(File("folder.bmp")).isDir());
    EXPECT_FALSE(QFileInfo::exists(File("missing")));
  }
}

struct PdfPage {
  QString Info;
  QImage Page;
};

PdfPage ReadPdf(const QString& pdf, const QString& png) {
  using namespace std::chrono_literals;
  PdfPage result;
  QByteArray info;
  // A tool that fails leaves its member empty instead of stopping here; the callers notice through
  // their checks on Info or Page.
  if (testsupport::RunProgram(QStringLiteral("pdfinfo"), {pdf}, 60s, &info) == 0) result.Info = QString::fromUtf8(info);
  // With -singlefile pdftoppm adds ".png" to the name it is given, so the last four characters are
  // cut first: report.png is passed as report.
  if (testsupport::RunProgram(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                               QStringLiteral("-singlefile"), pdf, png.chopped(4)},
                              120s) == 0)
    result.Page = QImage(png);
  return result;
}

// A4, 10 mm margins, printed to `pdf`.
void PrintToPdf(platform::CPrintDialog& d, const QString& pdf) {
  // The settings go on the dialog's own printer and have to be in place before Answer, which lets
  // the print go on. The 10 mm margins are the ones ExpectPrintedPage counts with, so both have to
  // change together.
  QPrinter& p = d.Printer();
  p.setOutputFormat(QPrinter::PdfFormat);
  p.setOutputFileName(pdf);
  p.setPageSize(QPageSize(QPageSize::A4));
  p.setPageOrientation(QPageLayout::Portrait);
  p.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  d.Answer(platform::IDOK);
}

void ExpectPrintedPage(const QString& pdf, const QString& png, bool picture) {
  ASSERT_TRUE(QFileInfo::exists(pdf));
  const PdfPage printed = ReadPdf(pdf, png);
  // The pattern takes in the line ends, so a title that merely contains Print does not match.
  EXPECT_TRUE(printed.Info.contains(QRegularExpression(QStringLiteral("(^|\\n)Title:\\s+Print\\n"))))
      << printed.Info.toStdString();
  EXPECT_TRUE(printed.Info.contains(QRegularExpression(QStringLiteral("(^|\\n)Pages:\\s+1\\n"))));
  ASSERT_FALSE(printed.Page.isNull());
  if (!qEnvironmentVariableIsEmpty("VELTRIN_SHOTS"))
    printed.Page.save(QDir(qEnvironmentVariable("VELTRIN_SHOTS")).filePath(QFileInfo(png).fileName()));
  const double margin = 10.0 / 25.4 * 150.0;
  // The printable area is the A4 page less the margins, laid out at 600 units per inch.
  const QSizeF units((210.0 - 20.0) / 25.4 * 600.0, (297.0 - 20.0) / 25.4 * 600.0);
  ExpectReportPage(printed.Page, QPointF(margin, margin), 150, QSizeF(std::floor(units.width()), std::floor(units.height())),
                   picture, true);
}

TEST_F(OutputTest, PrintActionAsATable) {
  const QString pdf = File("report.pdf");
  // The emoji takes two UTF-16 units, at indexes 4094 and 4095. With one unit kept for the
  // terminating zero, a field of 4096 has room for its first half only, so the stored text has to
  // stop at 4094 units instead of ending in half a character. The view's own text keeps all 5000.
  const QString longComment = QString(4094, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600") + QString(904, QLatin1Char('b'));
  ASSERT_EQ(longComment.size(), 5000);
  // Set by the last case and read in the print hook, which then sends the PDF to a folder that
  // does not exist.
  bool unwritable = false;
  // report and stored are checked apart, because the view keeps the full comment while the record
  // has a limited length.
  struct Case {
    const char* name;
    std::function<void()> before;
    std::optional<QString> comment;  // the preview's answer; none: Cancel
    bool printOk;                    // the print dialog's answer
    QStringList messages;
    int previews, printDialogs;
    QString report;   // the view's report text after
    QString stored;   // the experiment's result after
    bool printed;
    bool pictureShown;
  };
  const QString noImage = QStringLiteral("It is not print because of no selected image file.");
  // The first two cases sit just outside the valid range, -1 and the count itself, and have to end
  // without any dialog or message. Cancelling the print dialog comes too late to undo the comment:
  // it stays in the view and in the record.
  const Case cases[] = {
      {"no experiment", [&] { platform::StoreRelease(B().CurrentExperiment, -1); }, QStringLiteral("x"), true, {}, 0, 0, {}, {}, false, false},
      {"current equal to the count", [&] { platform::StoreRelease(B().CurrentExperiment, platform::LoadAcquire(B().ExperimentCount)); },
       QStringLiteral("x"), true, {}, 0, 0, {}, {}, false, false},
      {"no picture", [&] { view_->PicturePath.clear(); }, QStringLiteral("x"), true, {noImage}, 0, 0, {}, {}, false,
       false},
      {"preview cancelled", [] {}, std::nullopt, true, {}, 1, 0, {}, {}, false, false},
      {"print dialog cancelled", [] {}, QStringLiteral("kept"), false, {}, 1, 1, QStringLiteral("kept"),
       QStringLiteral("kept"), false, false},
      {"printed", [] {}, QStringLiteral("Water heated\r\nfor 5 minutes"), true, {}, 1, 1,
       QStringLiteral("Water heated\r\nfor 5 minutes"), QStringLiteral("Water heated\r\nfor 5 minutes"), true, true},
      {"a comment beyond the record", [] {}, longComment, true, {}, 1, 1, longComment, longComment.left(4094), true,
       true},
      {"the picture deleted after saving", [&] { QFile::remove(view_->PicturePath); }, QStringLiteral("no picture"),
       true, {}, 1, 1, QStringLiteral("no picture"), QStringLiteral("no picture"), true, false},
      // A PDF into a missing folder: the job cannot start, and nothing is said.
      {"a print job that cannot start", [&] { unwritable = true; }, QStringLiteral("stored"), true, {}, 1, 1,
       QStringLiteral("stored"), QStringLiteral("stored"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString picture = File("picture.bmp");
    QFile::remove(picture);
    ASSERT_TRUE(QuadrantPicture().save(picture, "BMP"));
    view_->PicturePath = picture;
    view_->ReportText.clear();
    // Has to come before Current() in the next line, since the case before may have left the index
    // at -1 or at the count.
    platform::StoreRelease(B().CurrentExperiment, 0);
    std::fill(std::begin(Current().Result), std::end(Current().Result), u'\0');
    QFile::remove(pdf);
    unwritable = false;
    // Runs last, so that the reset above does not undo what the case sets up. It comes before the
    // hooks exist, so it must not open a dialog.
    c.before();

    QStringList messages;
    int previews = 0, printDialogs = 0;
    {
      const platform::ScopedModalHook modal([&](platform::CDialog& d) {
        // Both kinds of dialog arrive at this one hook: message boxes are recorded and closed, and
        // anything else is taken for the preview, whose template AnswerPreview checks.
        if (auto* box = dynamic_cast<platform::CMessageBox*>(&d)) {
          messages << box->Text();
          EXPECT_EQ(box->Caption(), QStringLiteral("Veltrin Quillet"));
          box->Answer(platform::IDOK);
          return;
        }
        ++previews;
        AnswerPreview(d, c.comment);
      });
      const platform::ScopedPrintDialogHook print([&](platform::CPrintDialog& d) {
        ++printDialogs;
        if (c.printOk) {
          PrintToPdf(d, unwritable ? File("missing/report.pdf") : pdf);
        } else {
          d.Answer(platform::IDCANCEL);
        }
      });
      ClickPrint();
    }
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(previews, c.previews);
    EXPECT_EQ(printDialogs, c.printDialogs);
    EXPECT_EQ(view_->ReportText, c.report);
    // Back to the first experiment, because two cases moved the index to a place where Current()
    // has nothing to return; for them this shows that the record stayed empty.
    platform::StoreRelease(B().CurrentExperiment, 0);
    EXPECT_EQ(FixedText(Current().Result, 4096), c.stored);
    EXPECT_EQ(QFileInfo::exists(pdf), c.printed);
    EXPECT_FALSE(QFileInfo::exists(File("missing")));
    if (c.printed) ExpectPrintedPage(pdf, File("report.png"), c.pictureShown);
  }
}

// The fonts pdffonts lists as embedded, without their subset tags.
QStringList EmbeddedFonts(const QString& pdf) {
  using namespace std::chrono_literals;
  QByteArray table;
  // An empty list on failure makes the caller's search find nothing, so a missing tool fails the
  // test.
  if (testsupport::RunProgram(QStringLiteral("pdffonts"), {pdf}, 60s, &table) != 0) return {};
  QStringList embedded;
  // name, type (may hold blanks), encoding, emb, sub, uni, object, generation; two header lines.
  const QStringList lines = QString::fromUtf8(table).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString& line : lines.mid(2)) {
    const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Columns are counted from the end because the type may be one word or two: emb is the fifth
    // from last either way. ABCDEF+Name becomes Name, and a name without a plus sign stays whole.
    if (f.size() >= 7 && f.at(f.size() - 5) == QLatin1String("yes")) embedded << f.front().section(QLatin1Char('+'), -1);
  }
  return embedded;
}

TEST_F(OutputTest, KoreanCommentPrintsInAnEmbeddedHangulFont) {
  const QString comment = QStringLiteral("물을 5분 동안 가열했다\r\n온도가 올라간다");
  const QString pdf = File("korean.pdf");
  view_->PicturePath = Picture();
  {
    const platform::ScopedModalHook modal([&](platform::CDialog& d) { AnswerPreview(d, comment); });
    const platform::ScopedPrintDialogHook print([&](platform::CPrintDialog& d) { PrintToPdf(d, pdf); });
    ClickPrint();
  }
  ExpectPrintedPage(pdf, File("korean.png"), true);
  // A font of the families that cover Korean is embedded.
  QStringList hangul;
  // Font names in a PDF are written without blanks, so the family names lose theirs before the
  // comparison.
  for (const QString& family : QFontDatabase::families(QFontDatabase::Korean)) hangul << QString(family).remove(u' ');
  const QStringList embedded = EmbeddedFonts(pdf);
  const bool found = std::any_of(embedded.begin(), embedded.end(), [&](const QString& name) {
    // A prefix is enough, since the name in the file may carry a style after the family, such as
    // -Regular.
    return std::any_of(hangul.begin(), hangul.end(), [&](const QString& f) { return name.startsWith(f); });
  });
  EXPECT_TRUE(found) << "embedded: " << embedded.join(u", ").toStdString()
                     << "; Korean families: " << hangul.join(u", ").toStdString();
  // The text reads back: each character has a glyph and its meaning in the file. Blanks
  // are left out: a blank drawn in the fallback font reads back as a control character.
  using namespace std::chrono_literals;
  QByteArray text;
  ASSERT_EQ(testsupport::RunProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, 60s, &text), 0);
  auto visible = [](QString s) {
    // Removes line breaks and control characters along with blanks, so the text read back is one
    // run and each comment line is searched in it whatever the layout did between words.
    s.removeIf([](QChar c) { return c.unicode() <= 0x20; });
    return s;
  };
  const QString read = visible(QString::fromUtf8(text));
  for (const QString& line : comment.split(QStringLiteral("\r\n"))) {
    EXPECT_TRUE(read.contains(visible(line))) << line.toStdString() << " not in: " << read.toStdString();
  }
}

TEST_F(OutputTest, CtrlPPrintsWithoutPreviewOrMessage) {
  const QString pdf = File("direct.pdf");
  view_->PicturePath = Picture();
  view_->ReportText = QStringLiteral("as it is");
  QWidget* window = frame_->Widget();
  window->show();
  window->activateWindow();
  // The key press is meant for an active window, so the test stops here if the window does not
  // become one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  int modal = 0, printDialogs = 0;
  {
    // No dialog is expected; one that did appear would be counted and cancelled, so that the test
    // reports it and does not wait for an answer.
    const platform::ScopedModalHook hook([&](platform::CDialog& d) {
      ++modal;
      d.EndDialog(platform::IDCANCEL);
    });
    const platform::ScopedPrintDialogHook print([&](platform::CPrintDialog& d) {
      ++printDialogs;
      PrintToPdf(d, pdf);
    });
    QTest::keyClick(view_->Widget(), Qt::Key_P, Qt::ControlModifier);
  }
  EXPECT_EQ(modal, 0);
  EXPECT_EQ(printDialogs, 1);
  ExpectPrintedPage(pdf, File("direct.png"), true);
  // Before any picture or comment: the frame, the title and the empty boxes.
  view_->PicturePath.clear();
  view_->ReportText.clear();
  // The earlier PDF has to go, or a second print that wrote nothing would leave the old page to be
  // read.
  QFile::remove(pdf);
  {
    const platform::ScopedPrintDialogHook print([&](platform::CPrintDialog& d) { PrintToPdf(d, pdf); });
    QTest::keyClick(view_->Widget(), Qt::Key_P, Qt::ControlModifier);
  }
  // Read directly and not through ExpectPrintedPage, which expects text on the page; here both
  // boxes have to be empty.
  const PdfPage printed = ReadPdf(pdf, File("empty.png"));
  ASSERT_FALSE(printed.Page.isNull());
  const double margin = 10.0 / 25.4 * 150.0;
  const QSizeF units(std::floor(190.0 / 25.4 * 600.0), std::floor(277.0 / 25.4 * 600.0));
  ExpectReportPage(printed.Page, QPointF(margin, margin), 150, units, false, false);
}

}  // namespace
}  // namespace quillet_test
