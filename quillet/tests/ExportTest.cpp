// The spreadsheet export of the current experiment: experiments built through the
// library's exports, the workbook read back cell by cell by openpyxl, the opener seam,
// and the writes that fail.
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/SharedWord.h"
#include "quillet/QuilletOutput.h"
#include "quillet/QuilletView.h"
#include "quillet/tests/LoggerFixture.h"
#include "tessaro/Tessaro.h"
#include "tools/testsupport/ChildProcess.h"

namespace quillet_test {
namespace {

// Exports experiments built in memory and compares the cells that a separate Python process reads
// from the workbook. ExportTest points TMPDIR at a folder of its own and swaps the workbook opener
// for one that only records the URL, so Export can hand back the path and nothing is launched. A
// test calls StartLibrary first, then Make, which also selects the experiment, then Export and
// ReadBack. Cells are kept by reference, such as B4, as pairs of type and text, and an empty cell
// is expected to have no entry at all.
struct Cell {
  QString Type;  // openpyxl's: s text, n number
  QString Value;
};
struct Sheet {
  int Sheets = 0;
  QHash<QString, Cell> Cells;
  // A missing cell comes back as a Cell with empty type and value, so absence is checked with Has.
  Cell At(const char* ref) const { return Cells.value(QString::fromLatin1(ref)); }
  bool Has(const QString& ref) const { return Cells.contains(ref); }
};

// Parses the script's output: the number of sheets on the first line, then one cell a line as
// reference, type and value separated by tabs. Lines without exactly three parts are skipped. If
// the script fails, the test is marked as failed and an empty sheet returned, so the caller's
// later checks fail as well instead of stopping the program.
Sheet ReadBack(const QString& path) {
  using namespace std::chrono_literals;
  Sheet sheet;
  QByteArray output;
  if (testsupport::RunProgram(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral(VELTRIN_SOURCE_DIR "/quillet/tests/read_workbook.py"), path}, 300s,
                              &output) != 0) {
    ADD_FAILURE() << "openpyxl could not read " << path.toStdString();
    return sheet;
  }
  const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.isEmpty()) return sheet;
  sheet.Sheets = lines.front().toInt();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList parts = lines[i].split(QLatin1Char('\t'));
    if (parts.size() == 3) sheet.Cells.insert(parts[0], Cell{parts[1], parts[2]});
  }
  return sheet;
}

struct SensorSpec {
  int Id;
  QString Name;
};

// Copies UTF-16 units into a fixed array and always ends them with a zero: with a capacity of 128,
// a text of 200 units is cut to 127 and the zero goes to index 127. The capacity must be at least
// 1, since capacity - 1 is unsigned.
void SetText(char16_t* target, std::size_t capacity, const QString& text) {
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), capacity - 1);
  std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, target);
  target[n] = 0;
}

class ExportTest : public LoggerFixture {
 protected:
  void SetUp() override {
    LoggerFixture::SetUp();
    ASSERT_TRUE(tmp_.isValid());
    oldTmp_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
    // The opener reports success without starting anything. It captures the fixture, so TearDown
    // has to put the previous one back before the fixture goes away.
    previous_ = SetWorkbookOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    SetWorkbookOpener(previous_);
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so the environment comes back exactly as it was.
    if (oldTmp_.isNull()) qunsetenv("TMPDIR"); else qputenv("TMPDIR", oldTmp_);
    // Only a library that initialised is cleared and freed, and this comes before the base
    // fixture's own teardown.
    if (started_) {
      global_.MyClearExperiment();
      global_.MyFreeTessaro();
    }
    LoggerFixture::TearDown();
  }

  void StartLibrary(int language = 1033) {
    global_.MySetLibraryBuffer(&B());
    ASSERT_EQ(global_.MyInitialTessaro(Root(), language), 1);
    // A failed ASSERT above returns from this function, so the flag is set only after a successful
    // start.
    started_ = true;
  }

