// The logger over the real library with an interface played by the emulator on a
// pseudo-terminal presented as a USB serial port; the test is the device manager. Samples
// reach the current experiment through the worker, the frame takes host code 1 on its
// timer, and closing the window ends it all.
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include "platform/SharedWord.h"
#include "platform/windows/FileDialog.h"
#include "platform/windows/PopupMenu.h"
#include "quillet/MyGlobalProc.h"
#include "quillet/QuilletView.h"
#include "quillet/tests/LoggerFixture.h"
#include "tessaro/BusyFlag.h"
#include "tessaro/Tessaro.h"
#include "tessaro/tests/comm/FakeSound.h"
#include "tools/interface-emulator/InterfaceEmulator.h"
#include "tools/testsupport/FakeSerialPort.h"

namespace quillet_test {
namespace {

double SampleValue(int channel, long long sample) { return (channel + 1) * 10 + 0.125 * (sample % 4000); }

// Triangles inside the ranges of the two sensors (volts within 10, amperes within 1), in
// steps that the protocol carries exactly.
double InRangeValue(int channel, long long sample) {
  if (channel == 0) return (std::abs(static_cast<int>(sample % 40) - 20) - 10) * 0.875;
  return (std::abs(static_cast<int>(sample % 28) - 14) - 7) * 0.125;
}

class EndToEndTest : public LoggerFixture {
 protected:
  static constexpr int kStop = 100;

  // The emulated interface with sensors 1 and 2 on a port of its own; the test answers the
  // connection dialog: the interface opened, the run set up, the live record and the first
  // experiment's sensors built from it.
  // An interval below 0.005 s is logger-memory mode, as the device manager leaves it; the
  // interface's memory then holds `recording`.
  void Connect(double (*generator)(int, long long), int stop = kStop, float interval = 0.05f,
               std::optional<emulator::MemoryItem> recording = {}) {
    ASSERT_TRUE(port_.IsValid());
    emulator::EmulatorConfig config;
    config.Model = emulator::kMirel;
    config.SensorIds = {1, 2, 0, 0};
    config.Generator = generator;
    config.Speed = 10.0;
    config.MirelRecording = recording;
    const int far = ::dup(port_.MasterFd());
    port_.HangUp();
    device_ = std::make_unique<emulator::InterfaceEmulator>(far, config);
    library_.openDeviceManager = [this, stop, interval] {
      if (MyOpenDevice(0, 0, port_.PortNumber(), 115200, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f) != 1) {
        return -1;
      }
      tessaro::DeviceInfo& d = *B().ExperimentStore->Devices[0];
      if (!WaitFor([&] { return platform::LoadAcquire(d.Channels[1]->SensorId) == 2; })) return -1;
      platform::StoreRelease(d.Settings.Interval, interval);
      platform::StoreRelease(d.Settings.StopCount, stop);
      platform::StoreRelease(B().DeviceManagerState, 1);
      MySetCurrentExperiment(nullptr, 0, 0);
      tessaro::LiveData& live = *B().LiveData;
      platform::StoreRelease(live.StopCount, stop);
      platform::StoreRelease(live.Interval, interval);
      platform::StoreRelease(live.MemoryMode, interval < 0.005f ? 1 : 0);
      const int cur = B().CurrentExperiment;
      MyAddExperimentInfo(cur);
      MyModifyExperimentInfo(cur, 0, stop);
      for (int k = 0; k < live.ActiveChannelCount; ++k) {
        MyAddSensor(cur, stop);
        MyModifySensor(cur, k, stop);
      }
      return 1;
    };
  }
  tessaro::Experiment& Current() {
    return *B().ExperimentStore->Experiments[static_cast<std::size_t>(B().CurrentExperiment)];
  }

