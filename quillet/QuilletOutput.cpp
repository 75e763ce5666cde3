// The view's outputs: the window saved as a picture, the printed report and the
// spreadsheet export.
#include "quillet/QuilletOutput.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/SharedWord.h"
#include "platform/Spreadsheet.h"
#include "platform/windows/FileDialog.h"
#include "platform/windows/PrintDialog.h"
#include "quillet/MainFrame.h"
#include "quillet/MyGlobal.h"
#include "quillet/QuilletView.h"

namespace quillet {

namespace {

// The report page is laid out in units of 1/600 inch, whatever the printer's resolution.
constexpr int kReportUnitsPerInch = 600;

WorkbookOpener& Opener() {
  static WorkbookOpener opener;
  return opener;
}

bool OpenWorkbook(const QUrl& url) {
  const WorkbookOpener opener = Opener();  // the opener may replace itself
  return opener ? opener(url) : QDesktopServices::openUrl(url);
}

// The shell's sans-serif face whose cell is `height` units; the em is about seven eighths
// of the cell.
QFont ReportFont(int height) {
  QFont font;
  font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setWeight(QFont::Normal);
  font.setPixelSize(std::max(1, height * 7 / 8));
  return font;
}

// A rectangle as the system draws one: the outline on its first and last rows and
// columns (right and bottom exclusive), white inside. The pen is cosmetic, one device
// pixel at any scale.
void OutlinedRect(QPainter& painter, int left, int top, int right, int bottom) {
  if (right - left < 1 || bottom - top < 1) return;
  QPen pen(Qt::black, 0);
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.setBrush(Qt::white);
  painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

// Text drawn left or centred at the top of `box` and clipped to it; CR LF, CR and LF
// start new lines, nothing wraps.
void BoxText(QPainter& painter, const QRect& box, int alignment, const QString& text, int fontHeight) {
  QString lines = text;
  lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  painter.save();
  painter.setClipRect(box, Qt::IntersectClip);
  painter.setFont(ReportFont(fontHeight));
  painter.setPen(Qt::black);
  painter.drawText(box, alignment | Qt::AlignTop, lines);
  painter.restore();
}

// A rectangle from its corners, right and bottom exclusive.
QRect Corners(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }

// The report text into the record's 4096 units: at most 4095 and the terminator, never
// the first half of a surrogate pair at the end.
void StoreResult(char16_t (&result)[4096], const QString& text) {
  qsizetype n = std::min<qsizetype>(text.size(), 4095);
  if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate()) --n;
  std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, result);
  std::fill(result + n, result + 4096, u'\0');
}

// The framework's print sequence for the one page: the print dialog, a document named
// "Print", the page. A job that cannot start or end ends without a message.
void PrintOnePage(CQuilletView& view) {
  platform::CPrintDialog dialog(&view);
  if (dialog.DoModal() != platform::IDOK) return;
  QPrinter& printer = dialog.Printer();
  printer.setResolution(kReportUnitsPerInch);
  printer.setDocName(QStringLiteral("Print"));
  QPainter painter;
  if (!painter.begin(&printer)) return;
  view.OnPrint(painter, QRect(0, 0, printer.width(), printer.height()));
  if (printer.printerState() == QPrinter::Error) printer.abort();
  painter.end();
}

QString FixedText(const char16_t* text, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && text[n] != 0) ++n;
  return QString::fromUtf16(text, static_cast<qsizetype>(n));
}

}  // namespace

WorkbookOpener SetWorkbookOpener(WorkbookOpener opener) { return std::exchange(Opener(), std::move(opener)); }

void CQuilletView::SaveWindowBitmap() {
  const QString caption = global_.MyGetResourceString(1, 5, 0, QStringLiteral("Veltrin Quillet"));
  const QString failed = global_.MyGetResourceString(1, 4, 1, QStringLiteral("Failed to save image file!!!"));
  QByteArray dib;
  if (frame_ == nullptr || !frame_->CaptureWindow(Widget(), &dib)) {
    MessageBox(failed, caption, platform::MB_OK | platform::MB_ICONINFORMATION);
    return;
  }
  platform::CFileDialog dialog(false, {}, QStringLiteral("noname"),
                               platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT,
                               QStringLiteral("all file(s)(*.BMP)|*.bmp||"), this);
  if (dialog.DoModal() != platform::IDOK) return;
  // A picture that was not written is not the one the report prints.
  if (!CMainFrame::SaveDibFile(dialog.GetPathName(), dib)) {
    MessageBox(failed, caption, platform::MB_OK | platform::MB_ICONINFORMATION);
    return;
  }
  PicturePath = dialog.GetPathName();
}

void CQuilletView::PrintReport() {
  if (CurrentExperiment() == nullptr) return;
  if (PicturePath.isEmpty()) {
    MessageBox(global_.MyGetResourceString(1, 5, 8, QStringLiteral("It is not print because of no selected image file.")),
               global_.MyGetResourceString(1, 5, 0, QStringLiteral("Veltrin Quillet")), platform::MB_OK);
    return;
  }
  ReportText = global_.MyPrintMyPreview(Widget(), PicturePath);
  if (ReportText.isEmpty()) return;
  // Looked up again: the store may have changed while the preview was open.
  if (tessaro::Experiment* e = CurrentExperiment()) StoreResult(e->Result, ReportText);
  PrintOnePage(*this);
}

