// Saving the store to the binary experiment file and loading it back: what comes back,
// where it goes in the store, the file kinds and versions, and saves that must fail
// without losing the file they would have replaced.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <vector>

#include "platform/DialogCodes.h"
#include "tessaro/tests/files/FileFixture.h"

namespace tessaro::test {
namespace {

class BinaryRoundTripTest : public FileFixture {
 protected:
  // Three experiments: sensors with and without samples and analyses, one without
  // information records or sensors, one in compare mode holding five runs.
  void BuildStore() {
    const int cooling = MakeExperiment(QStringLiteral("Cooling"), {{20, 2, 1}, {0}, {20, 0, 2}}, 20, 0.5f);
    Exp(cooling).Id = 4;
    MyModifyExperiment(cooling, 1, 0, 0, 0, QString(), QStringLiteral("Kim"), QStringLiteral("Tea"),
                       QStringLiteral("Cools fast"), 0);

    const int empty = MakeExperiment(QStringLiteral("Empty"), {}, 0);
    MyClearExperimentInfo(empty);
    Exp(empty).Id = 9;

    const int compare = MakeExperiment(QStringLiteral("Compare"), {{26, 1, 1}, {26}}, 26, 0.25f);
    Experiment& x = Exp(compare);
    x.Id = 2;
    x.StopCount = 6;
    x.CompareMode = 1;
    x.CompareRun = 4;
    const int runs[5] = {6, 6, 6, 6, 2};
    std::copy(std::begin(runs), std::end(runs), x.RunDataCounts);
    // Five runs of six samples: the block holds all thirty whatever the data count.
    for (int s = 0; s < 2; ++s) {
      for (int i = 0; i < 30; ++i) x.SampleArrays[s][i].Value = SampleValue(compare, s, i);
    }
    buffer_.CurrentExperiment = 2;
  }

  int SaveAndReload(const QString& path) {
    if (MyFileExperiment(0, path, 1, 2) != 1) return -1;
    MyClearExperiment();
    buffer_.CurrentExperiment = -1;
    return MyFileExperiment(0, path, 0, 2);
  }

  std::vector<testsupport::FakeMessages::Shown> Shown() const { return messages_.shown(); }
};

struct AnalysisResults {
  int Kind;
  int ResultCount;
  std::vector<float> Results;
  std::vector<float> Coefficients;
  QString FirstLine;
};

AnalysisResults ResultsOf(const Analysis& a) {
  return {a.Kind, a.ResultCount, std::vector<float>(std::begin(a.Results), std::end(a.Results)),
          std::vector<float>(std::begin(a.Coefficients), std::end(a.Coefficients)), GetText(a.ResultLines[0])};
}

TEST_F(BinaryRoundTripTest, SavingWhatALoadGaveGivesTheSameBytes) {
  BuildStore();
  // A sensor without samples loses its analyses (the file holds none for it), so the
  // store compared here has none on such a sensor.
  const QString first = Path(QStringLiteral("first.vxk"));
  const QString second = Path(QStringLiteral("second.vxk"));
  ASSERT_EQ(SaveAndReload(first), 1);
  ASSERT_EQ(MyFileExperiment(0, second, 1, 2), 1);
  EXPECT_EQ(ReadAll(first), ReadAll(second));
}

TEST_F(BinaryRoundTripTest, ExperimentsComeBackWithTheirIdsSamplesAndRecomputedAnalyses) {
  BuildStore();
  std::vector<AnalysisResults> before;
  for (const Experiment* x : store_.Experiments) {
    for (const ExperimentSensor* s : x->Sensors) {
      for (const Analysis* a : s->Analyses) before.push_back(ResultsOf(*a));
    }
  }
  ASSERT_EQ(SaveAndReload(Path(QStringLiteral("store.vxk"))), 1);

  EXPECT_EQ(ExperimentIds(store_), (std::vector<int>{4, 9, 2}));
  EXPECT_EQ(buffer_.ExperimentCount, 3);
  EXPECT_EQ(buffer_.CurrentExperiment, 2);
  const Experiment& cooling = Exp(0);
  EXPECT_EQ(GetText(cooling.Name), QStringLiteral("Cooling"));
  EXPECT_EQ(GetText(cooling.UserName), QStringLiteral("Kim"));
  EXPECT_EQ(GetText(cooling.Object), QStringLiteral("Tea"));
  EXPECT_EQ(GetText(cooling.Result), QStringLiteral("Cools fast"));
  ASSERT_EQ(cooling.InfoCount, 1);
  EXPECT_EQ(cooling.Infos[0]->Settings.Interval, 0.5f);
  EXPECT_EQ(cooling.Infos[0]->DeviceSlot, kUsbSlot);
  ASSERT_EQ(cooling.SensorCount, 3);
  EXPECT_EQ(GetText(cooling.Sensors[2]->Label), QStringLiteral("Sensor 2 of Cooling"));
  EXPECT_EQ(cooling.Sensors[1]->DataCount, 0);
  EXPECT_EQ(cooling.Sensors[0]->AnalysisDataCount, 2);
  EXPECT_EQ(cooling.Sensors[0]->AnalysisDatas[1]->Reciprocal, 0.2f);
  EXPECT_EQ(GetText(cooling.Sensors[0]->AnalysisDatas[1]->Texts[1]), QStringLiteral("second"));
  EXPECT_EQ(cooling.Sensors[2]->AnalysisCount, 2);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(cooling.SampleArrays[0][i].Value, SampleValue(0, 0, i));
    EXPECT_EQ(cooling.SampleArrays[2][i].Value, SampleValue(0, 2, i));
  }
  EXPECT_EQ(cooling.SampleArrays[0][20].Value, 0.0f);