  // Inside the sensors' ranges, so that loaded curves show; apart from the emulator's.
  static float FileValue(int s, int i) {
    return s == 0 ? 5.0f - 0.25f * static_cast<float>(i) : 0.5f - 0.03125f * static_cast<float>(i);
  }
  // The current experiment with `count` samples of its own saved as `path`, then emptied
  // again; the file's bytes.
  QByteArray SaveFile(const QString& path, int count) {
    const tessaro::BusyHold hold(&B());
    tessaro::Experiment& e = Current();
    for (int s = 0; s < 2; ++s) {
      for (int i = 0; i < count; ++i) e.SampleArrays[s][i].Value = FileValue(s, i);
      platform::StoreRelease(e.Sensors[s]->DataCount, count);
    }
    platform::StoreRelease(e.DataCount, count);
    EXPECT_EQ(MyFileExperiment(0, path, 1, 2), 1);
    for (int s = 0; s < 2; ++s) platform::StoreRelease(e.Sensors[s]->DataCount, 0);
    platform::StoreRelease(e.DataCount, 0);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
  // The current experiment holds the `count` samples of the file.
  void ExpectFile(int count, const char* when) {
    tessaro::Experiment& e = Current();
    EXPECT_EQ(platform::LoadAcquire(e.DataCount), count) << when;
    for (int s = 0; s < 2; ++s) {
      EXPECT_EQ(platform::LoadAcquire(e.Sensors[s]->DataCount), count) << when;
      for (int i = 0; i < count; ++i) {
        ASSERT_EQ(e.SampleArrays[s][i].Value, FileValue(s, i)) << when << ": sensor " << s << " sample " << i;
      }
    }
  }
  // The Load button with the file dialog answered `path`.
  void Load(CQuilletView& view, const QString& path) {
    int dialogs = 0;
    const platform::ScopedFileDialogHook name([&](platform::CFileDialog& d) {
      ++dialogs;
      EXPECT_TRUE(d.Answer(path));
    });
    view.OnHotRectClick(0, QPoint());
    EXPECT_EQ(dialogs, 1);
  }
  // The current experiment saved by the Save menu's VXK command; the file's bytes.
  QByteArray SaveAgain(CQuilletView& view, const QString& path) {
    {
      const platform::ScopedFileDialogHook name([&](platform::CFileDialog& d) { EXPECT_TRUE(d.Answer(path)); });
      view.LoadOrSaveExperiment(0);
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
  // The worker has passed `n` more times.
  bool WorkerPassed(CMainFrame& frame, int n = 5) {
    const std::uint64_t passes = frame.Worker()->Passes();
    return WaitFor([&] { return frame.Worker()->Passes() >= passes + n; }, 10s);
  }

  testsupport::FakeSerialRoots roots_;
  testsupport::FakeSound sound_;
  testsupport::FakeSerialPort port_{roots_, testsupport::FakeTtyKind::Cp210x(0)};
  std::unique_ptr<emulator::InterfaceEmulator> device_;
};

TEST_F(EndToEndTest, EmulatedSamplesReachTheCurrentExperimentAndTheView) {
  // A run of a few seconds, so that the frame's 200 ms timer ticks during it however
  // loaded the machine: the device manager's code 3 for the run's end replaces a code 1
  // not yet taken, and a run that ended between two ticks would refresh nothing.
  constexpr int kLongStop = 1000;
  Connect(SampleValue, kLongStop);
  CMainFrame& frame = Start();
  ASSERT_EQ(B().DeviceManagerState, 1);
  tessaro::Experiment& e = *B().ExperimentStore->Experiments[0];
  ASSERT_EQ(e.SensorCount, 2);

  // Start, as the Start button will.
  platform::StoreRelease(B().RunState, 1);
  platform::StoreRelease(B().LiveData->Running, 1);
  MyStartAllDevice(1);
  ASSERT_TRUE(WaitFor([&] { return platform::LoadAcquire(e.DataCount) == kLongStop; }, 30s));
  EXPECT_EQ(platform::LoadAcquire(B().RunState), 0) << "the worker ended the run at the stop count";
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(platform::LoadAcquire(e.Sensors[s]->DataCount), kLongStop);
    for (int i = 0; i < kLongStop; ++i) {
      ASSERT_EQ(e.SampleArrays[s][i].Value, static_cast<float>(SampleValue(s, i))) << "sensor " << s << " sample " << i;
    }
  }
  // The frame's timer took the worker's code 1 and refreshed the view with the run's
  // interval and stop count. Code 3 may have been taken after it.
  ASSERT_TRUE(WaitFor([&] { return frame.View()->ViewInterval == 500; }, 10s));
  EXPECT_EQ(frame.View()->WindowCount, kLongStop);
  // The view shows the two sensors' labels.
  frame.View()->Compose(QSize(799, 599));
  EXPECT_EQ(frame.View()->ButtonState[11], 1);
  EXPECT_EQ(frame.View()->ButtonState[12], 1);
  EXPECT_EQ(frame.View()->ButtonState[13], 0);
  EXPECT_EQ(frame.View()->ButtonState[27], 2);

  library_.Take();
  frame.Widget()->close();
  EXPECT_TRUE(frame.Destroyed());
  EXPECT_EQ(library_.Take(), (std::vector<std::string>{"ClearExperiment", "FreeParentWnd"}));
  EXPECT_EQ(B().ExperimentCount, 0);
  End();
}

TEST_F(EndToEndTest, StartByTheButtonSaveByTheMenuAndLoadBack) {
  Connect(InRangeValue);
  CMainFrame& frame = Start();
  ASSERT_EQ(B().DeviceManagerState, 1);
  ASSERT_EQ(Current().SensorCount, 2);
  CQuilletView& view = *frame.View();
  frame.Widget()->resize(1024, 768);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.Widget()));
  ASSERT_EQ(view.Widget()->size(), QSize(1024, 768));
  QWindow* window = frame.Widget()->windowHandle();
  const auto centre = [&](int index) {
    return CQuilletView::ScaleRect(CQuilletView::kHotRects[index], view.Widget()->size()).center();
  };

