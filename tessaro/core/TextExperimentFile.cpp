// The Unicode text experiment file: its writer, and the entry that writes or reads it.
#include <algorithm>

#include "platform/Numbers.h"
#include "platform/SharedWord.h"
#include "tessaro/core/ReplacingFile.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/core/TextExperimentFormat.h"
#include "tessaro/core/TextExperimentReader.h"

namespace tessaro {

namespace {

using platform::Format;
using textfile::EncodeText;

constexpr float kStartInterval = 0.2f;

class TextFileWriter {
 public:
  TextFileWriter(const CTessaroApp& app, ReplacingFile& file) : app_(app), file_(file) {}

  void Line(QStringView text) {
    file_.AppendUtf16(text);
    file_.AppendUtf16(textfile::kLineEnd);
  }

  void Experiment(int e) {
    tessaro::Experiment& x = *app_.ExperimentAt(e);
    int infos = 0;
    while (app_.ExperimentInfoAt(e, infos) != nullptr) ++infos;
    int sensors = 0;
    while (app_.SensorAt(e, sensors) != nullptr) ++sensors;
    // Rows beyond the arrays do not exist; the count written is the rows written.
    const int rows = std::clamp(platform::LoadAcquire(x.DataCount), 0, kSampleArrayLength);

    Line(u";[Experiment Info]");
    Line(Format(u"%d#%d#%s#%d#%d#%d#%d#%d#%d#%d#%d#%d#%d#%d#%d#", x.Id, x.Valid, EncodeText(GetText(x.Name)), infos,
                sensors, x.StopCount, rows, x.CompareMode, x.CompareRun, x.RunDataCounts[0], x.RunDataCounts[1],
                x.RunDataCounts[2], x.RunDataCounts[3], x.RunDataCounts[4], x.ArrayCount));
    if (infos > 0) {
      Line(u";[Experiment Setting Info]");
      for (int i = 0; i < infos; ++i) Setting(*app_.ExperimentInfoAt(e, i));
    }
    if (sensors > 0) {
      Line(u";[Sensor Info]");
      for (int s = 0; s < sensors; ++s) Sensor(e, s);
    }
    Line(u";[Sensor Data]");
    const QString ruler = QStringLiteral(";") + QString(80, QLatin1Char('='));
    Line(ruler);
    if (sensors > 0) Rows(x, rows);
    Line(ruler);
  }

 private:
  void Setting(const ExperimentInfo& info) {
    const ExperimentSettings& s = info.Settings;
    Line(Format(u"%d#%d#%d#%d#%.6f#%d#%d#%d#%d#%d#%.3f#%d#%d#%.3f#%.3f#%d#%d#%d#%d#%d#%d#%d#%d#", info.Index,
                info.DeviceType, info.DeviceSlot, s.Kind, s.Interval, s.MemoryCode, s.Time, s.OldMode, s.GateCount,
                s.GateSet, s.OldModeValue, s.TriggerOn, s.TriggerChannel, s.TriggerLow, s.TriggerHigh, s.TriggerType,
                0, 0, 0, 0, 0, 0, 0));
    interval_ = s.Interval;
  }

  void Sensor(int e, int position) {
    const ExperimentSensor& s = *app_.SensorAt(e, position);
    int datas = 0;
    while (app_.AnalysisDataAt(e, position, datas) != nullptr) ++datas;
    int analyses = 0;
    while (app_.AnalysisAt(e, position, analyses) != nullptr) ++analyses;
    Line(Format(u"%d#%d#%d#%d#%d#%s#%s#%s#%d#%d#%.4f#%.4f#%d#%d#%d#%d#", s.Index, s.DeviceType, s.DeviceSlot,
                s.ChannelIndex, s.SensorId, EncodeText(GetText(s.Label)), EncodeText(GetText(s.SensorName)),
                EncodeText(GetText(s.Unit)), s.AutoRange, s.Decimals, platform::LoadRelaxed(s.RangeMin),
                platform::LoadRelaxed(s.RangeMax),
                static_cast<std::int32_t>(s.Colour), s.DataCount, datas, analyses));
    if (datas > 0) {
      Line(u";[Sensor Analysis Data ]");
      for (int k = 0; k < datas; ++k) {
        const AnalysisData& d = *app_.AnalysisDataAt(e, position, k);
        Line(Format(u"%d#%d#%d#%d#%.3f#%.3f#%.3f#%.3f#%s#%s#", d.Valid, d.Ints[0], d.Ints[1], d.Ints[2], d.Floats[0],
                    d.Floats[1], d.Value, d.Reciprocal, EncodeText(GetText(d.Texts[0])),
                    EncodeText(GetText(d.Texts[1]))));
      }
    }
    if (analyses > 0) {
      Line(u";[Sensor Analysis]");
      for (int k = 0; k < analyses; ++k) Analysis(*app_.AnalysisAt(e, position, k));
    }
  }