  const Experiment& empty = Exp(1);
  EXPECT_EQ(empty.InfoCount, 0);
  EXPECT_EQ(empty.SensorCount, 0);

  const Experiment& compare = Exp(2);
  EXPECT_EQ(compare.CompareMode, 1);
  EXPECT_EQ(compare.CompareRun, 4);
  EXPECT_EQ(compare.RunDataCounts[4], 2);
  EXPECT_EQ(compare.StopCount, 6);
  EXPECT_EQ(compare.DataCount, 26);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(compare.SampleArrays[1][i].Value, SampleValue(2, 1, i));

  std::vector<AnalysisResults> after;
  for (const Experiment* x : store_.Experiments) {
    for (const ExperimentSensor* s : x->Sensors) {
      for (const Analysis* a : s->Analyses) after.push_back(ResultsOf(*a));
    }
  }
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t k = 0; k < after.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(after[k].Kind, 1);
    EXPECT_EQ(after[k].ResultCount, before[k].ResultCount);
    EXPECT_EQ(after[k].Results, before[k].Results);
    EXPECT_EQ(after[k].Coefficients, before[k].Coefficients);
    EXPECT_EQ(after[k].FirstLine, before[k].FirstLine);
  }
}

TEST_F(BinaryRoundTripTest, ASensorWithoutSamplesLoadsWithoutItsAnalyses) {
  const int e = MakeExperiment(QStringLiteral("Idle"), {{0, 2, 1}, {4, 1, 0}}, 4);
  ASSERT_EQ(Exp(e).Sensors[0]->AnalysisDataCount, 2);
  ASSERT_EQ(SaveAndReload(Path(QStringLiteral("idle.vxk"))), 1);
  EXPECT_EQ(Exp(0).Sensors[0]->AnalysisDataCount, 0);
  EXPECT_EQ(Exp(0).Sensors[0]->AnalysisCount, 0);
  EXPECT_EQ(Exp(0).Sensors[1]->AnalysisDataCount, 1);
}