  // A click on the scaled Start rectangle; the run ends by itself at the stop count.
  QTest::mouseClick(window, Qt::LeftButton, {}, centre(20));
  EXPECT_EQ(view.ButtonCaption[0], QStringLiteral("Stop"));
  EXPECT_EQ(frame.UnsavedData, 1);
  ASSERT_TRUE(WaitFor([&] { return platform::LoadAcquire(Current().DataCount) == kStop; }, 30s));
  ASSERT_TRUE(WaitFor([&] { return platform::LoadAcquire(B().RunState) == 0; }, 10s));
  const auto expectSamples = [&](const char* when) {
    tessaro::Experiment& e = Current();
    EXPECT_EQ(platform::LoadAcquire(e.DataCount), kStop) << when;
    for (int s = 0; s < 2; ++s) {
      EXPECT_EQ(platform::LoadAcquire(e.Sensors[s]->DataCount), kStop) << when;
      for (int i = 0; i < kStop; ++i) {
        ASSERT_EQ(e.SampleArrays[s][i].Value, static_cast<float>(InRangeValue(s, i)))
            << when << ": sensor " << s << " sample " << i;
      }
    }
  };
  expectSamples("measured");
  // The stopped look comes with the view's timer; the curves show in the plot area.
  ASSERT_TRUE(WaitFor([&] { return view.ButtonCaption[0] == QStringLiteral("Start"); }, 10s));
  ASSERT_TRUE(WaitFor([&] { return view.ViewInterval == 500 && view.WindowCount == kStop; }, 10s));
  const QSize client = view.Widget()->size();
  const QImage shown = view.Compose(client);
  const QRect plot = CQuilletView::PlotOf(CQuilletView::DataArea(client));
  for (int s = 0; s < 2; ++s) {
    const tessaro::ColorRef c = Current().Sensors[s]->Colour;
    const QRgb colour = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    int inside = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
      for (int x = plot.left(); x <= plot.right(); ++x) inside += (shown.pixel(x, y) | 0xFF000000u) == colour ? 1 : 0;
    EXPECT_GT(inside, plot.width()) << "the curve of sensor " << s;
  }

