// Reading the Unicode text experiment file. The reader finds its way by the counts on
// the record lines alone; headings and rulers are comments. Each record line is taken
// whole: a line with fewer fields than its kind (a file cut inside it) adds nothing, and
// the reader keeps expecting that kind, so the records read before the damage stay.
#include "tessaro/core/TextExperimentReader.h"

#include <QFile>
#include <QStringView>

#include <algorithm>
#include <vector>

#include "platform/Numbers.h"
#include "platform/SharedWord.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/core/TextExperimentFormat.h"

namespace tessaro {

namespace {

constexpr float kStartInterval = 0.2f;
constexpr int kExperimentFields = 15;
constexpr int kSettingFields = 23;
constexpr int kSensorFields = 16;
constexpr int kAnalysisDataFields = 10;
constexpr int kAnalysisFields = 28;
constexpr int kRowFields = 10;

// Fields of one record line, numbered from 1 as the line tables number them.
class Fields {
 public:
  // Every field ends with its separator, so an empty field between two separators is an
  // empty text, kept in its place: dropping it would move every later field of the line
  // and with them the counts the reader goes by. What follows the last separator is a
  // field only when it is not empty.
  explicit Fields(QStringView line) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
      if (textfile::IsFieldSeparator(line[i])) {
        fields_.push_back(line.mid(start, i - start));
        start = i + 1;
      }
    }
    if (start < line.size()) fields_.push_back(line.mid(start));
  }

  int Count() const { return static_cast<int>(fields_.size()); }
  int Int(int n) const { return platform::StrToLong(At(n)); }
  float Real(int n) const { return static_cast<float>(platform::StrToDouble(At(n))); }
  QString Text(int n) const { return textfile::DecodeText(At(n)); }
  QStringView At(int n) const { return fields_[static_cast<std::size_t>(n - 1)]; }

 private:
  std::vector<QStringView> fields_;
};

// sscanf's reading of the version field with "[%d.%d.%d.%d]-%d.%d.%d": the seventh
// number, the experiment count, or 0 when the field does not match that far.
int VersionExperimentCount(QStringView field) {
  static constexpr char16_t kPattern[] = u"[%d.%d.%d.%d]-%d.%d.%d";
  qsizetype at = 0;
  int numbers = 0;
  for (const char16_t* p = kPattern; *p != 0; ++p) {
    if (*p == u'%') {
      qsizetype used = 0;
      const int value = platform::StrToLong(field.mid(at), &used);
      if (used == 0) return 0;
      at += used;
      if (++numbers == 7) return value;
      ++p;  // the 'd'
    } else {
      if (at >= field.size() || field[at] != QChar(*p)) return 0;
      ++at;
    }
  }
  return 0;
}

int ArrayCount(int count) { return std::clamp(count, 0, kSampleArrayLength); }

class TextReader {
 public:
  explicit TextReader(CTessaroApp& app)
      : app_(app), before_(static_cast<int>(app.Buffer()->ExperimentStore->Experiments.size())) {}

  void Line(const Fields& f) {
    switch (expect_) {
      case Expect::Version:
        if (f.Count() >= 2) Version(f);
        break;
      case Expect::Experiment:
        if (f.Count() >= kExperimentFields) ExperimentLine(f);
        break;
      case Expect::Settings:
        if (f.Count() >= kSettingFields) SettingLine(f);
        break;
      case Expect::Sensor:
        if (f.Count() >= kSensorFields) SensorLine(f);
        break;
      case Expect::AnalysisData:
        if (f.Count() >= kAnalysisDataFields) AnalysisDataLine(f);
        break;
      case Expect::Analysis:
        if (f.Count() >= kAnalysisFields) AnalysisLine(f);
        break;
      case Expect::Rows:
        if (f.Count() >= kRowFields) Row(f);
        break;
      case Expect::Done:
        break;
    }
  }

  // The end of the text, wherever it came: analyses read so far are computed from the
  // samples read so far, and the file's current experiment is placed among those read.
  void Finish() {
    ComputeAnalyses();
    if (!versionRead_) return;
    const int read = static_cast<int>(app_.Buffer()->ExperimentStore->Experiments.size()) - before_;
    // A current experiment that names none of those read gives the last one read: the
    // host's commands need a current experiment whenever the store holds any.
    int position = -1;
    if (read > 0) position = before_ + ((fileCurrent_ >= 0 && fileCurrent_ < read) ? fileCurrent_ : read - 1);
    platform::StoreRelease(app_.Buffer()->CurrentExperiment, position);
  }

 private:
  enum class Expect { Version, Experiment, Settings, Sensor, AnalysisData, Analysis, Rows, Done };

  struct PendingAnalysis {
    int Sensor;
    int Position;
    float Interval;
  };

  void Version(const Fields& f) {
    fileExperiments_ = VersionExperimentCount(f.At(1));
    fileCurrent_ = f.Int(2);
    versionRead_ = true;
    expect_ = Expect::Experiment;
  }