// A fit computed before the samples are in sees zeros: slope 0 instead of 3.
TEST_F(BinaryRoundTripTest, AnalysesAreComputedFromTheSamplesTheFileHolds) {
  const int e = MyAddExperiment(10, QStringLiteral("Line"));
  MyAddSensor(e, 10);
  Exp(e).DataCount = Exp(e).Sensors[0]->DataCount = 10;
  for (int i = 0; i < 10; ++i) Exp(e).SampleArrays[0][i].Value = 3.0f * static_cast<float>(i) + 2.0f;
  MyAddAnalysis(e, 0, 0, 0, 9, u"Line", u"a*x+b", 0, nullptr, 0.0f, 0.0f, 0);
  MyModifyAnalysis(e, 0, 0, 1, 0, 9, u"Line", u"a*x+b", 2, 0, 0.0f, 0.0f, 0.0f, 0.2f);
  ASSERT_EQ(SaveAndReload(Path(QStringLiteral("line.vxk"))), 1);
  const Analysis& a = *Exp(0).Sensors[0]->Analyses[0];
  EXPECT_EQ(a.Kind, 1);
  EXPECT_NEAR(a.Coefficients[0], 3.0f, 1e-5f);
  EXPECT_NEAR(a.Coefficients[1], 2.0f, 1e-5f);
}

TEST_F(BinaryRoundTripTest, ALoadAppendsAndPlacesTheCurrentExperimentAmongItsOwn) {
  MakeExperiment(QStringLiteral("One"), {{3}}, 3);
  MakeExperiment(QStringLiteral("Two"), {{3}}, 3);
  buffer_.CurrentExperiment = 1;
  const QString path = Path(QStringLiteral("two.vxk"));
  ASSERT_EQ(MyFileExperiment(0, path, 1, 2), 1);
  MakeExperiment(QStringLiteral("Kept"), {}, 0);
  buffer_.CurrentExperiment = 0;

  ASSERT_EQ(MyFileExperiment(0, path, 0, 2), 1);
  ASSERT_EQ(buffer_.ExperimentCount, 5);
  EXPECT_EQ(GetText(Exp(2).Name), QStringLiteral("Kept"));
  // The file's current experiment is its second one, now at position 4.
  EXPECT_EQ(buffer_.CurrentExperiment, 4);
  EXPECT_EQ(GetText(Exp(4).Name), QStringLiteral("Two"));
  // Loaded experiments keep the ids of the file, even when the store has them already.
  EXPECT_EQ(ExperimentIds(store_), (std::vector<int>{0, 1, 2, 0, 1}));
}

