// The receive path of an interface sample (reassembly, reply recognition, conversion and
// storage into the channel buffers and the live-data record), in frames a second, against
// the frames a 115200-baud line can carry (10 bits a byte). Goal: at least 1000 times the
// line's rate, for each kind of frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/Goal.h"
#include "tessaro/Records.h"
#include "tessaro/comm/FrameAssembler.h"
#include "tessaro/comm/InterfaceReplies.h"
#include "tessaro/comm/SampleStorage.h"
#include "tessaro/core/SampleArrays.h"
#include "tools/interface-emulator/InterfaceFrames.h"

namespace {

using namespace tessaro;

constexpr double kLineBytesPerSecond = 115200.0 / 10.0;

// One interface with four sensors, all in the live list, the device manager active.
struct Records {
  LibraryBuffer buffer;
  LiveData live;
  ExperimentStore store;
  DeviceInfo device;
  std::vector<std::unique_ptr<ChannelInfo>> channels;
  std::vector<std::unique_ptr<ChannelBuffer>> buffers;
  std::vector<SampleRecord*> arrays;

  Records() {
    buffer.LiveData = &live;
    buffer.ExperimentStore = &store;
    buffer.DeviceManagerState = 1;
    store.Devices.push_back(&device);
    buffer.DeviceCount = 1;
    device.ChannelCount = 8;
    device.Settings.StopCount = kSampleArrayLength;
    for (int c = 0; c < 8; ++c) {
      channels.push_back(std::make_unique<ChannelInfo>());
      channels.back()->SensorId = c < 4 ? c + 1 : 0;
      channels.back()->ConversionKind = c == 0 ? 1 : 0;
      channels.back()->ConversionA = 2.0f;
      device.Channels.push_back(channels.back().get());
      buffers.push_back(std::make_unique<ChannelBuffer>());
      buffers.back()->Samples = Array();
      device.Buffers.push_back(buffers.back().get());
    }
    for (int j = 0; j < 4; ++j) {
      auto* c = new ChannelInfo(ChannelInfo::Live());
      c->ChannelIndex = j;
      live.Channels.push_back(c);
      live.SampleArrays.push_back(Array());
    }
    live.ActiveChannelCount = 4;
  }
  ~Records() {
    for (ChannelInfo* c : live.Channels) delete c;
    for (SampleRecord* a : arrays) FreeSampleArray(a);
  }
  SampleRecord* Array() {
    arrays.push_back(AllocateSampleArray(true));
    return arrays.back();
  }
};

// Feeds `stream` through the receive path `rounds` times; returns the frames handled.
template <typename Handle>
long long Receive(const std::string& stream, Handle&& handle, FrameAssembler& frames) {
  long long handled = 0;
  for (char c : stream) {
    if (!frames.Feed(static_cast<std::uint8_t>(c))) continue;
    handle(frames.Frame());
    frames.Clear();
    ++handled;
  }
  return handled;
}

using Clock = std::chrono::steady_clock;

// `start` is when the measured loop began.
void ReportRates(benchmark::State& state, long long frames, std::size_t frameBytes, Clock::time_point start) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double lineFrames = kLineBytesPerSecond / static_cast<double>(frameBytes);
  if (seconds > 0) {
    bench::ReportGoal(state, "frames handled / line's frame rate", static_cast<double>(frames) / lineFrames / seconds,
                      bench::Goal::kAtLeast, 1000);
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["x_line_rate"] = benchmark::Counter(static_cast<double>(frames) / lineFrames, benchmark::Counter::kIsRate);
}

// Three-value sets of 40 bytes, the common stream of the interface.
void BM_ValueSets(benchmark::State& state) {
  Records r;
  std::string stream;
  for (int i = 0; i < 256; ++i) {
    const double values[] = {1.25 + i, -3.5, 12.0625};
    stream += emulator::EncodeValueSet('1', values);
  }
  const std::size_t frameBytes = stream.size() / 256;
  FrameAssembler frames;
  const std::uint8_t terminator[4] = {'{', '}', '\r', '\n'};
  frames.SetTerminator(terminator);
  std::atomic<int> armed{0};
  int index = 0;
  long long total = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    total += Receive(stream, [&](FrameBytes frame) {
      if (ReplyKindOfLength(static_cast<int>(frame.size())) != ReplyKind::ValueSet3) return;
      float values[3];
      if (!ParseValueSet(frame, 3, values)) return;
      StoreSampleSet(r.buffer, r.device, 0, 3, index, values, armed);
      index = (index + 1) % kSampleArrayLength;
    }, frames);
  }
  ReportRates(state, total, frameBytes, start);
}
BENCHMARK(BM_ValueSets);

// Ostra III high-speed blocks of 36 values over four channels, 436 bytes.
void BM_HighSpeedBlocks(benchmark::State& state) {
  Records r;
  std::vector<double> values;
  for (int i = 0; i < 36; ++i) values.push_back(0.5 * i);
  std::string stream;
  for (int i = 0; i < 64; ++i) stream += emulator::EncodeValueSet('1', values);
  const std::size_t frameBytes = stream.size() / 64;
  FrameAssembler frames;
  const std::uint8_t terminator[4] = {'{', '}', '\r', '\n'};
  frames.SetTerminator(terminator);
  const int ids[4] = {1, 2, 3, 4};
  int index = 0;
  long long total = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    total += Receive(stream, [&](FrameBytes frame) {
      float parsed[kMaxDecodedValues];
      const int n = ParseHighSpeedBlock(frame, parsed);
      if (n <= 0) return;
      const int next = StoreSampleBlock(r.buffer, r.device, 0, ids, n, index, parsed, false);
      index = next < 0 || next > kSampleArrayLength - 13 ? 0 : next;
    }, frames);
  }
  ReportRates(state, total, frameBytes, start);
}
BENCHMARK(BM_HighSpeedBlocks);

// Logger-memory blocks in a transfer: layout-A data frames of 30 values (128 bytes, whose
// values hold close brackets, CR and LF) taken by their announced length, checked, decoded
// and stored over two channels; the line carries 90 of them a second.
void BM_MemoryBlocks(benchmark::State& state) {
  Records r;
  std::string stream;
  for (int i = 0; i < 64; ++i) {
    std::vector<std::int32_t> wire;
    for (int v = 0; v < 30; ++v) wire.push_back(v % 3 == 0 ? 0x007D0D0A : 10000 * (i + v));
    stream += emulator::EncodeLayoutA(wire);
  }
  const std::size_t frameBytes = stream.size() / 64;
  FrameAssembler frames;
  const std::uint8_t terminator[4] = {'{', '}', '\r', '\n'};
  frames.SetTerminator(terminator);
  frames.ExpectDataFrames(DataFrameLayout::kLayoutA);
  const int ids[4] = {1, 2, 0, 0};
  int index = 0;
  long long total = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    total += Receive(stream, [&](FrameBytes frame) {
      float values[kMaxDecodedValues];
      const int n = DecodeDataFrame(frame, true, values);
      if (n <= 0) return;
      const int next = StoreSampleBlock(r.buffer, r.device, 0, ids, n, index, values, false);
      index = next < 0 || next > kSampleArrayLength - 13 ? 0 : next;
    }, frames);
  }
  ReportRates(state, total, frameBytes, start);
}
BENCHMARK(BM_MemoryBlocks);

}  // namespace

BENCHMARK_MAIN();