  void ExperimentLine(const Fields& f) {
    const int e = app_.AddExperiment(100, QString());
    Experiment* x = app_.ExperimentAt(e);
    if (x == nullptr) {
      expect_ = Expect::Done;
      return;
    }
    e_ = e;
    x_ = x;
    x->Id = f.Int(1);
    x->Valid = f.Int(2);
    SetText(x->Name, f.Text(3));
    settingCount_ = f.Int(4);
    sensorCount_ = f.Int(5);
    x->StopCount = f.Int(6);
    x->DataCount = ArrayCount(f.Int(7));
    x->CompareMode = f.Int(8);
    x->CompareRun = f.Int(9);
    for (int k = 0; k < 5; ++k) x->RunDataCounts[k] = f.Int(10 + k);
    // Field 15, the array count, describes the arrays the add gave the record.
    settingsRead_ = 0;
    sensor_ = 0;
    ++experimentsRead_;
    if (settingCount_ > 0) {
      expect_ = Expect::Settings;
    } else {
      AfterSettings();
    }
  }

  void SettingLine(const Fields& f) {
    app_.AddExperimentInfo(e_);
    if (ExperimentInfo* info = app_.ExperimentInfoAt(e_, x_->InfoCount - 1); info != nullptr) {
      ExperimentSettings& s = info->Settings;
      info->Index = f.Int(1);
      info->DeviceType = f.Int(2);
      info->DeviceSlot = f.Int(3);
      s.Kind = f.Int(4);
      s.Interval = f.Real(5);
      s.MemoryCode = f.Int(6);
      s.Time = f.Int(7);
      s.OldMode = f.Int(8);
      s.GateCount = f.Int(9);
      s.GateSet = f.Int(10);
      s.OldModeValue = f.Real(11);
      s.TriggerOn = f.Int(12);
      s.TriggerChannel = f.Int(13);
      s.TriggerLow = f.Real(14);
      s.TriggerHigh = f.Real(15);
      s.TriggerType = f.Int(16);
    }
    interval_ = f.Real(5);
    if (++settingsRead_ >= settingCount_) AfterSettings();
  }

  void SensorLine(const Fields& f) {
    app_.AddSensor(e_, x_->StopCount);
    // Beyond the eighth sensor the add makes none; its lines are read and left.
    ExperimentSensor* s = x_->SensorCount == sensor_ + 1 ? app_.SensorAt(e_, sensor_) : nullptr;
    if (s != nullptr) {
      s->Index = f.Int(1);
      s->DeviceType = f.Int(2);
      s->DeviceSlot = f.Int(3);
      s->ChannelIndex = f.Int(4);
      s->SensorId = f.Int(5);
      SetText(s->Label, f.Text(6));
      SetText(s->SensorName, f.Text(7));
      SetText(s->Unit, f.Text(8));
      s->AutoRange = f.Int(9);
      s->Decimals = f.Int(10);
      s->RangeMin = s->BaseMin = f.Real(11);
      s->RangeMax = s->BaseMax = f.Real(12);
      s->Colour = static_cast<ColorRef>(f.Int(13));
      s->DataCount = ArrayCount(f.Int(14));
    }
    dataCount_ = f.Int(15);
    analysisCount_ = f.Int(16);
    datasRead_ = 0;
    analysesRead_ = 0;
    AfterSensorLine();
  }

  void AnalysisDataLine(const Fields& f) {
    const int ints[3] = {f.Int(2), f.Int(3), f.Int(4)};
    const float reals[2] = {f.Real(5), f.Real(6)};
    const float value = f.Real(7);
    // Field 8, the reciprocal, is computed from the value again.
    char16_t text1[32];
    char16_t text2[32];
    SetText(text1, f.Text(9));
    SetText(text2, f.Text(10));
    app_.AddAnalysisData(e_, sensor_, ints[0], ints[1], ints[2], reals[0], reals[1], value, text1, text2);
    if (ExperimentSensor* s = app_.SensorAt(e_, sensor_); s != nullptr) {
      app_.ModifyAnalysisData(e_, sensor_, s->AnalysisDataCount - 1, ints[0], ints[1], ints[2], reals[0], reals[1],
                              value, text1, text2);
    }
    if (++datasRead_ < dataCount_) return;
    if (analysisCount_ > 0) {
      expect_ = Expect::Analysis;
    } else {
      NextSensor();
    }
  }