// A header whose current experiment names none of the file's own (a damaged byte 16, a
// file of another program) loads its last experiment as the current one.
TEST_F(BinaryRoundTripTest, ACurrentExperimentOutsideTheFileLoadsAsItsLast) {
  MakeExperiment(QStringLiteral("One"), {{3}}, 3);
  MakeExperiment(QStringLiteral("Two"), {{3}}, 3);
  buffer_.CurrentExperiment = 0;
  const QString good = Path(QStringLiteral("good.vxk"));
  ASSERT_EQ(MyFileExperiment(0, good, 1, 2), 1);
  const QByteArray image = ReadAll(good);
  ASSERT_EQ(image.mid(16, 4), QByteArray(4, '\0'));
  MakeExperiment(QStringLiteral("Kept"), {}, 0);

  const struct {
    const char* what;
    QByteArray current;  // the header's four bytes at 16
    int position;        // in the store after the load
  } cases[] = {
      {"byte 16 set to 0xFF", QByteArray("\xFF\0\0\0", 4), 4},
      {"none", QByteArray(4, '\xFF'), 4},
      {"one past the file's", QByteArray("\x02\0\0\0", 4), 4},
      {"the largest", QByteArray("\xFF\xFF\xFF\x7F", 4), 4},
      {"the smallest", QByteArray("\0\0\0\x80", 4), 4},
      {"its first", QByteArray(4, '\0'), 3},
      {"its second", QByteArray("\x01\0\0\0", 4), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Path(QStringLiteral("current.vxk"));
    WriteAll(path, image.left(16) + c.current + image.mid(20));
    buffer_.CurrentExperiment = 0;
    ASSERT_EQ(MyFileExperiment(0, path, 0, 2), 1);
    ASSERT_EQ(buffer_.ExperimentCount, 5);
    EXPECT_EQ(buffer_.CurrentExperiment, c.position);
    EXPECT_EQ(GetText(Exp(4).Name), QStringLiteral("Two"));
    MyRemoveExperiment(4);
    MyRemoveExperiment(3);
  }
  EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(BinaryRoundTripTest, TheEmptyStoreFileLoadsNothingAndKeepsTheCurrentExperiment) {
  const QString path = Path(QStringLiteral("empty.vxk"));
  ASSERT_EQ(MyFileExperiment(0, path, 1, 2), 1);
  MakeExperiment(QStringLiteral("Kept"), {}, 0);
  buffer_.CurrentExperiment = 0;
  EXPECT_EQ(MyFileExperiment(0, path, 0, 2), 1);
  EXPECT_EQ(buffer_.ExperimentCount, 1);
  EXPECT_EQ(buffer_.CurrentExperiment, 0);
}

struct KindCase {
  int SaveKind;
  int LoadKind;
  int Result;
  bool Refused;
};

TEST_F(BinaryRoundTripTest, AKindZeroLoadTakesOnlyDefaultFiles) {
  const KindCase cases[] = {
      {0, 0, 1, false}, {2, 0, 0, true}, {5, 0, 0, true}, {0, 2, 1, false}, {2, 2, 1, false}, {5, 3, 1, false},
  };
  MakeExperiment(QStringLiteral("Run"), {{2}}, 2);
  for (const KindCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "saved " << c.SaveKind << " loaded " << c.LoadKind);
    const QString path = Path(QStringLiteral("kind%1.vxk").arg(c.SaveKind));
    ASSERT_EQ(MyFileExperiment(0, path, 1, c.SaveKind), 1);
    const std::size_t shownBefore = Shown().size();
    EXPECT_EQ(MyFileExperiment(0, path, 0, c.LoadKind), c.Result);
    EXPECT_EQ(buffer_.ExperimentCount, c.Refused ? 1 : 2);
    if (c.Refused) {
      ASSERT_EQ(Shown().size(), shownBefore + 1);
      EXPECT_EQ(Shown().back().text,
                QStringLiteral("It changed the default logger file by user.\r\nPlease connect our distrubutor."));
      EXPECT_EQ(Shown().back().caption, QStringLiteral("Tessaro"));
      EXPECT_EQ(Shown().back().style & platform::MB_ICONMASK, platform::MB_ICONWARNING);
    } else {
      EXPECT_EQ(Shown().size(), shownBefore);
      MyRemoveExperiment(1);
    }
  }
}

TEST_F(BinaryRoundTripTest, AnotherVersionLoadsAfterTheInformationMessage) {
  MakeExperiment(QStringLiteral("Old"), {{4}}, 4);
  const QString path = Path(QStringLiteral("version.vxk"));
  ASSERT_EQ(MyFileExperiment(0, path, 1, 2), 1);
  QByteArray bytes = ReadAll(path);
  bytes[3] = 0;  // version 1.0.0.0
  WriteAll(path, bytes);
  MyClearExperiment();

  EXPECT_EQ(MyFileExperiment(0, path, 0, 2), 1);
  ASSERT_EQ(buffer_.ExperimentCount, 1);
  EXPECT_EQ(Exp(0).SampleArrays[0][3].Value, SampleValue(0, 0, 3));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(Shown()[0].text.startsWith(QStringLiteral("It is the former version of logger file.\r\n")));
  EXPECT_EQ(Shown()[0].style & platform::MB_ICONMASK, platform::MB_ICONINFORMATION);
}

TEST_F(BinaryRoundTripTest, AnOldLoggerFileIsRefusedWithItsMessage) {
  MakeExperiment(QStringLiteral("Kept"), {}, 0);
  const QString path = Path(QStringLiteral("old.vxk"));
  for (const QByteArray& bytes : {QByteArray("[Logger]\r\nChannels=2\r\n"), QByteArray("[") + QByteArray(3000, 'x')}) {
    WriteAll(path, bytes);
    EXPECT_EQ(MyFileExperiment(0, path, 0, 2), 0);
  }
  EXPECT_EQ(buffer_.ExperimentCount, 1);
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[0].text, QStringLiteral("This is the old file of our Logger program.\r\nIt cann't load data because "
                                            "it has a problem of memory map."));
  EXPECT_EQ(Shown()[0].style & platform::MB_ICONMASK, platform::MB_ICONWARNING);
}

