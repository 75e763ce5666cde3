// The one-sheet workbook: cells as the sheet's XML holds them, under a comma locale too,
// and the writes that fail.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "platform/Spreadsheet.h"
#include "tools/testsupport/ChildProcess.h"

namespace {

using platform::Workbook;

// The sheet's XML from the .xlsx (a zip), by Python's zip reader; empty on failure.
QString SheetXml(const QString& path) {
  using namespace std::chrono_literals;
  QByteArray output;
  if (testsupport::RunProgram(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"),
                               QStringLiteral("import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("
                                              "'xl/worksheets/sheet1.xml').decode('utf-8'))"),
                               path},
                              60s, &output) != 0)
    return {};
  return QString::fromUtf8(output);
}

TEST(SpreadsheetTest, FloatsAsTheirShortestDecimal) {
  struct Case {
    float value;
    double expected;
  };
  const Case cases[] = {
      {0.2f, 0.2},
      {1.0f, 1.0},
      {-0.0f, -0.0},
      {0.1f + 0.2f, 0.3},  // the float sum is the float nearest 0.3
      {1.0e-45f, 1.0e-45},
      {3.4028235e38f, 3.4028235e38},
      {123456.79f, 123456.79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const double shortest = Workbook::ShortestDouble(c.value);
    EXPECT_EQ(shortest, c.expected);
    EXPECT_EQ(static_cast<float>(shortest), c.value);
  }
  EXPECT_TRUE(std::isnan(Workbook::ShortestDouble(std::numeric_limits<float>::quiet_NaN())));
}

TEST(SpreadsheetTest, CellsInTheSheet) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("cells.xlsx"));
  {
    Workbook book(path);
    ASSERT_TRUE(book.IsOpen());
    EXPECT_TRUE(book.WriteText(0, 0, QStringLiteral("Zeit (s) \u00e4\U0001F600")));
    EXPECT_TRUE(book.WriteText(0, 1, QString()));
    EXPECT_TRUE(book.WriteFloat(1, 0, 0.2f));
    EXPECT_TRUE(book.WriteNumber(1, 1, 65536));
    EXPECT_TRUE(book.WriteFloat(1, 2, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(book.WriteNumber(1, 3, -std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(book.WriteNumber(-1, 0, 1.0));
    EXPECT_FALSE(book.WriteNumber(0, 5, 1.0));  // a row above the last one written
    ASSERT_TRUE(book.Close());
    EXPECT_FALSE(book.Close());
    EXPECT_FALSE(book.WriteNumber(2, 0, 1.0));
  }
  const QString xml = SheetXml(path);
  ASSERT_FALSE(xml.isEmpty());
  EXPECT_TRUE(xml.contains(QStringLiteral("<c r=\"A2\"><v>0.2</v></c>"))) << xml.toStdString();
  EXPECT_TRUE(xml.contains(QStringLiteral("<c r=\"B2\"><v>65536</v></c>")));
  for (const char* empty : {"\"B1\"", "\"C2\"", "\"D2\"", "\"F1\""}) EXPECT_FALSE(xml.contains(QLatin1String(empty))) << empty;
}

// libxlsxwriter writes doubles with "%.16G", which follows LC_NUMERIC.
TEST(SpreadsheetTest, PointDecimalsUnderACommaLocale) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  qputenv("LOCPATH", VELTRIN_LOCALE_DIR);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5");

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("comma.xlsx"));
  Workbook book(path);
  EXPECT_TRUE(book.WriteFloat(0, 0, 1.5f));
  EXPECT_TRUE(book.WriteNumber(0, 1, 0.25));
  EXPECT_TRUE(book.Close());
  // The thread's own locale is back.
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
  std::setlocale(LC_ALL, previous.c_str());
  qunsetenv("LOCPATH");

  const QString xml = SheetXml(path);
  EXPECT_TRUE(xml.contains(QStringLiteral("<c r=\"A1\"><v>1.5</v></c>"))) << xml.toStdString();
  EXPECT_TRUE(xml.contains(QStringLiteral("<c r=\"B1\"><v>0.25</v></c>")));
}

// Tests run as root: a folder in the way or a missing folder makes the write fail.
TEST(SpreadsheetTest, UnwritablePathsFailAtClose) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.xlsx")));
  for (const QString& path : {dir.filePath(QStringLiteral("folder.xlsx")), dir.filePath(QStringLiteral("none/book.xlsx"))}) {
    SCOPED_TRACE(path.toStdString());
    Workbook book(path);
    EXPECT_TRUE(book.WriteNumber(0, 0, 1.0));
    EXPECT_FALSE(book.Close());
  }
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none"))));
}

}  // namespace