  void AnalysisLine(const Fields& f) {
    app_.AddAnalysis(e_, sensor_, 0, 0, 0, u"", u"x", 0, nullptr, 0.0f, 0.0f, 0);
    ExperimentSensor* s = app_.SensorAt(e_, sensor_);
    Analysis* a = s != nullptr ? app_.AnalysisAt(e_, sensor_, s->AnalysisCount - 1) : nullptr;
    if (a != nullptr) {
      a->Valid = f.Int(1);
      a->Kind = f.Int(2);
      SetText(a->Name, f.Text(3));
      SetText(a->Formula, f.Text(4));
      a->CoefficientCount = std::clamp(f.Int(5), 0, CMyFormulaDLL::kMaxCoefficients);
      for (int k = 0; k < CMyFormulaDLL::kMaxCoefficients; ++k) a->Coefficients[k] = f.Real(6 + k);
      a->Parameter1 = f.Real(22);
      a->Parameter2 = f.Real(23);
      a->First = f.Int(24);
      a->Last = f.Int(25);
      a->Length = f.Int(26);
      a->Parameter3 = f.Int(27);
      a->ResultCount = std::clamp(f.Int(28), 0, 16);
      // Computed once the experiment's samples are in.
      pending_.push_back({sensor_, s->AnalysisCount - 1, interval_});
    }
    if (++analysesRead_ >= analysisCount_) NextSensor();
  }

  void Row(const Fields& f) {
    const int row = f.Int(1);
    if (row >= 1 && row <= kSampleArrayLength) {
      for (int k = 0; k < kExperimentArrayCount && static_cast<std::size_t>(k) < x_->SampleArrays.size(); ++k) {
        if (SampleRecord* array = x_->SampleArrays[static_cast<std::size_t>(k)]; array != nullptr) {
          array[row - 1].Value = f.Real(3 + k);
        }
      }
    }
    if (row == x_->DataCount) EndExperiment();
  }

  void AfterSettings() {
    if (sensorCount_ > 0) {
      expect_ = Expect::Sensor;
    } else {
      EndExperiment();
    }
  }

  void AfterSensorLine() {
    if (dataCount_ > 0) {
      expect_ = Expect::AnalysisData;
    } else if (analysisCount_ > 0) {
      expect_ = Expect::Analysis;
    } else {
      NextSensor();
    }
  }

  void NextSensor() {
    if (++sensor_ < sensorCount_) {
      expect_ = Expect::Sensor;
    } else if (x_->DataCount > 0) {
      expect_ = Expect::Rows;
    } else {
      EndExperiment();
    }
  }

  void EndExperiment() {
    ComputeAnalyses();
    expect_ = experimentsRead_ < fileExperiments_ ? Expect::Experiment : Expect::Done;
  }

  void ComputeAnalyses() {
    for (const PendingAnalysis& p : pending_) {
      if (const Analysis* a = app_.AnalysisAt(e_, p.Sensor, p.Position); a != nullptr) {
        app_.ModifyAnalysis(e_, p.Sensor, p.Position, a->Kind, a->First, a->Last, GetText(a->Name),
                            GetText(a->Formula), a->CoefficientCount, 0, a->Parameter1, a->Parameter2, a->Parameter3,
                            p.Interval);
      }
    }
    pending_.clear();
  }

  CTessaroApp& app_;
  const int before_;
  Expect expect_ = Expect::Version;
  bool versionRead_ = false;
  int fileExperiments_ = 0;
  int fileCurrent_ = -1;
  int experimentsRead_ = 0;
  int e_ = -1;
  Experiment* x_ = nullptr;
  int settingCount_ = 0;
  int sensorCount_ = 0;
  int settingsRead_ = 0;
  int sensor_ = 0;
  int dataCount_ = 0;
  int analysisCount_ = 0;
  int datasRead_ = 0;
  int analysesRead_ = 0;
  float interval_ = kStartInterval;
  std::vector<PendingAnalysis> pending_;
};

QString FromUtf16Le(const QByteArray& bytes) {
  // An odd last byte is half a code unit of a cut file.
  QString text(bytes.size() / 2, Qt::Uninitialized);
  QChar* out = text.data();
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    *out++ = QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return text;
}

}  // namespace

int ReadTextExperimentFile(CTessaroApp& app, const QString& path) {
  if (app.Buffer() == nullptr || app.Buffer()->ExperimentStore == nullptr) return 0;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QString text = FromUtf16Le(file.readAll());
  file.close();

  TextReader reader(app);
  bool first = true;
  int result = 1;
  try {
    qsizetype at = 0;
    while (at < text.size()) {
      if (textfile::IsLineBreak(text[at])) {
        ++at;
        continue;
      }
      qsizetype end = at;
      while (end < text.size() && !textfile::IsLineBreak(text[end])) ++end;
      // Every line ends with its line break; one without it is the cut end of the file.
      if (end == text.size()) break;
      const QStringView line = QStringView(text).mid(at, end - at);
      at = end;
      if (first) {
        first = false;
        continue;
      }
      if (line.startsWith(u';')) continue;
      reader.Line(Fields(line));
    }
  } catch (...) {
    // Out of memory part way: what was read stays, and the caller hears of the failure.
    result = 0;
  }
  reader.Finish();
  return result;
}

}  // namespace tessaro