void CQuilletView::OnFilePrint() { PrintOnePage(*this); }

void CQuilletView::OnPrint(QPainter& painter, const QRect& page) {
  const QPaintDevice* device = painter.device();
  const double dpiX = device != nullptr && device->logicalDpiX() > 0 ? device->logicalDpiX() : kReportUnitsPerInch;
  const double dpiY = device != nullptr && device->logicalDpiY() > 0 ? device->logicalDpiY() : kReportUnitsPerInch;
  painter.save();
  painter.fillRect(page, Qt::white);
  painter.translate(page.topLeft());
  painter.scale(dpiX / kReportUnitsPerInch, dpiY / kReportUnitsPerInch);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // The page in units.
  const int w = static_cast<int>(page.width() * kReportUnitsPerInch / dpiX);
  const int h = static_cast<int>(page.height() * kReportUnitsPerInch / dpiY);
  // The frame F, right and bottom exclusive.
  const int fl = 75, ft = 35, fr = w - 75, fb = h - 35;
  OutlinedRect(painter, fl, ft, fr, fb);
  const int middle = fl + (fr - fl) / 2;
  BoxText(painter, Corners(middle - 1000, ft + 50, middle + 1000, ft + 450), Qt::AlignHCenter,
          global_.MyGetResourceString(1, 5, 9, QStringLiteral("Experiment Report")), 150);
  // The second box covers the lower part of the first: a picture box and a text box.
  OutlinedRect(painter, fl + 50, ft + 500, fr - 50, ft + 5300);
  OutlinedRect(painter, fl + 50, ft + 4801, fr - 50, fb - 50);
  QImageReader reader(PicturePath);  // keeps the reader's allocation limit
  const QImage picture = PicturePath.isEmpty() ? QImage() : reader.read();
  if (!picture.isNull() && fr - fl - 200 > 0) painter.drawImage(QRect(fl + 100, ft + 550, fr - fl - 200, 4150), picture);
  BoxText(painter, Corners(fl + 100, ft + 4850, fr - 100, fb - 100), Qt::AlignLeft, ReportText, 100);
  painter.restore();
}

void CQuilletView::ExportToExcel() {
  const tessaro::Experiment* e = CurrentExperiment();
  if (e == nullptr) return;
  // A new name of our own, made exclusively; the user saves the workbook from there.
  // A temporary folder that is missing has no path: never fall back to the working folder.
  const QString folder = QDir::tempPath();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  QTemporaryFile made(QDir(folder).filePath(QStringLiteral("experiment-XXXXXX.xlsx")));
  made.setAutoRemove(false);
  if (!made.open()) return;
  const QString path = made.fileName();
  made.close();

  bool written = false;
  {
    platform::Workbook book(path);
    written = book.IsOpen();
    auto text = [&](int row, int column, const QString& t) { written = book.WriteText(row, column, t) && written; };
    auto number = [&](int row, int column, double v) { written = book.WriteNumber(row, column, v) && written; };
    auto single = [&](int row, int column, float v) { written = book.WriteFloat(row, column, v) && written; };

    // The sensors that exist, each with its own array; an id of 0 leaves its column empty.
    const int sensorCount = std::clamp(e->SensorCount, 0, 4);
    const tessaro::ExperimentSensor* sensors[4] = {};
    const tessaro::SampleRecord* samples[4] = {};
    for (int k = 0; k < sensorCount; ++k) {
      const auto at = static_cast<std::size_t>(k);
      if (at >= e->Sensors.size() || at >= e->SampleArrays.size() || e->Sensors[at] == nullptr) continue;
      if (e->Sensors[at]->SensorId == 0 || e->SampleArrays[at] == nullptr) continue;
      sensors[k] = e->Sensors[at];
      samples[k] = e->SampleArrays[at];
    }
    const tessaro::ExperimentInfo* info = e->Infos.empty() ? nullptr : e->Infos.front();
    const double interval = info != nullptr ? static_cast<double>(info->Settings.Interval) : 0.0;

    text(0, 0, QStringLiteral("ST[0.2] EL[5] OS[0]"));
    for (int k = 0; k < 4; ++k) text(0, 2 + k, QStringLiteral("CH [%1]").arg(QChar(u'A' + k)));
    text(1, 0, global_.MyGetResourceString(1, 5, 2, QStringLiteral("Experiment")));
    text(2, 0, global_.MyGetResourceString(1, 5, 10, QStringLiteral("No.")));
    text(2, 1, global_.MyGetResourceString(1, 5, 11, QStringLiteral("Time(s)")));
    for (int k = 0; k < 4; ++k) {
      if (sensors[k] != nullptr) text(2, 2 + k, FixedText(sensors[k]->SensorName, std::size(sensors[k]->SensorName)));
    }
    // The count once, with the values it covers; never past an array's records.
    const int n = ExperimentSamples(*e);
    for (int i = 0; i < n && written; ++i) {
      const int row = 3 + i;
      number(row, 0, static_cast<double>(i + 1));
      if (info != nullptr) single(row, 1, static_cast<float>(static_cast<double>(i + 1) * interval));
      for (int k = 0; k < 4; ++k) {
        if (samples[k] != nullptr) single(row, 2 + k, samples[k][i].Value);
      }
    }
    written = book.Close() && written;
  }
  if (!written) {
    QFile::remove(path);
    return;
  }
  OpenWorkbook(QUrl::fromLocalFile(path));
}

}  // namespace quillet
