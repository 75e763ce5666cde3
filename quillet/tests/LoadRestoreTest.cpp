// The Load button over the real library: a file that cannot be loaded leaves the store as
// it was, the same experiments with the same samples; where the store cannot be set aside
// first, a sound file loads all the same.
#include <QDir>
#include <QFile>

#include <csignal>
#include <optional>
#include <sys/resource.h>

#include "platform/SharedWord.h"
#include "platform/windows/FileDialog.h"
#include "quillet/MainFrame.h"
#include "quillet/QuilletRun.h"
#include "quillet/QuilletView.h"
#include "quillet/tests/LoggerFixture.h"
#include "tessaro/Tessaro.h"

namespace quillet_test {
namespace {

constexpr int kStop = 100;
constexpr int kSamples = 40;

float Sample(int sensor, int i) { return 100.0f * static_cast<float>(sensor) + 0.5f * static_cast<float>(i) - 3.0f; }

class LoadRestoreTest : public LoggerFixture {
 protected:
  // The first experiment with two sensors and kSamples samples each.
  void Fill() {
    const int cur = B().CurrentExperiment;
    ASSERT_EQ(cur, 0);
    MyAddSensor(cur, kStop);
    MyAddSensor(cur, kStop);
    tessaro::Experiment& e = *B().ExperimentStore->Experiments[0];
    ASSERT_EQ(e.SensorCount, 2);
    tessaro::SetText(e.Name, u"Before the load");
    for (int s = 0; s < 2; ++s) {
      for (int i = 0; i < kSamples; ++i) e.SampleArrays[s][i].Value = Sample(s, i);
      platform::StoreRelease(e.Sensors[s]->DataCount, kSamples);
    }
    platform::StoreRelease(e.DataCount, kSamples);
  }
  // The store holds the experiment Fill made.
  void ExpectFilled() {
    ASSERT_EQ(platform::LoadAcquire(B().ExperimentCount), 1);
    ASSERT_EQ(B().CurrentExperiment, 0);
    const tessaro::Experiment& e = *B().ExperimentStore->Experiments[0];
    EXPECT_EQ(tessaro::GetText(e.Name), QStringLiteral("Before the load"));
    ASSERT_EQ(e.SensorCount, 2);
    EXPECT_EQ(e.DataCount, kSamples);
    for (int s = 0; s < 2; ++s) {
      EXPECT_EQ(e.Sensors[s]->DataCount, kSamples);
      for (int i = 0; i < kSamples; ++i) ASSERT_EQ(e.SampleArrays[s][i].Value, Sample(s, i)) << s << " " << i;
    }
  }
  // The store as Fill made it, saved to `path` by the library; the file's bytes, empty
  // when it could not be saved or read.
  QByteArray SavedFilled(const QString& path) {
    if (MyFileExperiment(0, path, 1, 2) != 1) return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // `bytes` written to a file that the file dialog answers with.
  void AnswerWithFile(const QByteArray& bytes) {
    const QString path = dir_.filePath(QStringLiteral("damaged.vxk"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    Answer(path);
  }
  // The file dialog answered with `path`, message boxes with OK and written down.
  void Answer(const QString& path) {
    files_.reset();
    boxes_.reset();
    boxes_.emplace([this](platform::CDialog& d) {
      auto& box = dynamic_cast<platform::CMessageBox&>(d);
      shown_.push_back(box.Text().section(QStringLiteral("\r\n"), 0, 0));
      box.Answer(platform::IDOK);
    });
    files_.emplace([path](platform::CFileDialog& d) { d.Answer(path); });
  }
  void TearDown() override {
    files_.reset();
    boxes_.reset();
    LoggerFixture::TearDown();
  }

  QStringList shown_;
  std::optional<platform::ScopedModalHook> boxes_;
  std::optional<platform::ScopedFileDialogHook> files_;
};

TEST_F(LoadRestoreTest, DamagedFilesLeaveTheOldExperiments) {
  CMainFrame& frame = Start();
  Fill();
  const QString good = dir_.filePath(QStringLiteral("good.vxk"));
  const QByteArray image = SavedFilled(good);
  ASSERT_GT(image.size(), 2000);

  struct Case {
    const char* what;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"end cut off", image.left(image.size() - 8)},
      {"samples cut short", image.left(image.size() - 200)},
      {"cut in the experiment", image.left(image.size() / 3)},
      {"header only", image.left(300)},
      {"experiment count beyond the file", image.left(12) + QByteArray(4, '\x7f') + image.mid(16)},
      {"old text file", QByteArray("[Logger]\r\nName=old\r\n")},
      {"empty", QByteArray()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnswerWithFile(c.bytes);
    if (HasFatalFailure()) return;
    shown_.clear();
    library_.Take();
    EXPECT_EQ(LoadExperimentHeld(*frame.View(), global_), 1);
    EXPECT_TRUE(shown_.contains(QStringLiteral("Logger file loading is failed!!!"))) << shown_.join('|').toStdString();
    const std::vector<std::string> calls = library_.Take();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front(), "FileExperiment 0 experiments.vxk 1 2");
    EXPECT_EQ(calls.back(), "FileExperiment 0 experiments.vxk 0 2");
    ExpectFilled();
    EXPECT_EQ(B().BusyFlag, 0);
  }

  // A sound file still loads, in place of what was there.
  Answer(good);
  shown_.clear();
  library_.Take();
  EXPECT_EQ(LoadExperimentHeld(*frame.View(), global_), 1);
  EXPECT_TRUE(shown_.isEmpty()) << shown_.join('|').toStdString();
  EXPECT_EQ(library_.Take(), (std::vector<std::string>{"FileExperiment 0 experiments.vxk 1 2", "ClearExperiment",
                                                       "FileExperiment 0 good.vxk 0 2"}));
  ExpectFilled();
  End();
}

// A header that names none of the file's experiments as current, and one that holds no
// experiments at all: the load button still leaves a current experiment, so that the next
// Load opens its dialog and Start runs into it.
TEST_F(LoadRestoreTest, AFileWithoutACurrentExperimentOfItsOwnLeavesOne) {
  CMainFrame& frame = Start();
  CQuilletView& view = *frame.View();
  Fill();
  const QString good = dir_.filePath(QStringLiteral("good.vxk"));
  const QByteArray image = SavedFilled(good);
  ASSERT_GT(image.size(), 2160);
  QByteArray noCurrent = image;
  noCurrent[16] = '\xFF';
  QByteArray noExperiment = image.left(2160) + QByteArray("@END");
  noExperiment.replace(12, 4, QByteArray(4, '\0'));

  const struct {
    const char* what;
    QByteArray bytes;
    QString name;  // of the current experiment after the load
    int samples;   // its data count: Start asks the save choice only when not 0
  } cases[] = {
      {"byte 16 set to 0xFF", noCurrent, QStringLiteral("Before the load"), kSamples},
      {"no experiments", noExperiment, QStringLiteral("Experiment"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AnswerWithFile(c.bytes);
    if (HasFatalFailure()) return;
    shown_.clear();
    view.OnHotRectClick(0, QPoint());  // Load
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join('|').toStdString();
    ASSERT_EQ(platform::LoadAcquire(B().ExperimentCount), 1);
    ASSERT_EQ(B().CurrentExperiment, 0);
    EXPECT_EQ(tessaro::GetText(B().ExperimentStore->Experiments[0]->Name), c.name);
    EXPECT_EQ(B().ExperimentStore->Experiments[0]->DataCount, c.samples);

    // Start runs into it (the samples erased first) and stops again.
    library_.saveChoice = 1;
    library_.saveChoicesAsked = 0;
    view.OnHotRectClick(20, QPoint());
    EXPECT_EQ(B().RunState, 1);
    EXPECT_EQ(B().ExperimentStore->Experiments[0]->DataCount, 0);
    EXPECT_EQ(library_.saveChoicesAsked, c.samples != 0 ? 1 : 0);
    view.OnHotRectClick(20, QPoint());
    EXPECT_EQ(B().RunState, 0);

    // The next Load opens its dialog and loads.
    Answer(good);
    view.OnHotRectClick(0, QPoint());
    EXPECT_EQ(library_.Take().back(), "FileExperiment 0 good.vxk 0 2");
    ExpectFilled();
    EXPECT_EQ(B().BusyFlag, 0);
  }
  library_.saveChoice = -2;
  frame.UnsavedData = 0;  // the runs recorded nothing to save at the end
  End();
}

// The temporary folder takes no copy of the store: TMPDIR names no folder (a path under
// a regular file, or one not there; Qt then gives no temporary folder at all), or the
// copy cannot be written (the file size limit stands in for a full disk, for root too).
// A sound file loads all the same; a damaged one is reported and leaves the experiments
// cleared, a fresh one to measure into, as nothing can bring the old ones back.
TEST_F(LoadRestoreTest, ATemporaryFolderWithoutRoomStillLoads) {
  CMainFrame& frame = Start();
  Fill();
  const QString good = dir_.filePath(QStringLiteral("good.vxk"));
  const QByteArray image = SavedFilled(good);
  ASSERT_GT(image.size(), 2000);
  QFile plain(dir_.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("tmp"))));
  using Calls = std::vector<std::string>;
  const std::string load = "FileExperiment 0 good.vxk 0 2";
  const std::string loadDamaged = "FileExperiment 0 damaged.vxk 0 2";
  const std::string aside = "FileExperiment 0 experiments.vxk 1 2";
  struct Case {
    const char* what;
    QString tmpdir;
    bool full;
    bool damaged;
    Calls calls;
  };
  const Case cases[] = {
      {"TMPDIR under a regular file", dir_.filePath(QStringLiteral("plain/tmp")), false, false,
       {"ClearExperiment", load}},
      {"TMPDIR not there", dir_.filePath(QStringLiteral("gone")), false, false, {"ClearExperiment", load}},
      {"temporary folder full", dir_.filePath(QStringLiteral("tmp")), true, false, {aside, "ClearExperiment", load}},
      {"TMPDIR not there, damaged file", dir_.filePath(QStringLiteral("gone")), false, true,
       {"ClearExperiment", loadDamaged, "AddExperiment 100 Experiment"}},
  };
  const QByteArray oldTmpdir = qgetenv("TMPDIR");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.damaged) {
      AnswerWithFile(image.left(image.size() - 8));
    } else {
      Answer(good);
    }
    if (HasFatalFailure()) break;
    shown_.clear();
    library_.Take();
    qputenv("TMPDIR", c.tmpdir.toUtf8());
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    if (c.full) {
      struct rlimit limit = old;
      limit.rlim_cur = 1024;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    const int result = LoadExperimentHeld(*frame.View(), global_);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    qputenv("TMPDIR", oldTmpdir);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(library_.Take(), c.calls);
    EXPECT_EQ(B().BusyFlag, 0);
    if (c.damaged) {
      EXPECT_EQ(shown_, QStringList{QStringLiteral("Logger file loading is failed!!!")});
      ASSERT_EQ(platform::LoadAcquire(B().ExperimentCount), 1);
      ASSERT_EQ(B().CurrentExperiment, 0);
      EXPECT_EQ(tessaro::GetText(B().ExperimentStore->Experiments[0]->Name), QStringLiteral("Experiment"));
      EXPECT_EQ(B().ExperimentStore->Experiments[0]->DataCount, 0);
    } else {
      EXPECT_TRUE(shown_.isEmpty()) << shown_.join('|').toStdString();
      ExpectFilled();
    }
  }
  if (oldTmpdir.isNull()) qunsetenv("TMPDIR");
  End();
}

}  // namespace
}  // namespace quillet_test