  // Save through the save button's menu and the file dialog.
  const QString path = dir_.filePath(QStringLiteral("run.vxk"));
  int menus = 0, dialogs = 0;
  {
    const platform::ScopedPopupMenuHook pick([&](platform::PopupMenuRun& run) {
      ++menus;
      EXPECT_TRUE(run.Choose(CMainFrame::kSaveVxk));
    });
    const platform::ScopedFileDialogHook name([&](platform::CFileDialog& d) {
      ++dialogs;
      EXPECT_FALSE(d.IsOpenDialog());
      EXPECT_TRUE(d.Answer(path));
    });
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(1));
  }
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(dialogs, 1);
  ASSERT_TRUE(QFileInfo(path).size() > 0);

  // Spoil the samples in memory, then load the file back by the load button.
  for (int i = 0; i < kStop; ++i) Current().SampleArrays[0][i].Value = -1.0f;
  {
    const platform::ScopedFileDialogHook name([&](platform::CFileDialog& d) {
      ++dialogs;
      EXPECT_TRUE(d.IsOpenDialog());
      EXPECT_TRUE(d.Answer(path));
    });
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(0));
  }
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(B().BusyFlag, 0);
  ASSERT_GE(B().CurrentExperiment, 0);
  ASSERT_LT(B().CurrentExperiment, B().ExperimentCount);
  expectSamples("loaded");
  EXPECT_EQ(view.ButtonState[23], 1) << "Replay shown for the loaded data";

  // The run was saved through the menu only: closing still offers to save. No.
  const platform::ScopedModalHook no([](platform::CDialog& d) {
    dynamic_cast<platform::CMessageBox&>(d).Answer(platform::IDNO);
  });
  frame.Widget()->close();
  EXPECT_TRUE(frame.Destroyed());
  End();
}

// A Load confirmed while a run goes on ends the run first, as Stop does: the worker would
// otherwise go on copying the run's samples into the file's experiment. The file comes
// back as it was saved, and the next Start records into it from its first sample.
TEST_F(EndToEndTest, ALoadDuringARunEndsTheRunAndKeepsTheFileApart) {
  constexpr int kLong = 5000;  // a run that is still going when the load comes
  constexpr int kFileSamples = 24;
  Connect(InRangeValue, kLong);
  CMainFrame& frame = Start();
  ASSERT_EQ(B().DeviceManagerState, 1);
  ASSERT_EQ(Current().SensorCount, 2);
  CQuilletView& view = *frame.View();
  const QString file = dir_.filePath(QStringLiteral("file.vxk"));
  const QByteArray fileBytes = SaveFile(file, kFileSamples);

  // Start; the run records.
  view.OnHotRectClick(20, QPoint());
  ASSERT_EQ(platform::LoadAcquire(B().RunState), 1);
  ASSERT_TRUE(WaitFor([&] { return platform::LoadAcquire(Current().DataCount) >= 5; }, 30s));

  // Load, confirmed once the run has more samples than the file holds.
  int dialogs = 0;
  {
    const platform::ScopedFileDialogHook name([&](platform::CFileDialog& d) {
      ++dialogs;
      EXPECT_TRUE(WaitFor([&] { return platform::LoadAcquire(B().LiveData->SampleCount) >= 2 * kFileSamples; }, 30s));
      EXPECT_TRUE(d.Answer(file));
    });
    view.OnHotRectClick(0, QPoint());
  }
  ASSERT_EQ(dialogs, 1);
  EXPECT_EQ(platform::LoadAcquire(B().RunState), 0) << "the run ended before the load";
  EXPECT_EQ(platform::LoadAcquire(B().LiveData->Running), 0);
  EXPECT_EQ(view.ButtonCaption[0], QStringLiteral("Start"));
  EXPECT_FALSE(view.IsTimerRunning(CQuilletView::kViewTimer));
  EXPECT_EQ(view.ButtonState[20], 1);
  EXPECT_EQ(view.ButtonState[23], 1) << "Replay shown for the loaded data";
  EXPECT_TRUE(WaitFor([&] { return !device_->State().Running; }, 10s)) << "the device was told to stop";

  // The worker looks again a few times; the file's experiment stays as the file holds it,
  // and saved again it is the file.
  ASSERT_TRUE(WorkerPassed(frame));
  ExpectFile(kFileSamples, "loaded");
  EXPECT_TRUE(SaveAgain(view, dir_.filePath(QStringLiteral("saved.vxk"))) == fileBytes) << "the saved experiment is the file";

  // The next Start (the loaded samples erased) records the new run from its first sample.
  library_.saveChoice = 1;
  view.OnHotRectClick(20, QPoint());
  ASSERT_EQ(platform::LoadAcquire(B().RunState), 1);
  ASSERT_TRUE(WaitFor([&] { return platform::LoadAcquire(Current().DataCount) >= 2 * kFileSamples; }, 30s));
  view.OnHotRectClick(20, QPoint());
  EXPECT_EQ(platform::LoadAcquire(B().RunState), 0);
  {
    tessaro::Experiment& e = Current();
    const int n = platform::LoadAcquire(e.DataCount);
    ASSERT_GE(n, 2 * kFileSamples);
    for (int s = 0; s < 2; ++s) {
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(e.SampleArrays[s][i].Value, static_cast<float>(InRangeValue(s, i))) << "sensor " << s << " sample " << i;
      }
    }
  }

  const platform::ScopedModalHook no([](platform::CDialog& d) {
    dynamic_cast<platform::CMessageBox&>(d).Answer(platform::IDNO);
  });
  frame.Widget()->close();
  EXPECT_TRUE(frame.Destroyed());
  End();
}