TEST_F(BinaryRoundTripTest, WithoutALibraryBufferNothingIsSavedOrLoaded) {
  MakeExperiment(QStringLiteral("Run"), {{2}}, 2);
  const QString path = Path(QStringLiteral("nobuffer.vxk"));
  ASSERT_EQ(MyFileExperiment(0, path, 1, 2), 1);
  const QByteArray before = ReadAll(path);
  MySetLibraryBuffer(nullptr);
  EXPECT_EQ(MyFileExperiment(0, path, 1, 2), 0);
  EXPECT_EQ(MyFileExperiment(0, path, 0, 2), 0);
  MySetLibraryBuffer(&buffer_);
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_EQ(buffer_.ExperimentCount, 1);
}

TEST_F(BinaryRoundTripTest, AFileThatCannotBeOpenedFails) {
  EXPECT_EQ(MyFileExperiment(0, Path(QStringLiteral("missing/store.vxk")), 1, 2), 0);
  EXPECT_EQ(MyFileExperiment(0, Path(QStringLiteral("missing.vxk")), 0, 2), 0);
  EXPECT_EQ(MyFileExperiment(0, dir_.path(), 0, 2), 0);
}

// A store that breaks the file's limits is refused before the old file is touched.
TEST_F(BinaryRoundTripTest, ARefusedSaveLeavesTheOldFile) {
  const int e = MakeExperiment(QStringLiteral("Run"), {{2}}, 2);
  const QString path = Path(QStringLiteral("kept.vxk"));
  ASSERT_EQ(MyFileExperiment(0, path, 1, 2), 1);
  const QByteArray before = ReadAll(path);

  Exp(e).CompareMode = 1;
  Exp(e).StopCount = 13108;  // five runs would not fit an array
  EXPECT_EQ(MyFileExperiment(0, path, 1, 2), 0);
  Exp(e).CompareMode = 0;
  Exp(e).Sensors[0]->DataCount = kSampleArrayLength + 1;
  EXPECT_EQ(MyFileExperiment(0, path, 1, 2), 0);
  Exp(e).Sensors[0]->DataCount = 2;
  Exp(e).DataCount = -1;
  EXPECT_EQ(MyFileExperiment(0, path, 1, 2), 0);
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_EQ(Files(), QStringList{QStringLiteral("kept.vxk")});
}

// The file grows past the size limit part way: the write fails as on a full disk.
TEST_F(BinaryRoundTripTest, AWriteFailurePartWayLeavesTheOldFileAndNoTemporary) {
  MakeExperiment(QStringLiteral("Small"), {{2}}, 2);
  const QString path = Path(QStringLiteral("full.vxk"));
  ASSERT_EQ(MyFileExperiment(0, path, 1, 2), 1);
  const QByteArray before = ReadAll(path);
  MakeExperiment(QStringLiteral("Large"), {{60000}, {60000}}, 60000);

  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = old;
  limited.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const int result = MyFileExperiment(0, path, 1, 2);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_EQ(Files(), QStringList{QStringLiteral("full.vxk")});
}

struct ModeCase {
  int Mode;
  QByteArray Start;
};

TEST_F(BinaryRoundTripTest, TheModePicksTheOperation) {
  MakeExperiment(QStringLiteral("Run"), {{2}}, 2);
  buffer_.CurrentExperiment = 0;
  const QByteArray binary("\x01\x00\x00\x01", 4);
  const QByteArray unicode(reinterpret_cast<const char*>(u";@@My"), 10);
  const QByteArray separated(reinterpret_cast<const char*>(u"ST[0]"), 10);
  const ModeCase cases[] = {{0, binary}, {1, unicode}, {2, separated}, {3, binary}, {-1, binary}};
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    const QString path = Path(QStringLiteral("mode%1").arg(c.Mode + 1));
    ASSERT_EQ(MyFileExperiment(c.Mode, path, 1, 1), 1);
    EXPECT_TRUE(ReadAll(path).startsWith(c.Start));
    EXPECT_EQ(MyFileExperiment(c.Mode == 2 ? 0 : c.Mode, path, 0, 1), c.Mode == 2 ? 0 : 1);
  }
}

}  // namespace
}  // namespace tessaro::test