  // A new current experiment: its sensors, `count` samples valued by `value`, and an
  // information record with `interval` when there is one.
  template <typename Value>
  tessaro::Experiment& Make(const std::vector<SensorSpec>& sensors, int count, std::optional<float> interval,
                            Value value) {
    const int e = MyAddExperiment(100, QStringLiteral("Export"));
    // The lookups by at() throw on a missing record instead of reading past the store.
    tessaro::Experiment& x = *B().ExperimentStore->Experiments.at(static_cast<std::size_t>(e));
    if (interval) {
      MyAddExperimentInfo(e);
      x.Infos.at(0)->Settings.Interval = *interval;
    }
    for (std::size_t k = 0; k < sensors.size(); ++k) {
      MyAddSensor(e, 100);
      x.Sensors.at(k)->SensorId = sensors[k].Id;
      SetText(x.Sensors[k]->SensorName, std::size(x.Sensors[k]->SensorName), sensors[k].Name);
      // Samples go straight into the sensor's array, so `count` must not exceed
      // kSampleArrayLength.
      for (int i = 0; i < count; ++i) x.SampleArrays.at(k)[i].Value = value(static_cast<int>(k), i);
    }
    // Only the experiment's count is stored here; the sensors' own counts stay as MyAddSensor left
    // them.
    platform::StoreRelease(x.DataCount, count);
    B().CurrentExperiment = e;
    return x;
  }

  // Exports the current experiment; the workbook's path when it was opened once.
  QString Export() {
    CQuilletView view(global_, nullptr);
    opened_.clear();
    view.ExportToExcel();
    // An opener called twice is as wrong as one never called, so both give an empty path.
    if (opened_.size() != 1) return {};
    return opened_.front().toLocalFile();
  }

