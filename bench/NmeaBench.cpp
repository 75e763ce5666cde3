// NMEA sentences read per second, against what a receiver at 9600 baud can send: 960
// bytes a second (ten bits a byte), so 960 / (mean sentence length) sentences. The
// counter x9600baud is that ratio (the library prints it with a "/s"). Goal: at least 1000
// times what the receiver sends, over the GPS thread's whole work (into the record).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>

#include "bench/Goal.h"
#include "tessaro/Records.h"
#include "tessaro/comm/GpsRecord.h"
#include "tessaro/comm/NmeaSentence.h"

namespace {

// One second of a receiver with a fix, as recorded.
constexpr const char* kSecond[] = {
    "$GPRMC,085519.00,A,5155.55322,N,00434.65748,E,0.056,,210810,,,A*75\r\n",
    "$GPVTG,,T,,M,0.056,N,0.104,K,A*25\r\n",
    "$GPGGA,085519.00,5155.55322,N,00434.65748,E,1,08,1.00,1.5,M,46.0,M,,*5F\r\n",
    "$GPGSA,A,3,15,27,09,28,18,17,22,12,,,,,1.69,1.00,1.37*06\r\n",
    "$GPGSV,4,1,13,08,04,082,16,09,51,276,42,11,01,043,,12,11,215,28*7E\r\n",
    "$GPGSV,4,2,13,15,72,188,41,17,30,099,26,18,33,285,39,22,17,319,38*73\r\n",
    "$GPGSV,4,3,13,24,03,335,,26,46,142,,27,69,284,44,28,32,052,30*76\r\n",
    "$GPGSV,4,4,13,33,28,204,38*4C\r\n",
    "$GPGLL,5155.55322,N,00434.65748,E,085519.00,A,A*65\r\n",
};
constexpr int kSentencesPerSecond = static_cast<int>(std::size(kSecond));
constexpr int kSeconds = 100;

const std::string& Stream() {
  static const std::string stream = [] {
    std::string s;
    for (int i = 0; i < kSeconds; ++i) {
      for (const char* sentence : kSecond) s += sentence;
    }
    return s;
  }();
  return stream;
}

// `seconds` is the measured loop's wall time; 0 reports no goal.
void Count(benchmark::State& state, double seconds) {
  const double sentences = static_cast<double>(state.iterations()) * kSeconds * kSentencesPerSecond;
  const double meanLength = static_cast<double>(Stream().size()) / (kSeconds * kSentencesPerSecond);
  const double atBaud9600 = 960.0 / meanLength;
  state.counters["sentences"] = benchmark::Counter(sentences, benchmark::Counter::kIsRate);
  state.counters["x9600baud"] = benchmark::Counter(sentences / atBaud9600, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Stream().size()));
  if (seconds > 0) {
    bench::ReportGoal(state, "sentences read / sent at 9600 baud", sentences / atBaud9600 / seconds,
                      bench::Goal::kAtLeast, 1000);
  }
}

// Bytes to fixes.
void BM_ReadSentences(benchmark::State& state) {
  const std::string& stream = Stream();
  tessaro::NmeaReader reader;
  for (auto _ : state) {
    int fixes = 0;
    for (char byte : stream) fixes += reader.Feed(static_cast<unsigned char>(byte)).has_value();
    benchmark::DoNotOptimize(fixes);
  }
  Count(state, 0);
}
BENCHMARK(BM_ReadSentences)->Unit(benchmark::kMicrosecond);

// Bytes to fixes kept in the GPS record, as the GPS thread does.
void BM_ReadSentencesIntoTheRecord(benchmark::State& state) {
  const std::string& stream = Stream();
  tessaro::NmeaReader reader;
  tessaro::DeviceInfo gps;
  tessaro::ClearGpsFix(gps);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (char byte : stream) {
      if (auto fix = reader.Feed(static_cast<unsigned char>(byte))) tessaro::StoreGpsFix(gps, *fix);
    }
    benchmark::DoNotOptimize(gps.GpsFix[tessaro::kGpsLatitude]);
  }
  Count(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_ReadSentencesIntoTheRecord)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
