// The USB receiver's polling pass with four simulated modules running: processor time per
// pass (reads, reassembly, value parsing, storage into the channel buffers and the live
// record), and the resident memory after 100,000 passes against the memory after a warm-up
// that has touched every sample array once, which must not grow.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <QString>

#include <fstream>
#include <memory>
#include <string>

#include "ardenwick/UsbBackend.h"
#include "platform/SharedWord.h"
#include "tessaro/Tessaro.h"
#include "tessaro/comm/MyReceiveUSB.h"
#include "tools/usb-simulator/FakeUsbBackend.h"

namespace {

using namespace tessaro;

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// The library started without its threads; one receiver driven by hand.
struct Setup {
  LibraryBuffer buffer;
  std::shared_ptr<usbsim::FakeUsbBackend> usb = std::make_shared<usbsim::FakeUsbBackend>();
  std::unique_ptr<CMyReceiveUSB> receiver;

  Setup() {
    ardenwick::UseBackend(usb);
    for (int m = 0; m < 4; ++m) usb->PlugModule({.SensorId = m + 1});
    MySetLibraryBuffer(&buffer);
    MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033);
    DeviceInfo& device = Device();
    device.Settings.StopCount = kSampleArrayLength;
    device.Settings.Interval = 0.1f;
    receiver.reset(static_cast<CMyReceiveUSB*>(CMyReceiveUSB::CreateObject()));
    receiver->OpenDevice();
    receiver->Identify();
    receiver->StartDevice(1);
  }
  ~Setup() {
    receiver->StopDevice(0);
    receiver->CloseDevice();
    receiver.reset();
    MyFreeTessaro();
    ardenwick::UseBackend(nullptr);
  }
  DeviceInfo& Device() { return *buffer.ExperimentStore->Devices[kUsbSlot]; }
  // One pass; the sample index wraps before the arrays end.
  void Pass() {
    if (platform::LoadRelaxed(Device().SampleCount) >= kSampleArrayLength - 1) receiver->ResetSampleCount();
    receiver->PollModules(Device());
  }
};

void BM_UsbPollingPass(benchmark::State& state) {
  Setup setup;
  if (setup.receiver->ModuleCount.load() != 4) {
    state.SkipWithError("the four modules were not identified");
    return;
  }
  for (auto _ : state) setup.Pass();
  state.counters["modules"] = 4;
}
BENCHMARK(BM_UsbPollingPass)->MeasureProcessCPUTime();

void BM_UsbPollingMemoryOver100000Passes(benchmark::State& state) {
  Setup setup;
  long growth = 0;
  for (auto _ : state) {
    // First touches of the 65,536-sample arrays are not growth.
    for (int i = 0; i < kSampleArrayLength + 1000; ++i) setup.Pass();
    const long before = ResidentKilobytes();
    for (int i = 0; i < 100000; ++i) setup.Pass();
    growth = ResidentKilobytes() - before;
  }
  // A few pages of the allocator's own come and go; a leak of a pass grows far beyond.
  bench::ReportGoal(state, "resident growth over 100,000 passes, kB", static_cast<double>(growth),
                    bench::Goal::kAtMost, 64);
}
BENCHMARK(BM_UsbPollingMemoryOver100000Passes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