  QStringList TempFiles() const { return QDir(tmp_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

  QTemporaryDir tmp_;
  QByteArray oldTmp_;
  WorkbookOpener previous_;
  std::vector<QUrl> opened_;
  bool started_ = false;
};

TEST_F(ExportTest, TheLayoutAsATable) {
  StartLibrary();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<SensorSpec> sensors;
    int count;
    std::optional<float> interval;
    std::function<float(int, int)> value;
    std::vector<std::pair<const char*, Cell>> cells;  // expected cells
    std::vector<const char*> empty;                   // cells that must be empty
    int lastRow;                                      // the last row holding something
  };
  // Sensor k starts at k and rises by 0.5 a sample: the third sample of the second sensor is 0.5 *
  // 2 + 1 = 2, expected in D6.
  const auto ramp = [](int k, int i) { return 0.5f * static_cast<float>(i) + static_cast<float>(k); };
  // Sample i belongs in row 4 + i, below three header rows, and its time is (i + 1) intervals: at
  // 0.2 s the third sample stands in row 6 with 0.6. A sensor keeps its column even when the one
  // before it is hidden, so the third sensor stays in E while D is empty.
  const Case cases[] = {
      {"no samples: only the header rows",
       {{12, QStringLiteral("Temperature")}, {7, QStringLiteral("Voltage")}},
       0,
       0.2f,
       ramp,
       {{"A1", {"s", "ST[0.2] EL[5] OS[0]"}},
        {"C1", {"s", "CH [A]"}},
        {"D1", {"s", "CH [B]"}},
        {"E1", {"s", "CH [C]"}},
        {"F1", {"s", "CH [D]"}},
        {"A2", {"s", "Experiment"}},
        {"A3", {"s", "No."}},
        {"B3", {"s", "Time(s)"}},
        {"C3", {"s", "Temperature"}},
        {"D3", {"s", "Voltage"}}},
       {"B1", "B2", "C2", "E3", "F3", "A4"},
       3},
      {"two sensors: the first row one interval, E and F untouched",
       {{12, QStringLiteral("Temperature")}, {7, QStringLiteral("Voltage")}},
       3,
       0.2f,
       ramp,
       {{"A4", {"n", "1"}},
        {"B4", {"n", "0.2"}},
        {"C4", {"n", "0"}},
        {"D4", {"n", "1"}},
        {"A6", {"n", "3"}},
        {"B6", {"n", "0.6"}},
        {"C6", {"n", "1"}},
        {"D6", {"n", "2"}}},
       {"E3", "F3", "E4", "F4", "A7"},
       6},
      {"a sensor id of 0: an empty name and column",
       {{12, QStringLiteral("Temperature")}, {0, QStringLiteral("Hidden")}, {3, QStringLiteral("Light")}},
       2,
       0.1f,
       ramp,
       {{"C3", {"s", "Temperature"}}, {"E3", {"s", "Light"}}, {"B5", {"n", "0.2"}}, {"E5", {"n", "2.5"}}},
       {"D3", "D4", "D5", "F3", "F4"},
       5},
      {"NaN and infinity leave their cells empty",
       {{12, QStringLiteral("T")}},
       3,
       0.2f,
       [&](int, int i) { return i == 0 ? nan : i == 1 ? inf : -inf; },
       {{"A4", {"n", "1"}}, {"A6", {"n", "3"}}},
       {"C4", "C5", "C6"},
       6},
      {"a non-finite interval leaves the times empty",
       {{12, QStringLiteral("T")}},
       2,
       inf,
       ramp,
       {{"A5", {"n", "2"}}, {"C5", {"n", "0.5"}}},
       {"B4", "B5"},
       5},
      {"no information record: column B stays empty",
       {{12, QStringLiteral("T")}},
       2,
       std::nullopt,
       ramp,
       {{"B3", {"s", "Time(s)"}}, {"A5", {"n", "2"}}, {"C5", {"n", "0.5"}}},
       {"B4", "B5"},
       5},
      {"names in any script, five sensors of which four are written",
       {{1, QStringLiteral("\uC628\uB3C4")},
        {2, QStringLiteral("\u0422\u0435\u043C\u043F")},
        {3, QStringLiteral("\u6E29\u5EA6 \U0001F321")},
        {4, QStringLiteral("\u05D8\u05DE\u05E4")},
        {5, QStringLiteral("fifth")}},
       1,
       2.0f,
       ramp,
       {{"C3", {"s", "\uC628\uB3C4"}},
        {"D3", {"s", "\u0422\u0435\u043C\u043F"}},
        {"E3", {"s", "\u6E29\u5EA6 \U0001F321"}},
        {"F3", {"s", "\u05D8\u05DE\u05E4"}},
        {"B4", {"n", "2"}},
        {"F4", {"n", "3"}}},
       {"G3", "G4"},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Experiments pile up in the store from case to case; Make selects the newest, and that is the
    // one exported.
    Make(c.sensors, c.count, c.interval, c.value);
    const QString path = Export();
    ASSERT_FALSE(path.isEmpty());
    const Sheet sheet = ReadBack(path);
    EXPECT_EQ(sheet.Sheets, 1);
    for (const auto& [ref, cell] : c.cells) {
      EXPECT_EQ(sheet.At(ref).Type, cell.Type) << ref;
      EXPECT_EQ(sheet.At(ref).Value, cell.Value) << ref;
    }
    for (const char* ref : c.empty) EXPECT_FALSE(sheet.Has(QString::fromLatin1(ref))) << ref;
    int last = 0;
    for (auto it = sheet.Cells.cbegin(); it != sheet.Cells.cend(); ++it)
      last = std::max(last, it.key().mid(1).toInt());
    EXPECT_EQ(last, c.lastRow);
    QFile::remove(path);
  }
}

TEST_F(ExportTest, FourTimes65536SamplesAsTheirShortestDecimals) {
  StartLibrary();
  const int n = tessaro::kSampleArrayLength;
  // The 0.1 and 1.7 have no exact binary form, so most values would show long decimal tails if
  // they were written with too many digits.
  const auto value = [](int k, int i) { return static_cast<float>(i) * 0.1f - static_cast<float>(k) * 1.7f; };
  tessaro::Experiment& x = Make({{1, QStringLiteral("A")}, {2, QStringLiteral("B")}, {3, QStringLiteral("C")},
                                 {4, QStringLiteral("D")}},
                                n, 0.01f, value);
  const QString path = Export();
  ASSERT_FALSE(path.isEmpty());
  const Sheet sheet = ReadBack(path);
  // The 12 header cells are A1, C1 to F1, A2, A3, B3 and C3 to F3. Each sample adds six more, its
  // number, its time and four values, which makes 393228 cells for 65536 samples.
  EXPECT_EQ(sheet.Cells.size(), 12 + 6 * n);
  for (int i : {0, 1, 2, 9, 4095, 32767, 65534, n - 1}) {
    SCOPED_TRACE(i);
    const QString row = QString::number(4 + i);
    EXPECT_EQ(sheet.Cells.value(QStringLiteral("A") + row).Value, QString::number(i + 1));
    // The product is formed in double and then rounded to float, the same value the exported text
    // must parse back to.
    const float time = static_cast<float>(static_cast<double>(i + 1) * static_cast<double>(x.Infos[0]->Settings.Interval));
    const QString b = sheet.Cells.value(QStringLiteral("B") + row).Value;
    EXPECT_EQ(std::strtof(b.toLatin1().constData(), nullptr), time) << b.toStdString();
    for (int k = 0; k < 4; ++k) {
      const QString v = sheet.Cells.value(QChar(u'C' + k) + row).Value;
      // Parsing the text has to give back the identical float, so shortening must not lose a bit;
      // the length check below covers the other direction.
      EXPECT_EQ(std::strtof(v.toLatin1().constData(), nullptr), value(k, i)) << v.toStdString();
      // The shortest text: never more digits than the float needs.
      EXPECT_LE(v.size(), 16) << v.toStdString();
    }
  }
  // 0.01 s reads 0.01, not 0.00999999978.
  EXPECT_EQ(sheet.At("B4").Value, QStringLiteral("0.01"));
  // The samples end in row 3 + n, so the next row must not exist.
  EXPECT_FALSE(sheet.Has(QStringLiteral("A%1").arg(4 + n)));
}

TEST_F(ExportTest, CountsBeyondTheArraysReadNoFurther) {
  StartLibrary();
  tessaro::Experiment& x = Make({{1, QStringLiteral("A")}}, 5, 1.0f, [](int, int i) { return static_cast<float>(i); });
  // The stored count is 1000 too high, yet the rows must stop at the array's length: 65536 samples
  // from row 4 on end in row 65539.
  platform::StoreRelease(x.DataCount, tessaro::kSampleArrayLength + 1000);
  x.SensorCount = 6;  // beyond the sensors' records: nothing is read past them
  const Sheet sheet = ReadBack(Export());
  EXPECT_EQ(sheet.At("A65539").Value, QStringLiteral("65536"));
  EXPECT_FALSE(sheet.Has(QStringLiteral("A65540")));
  EXPECT_FALSE(sheet.Has(QStringLiteral("D3")));
  // The fifth sample, value 4, is still in its place: the limits cut the excess and leave the real
  // samples alone.
  EXPECT_EQ(sheet.At("C8").Value, QStringLiteral("4"));
  // The true counts go back before TearDown has the library clear this experiment.
  x.SensorCount = 1;
  platform::StoreRelease(x.DataCount, 5);
}

TEST_F(ExportTest, HeaderTextsOfTheKoreanTable) {
  StartLibrary(1042);
  // The interval is 0.5 here while A1 is still expected to read ST[0.2], so that cell is a fixed
  // text and does not follow the experiment's interval.
  Make({{12, QStringLiteral("T")}}, 1, 0.5f, [](int, int) { return 1.25f; });
  const Sheet sheet = ReadBack(Export());
  EXPECT_EQ(sheet.At("A1").Value, QStringLiteral("ST[0.2] EL[5] OS[0]"));
  EXPECT_EQ(sheet.At("A2").Value, QStringLiteral("\uC2E4\uD5D8"));
  EXPECT_EQ(sheet.At("A3").Value, QStringLiteral("\uBC88\uD638"));
  EXPECT_EQ(sheet.At("B3").Value, QStringLiteral("\uC2DC\uAC04(s)"));
  EXPECT_EQ(sheet.At("C4").Value, QStringLiteral("1.25"));
}

TEST_F(ExportTest, ACommaLocaleWritesTheSameWorkbook) {
  StartLibrary();
  Make({{12, QStringLiteral("T")}}, 2, 0.2f, [](int, int i) { return 1.5f + static_cast<float>(i); });
  const Sheet plain = ReadBack(Export());
  // setlocale returns a pointer to storage that a later call may overwrite, hence the copy into a
  // string.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // glibc looks for locales in LOCPATH, so it has to be set before the locale is chosen.
  qputenv("LOCPATH", VELTRIN_LOCALE_DIR);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  char probe[16];
  // Proves that the comma locale is really in force; otherwise the comparison below would pass
  // without testing anything.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5");
  const QString path = Export();
  // Only the export runs under the comma locale; the old one returns before the workbook is read
  // and compared.
  std::setlocale(LC_ALL, previous.c_str());
  qunsetenv("LOCPATH");
  const Sheet sheet = ReadBack(path);
  EXPECT_EQ(sheet.At("B4").Value, QStringLiteral("0.2"));
  EXPECT_EQ(sheet.At("C4").Value, QStringLiteral("1.5"));
  EXPECT_EQ(sheet.At("B5").Value, QStringLiteral("0.4"));
  EXPECT_EQ(sheet.At("C5").Value, QStringLiteral("2.5"));
  // Equal sizes together with a match for each cell of the first workbook mean that the second has
  // no extra cells either.
  ASSERT_EQ(sheet.Cells.size(), plain.Cells.size());
  for (auto it = plain.Cells.cbegin(); it != plain.Cells.cend(); ++it) {
    EXPECT_EQ(sheet.Cells.value(it.key()).Type, it.value().Type) << it.key().toStdString();
    EXPECT_EQ(sheet.Cells.value(it.key()).Value, it.value().Value) << it.key().toStdString();
  }
}

TEST_F(ExportTest, ANewUniqueFileOpenedOnce) {
  StartLibrary();
  Make({{12, QStringLiteral("Secret name")}}, 1, 0.2f, [](int, int) { return 1.0f; });
  // The experiment's name holds path steps, and the sensor's name is distinctive; the pattern
  // below shows that neither finds its way into the file's name or folder.
  SetText(B().ExperimentStore->Experiments.back()->Name, 128, QStringLiteral("../../evil"));
  const QString first = Export();
  const QString second = Export();
  ASSERT_FALSE(first.isEmpty());
  ASSERT_FALSE(second.isEmpty());
  EXPECT_NE(first, second);
  for (const QString& path : {first, second}) {
    const QFileInfo info(path);
    EXPECT_EQ(info.absolutePath(), QDir(tmp_.path()).absolutePath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^experiment-[A-Za-z0-9]{6}\\.xlsx$")).match(info.fileName()).hasMatch())
        << info.fileName().toStdString();
    EXPECT_GT(info.size(), 0);
  }
  // Both workbooks are still there: the second export neither replaces nor removes the first.
  EXPECT_EQ(TempFiles().size(), 2);
}

TEST_F(ExportTest, NothingWithoutACurrentExperiment) {
  StartLibrary();
  CQuilletView view(global_, nullptr);
  // The two indices just outside the valid range are tried, -1 below it and the count itself above
  // it. The view is called directly because Export clears the record of opened files each time.
  B().CurrentExperiment = -1;
  view.ExportToExcel();
  Make({{12, QStringLiteral("T")}}, 1, 0.2f, [](int, int) { return 1.0f; });
  B().CurrentExperiment = platform::LoadAcquire(B().ExperimentCount);  // equal to the count
  view.ExportToExcel();
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(ExportTest, AFailingWriteOpensNothingAndLeavesNoFile) {
  StartLibrary();
  // Thirds give long decimals, and 2000 rows of them make a workbook well beyond the 4096 bytes
  // allowed further down.
  Make({{12, QStringLiteral("T")}}, 2000, 0.2f, [](int, int i) { return static_cast<float>(i) / 3.0f; });
  // No temporary folder: the name cannot be made.
  const QString missing = tmp_.filePath(QStringLiteral("missing"));
  qputenv("TMPDIR", QFile::encodeName(missing));
  EXPECT_TRUE(Export().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(missing));
  // Nor in the working folder instead.
  EXPECT_TRUE(QDir::current().entryList({QStringLiteral("experiment-*.xlsx")}, QDir::Files).isEmpty());
  // The name is made but the workbook cannot be written whole: files end at 4 KB.
  qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Exceeding the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write fail with an error that the export can handle, so it must be in place before
  // the limit.
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered; the hard one stays, so the process may raise the limit again
  // afterwards.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const QString path = Export();
  // The limit is lifted before the signal's old handling returns and before the checks, since it
  // applies to the whole process and would also hit a test report being written to a file.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  EXPECT_TRUE(path.isEmpty());
  EXPECT_TRUE(opened_.empty());
  // The name had already been made when the write failed, so an empty folder shows that the
  // partial file was removed.
  EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(QLatin1Char(' ')).toStdString();
}

}  // namespace
}  // namespace quillet_test
