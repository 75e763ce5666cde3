// The logger over the real library with an interface played by the emulator on a
// pseudo-terminal presented as a USB serial port; the test is the device manager. Samples
// reach the current experiment through the worker, the frame takes host code 1 on its
// timer, and closing the window ends it all.
#include <unistd.h>

#include <cstdlib>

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
  void Connect(double (*generator)(int, long long), int stop = kStop) {
    ASSERT_TRUE(port_.IsValid());
    emulator::EmulatorConfig config;
    config.Model = emulator::kMirel;
    config.SensorIds = {1, 2, 0, 0};
    config.Generator = generator;
    config.Speed = 10.0;
    const int far = ::dup(port_.MasterFd());
    port_.HangUp();
    device_ = std::make_unique<emulator::InterfaceEmulator>(far, config);
    library_.openDeviceManager = [this, stop] {
      if (MyOpenDevice(0, 0, port_.PortNumber(), 115200, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f) != 1) {
        return -1;
      }
      tessaro::DeviceInfo& d = *B().ExperimentStore->Devices[0];
      if (!WaitFor([&] { return platform::LoadAcquire(d.Channels[1]->SensorId) == 2; })) return -1;
      platform::StoreRelease(d.Settings.Interval, 0.05f);
      platform::StoreRelease(d.Settings.StopCount, stop);
      platform::StoreRelease(B().DeviceManagerState, 1);
      MySetCurrentExperiment(nullptr, 0, 0);
      tessaro::LiveData& live = *B().LiveData;
      platform::StoreRelease(live.StopCount, stop);
      platform::StoreRelease(live.Interval, 0.05f);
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

  testsupport::FakeSerialRoots roots_;
  testsupport::FakeSound sound_;
  testsupport::FakeSerialPort port_{roots_, testsupport::FakeTtyKind::Cp210x(0)};
  std::unique_ptr<emulator::InterfaceEmulator> device_;
};

TEST_F(EndToEndTest, EmulatedSamplesReachTheCurrentExperimentAndTheView) {
  Connect(SampleValue);
  CMainFrame& frame = Start();
  ASSERT_EQ(B().DeviceManagerState, 1);
  tessaro::Experiment& e = *B().ExperimentStore->Experiments[0];
  ASSERT_EQ(e.SensorCount, 2);

  // Start, as the Start button will.
  platform::StoreRelease(B().RunState, 1);
  platform::StoreRelease(B().LiveData->Running, 1);
  MyStartAllDevice(1);
  ASSERT_TRUE(WaitFor([&] { return platform::LoadAcquire(e.DataCount) == kStop; }, 30s));
  EXPECT_EQ(platform::LoadAcquire(B().RunState), 0) << "the worker ended the run at the stop count";
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(platform::LoadAcquire(e.Sensors[s]->DataCount), kStop);
    for (int i = 0; i < kStop; ++i) {
      ASSERT_EQ(e.SampleArrays[s][i].Value, static_cast<float>(SampleValue(s, i))) << "sensor " << s << " sample " << i;
    }
  }
  // The frame's timer takes the worker's code 1 and refreshes the view.
  ASSERT_TRUE(WaitFor([&] { return frame.LastEventCode == 1; }, 10s));
  EXPECT_EQ(frame.View()->ViewInterval, 500);
  EXPECT_EQ(frame.View()->WindowCount, kStop);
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
  // Inside the sensors' ranges, so that the loaded curves show.
  const auto fileValue = [](int s, int i) {
    return s == 0 ? 5.0f - 0.25f * static_cast<float>(i) : 0.5f - 0.03125f * static_cast<float>(i);
  };

  // The file: the experiment with samples of its own, saved; then emptied again.
  const QString file = dir_.filePath(QStringLiteral("file.vxk"));
  {
    const tessaro::BusyHold hold(&B());
    tessaro::Experiment& e = Current();
    for (int s = 0; s < 2; ++s) {
      for (int i = 0; i < kFileSamples; ++i) e.SampleArrays[s][i].Value = fileValue(s, i);
      platform::StoreRelease(e.Sensors[s]->DataCount, kFileSamples);
    }
    platform::StoreRelease(e.DataCount, kFileSamples);
    ASSERT_EQ(MyFileExperiment(0, file, 1, 2), 1);
    for (int s = 0; s < 2; ++s) platform::StoreRelease(e.Sensors[s]->DataCount, 0);
    platform::StoreRelease(e.DataCount, 0);
  }
  QFile original(file);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray fileBytes = original.readAll();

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

  // The worker looks again a few times; the file's experiment stays as the file holds it.
  const std::uint64_t passes = frame.Worker()->Passes();
  ASSERT_TRUE(WaitFor([&] { return frame.Worker()->Passes() >= passes + 5; }, 10s));
  const auto expectFile = [&](const char* when) {
    tessaro::Experiment& e = Current();
    EXPECT_EQ(platform::LoadAcquire(e.DataCount), kFileSamples) << when;
    for (int s = 0; s < 2; ++s) {
      EXPECT_EQ(platform::LoadAcquire(e.Sensors[s]->DataCount), kFileSamples) << when;
      for (int i = 0; i < kFileSamples; ++i) {
        ASSERT_EQ(e.SampleArrays[s][i].Value, fileValue(s, i)) << when << ": sensor " << s << " sample " << i;
      }
    }
  };
  expectFile("loaded");

  // Saved again, it is the file.
  const QString saved = dir_.filePath(QStringLiteral("saved.vxk"));
  {
    const platform::ScopedFileDialogHook name([&](platform::CFileDialog& d) { EXPECT_TRUE(d.Answer(saved)); });
    view.LoadOrSaveExperiment(0);
  }
  QFile again(saved);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_TRUE(again.readAll() == fileBytes) << "the saved experiment is the file";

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

}  // namespace
}  // namespace quillet_test