  void Analysis(const tessaro::Analysis& a) {
    const float* c = a.Coefficients;
    Line(Format(u"%d#%d#%s#%s#%d#"
                u"%.3f#%.3f#%.3f#%.3f#%.3f#%.3f#%.3f#%.3f#%.3f#%.3f#%.3f#%.3f#%.3f#%.3f#%.3f#%.3f#"
                u"%.3f#%.3f#%d#%d#%d#%d#%d#",
                a.Valid, a.Kind, EncodeText(GetText(a.Name)), EncodeText(GetText(a.Formula)), a.CoefficientCount,
                c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14], c[15],
                a.Parameter1, a.Parameter2, a.First, a.Last, a.Length, a.Parameter3, a.ResultCount));
  }

  // Eight values a row, whatever the number of sensors; an array the record lacks
  // reads as zeros.
  void Rows(const tessaro::Experiment& x, int rows) {
    const SampleRecord* arrays[kExperimentArrayCount] = {};
    for (std::size_t k = 0; k < std::size(arrays) && k < x.SampleArrays.size(); ++k) arrays[k] = x.SampleArrays[k];
    auto value = [&](int k, int d) { return arrays[k] != nullptr ? arrays[k][d].Value : 0.0f; };
    for (int d = 0; d < rows; ++d) {
      const double time = (d + 1) * static_cast<double>(interval_);
      Line(Format(u"%d,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,", d + 1, time, value(0, d), value(1, d),
                  value(2, d), value(3, d), value(4, d), value(5, d), value(6, d), value(7, d)));
    }
  }

  const CTessaroApp& app_;
  ReplacingFile& file_;
  // The interval of the last setting line written, over the whole file.
  float interval_ = kStartInterval;
};

int WriteTextFile(const CTessaroApp& app, const QString& path, int kind) {
  LibraryBuffer* b = app.Buffer();
  // Nothing to write: the old file stays, and the caller hears of the failure.
  if (b == nullptr || b->ExperimentStore == nullptr) return 0;
  ReplacingFile file(path);
  if (!file.IsOpen()) return 0;
  TextFileWriter writer(app, file);
  int count = 0;
  while (app.ExperimentAt(count) != nullptr) ++count;
  writer.Line(textfile::kTitle);
  writer.Line(textfile::kStartMarker);
  writer.Line(Format(u"[%d.%d.%d.%d]-%d.%d.%d#%d#", static_cast<int>(b->FileVersion[0]),
                     static_cast<int>(b->FileVersion[1]), static_cast<int>(b->FileVersion[2]),
                     static_cast<int>(b->FileVersion[3]), b->LibraryVersion, kind, count,
                     platform::LoadRelaxed(b->CurrentExperiment)));
  for (int e = 0; e < count; ++e) writer.Experiment(e);
  writer.Line(textfile::kEndMarker);
  return file.Commit() ? 1 : 0;
}

}  // namespace

int CTessaroApp::FileUnicodeExperiment(QString path, int save, int kind) {
  return save != 0 ? WriteTextFile(*this, path, kind) : ReadTextExperimentFile(*this, path);
}

}  // namespace tessaro