// Logger-memory mode: the emulated interface's memory holds a recording of two sensors,
// which the Collect/Load button fetches once its dialog is confirmed. The worker copies a
// transfer's samples into the current experiment with no run going; a file loaded after
// (or during) a transfer must not take in that transfer's samples beyond its own.
class MemoryLoadTest : public EndToEndTest {
 protected:
  static constexpr int kTransferSets = 60;  // four packets of 15 sets
  static constexpr int kFileSamples = 24;   // fewer than the transfer left

  CMainFrame& StartInMemoryMode() {
    emulator::MemoryItem recording;
    recording.HighInterval = 10;
    recording.SensorA = 1;
    recording.SensorB = 2;
    recording.Samples = 2 * kTransferSets;
    Connect(InRangeValue, kStop, 0.001f, recording);
    CMainFrame& frame = Start();
    EXPECT_EQ(B().DeviceManagerState, 1);
    EXPECT_EQ(platform::LoadAcquire(B().LiveData->MemoryMode), 1);
    return frame;
  }
  // The Load button of logger-memory mode, its memory dialog confirmed.
  void Fetch(CQuilletView& view) {
    int opened = 0;
    const platform::ScopedModalHook confirm([&](platform::CDialog& d) {
      ++opened;
      ASSERT_NE(d.GetDlgItem(platform::IDOK), nullptr);
      QTest::mouseClick(d.GetDlgItem(platform::IDOK)->Widget(), Qt::LeftButton);
    });
    view.OnHotRectClick(22, QPoint());
    EXPECT_TRUE(WaitFor([&] { return opened == 1; }, 10s));
  }
  // The current experiment's samples from `first` to `last` - 1 are the recording's.
  void ExpectRecording(int first, int last, const char* when) {
    tessaro::Experiment& e = Current();
    for (int s = 0; s < 2; ++s) {
      for (int i = first; i < last; ++i) {
        ASSERT_EQ(e.SampleArrays[s][i].Value, static_cast<float>(InRangeValue(s, i))) << when << ": sensor " << s << " sample " << i;
      }
    }
  }

