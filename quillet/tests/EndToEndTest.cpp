// The logger over the real library with an interface played by the emulator on a
// pseudo-terminal presented as a USB serial port; the test is the device manager. Samples
// reach the current experiment through the worker, the frame takes host code 1 on its
// timer, and closing the window ends it all.
#include <unistd.h>

#include "platform/SharedWord.h"
#include "quillet/QuilletView.h"
#include "quillet/tests/LoggerFixture.h"
#include "tessaro/Tessaro.h"
#include "tessaro/tests/comm/FakeSound.h"
#include "tools/interface-emulator/InterfaceEmulator.h"
#include "tools/testsupport/FakeSerialPort.h"

namespace quillet_test {
namespace {

double SampleValue(int channel, long long sample) { return (channel + 1) * 10 + 0.125 * (sample % 4000); }

class EndToEndTest : public LoggerFixture {};

TEST_F(EndToEndTest, EmulatedSamplesReachTheCurrentExperimentAndTheView) {
  testsupport::FakeSerialRoots roots;
  testsupport::FakeSound sound;
  testsupport::FakeSerialPort port(roots, testsupport::FakeTtyKind::Cp210x(0));
  ASSERT_TRUE(port.IsValid());
  emulator::EmulatorConfig config;
  config.Model = emulator::kMirel;
  config.SensorIds = {1, 2, 0, 0};
  config.Generator = SampleValue;
  config.Speed = 10.0;
  const int far = ::dup(port.MasterFd());
  port.HangUp();
  emulator::InterfaceEmulator device(far, config);
  constexpr int kStop = 100;

  // The test as the device manager: open the interface, wait for its sensors, set the
  // run up and build the live record and the first experiment's sensors from it.
  library_.openDeviceManager = [&] {
    if (MyOpenDevice(0, 0, port.PortNumber(), 115200, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f) != 1) {
      return -1;
    }
    tessaro::DeviceInfo& d = *B().ExperimentStore->Devices[0];
    if (!WaitFor([&] { return platform::LoadAcquire(d.Channels[1]->SensorId) == 2; })) return -1;
    platform::StoreRelease(d.Settings.Interval, 0.05f);
    platform::StoreRelease(d.Settings.StopCount, kStop);
    platform::StoreRelease(B().DeviceManagerState, 1);
    MySetCurrentExperiment(nullptr, 0, 0);
    tessaro::LiveData& live = *B().LiveData;
    platform::StoreRelease(live.StopCount, kStop);
    platform::StoreRelease(live.Interval, 0.05f);
    const int cur = B().CurrentExperiment;
    MyAddExperimentInfo(cur);
    MyModifyExperimentInfo(cur, 0, kStop);
    for (int k = 0; k < live.ActiveChannelCount; ++k) {
      MyAddSensor(cur, kStop);
      MyModifySensor(cur, k, kStop);
    }
    return 1;
  };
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

}  // namespace
}  // namespace quillet_test
