// The binary experiment file: the whole store behind a fixed header, each record as a
// fixed-size little-endian image, the sample blocks after each experiment's sensors,
// then the end tag. A load appends to the store; a file that turns out damaged is
// taken out again, so that a failed load leaves the store as it was.
#include "tessaro/core/ExperimentFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/DialogCodes.h"
#include "platform/SharedWord.h"
#include "tessaro/core/ChunkedFileReader.h"
#include "tessaro/core/LittleEndian.h"
#include "tessaro/core/MessageService.h"
#include "tessaro/core/ReplacingFile.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

namespace {

constexpr std::size_t kHeaderBytes = 2160;
constexpr std::size_t kExperimentImageBytes = 16796;
constexpr std::size_t kInfoImageBytes = 152;
constexpr std::size_t kSensorImageBytes = 304;
constexpr std::size_t kAnalysisDataImageBytes = 160;
constexpr std::size_t kAnalysisImageBytes = 1768;
constexpr std::size_t kSampleImageBytes = 24;
constexpr std::array<std::uint8_t, 4> kEndTag = {'@', 'E', 'N', 'D'};
// Sample images encoded or decoded per piece of the file.
constexpr int kSamplesPerPiece = 8192;
constexpr int kCompareRuns = 5;
constexpr float kStartInterval = 0.2f;

std::atomic<int> g_recordPauseMs{25};

void PauseBetweenRecords() {
  const int ms = g_recordPauseMs.load(std::memory_order_relaxed);
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The 35 words of the settings block in their order; `word` takes each int32, `real`
// each float, so that the writer and the reader cannot disagree on the order.
template <typename Settings, typename Int, typename Real>
void ForEachSettingsWord(Settings& s, Int&& word, Real&& real) {
  word(s.Kind);
  real(s.Interval);
  word(s.Time);
  word(s.StopCount);
  for (auto& w : s.Words5) word(w);
  word(s.MemoryCode);
  word(s.OldMode);
  word(s.GateSet);
  word(s.GateCount);
  real(s.OldModeValue);
  word(s.TriggerOn);
  word(s.TriggerChannel);
  real(s.TriggerLow);
  real(s.TriggerHigh);
  word(s.TriggerType);
  word(s.ScopeOn);
  word(s.ScopeCount);
  word(s.ScopeStep);
  for (auto& w : s.ScopeGain) word(w);
  for (auto& w : s.ScopeSlope) word(w);
  word(s.ScopeIntervalIndex);
  word(s.ScopeIntervalIndexSet1);
  for (auto& w : s.ScopeScale) word(w);
  for (auto& w : s.ScopeTriggerLevel) word(w);
  for (auto& w : s.Words32) word(w);
}

// Records of a sample block: the data count, or the five compare runs.
std::int64_t BlockRecords(std::int32_t compareMode, std::int32_t stopCount, std::int32_t dataCount) {
  return compareMode != 0 ? std::int64_t{kCompareRuns} * stopCount : dataCount;
}

bool InArrayRange(std::int64_t count) { return count >= 0 && count <= kSampleArrayLength; }

// ---------------------------------------------------------------------------------
// Save

struct SensorPlan {
  const ExperimentSensor* Sensor;
  std::int32_t DataCount;
  int AnalysisDatas;
  int Analyses;
  int BlockRecords;
  const SampleRecord* Samples;
};

struct ExperimentPlan {
  const Experiment* Record;
  std::int32_t DataCount;
  int Infos;
  std::vector<SensorPlan> Sensors;
};

// Counts are read once, through the checked lookups, so that the counts written are
// the entries written; a record that breaks the file's limits is refused before the
// file is touched.
bool PlanSave(const CTessaroApp& app, std::vector<ExperimentPlan>& plans) {
  const auto& list = app.Buffer()->ExperimentStore->Experiments;
  for (int e = 0; e < static_cast<int>(list.size()); ++e) {
    Experiment* experiment = app.ExperimentAt(e);
    if (experiment == nullptr) break;
    ExperimentPlan plan{experiment, platform::LoadAcquire(experiment->DataCount), 0, {}};
    if (!InArrayRange(plan.DataCount)) return false;
    while (app.ExperimentInfoAt(e, plan.Infos) != nullptr) ++plan.Infos;
    for (int s = 0; app.SensorAt(e, s) != nullptr; ++s) {
      if (s >= kExperimentArrayCount) return false;
      ExperimentSensor* sensor = app.SensorAt(e, s);
      SensorPlan sp{sensor, platform::LoadAcquire(sensor->DataCount), 0, 0, 0, nullptr};
      // The image carries the counts even when no analysis images follow it.
      while (app.AnalysisDataAt(e, s, sp.AnalysisDatas) != nullptr) ++sp.AnalysisDatas;
      while (app.AnalysisAt(e, s, sp.Analyses) != nullptr) ++sp.Analyses;
      if (sp.DataCount != 0) {
        const std::int64_t records = BlockRecords(experiment->CompareMode, experiment->StopCount, sp.DataCount);
        if (!InArrayRange(sp.DataCount) || !InArrayRange(records)) return false;
        sp.BlockRecords = static_cast<int>(records);
        if (static_cast<std::size_t>(s) >= experiment->SampleArrays.size()) return false;
        sp.Samples = experiment->SampleArrays[static_cast<std::size_t>(s)];
        if (sp.Samples == nullptr && sp.BlockRecords > 0) return false;
      }
      plan.Sensors.push_back(sp);
    }
    plans.push_back(std::move(plan));
  }
  return true;
}

void WriteHeader(ByteWriter& w, LibraryBuffer& b, int kind, int count) {
  for (const std::uint8_t v : b.FileVersion) w.U8(v);
  w.I32(b.LibraryVersion);
  w.I32(kind);
  w.I32(count);
  w.I32(platform::LoadRelaxed(b.CurrentExperiment));
  w.Zeros(3 * 4);
  w.I32(1);
  w.Zeros(8 * 4);
  if (kind == 0) {
    for (const std::int32_t word : kDefaultFileMark) w.I32(word);
  } else {
    w.I32(0);
    w.I32(kind);
    w.I32(0);
  }
  w.Zeros(8 * 4);
  w.Zeros(2048);
}

void WriteExperiment(ByteWriter& w, const ExperimentPlan& plan) {
  const Experiment& e = *plan.Record;
  w.I32(e.Id);
  w.I32(e.Valid);
  w.Text(e.Name, 128);
  w.I32(plan.Infos);
  w.I32(static_cast<std::int32_t>(plan.Sensors.size()));
  w.I32(e.StopCount);
  w.I32(plan.DataCount);
  w.I32(e.CompareMode);
  w.I32(e.CompareRun);
  for (const std::int32_t v : e.RunDataCounts) w.I32(v);
  for (const std::int32_t v : e.SpareWords) w.I32(v);
  w.I32(e.ArrayCount);
  w.Text(e.UserName, 32);
  w.Text(e.Object, 4096);
  w.Text(e.Result, 4096);
  for (const std::int32_t v : e.ClosingWords) w.I32(v);
}

void WriteInfo(ByteWriter& w, const ExperimentInfo& info) {
  w.I32(info.Index);
  w.I32(info.DeviceType);
  w.I32(info.DeviceSlot);
  ForEachSettingsWord(info.Settings, [&](std::int32_t v) { w.I32(v); }, [&](float v) { w.F32(v); });
}

void WriteSensor(ByteWriter& w, const SensorPlan& plan) {
  const ExperimentSensor& s = *plan.Sensor;
  w.I32(s.Index);
  w.I32(s.DeviceType);
  w.I32(s.DeviceSlot);
  w.I32(s.ChannelIndex);
  w.I32(s.SensorId);
  w.Text(s.Label, 64);
  w.Text(s.SensorName, 32);
  w.Text(s.Unit, 16);
  w.I32(s.AutoRange);
  w.I32(s.Decimals);
  // The logger's worker moves an auto range while samples arrive.
  w.F32(platform::LoadRelaxed(s.RangeMin));
  w.F32(platform::LoadRelaxed(s.RangeMax));
  w.F32(s.BaseMin);
  w.F32(s.BaseMax);
  w.U32(s.Colour);
  w.I32(plan.DataCount);
  w.I32(plan.AnalysisDatas);
  w.I32(plan.Analyses);
  w.I32(s.Valid);
  w.Zeros(4 * 4);
}

void WriteAnalysisData(ByteWriter& w, const AnalysisData& d) {
  w.I32(d.Valid);
  for (const std::int32_t v : d.Ints) w.I32(v);
  for (const float v : d.Floats) w.F32(v);
  w.F32(d.Value);
  w.F32(d.Reciprocal);
  w.Text(d.Texts[0], 32);
  w.Text(d.Texts[1], 32);
}

void WriteAnalysis(ByteWriter& w, const Analysis& a) {
  w.I32(a.Valid);
  w.I32(a.Kind);
  w.Text(a.Name, 32);
  w.Text(a.Formula, 256);
  w.I32(a.CoefficientCount);
  for (const float v : a.Coefficients) w.F32(v);
  w.F32(a.Parameter1);
  w.F32(a.Parameter2);
  w.I32(a.First);
  w.I32(a.Last);
  w.I32(a.Length);
  w.I32(a.Parameter3);
  w.I32(a.ResultCount);
  for (const auto& line : a.ResultLines) w.Text(line, 32);
  for (const float v : a.Results) w.F32(v);
}

// Reserved parts of a sample image are written as zeros, so that equal stores give
// equal files whatever those words of the arrays hold.
void WriteSamples(ReplacingFile& file, const SampleRecord* samples, int count) {
  for (int done = 0; done < count;) {
    const int n = std::min(count - done, kSamplesPerPiece);
    ByteWriter w(file.Append(static_cast<std::size_t>(n) * kSampleImageBytes));
    for (const SampleRecord* r = samples + done; r != samples + done + n; ++r) {
      w.U8(r->Valid);
      w.Zeros(3);
      w.I32(r->Index);
      w.F32(r->Value);
      w.Zeros(12);
    }
    done += n;
  }
}

template <typename Write, typename Record>
void AppendImage(ReplacingFile& file, std::size_t bytes, Write write, const Record& record) {
  ByteWriter w(file.Append(bytes));
  write(w, record);
}

int SaveBinary(CTessaroApp& app, const QString& path, int kind) {
  LibraryBuffer* b = app.Buffer();
  if (b == nullptr || b->ExperimentStore == nullptr) return 0;
  std::vector<ExperimentPlan> plans;
  if (!PlanSave(app, plans)) return 0;

  ReplacingFile file(path);
  if (!file.IsOpen()) return 0;
  {
    ByteWriter w(file.Append(kHeaderBytes));
    WriteHeader(w, *b, kind, static_cast<int>(plans.size()));
  }
  for (const ExperimentPlan& plan : plans) {
    AppendImage(file, kExperimentImageBytes, WriteExperiment, plan);
    for (int i = 0; i < plan.Infos; ++i) AppendImage(file, kInfoImageBytes, WriteInfo, *plan.Record->Infos[i]);
    for (const SensorPlan& sp : plan.Sensors) {
      AppendImage(file, kSensorImageBytes, WriteSensor, sp);
      if (sp.DataCount == 0) continue;
      for (int k = 0; k < sp.AnalysisDatas; ++k)
        AppendImage(file, kAnalysisDataImageBytes, WriteAnalysisData, *sp.Sensor->AnalysisDatas[k]);
      for (int k = 0; k < sp.Analyses; ++k)
        AppendImage(file, kAnalysisImageBytes, WriteAnalysis, *sp.Sensor->Analyses[k]);
    }
    for (const SensorPlan& sp : plan.Sensors) {
      if (sp.DataCount != 0) WriteSamples(file, sp.Samples, sp.BlockRecords);
    }
  }
  std::copy(kEndTag.begin(), kEndTag.end(), file.Append(kEndTag.size()).begin());
  return file.Commit() ? 1 : 0;
}

// ---------------------------------------------------------------------------------
// Load

void ShowLoadMessage(const CTessaroApp& app, int item, const QString& text, unsigned icon) {
  Messages().ShowMessage(app.GetResourceString(1, 1, item, text),
                         app.GetResourceString(1, 0, 4, QStringLiteral("Tessaro")), platform::MB_OK | icon);
}

// What a load keeps of an analysis image until the experiment's samples are in.
struct PendingAnalysis {
  int Sensor;
  int Position;
  std::int32_t Kind;
  char16_t Name[32];
  char16_t Formula[256];
  int CoefficientCount;
  float Parameter1;
  float Parameter2;
  std::int32_t First;
  std::int32_t Last;
  std::int32_t Parameter3;
};

// A count of images that the rest of the file must be able to hold; a negative count
// or one beyond the file is damage.
bool FitsInFile(const ChunkedFileReader& file, std::int64_t count, std::size_t imageBytes) {
  return count >= 0 && static_cast<std::uint64_t>(count) <= file.Remaining() / imageBytes;
}

class BinaryLoader {
 public:
  BinaryLoader(CTessaroApp& app, ChunkedFileReader& file) : app_(app), file_(file) {}

  // Appends one experiment; false when the file is damaged.
  bool LoadExperiment() {
    const auto image = file_.Take(kExperimentImageBytes);
    if (image.empty()) return false;
    ByteReader r(image);
    // The texts go straight into the new record, so the image is decoded field by
    // field into one made for it; the counts decide only how much follows.
    auto scratch = std::make_unique<Experiment>();
    Experiment& x = *scratch;
    x.Id = r.I32();
    x.Valid = r.I32();
    r.Text(x.Name, 128);
    const std::int32_t infos = r.I32();
    const std::int32_t sensors = r.I32();
    x.StopCount = r.I32();
    x.DataCount = r.I32();
    x.CompareMode = r.I32();
    x.CompareRun = r.I32();
    for (auto& v : x.RunDataCounts) v = r.I32();
    for (auto& v : x.SpareWords) v = r.I32();
    r.I32();  // the array count: the new record has its own eight arrays
    r.Text(x.UserName, 32);
    r.Text(x.Object, 4096);
    r.Text(x.Result, 4096);
    for (auto& v : x.ClosingWords) v = r.I32();
    if (r.Failed() || !InArrayRange(x.DataCount) || !FitsInFile(file_, infos, kInfoImageBytes) ||
        sensors < 0 || sensors > kExperimentArrayCount || !FitsInFile(file_, sensors, kSensorImageBytes)) {
      return false;
    }

    const int e = app_.AddExperiment(100, QString());
    Experiment* record = app_.ExperimentAt(e);
    if (record == nullptr || record->SampleArrays.size() < static_cast<std::size_t>(kExperimentArrayCount)) {
      return false;
    }
    record->Id = x.Id;
    record->Valid = x.Valid;
    std::copy(std::begin(x.Name), std::end(x.Name), record->Name);
    record->StopCount = x.StopCount;
    record->CompareMode = x.CompareMode;
    record->CompareRun = x.CompareRun;
    std::copy(std::begin(x.RunDataCounts), std::end(x.RunDataCounts), record->RunDataCounts);
    std::copy(std::begin(x.SpareWords), std::end(x.SpareWords), record->SpareWords);
    std::copy(std::begin(x.UserName), std::end(x.UserName), record->UserName);
    std::copy(std::begin(x.Object), std::end(x.Object), record->Object);
    std::copy(std::begin(x.Result), std::end(x.Result), record->Result);
    std::copy(std::begin(x.ClosingWords), std::end(x.ClosingWords), record->ClosingWords);

    for (int i = 0; i < infos; ++i) {
      if (!LoadInfo(e, i)) return false;
    }
    std::vector<std::int32_t> dataCounts;
    std::vector<int> blocks;
    std::vector<PendingAnalysis> analyses;
    for (int s = 0; s < sensors; ++s) {
      std::int32_t dataCount = 0;
      int block = 0;
      if (!LoadSensor(e, s, *record, dataCount, block, analyses)) return false;
      dataCounts.push_back(dataCount);
      blocks.push_back(block);
    }
    for (int s = 0; s < sensors; ++s) {
      if (dataCounts[s] != 0 && !LoadSamples(record->SampleArrays[static_cast<std::size_t>(s)], blocks[s])) {
        return false;
      }
    }
    // Counts after the values they cover.
    for (int s = 0; s < sensors; ++s) platform::StoreRelease(app_.SensorAt(e, s)->DataCount, dataCounts[s]);
    platform::StoreRelease(record->DataCount, x.DataCount);
    // Only now are the samples in that the analyses are computed from.
    for (const PendingAnalysis& a : analyses) {
      app_.ModifyAnalysis(e, a.Sensor, a.Position, a.Kind, a.First, a.Last, GetText(a.Name), GetText(a.Formula),
                          a.CoefficientCount, 0, a.Parameter1, a.Parameter2, a.Parameter3, interval_);
    }
    return true;
  }

 private:
  bool LoadInfo(int e, int position) {
    app_.AddExperimentInfo(e);
    ExperimentInfo* info = app_.ExperimentInfoAt(e, position);
    const auto image = file_.Take(kInfoImageBytes);
    if (info == nullptr || image.empty()) return false;
    ByteReader r(image);
    info->Index = r.I32();
    info->DeviceType = r.I32();
    info->DeviceSlot = r.I32();
    ForEachSettingsWord(info->Settings, [&](std::int32_t& v) { v = r.I32(); }, [&](float& v) { v = r.F32(); });
    interval_ = info->Settings.Interval;
    return !r.Failed();
  }

  bool LoadSensor(int e, int position, const Experiment& experiment, std::int32_t& dataCount, int& block,
                  std::vector<PendingAnalysis>& analyses) {
    app_.AddSensor(e, experiment.StopCount);
    ExperimentSensor* sensor = app_.SensorAt(e, position);
    const auto image = file_.Take(kSensorImageBytes);
    if (sensor == nullptr || image.empty()) return false;
    ByteReader r(image);
    ExperimentSensor& s = *sensor;
    s.Index = r.I32();
    s.DeviceType = r.I32();
    s.DeviceSlot = r.I32();
    s.ChannelIndex = r.I32();
    s.SensorId = r.I32();
    r.Text(s.Label, 64);
    r.Text(s.SensorName, 32);
    r.Text(s.Unit, 16);
    s.AutoRange = r.I32();
    s.Decimals = r.I32();
    s.RangeMin = r.F32();
    s.RangeMax = r.F32();
    s.BaseMin = r.F32();
    s.BaseMax = r.F32();
    s.Colour = r.U32();
    dataCount = r.I32();
    const std::int32_t analysisDatas = r.I32();
    const std::int32_t analysisCount = r.I32();
    s.Valid = r.I32();
    if (r.Failed() || !InArrayRange(dataCount)) return false;
    if (dataCount == 0) return true;

    const std::int64_t records = BlockRecords(experiment.CompareMode, experiment.StopCount, dataCount);
    if (!InArrayRange(records) || !FitsInFile(file_, analysisDatas, kAnalysisDataImageBytes) ||
        !FitsInFile(file_, analysisCount, kAnalysisImageBytes)) {
      return false;
    }
    block = static_cast<int>(records);
    for (int k = 0; k < analysisDatas; ++k) {
      if (!LoadAnalysisData(e, position, k)) return false;
    }
    for (int k = 0; k < analysisCount; ++k) {
      if (!LoadAnalysis(e, position, k, analyses)) return false;
    }
    return true;
  }

  bool LoadAnalysisData(int e, int sensor, int position) {
    const auto image = file_.Take(kAnalysisDataImageBytes);
    if (image.empty()) return false;
    ByteReader r(image);
    AnalysisData d;
    r.I32();  // valid: the add sets it
    for (auto& v : d.Ints) v = r.I32();
    for (auto& v : d.Floats) v = r.F32();
    d.Value = r.F32();
    r.F32();  // reciprocal: the add computes it
    r.Text(d.Texts[0], 32);
    r.Text(d.Texts[1], 32);
    if (r.Failed()) return false;
    app_.AddAnalysisData(e, sensor, d.Ints[0], d.Ints[1], d.Ints[2], d.Floats[0], d.Floats[1], d.Value, d.Texts[0],
                         d.Texts[1]);
    PauseBetweenRecords();
    app_.ModifyAnalysisData(e, sensor, position, d.Ints[0], d.Ints[1], d.Ints[2], d.Floats[0], d.Floats[1], d.Value,
                            d.Texts[0], d.Texts[1]);
    return app_.AnalysisDataAt(e, sensor, position) != nullptr;
  }

  bool LoadAnalysis(int e, int sensor, int position, std::vector<PendingAnalysis>& analyses) {
    const auto image = file_.Take(kAnalysisImageBytes);
    if (image.empty()) return false;
    ByteReader r(image);
    PendingAnalysis a{};
    a.Sensor = sensor;
    a.Position = position;
    r.I32();  // valid
    a.Kind = r.I32();
    r.Text(a.Name, 32);
    r.Text(a.Formula, 256);
    a.CoefficientCount = std::clamp(r.I32(), 0, CMyFormulaDLL::kMaxCoefficients);
    float coefficients[CMyFormulaDLL::kMaxCoefficients];
    for (float& v : coefficients) v = r.F32();
    a.Parameter1 = r.F32();
    a.Parameter2 = r.F32();
    a.First = r.I32();
    a.Last = r.I32();
    r.I32();  // length: the add computes it
    a.Parameter3 = r.I32();
    // The result count, lines and results are what the modify computes.
    if (r.Failed()) return false;
    app_.AddAnalysis(e, sensor, a.Kind, a.First, a.Last, a.Name, a.Formula, a.CoefficientCount, coefficients,
                     a.Parameter1, a.Parameter2, a.Parameter3);
    PauseBetweenRecords();
    if (app_.AnalysisAt(e, sensor, position) == nullptr) return false;
    analyses.push_back(a);
    return true;
  }

  bool LoadSamples(SampleRecord* samples, int count) {
    for (int done = 0; done < count;) {
      const int n = std::min(count - done, kSamplesPerPiece);
      const auto piece = file_.Take(static_cast<std::size_t>(n) * kSampleImageBytes);
      if (piece.empty()) return false;
      ByteReader r(piece);
      for (SampleRecord* s = samples + done; s != samples + done + n; ++s) {
        s->Valid = r.U8();
        r.Skip(3);
        s->Index = r.I32();
        s->Value = r.F32();
        s->Reserved1[0] = r.F32();
        s->Reserved1[1] = r.F32();
        s->Reserved2 = r.I32();
      }
      done += n;
    }
    return true;
  }

  CTessaroApp& app_;
  ChunkedFileReader& file_;
  // Not reset between experiments: an experiment without information records is
  // computed with the interval of the last one read before it.
  float interval_ = kStartInterval;
};

bool EndTagFollows(ChunkedFileReader& file) {
  if (file.Remaining() != kEndTag.size()) return false;
  const auto tag = file.Take(kEndTag.size());
  return !tag.empty() && std::equal(tag.begin(), tag.end(), kEndTag.begin());
}

int LoadBinary(CTessaroApp& app, const QString& path, int kind) {
  LibraryBuffer* b = app.Buffer();
  if (b == nullptr || b->ExperimentStore == nullptr) return 0;
  ChunkedFileReader file(path);
  if (!file.IsOpen() || file.Size() == 0) return 0;

  const auto header = file.Take(static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), kHeaderBytes)));
  if (header.empty()) return 0;
  if (header[0] == '[') {
    // A text file of the old logger: nothing in it can be read as this layout.
    ShowLoadMessage(app, 4,
                    QStringLiteral("This is the old file of our Logger program.\r\nIt cann't load data because it "
                                   "has a problem of memory map."),
                    platform::MB_ICONWARNING);
    return 0;
  }
  if (header.size() < kHeaderBytes) return 0;

  ByteReader r(header);
  std::uint8_t version[4];
  for (auto& v : version) v = r.U8();
  const std::int32_t libraryVersion = r.I32();
  r.I32();  // the kind it was saved with
  const std::int32_t count = r.I32();
  const std::int32_t current = r.I32();
  r.Skip(68 - 20);
  std::int32_t mark[3];
  for (auto& v : mark) v = r.I32();

  if (kind == 0 && !std::equal(std::begin(mark), std::end(mark), std::begin(kDefaultFileMark))) {
    ShowLoadMessage(app, 6,
                    QStringLiteral("It changed the default logger file by user.\r\nPlease connect our distrubutor."),
                    platform::MB_ICONWARNING);
    return 0;
  }
  if (!std::equal(std::begin(version), std::end(version), std::begin(b->FileVersion)) ||
      libraryVersion != b->LibraryVersion) {
    ShowLoadMessage(app, 7,
                    QStringLiteral("It is the former version of logger file.\r\nPlease wait... until converting "
                                   "this version of logger file!!!"),
                    platform::MB_ICONINFORMATION);
  }
  if (file.Remaining() < kEndTag.size() || count < 0 ||
      static_cast<std::uint64_t>(count) > (file.Remaining() - kEndTag.size()) / kExperimentImageBytes) {
    return 0;
  }

  std::vector<Experiment*>& list = b->ExperimentStore->Experiments;
  const std::size_t before = list.size();
  bool ok = true;
  try {
    BinaryLoader loader(app, file);
    for (int e = 0; e < count && ok; ++e) ok = loader.LoadExperiment();
    ok = ok && EndTagFollows(file);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    while (list.size() > before) {
      const std::size_t size = list.size();
      app.RemoveExperiment(static_cast<int>(size) - 1);
      if (list.size() == size) break;
    }
    return 0;
  }
  if (count > 0) {
    // The file's current experiment is a position among its own experiments, which
    // follow those the store already held. One that names none of them (a damaged
    // header) would leave experiments without a current one, which every command of
    // the host needs: the last one loaded is taken instead.
    const int own = (current >= 0 && current < count) ? current : count - 1;
    platform::StoreRelease(b->CurrentExperiment, static_cast<int>(before) + own);
  }
  return 1;
}

}  // namespace

void SetRecordLoadPause(std::chrono::milliseconds pause) {
  g_recordPauseMs.store(static_cast<int>(pause.count()), std::memory_order_relaxed);
}

int CTessaroApp::FileBinaryExperiment(QString path, int save, int kind) {
  return save != 0 ? SaveBinary(*this, path, kind) : LoadBinary(*this, path, kind);
}

int CTessaroApp::FileExperiment(int mode, QString path, int flag, int kind) {
  switch (mode) {
    case 1:
      return FileUnicodeExperiment(std::move(path), flag, kind);
    case 2:
      return ExportTextExperiment(std::move(path), flag, kind);
    default:
      return FileBinaryExperiment(std::move(path), flag, kind);
  }
}

}  // namespace tessaro