  // Loads the file after a finished transfer, or during one that stands still at a
  // damaged packet (`damagedPacket` 1-based, 0 none); the loaded experiment is the file
  // until a transfer started after the load arrives into it.
  void LoadBesideATransfer(int damagedPacket) {
    CMainFrame& frame = StartInMemoryMode();
    CQuilletView& view = *frame.View();
    const QString file = dir_.filePath(QStringLiteral("file.vxk"));
    const QByteArray fileBytes = SaveFile(file, kFileSamples);

    emulator::FaultSwitches faults;
    faults.BadCheckByteOnDataFrame = damagedPacket;
    device_->SetFaults(faults);
    Fetch(view);
    tessaro::LiveData& live = *B().LiveData;
    const int arrived = damagedPacket == 0 ? kTransferSets : 15 * (damagedPacket - 1);
    ASSERT_GT(arrived, kFileSamples);
    ASSERT_TRUE(WaitFor([&] { return platform::LoadAcquire(Current().DataCount) == arrived; }, 30s));
    ExpectRecording(0, arrived, "fetched");
    if (damagedPacket != 0) {
      ASSERT_TRUE(device_->WaitForCommand("S{80,4," + std::to_string(damagedPacket - 1) + "}", 10s));
      ASSERT_NE(platform::LoadAcquire(live.MemoryDone), 0) << "the transfer stands still";
    } else {
      ASSERT_TRUE(WaitFor([&] { return platform::LoadAcquire(live.MemoryDone) == 0; }, 10s));
    }
    // The frame's step for the transfer's host code, which the worker's code 1 may have
    // overwritten on the timer: under way the mode is 2, after the transfer 1.
    frame.RefreshState(6);
    ASSERT_EQ(platform::LoadAcquire(live.MemoryMode), damagedPacket != 0 ? 2 : 1);

    Load(view, file);
    EXPECT_EQ(platform::LoadAcquire(live.MemoryMode), 1);
    EXPECT_EQ(platform::LoadAcquire(live.MemoryDone), 0);
    EXPECT_EQ(platform::LoadAcquire(live.MemoryTotal), 0);
    ASSERT_TRUE(WorkerPassed(frame));
    ExpectFile(kFileSamples, "loaded");
    EXPECT_TRUE(SaveAgain(view, dir_.filePath(QStringLiteral("saved.vxk"))) == fileBytes)
        << "the saved experiment is the file";

    // A transfer started after the load arrives into the file's experiment as the worker
    // copies any: from the experiment's own count on.
    device_->SetFaults({});
    Fetch(view);
    ASSERT_TRUE(WaitFor([&] { return platform::LoadAcquire(Current().DataCount) == kTransferSets; }, 30s));
    ASSERT_TRUE(WaitFor([&] { return platform::LoadAcquire(live.MemoryDone) == 0; }, 10s));
    ASSERT_TRUE(WorkerPassed(frame));
    EXPECT_EQ(platform::LoadAcquire(Current().DataCount), kTransferSets) << "nothing of the first transfer after it";
    for (int i = 0; i < kFileSamples; ++i) {
      ASSERT_EQ(Current().SampleArrays[0][i].Value, FileValue(0, i)) << "the file's own sample " << i;
    }
    ExpectRecording(kFileSamples, kTransferSets, "fetched after the load");

    const platform::ScopedModalHook no([](platform::CDialog& d) {
      dynamic_cast<platform::CMessageBox&>(d).Answer(platform::IDNO);
    });
    frame.Widget()->close();
    EXPECT_TRUE(frame.Destroyed());
    End();
  }
};

TEST_F(MemoryLoadTest, AFileLoadedAfterATransferKeepsItsOwnSamples) { LoadBesideATransfer(0); }

// The transfer under way is abandoned as the Pause button abandons one.
TEST_F(MemoryLoadTest, ALoadDuringATransferStopsItAndKeepsTheFileApart) { LoadBesideATransfer(3); }

}  // namespace
}  // namespace quillet_test
