#pragma once
// Logger-memory transfers through the exports: the library started from the installation
// root with a host window, interfaces played by the emulator on pseudo-terminals, and
// the memory dialogs either recorded by a fake factory or the library's own, answered
// through the modal hook. The receive thread hands its dialogs and message boxes to this
// (the GUI) thread, so every wait here keeps the event loop turning.
#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/DialogCodes.h"
#include "platform/windows/GuiThread.h"
#include "tessaro/core/DialogFactory.h"
#include "tessaro/tests/comm/InterfaceFixture.h"

namespace tessaro::test {

// Records what the receive thread hands to the memory dialogs and answers as told.
class FakeMemoryDialogs final : public DialogFactory {
 public:
  FakeMemoryDialogs() { SetDialogFactory(this); }
  ~FakeMemoryDialogs() override { SetDialogFactory(nullptr); }

  std::vector<TarnLoadDialogFields> tarnRuns;
  std::vector<MirelLoadDialogFields> mirelRuns;
  QWidget* lastParent = nullptr;
  // The user's answers; cancelled unless a test says otherwise.
  std::function<int(TarnLoadDialogFields&)> tarn = [](TarnLoadDialogFields&) { return platform::IDCANCEL; };
  int mirelAnswer = platform::IDCANCEL;

  int RunTarnLoad(QWidget* parent, TarnLoadDialogFields& fields) override {
    lastParent = parent;
    tarnRuns.push_back(fields);
    return tarn(fields);
  }
  int RunMirelLoad(QWidget* parent, MirelLoadDialogFields& fields) override {
    lastParent = parent;
    mirelRuns.push_back(fields);
    return mirelAnswer;
  }
};

// What the Tarn dialog returns when the user clicks the item of slot `number` and then
// presses the button of `action`.
inline std::function<int(TarnLoadDialogFields&)> Choose(int number, int action) {
  return [number, action](TarnLoadDialogFields& f) {
    for (int i = 0; i < f.ItemCount; ++i) {
      if (f.Items[i].Number != number) continue;
      f.SelectedItem = number;
      f.FirstPacket = (number - 1) * kTarnSlotPackets;
      f.EndPacket = f.FirstPacket + f.Items[i].Samples;
    }
    f.Action = action;
    return action == kMemoryLoad ? platform::IDOK : platform::IDCANCEL;
  };
}

inline emulator::MemoryItem Item(int number, int samples, int highInterval = 10, int low = 0,
                                 std::vector<int> ids = {1, 2, 0}) {
  emulator::MemoryItem item;
  item.Number = number;
  item.Samples = samples;
  item.HighInterval = highInterval;
  item.LowInterval = low;
  item.SensorA = ids[0];
  item.SensorB = ids[1];
  item.SensorC = ids[2];
  return item;
}

class MemoryFixture : public ::testing::Test {
 protected:
  enum class Windows { kFake, kReal, kNone };
  explicit MemoryFixture(Windows windows = Windows::kFake) : windows_(windows) {}

  void SetUp() override {
    if (windows_ != Windows::kReal) {
      messages_.emplace();
      dialogs_.emplace();
    }
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
    MySetParentWnd(windows_ == Windows::kNone ? nullptr : &window_);
  }
  void TearDown() override {
    // The windows half's message service stops the GUI requests of the threads at this
    // point; the recording one does not, so the test does.
    platform::StopGuiRequests();
    MyFreeParentWnd();
    platform::ResumeGuiRequests();
    MyClearExperiment();
    MyFreeTessaro();
  }

  static emulator::EmulatorConfig Config(int model, std::vector<int> ids) {
    emulator::EmulatorConfig config;
    config.Model = model;
    config.SensorIds = std::move(ids);
    config.Generator = SampleValue;
    config.Speed = 10.0;
    return config;
  }
  EmulatedInterface& Attach(emulator::EmulatorConfig config) {
    interfaces_.push_back(
        std::make_unique<EmulatedInterface>(roots_, testsupport::FakeTtyKind::Cp210x(0), std::move(config)));
    return *interfaces_.back();
  }

  // Waits with the event loop turning, so that the thread's dialogs and boxes run.
  template <typename Condition>
  static bool Pump(Condition condition, std::chrono::milliseconds deadline = 20s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // Opens the interface of slot 0 and waits until its model and sensors are known.
  bool OpenAndIdentify(EmulatedInterface& line, int model, int sensors) {
    if (MyOpenDevice(0, 0, line.PortNumber(), 115200, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f) != 1) {
      return false;
    }
    return Pump([&] {
      if (Read(Device().Model) != model) return false;
      int known = 0;
      for (int c = 0; c < 4; ++c) known += Read(Channel(c).SensorId) != 0 ? 1 : 0;
      return known == sensors;
    });
  }

  // The live channels from the identified sensors, an experiment made current.
  void PrepareMeasurement(float interval, int stopCount) {
    ExperimentSettings& s = Device().Settings;
    Write(s.Interval, interval);
    Write(s.StopCount, stopCount);
    Write(buffer_.DeviceManagerState, 1);
    ASSERT_EQ(MySetCurrentExperiment(nullptr, 0, 0), 1);
    Write(buffer_.CurrentExperiment, MyAddExperiment(stopCount, QStringLiteral("Run")));
    Write(Live().Running, 1);
  }

  // Waits until the transfer under way has ended (the request kind back to 0, progress 0).
  bool WaitForTransferEnd() {
    return Pump([&] {
      return Read(Device().RequestKind) == 0 && Read(Live().MemoryDone) == 0 &&
             Read(buffer_.EventCode) == kEventMemoryStep;
    });
  }

  // Whether `expected` appear in this order among the commands the device received.
  static bool InOrder(const std::vector<std::string>& commands, std::vector<std::string> expected) {
    std::size_t next = 0;
    for (const std::string& c : commands) {
      if (next < expected.size() && c == expected[next]) ++next;
    }
    return next == expected.size();
  }

  static int CountOf(const std::vector<std::string>& commands, std::string_view prefix) {
    return static_cast<int>(std::count_if(commands.begin(), commands.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }

  DeviceInfo& Device() { return *buffer_.ExperimentStore->Devices[0]; }
  ChannelInfo& Channel(int c) { return *Device().Channels[static_cast<std::size_t>(c)]; }
  float Stored(int c, int index) { return Device().Buffers[static_cast<std::size_t>(c)]->Samples[index].Value; }
  LiveData& Live() { return *buffer_.LiveData; }
  float LiveValue(int j, int index) { return Live().SampleArrays[static_cast<std::size_t>(j)][index].Value; }
  FakeMemoryDialogs& Dialogs() { return *dialogs_; }
  testsupport::FakeMessages& Boxes() { return *messages_; }

  Windows windows_;
  testsupport::FakeSerialRoots roots_;
  testsupport::FakeSound sound_;
  std::optional<testsupport::FakeMessages> messages_;
  std::optional<FakeMemoryDialogs> dialogs_;
  QWidget window_;
  LibraryBuffer buffer_;
  std::vector<std::unique_ptr<EmulatedInterface>> interfaces_;
};

}  // namespace tessaro::test
