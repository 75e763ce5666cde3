// The Unicode text experiment file: its exact lines, the texts that hold its
// separators, and what the reader makes of written and hand-made files.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <string>
#include <vector>

#include "tessaro/tests/files/FileFixture.h"

namespace tessaro::test {
namespace {

QByteArray Utf16(const QString& text) {
  QByteArray bytes;
  for (const QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  return bytes;
}

QString Text(const QByteArray& bytes) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

// Lines as one readable text for comparisons.
std::string Joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

QString Ruler() { return QStringLiteral(";") + QString(80, QLatin1Char('=')); }

class TextFileTest : public FileFixture {
 protected:
  // The file's lines; every line, the last included, must end with CR LF.
  QStringList SaveLines(int kind = 2) {
    const QString path = Path(QStringLiteral("store.txt"));
    EXPECT_EQ(MyFileExperiment(1, path, 1, kind), 1);
    const QString text = Text(ReadAll(path));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
  }

  int ReadText(const QString& text) {
    const QString path = Path(QStringLiteral("read.txt"));
    WriteAll(path, Utf16(text));
    return MyFileExperiment(1, path, 0, 0);
  }
};

TEST_F(TextFileTest, AnEmptyStoreIsFourLines) {
  const QString path = Path(QStringLiteral("empty.txt"));
  ASSERT_EQ(MyFileExperiment(1, path, 1, 0), 1);
  EXPECT_EQ(ReadAll(path), Utf16(QStringLiteral(";@@My Unicode Experiment File@@\r\n;@@My Experiment Start@@\r\n"
                                                "[1.0.0.1]-20100220.0.0#-1#\r\n;@@My Experiment End@@\r\n")));
}

TEST_F(TextFileTest, EveryLineOfAnExperimentInItsFormat) {
  const int e = MyAddExperiment(100, QStringLiteral("Spring"));
  Experiment& x = Exp(e);
  x.DataCount = 2;
  x.RunDataCounts[0] = 2;
  MyAddExperimentInfo(e);
  ExperimentInfo& info = *x.Infos[0];
  info.DeviceSlot = 1;
  ExperimentSettings& s = info.Settings;
  s.Interval = 0.5f;
  s.MemoryCode = 3;
  s.Time = 20;
  s.OldMode = 1;
  s.GateCount = 2;
  s.GateSet = 5;
  s.OldModeValue = 1.25f;
  s.TriggerOn = 1;
  s.TriggerChannel = 2;
  s.TriggerLow = -1.5f;
  s.TriggerHigh = 2.25f;
  s.TriggerType = 3;
  const char16_t* labels[2] = {u"Force sensor", u"Motion"};
  const char16_t* names[2] = {u"Force", u"Distance"};
  const char16_t* units[2] = {u"N", u"m"};
  for (int k = 0; k < 2; ++k) {
    MyAddSensor(e, 100);
    ExperimentSensor& r = *x.Sensors[k];
    r.Index = k;
    r.DeviceSlot = 1;
    r.ChannelIndex = k;
    r.SensorId = 23 + k;
    SetText(r.Label, QStringView(labels[k]));
    SetText(r.SensorName, QStringView(names[k]));
    SetText(r.Unit, QStringView(units[k]));
    r.Decimals = 2;
    r.RangeMin = k == 0 ? -50.0f : 0.0f;
    r.RangeMax = k == 0 ? 50.0f : 5.0f;
    r.Colour = CTessaroApp::SensorColour(k);
  }
  MyAddAnalysisData(e, 0, 7, 8, 9, 0.5f, 1.25f, 2.0f, u"a", u"b");
  MyAddAnalysis(e, 0, 0, 0, 1, u"Fit", u"a*x+b", 2, nullptr, 0.5f, 0.25f, 4);
  Analysis& a = *x.Sensors[0]->Analyses[0];
  a.Kind = 1;
  a.Coefficients[0] = 1.23456f;
  a.Coefficients[1] = -2.0f;
  a.ResultCount = 4;
  x.SampleArrays[0][0].Value = 1.5f;
  x.SampleArrays[0][1].Value = 2.25f;
  x.SampleArrays[1][0].Value = -0.125f;
  x.SampleArrays[1][1].Value = 3.0f;
  x.SampleArrays[5][0].Value = 7.0f;
  buffer_.CurrentExperiment = 0;

  const QStringList expected = {
      QStringLiteral(";@@My Unicode Experiment File@@"),
      QStringLiteral(";@@My Experiment Start@@"),
      QStringLiteral("[1.0.0.1]-20100220.2.1#0#"),
      QStringLiteral(";[Experiment Info]"),
      QStringLiteral("0#1#Spring#1#2#100#2#0#0#2#0#0#0#0#8#"),
      QStringLiteral(";[Experiment Setting Info]"),
      QStringLiteral("0#0#1#0#0.500000#3#20#1#2#5#1.250#1#2#-1.500#2.250#3#0#0#0#0#0#0#0#"),
      QStringLiteral(";[Sensor Info]"),
      QStringLiteral("0#0#1#0#23#Force sensor#Force#N#0#2#-50.0000#50.0000#4210880#2#1#1#"),
      QStringLiteral(";[Sensor Analysis Data ]"),
      QStringLiteral("1#7#8#9#0.500#1.250#2.000#0.500#a#b#"),
      QStringLiteral(";[Sensor Analysis]"),
      QStringLiteral("1#1#Fit#a*x+b#2#1.235#-2.000#") + QStringLiteral("0.000#").repeated(14) +
          QStringLiteral("0.500#0.250#0#1#2#4#4#"),
      QStringLiteral("1#0#1#1#24#Motion#Distance#m#0#2#0.0000#5.0000#4243520#2#0#0#"),
      QStringLiteral(";[Sensor Data]"),
      Ruler(),
      QStringLiteral("1,0.5000,1.5000,-0.1250,0.0000,0.0000,0.0000,7.0000,0.0000,0.0000,"),
      QStringLiteral("2,1.0000,2.2500,3.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,"),
      Ruler(),
      QStringLiteral(";@@My Experiment End@@"),
  };
  EXPECT_EQ(Joined(SaveLines()), Joined(expected));
}

// Experiments without information records or sensors, or without samples, and the
// interval of the time column carried over from the last setting line written.
TEST_F(TextFileTest, BlocksFollowTheirCountsAndTheTimeColumnTheLastInterval) {
  const int bare = MyAddExperiment(100, QStringLiteral("Bare"));
  Exp(bare).DataCount = 5;  // no sensors: no rows
  MakeExperiment(QStringLiteral("Tiny"), {{1}}, 1, 0.123456789f);
  MakeExperiment(QStringLiteral("Idle"), {{0}}, 0);
  const int carried = MyAddExperiment(100, QStringLiteral("Carried"));
  MyAddSensor(carried, 100);
  Exp(carried).DataCount = 2;

  const QStringList lines = SaveLines();
  const auto block = [&](const QString& name) {
    const qsizetype at = lines.indexOf(QRegularExpression(QStringLiteral("\\d+#1#%1#.*").arg(name)));
    return at < 0 ? QStringList() : lines.mid(at - 1);
  };
  EXPECT_EQ(Joined(block(QStringLiteral("Bare")).mid(0, 5)),
            Joined(QStringList{QStringLiteral(";[Experiment Info]"), QStringLiteral("0#1#Bare#0#0#100#5#0#0#0#0#0#0#0#8#"),
                         QStringLiteral(";[Sensor Data]"), Ruler(), Ruler()}));
  const QStringList tiny = block(QStringLiteral("Tiny"));
  ASSERT_GE(tiny.size(), 9);
  EXPECT_TRUE(tiny[3].startsWith(QStringLiteral("0#1#2#0#0.123457#")));
  EXPECT_TRUE(tiny[8].startsWith(QStringLiteral("1,0.1235,")));
  const QStringList idle = block(QStringLiteral("Idle"));
  ASSERT_GE(idle.size(), 9);
  EXPECT_EQ(Joined(idle.mid(6, 3)), Joined(QStringList{QStringLiteral(";[Sensor Data]"), Ruler(), Ruler()}));
  // The last setting line written before it belongs to "Idle", whose interval is 0.5.
  const QStringList last = block(QStringLiteral("Carried"));
  ASSERT_GE(last.size(), 8);
  EXPECT_EQ(last[6], QStringLiteral("1,0.5000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,"));
  EXPECT_EQ(last[7], QStringLiteral("2,1.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,"));
}

TEST_F(TextFileTest, RowsStartFromAPointTwoSecondIntervalUntilASettingLine) {
  const int e = MyAddExperiment(100, QStringLiteral("First"));
  MyAddSensor(e, 100);
  Exp(e).DataCount = 1;
  const QStringList lines = SaveLines();
  EXPECT_TRUE(lines.contains(QStringLiteral("1,0.2000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,")));
}

struct TextForm {
  QString Text;
  QString Written;
};

// Texts that would shift the fields of their line are written escaped; the others as
// they are, so that a reader without the escaped form still reads them.
TEST_F(TextFileTest, TextsWithSeparatorsAreEscapedAndReadBackUnchanged) {
  const TextForm forms[] = {
      {QStringLiteral("Run, #1"), QStringLiteral("%~Run%2C %231")},
      {QString(), QString()},
      {QStringLiteral("50% duty"), QStringLiteral("50% duty")},
      {QStringLiteral("Two\r\nlines"), QStringLiteral("%~Two%0D%0Alines")},
      {QStringLiteral("%~kept"), QStringLiteral("%~%25~kept")},
      {QStringLiteral("%2C"), QStringLiteral("%2C")},
      {QStringLiteral("Temperatur Δ°"), QStringLiteral("Temperatur Δ°")},
  };
  for (const TextForm& form : forms) {
    SCOPED_TRACE(form.Text.toStdString());
    MyClearExperiment();
    const int e = MyAddExperiment(100, form.Text);
    MyAddSensor(e, 100);
    SetText(Exp(e).Sensors[0]->Unit, form.Text);
    MyAddAnalysisData(e, 0, 1, 2, 3, 0.0f, 0.0f, 1.0f, reinterpret_cast<const char16_t*>(form.Text.utf16()), u"end");
    const QStringList lines = SaveLines();
    ASSERT_GE(lines.size(), 9);
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("0#1#") + form.Written + QStringLiteral("#0#1#")));
    // The sensor's label and name are empty.
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("0#0#0#0#0###") + form.Written + QStringLiteral("#0#0#")));
    EXPECT_TRUE(lines[8].endsWith(QStringLiteral("#") + form.Written + QStringLiteral("#end#")));

    MyClearExperiment();
    ASSERT_EQ(MyFileExperiment(1, Path(QStringLiteral("store.txt")), 0, 2), 1);
    ASSERT_EQ(buffer_.ExperimentCount, 1);
    EXPECT_EQ(GetText(Exp(0).Name), form.Text);
    ASSERT_EQ(Exp(0).SensorCount, 1);
    EXPECT_EQ(GetText(Exp(0).Sensors[0]->Unit), form.Text);
    ASSERT_EQ(Exp(0).Sensors[0]->AnalysisDataCount, 1);
    EXPECT_EQ(GetText(Exp(0).Sensors[0]->AnalysisDatas[0]->Texts[0]), form.Text);
    EXPECT_EQ(GetText(Exp(0).Sensors[0]->AnalysisDatas[0]->Texts[1]), QStringLiteral("end"));
  }
}

// Empty texts are common (a new experiment's name, a sensor without label, analysis data
// without texts): each is an empty field, as readers of the file expect, and the fields
// after it stay in their places when the file is read back.
TEST_F(TextFileTest, EmptyTextsAreEmptyFieldsAndReadBackEmpty) {
  const int e = MakeExperiment(QString(), {{4, 1, 1}}, 4);
  ExperimentSensor& sensor = *Exp(e).Sensors[0];
  SetText(sensor.Label, QString());
  SetText(sensor.SensorName, QString());
  SetText(sensor.Unit, QString());
  MyModifyAnalysisData(e, 0, 0, 7, 8, 9, 1.5f, 2.5f, 4.0f, u"", u"");
  MyModifyAnalysis(e, 0, 0, 1, 0, 3, u"", u"a*x+b", 2, 0, 0.5f, 1.5f, 3.0f, 0.5f);
  const float slope = sensor.Analyses[0]->Coefficients[0];

  const QStringList lines = SaveLines();
  EXPECT_FALSE(lines.join(QString()).contains(QStringLiteral("%~")));
  EXPECT_TRUE(lines.contains(QStringLiteral("0#1##1#1#4#4#0#0#0#0#0#0#0#8#"))) << Joined(lines);
  const auto sensorLine = std::find_if(lines.begin(), lines.end(),
                                       [](const QString& l) { return l.startsWith(QStringLiteral("0#1#0#0#20####")); });
  EXPECT_NE(sensorLine, lines.end()) << Joined(lines);
  const auto dataLine = std::find_if(lines.begin(), lines.end(),
                                     [](const QString& l) { return l.startsWith(QStringLiteral("1#7#8#9#")); });
  ASSERT_NE(dataLine, lines.end()) << Joined(lines);
  EXPECT_TRUE(dataLine->endsWith(QStringLiteral("###")));
  const auto analysisLine = std::find_if(lines.begin(), lines.end(),
                                         [](const QString& l) { return l.startsWith(QStringLiteral("1#1##a*x+b#")); });
  EXPECT_NE(analysisLine, lines.end()) << Joined(lines);

  MyClearExperiment();
  ASSERT_EQ(MyFileExperiment(1, Path(QStringLiteral("store.txt")), 0, 2), 1);
  ASSERT_EQ(buffer_.ExperimentCount, 1);
  const Experiment& x = Exp(0);
  EXPECT_EQ(GetText(x.Name), QString());
  EXPECT_EQ(x.DataCount, 4);
  ASSERT_EQ(x.SensorCount, 1);
  const ExperimentSensor& read = *x.Sensors[0];
  EXPECT_EQ(GetText(read.Label), QString());
  EXPECT_EQ(GetText(read.SensorName), QString());
  EXPECT_EQ(GetText(read.Unit), QString());
  EXPECT_EQ(read.SensorId, 20);
  EXPECT_EQ(read.Decimals, 2);
  EXPECT_EQ(read.RangeMax, 10.0f);
  EXPECT_EQ(read.Colour, CTessaroApp::SensorColour(0));
  ASSERT_EQ(read.AnalysisDataCount, 1);
  const AnalysisData& data = *read.AnalysisDatas[0];
  EXPECT_EQ(data.Ints[2], 9);
  EXPECT_EQ(data.Value, 4.0f);
  EXPECT_EQ(GetText(data.Texts[0]), QString());
  EXPECT_EQ(GetText(data.Texts[1]), QString());
  ASSERT_EQ(read.AnalysisCount, 1);
  EXPECT_EQ(GetText(read.Analyses[0]->Name), QString());
  EXPECT_EQ(GetText(read.Analyses[0]->Formula), QStringLiteral("a*x+b"));
  EXPECT_EQ(read.Analyses[0]->Coefficients[0], slope);
  EXPECT_EQ(x.SampleArrays[0][3].Value, SampleValue(e, 0, 3));
}

TEST_F(TextFileTest, SavingWhatAReadGaveGivesTheSameText) {
  MakeExperiment(QStringLiteral("Cooling"), {{20, 2, 1}, {20, 0, 2}}, 20, 0.5f);
  MakeExperiment(QStringLiteral("Empty"), {}, 0);
  MyClearExperimentInfo(1);
  MakeExperiment(QStringLiteral("Short"), {{3}, {0, 1, 0}, {3}}, 3, 0.25f);
  Exp(2).Id = 7;
  buffer_.CurrentExperiment = 2;
  const QByteArray first = Utf16(SaveLines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  const float slope = Exp(0).Sensors[0]->Analyses[0]->Coefficients[0];
  ASSERT_NE(slope, 0.0f);
  MyClearExperiment();
  buffer_.CurrentExperiment = -1;

  ASSERT_EQ(MyFileExperiment(1, Path(QStringLiteral("store.txt")), 0, 2), 1);
  ASSERT_EQ(buffer_.ExperimentCount, 3);
  EXPECT_EQ(buffer_.CurrentExperiment, 2);
  EXPECT_EQ(ExperimentIds(store_), (std::vector<int>{0, 1, 7}));
  // The range read becomes the base range too; the fits come from the rows read.
  EXPECT_EQ(Exp(0).Sensors[0]->BaseMin, -10.0f);
  EXPECT_EQ(Exp(0).Sensors[0]->BaseMax, 10.0f);
  EXPECT_EQ(Exp(0).Sensors[0]->Analyses[0]->Coefficients[0], slope);
  EXPECT_EQ(Exp(0).Sensors[0]->Analyses[0]->ResultCount, 4);
  EXPECT_EQ(GetText(Exp(0).Sensors[0]->Analyses[0]->ResultLines[1]), QStringLiteral("Slope: "));
  EXPECT_EQ(Exp(0).SampleArrays[1][19].Value, SampleValue(0, 1, 19));
  EXPECT_EQ(Utf16(SaveLines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), first);
}

// A file of the specified form made by hand: a byte-order mark in its first line,
// comments anywhere, times that do not match, fewer experiments announced than held.
TEST_F(TextFileTest, AHandMadeFileReadsByItsCounts) {
  MakeExperiment(QStringLiteral("Before"), {}, 0);
  const QString file = QStringLiteral(
      "\xFEFF;any first line\r\n"
      "; a comment\r\n"
      "[1.0.0.1]-20100220.2.1#0#\r\n"
      "5#1#Hand#1#1#10#2#0#0#2#0#0#0#0#8#\r\n"
      "0#0#1#0#0.250000#0#20#0#1#0#2.500#0#1#-2.500#2.500#0#0#0#0#0#0#0#0#\r\n"
      "; the sensor\r\n"
      "0#0#1#2#7#Long name#Short#U#1#3#-1.5000#1.5000#255#2#1#1#\r\n"
      "1#4#5#6#0.500#1.000#4.000#9.000#t1#t2#\r\n"
      "1#1#Line#a*x+b#2#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0#0.000#0.000#0#1#2#0#4#\r\n"
      "1,99.0,1.5,0,0,0,0,0,0,0.5,\r\n"
      "2,-3.0,4.5,0,0,0,0,0,0,0.25,\r\n"
      "6#1#Ignored#0#0#10#0#0#0#0#0#0#0#0#8#\r\n");
  ASSERT_EQ(ReadText(file), 1);
  ASSERT_EQ(buffer_.ExperimentCount, 2);
  EXPECT_EQ(buffer_.CurrentExperiment, 1);
  const Experiment& x = Exp(1);
  EXPECT_EQ(x.Id, 5);
  EXPECT_EQ(GetText(x.Name), QStringLiteral("Hand"));
  EXPECT_EQ(x.StopCount, 10);
  EXPECT_EQ(x.DataCount, 2);
  ASSERT_EQ(x.InfoCount, 1);
  EXPECT_EQ(x.Infos[0]->Settings.Interval, 0.25f);
  EXPECT_EQ(x.Infos[0]->Settings.GateCount, 1);
  EXPECT_EQ(x.Infos[0]->Settings.StopCount, ExperimentSettings().StopCount);
  ASSERT_EQ(x.SensorCount, 1);
  const ExperimentSensor& s = *x.Sensors[0];
  EXPECT_EQ(s.SensorId, 7);
  EXPECT_EQ(GetText(s.Label), QStringLiteral("Long name"));
  EXPECT_EQ(s.BaseMin, -1.5f);
  EXPECT_EQ(s.Colour, 255u);
  ASSERT_EQ(s.AnalysisDataCount, 1);
  EXPECT_EQ(s.AnalysisDatas[0]->Reciprocal, 0.25f);
  ASSERT_EQ(s.AnalysisCount, 1);
  // A line through (0, 1.5) and (1, 4.5), from the rows after the analysis line.
  EXPECT_FLOAT_EQ(s.Analyses[0]->Coefficients[0], 3.0f);
  EXPECT_FLOAT_EQ(s.Analyses[0]->Coefficients[1], 1.5f);
  EXPECT_EQ(x.SampleArrays[0][1].Value, 4.5f);
  EXPECT_EQ(x.SampleArrays[7][0].Value, 0.5f);
  EXPECT_EQ(x.SampleArrays[0][1].Index, 1);
}

// A version line whose current experiment names none of those read gives the last one
// read; the file's own current experiment is placed among those read.
TEST_F(TextFileTest, ACurrentExperimentOutsideTheFileReadsAsItsLast) {
  MakeExperiment(QStringLiteral("One"), {{3}}, 3);
  MakeExperiment(QStringLiteral("Two"), {{3}}, 3);
  buffer_.CurrentExperiment = 0;
  QStringList lines = SaveLines();
  ASSERT_EQ(lines[2], QStringLiteral("[1.0.0.1]-20100220.2.2#0#"));
  MakeExperiment(QStringLiteral("Kept"), {}, 0);

  const struct {
    const char* current;
    int position;
  } cases[] = {{"255", 4}, {"-1", 4}, {"2", 4}, {"2147483647", 4}, {"-2147483648", 4}, {"0", 3}, {"1", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    lines[2] = QStringLiteral("[1.0.0.1]-20100220.2.2#%1#").arg(QLatin1String(c.current));
    buffer_.CurrentExperiment = 0;
    ASSERT_EQ(ReadText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), 1);
    ASSERT_EQ(buffer_.ExperimentCount, 5);
    EXPECT_EQ(buffer_.CurrentExperiment, c.position);
    EXPECT_EQ(GetText(Exp(4).Name), QStringLiteral("Two"));
    MyRemoveExperiment(4);
    MyRemoveExperiment(3);
  }
}

TEST_F(TextFileTest, ReadingAFileTwiceAppendsItTwice) {
  MakeExperiment(QStringLiteral("Twice"), {{2}}, 2);
  Exp(0).Id = 3;
  buffer_.CurrentExperiment = 0;
  const QString path = Path(QStringLiteral("twice.txt"));
  ASSERT_EQ(MyFileExperiment(1, path, 1, 2), 1);
  MyClearExperiment();
  ASSERT_EQ(MyFileExperiment(1, path, 0, 2), 1);
  ASSERT_EQ(MyFileExperiment(1, path, 0, 2), 1);
  EXPECT_EQ(ExperimentIds(store_), (std::vector<int>{3, 3}));
  EXPECT_EQ(buffer_.CurrentExperiment, 1);
}

// Bounds that the arrays and records set on what a file may say.
TEST_F(TextFileTest, CountsAndRowsBeyondTheArraysAreBounded) {
  const QString sensor = QStringLiteral("0#0#0#0#1#L#N#U#0#1#0#1#0#70000#0#0#\r\n");
  QString file = QStringLiteral(";\r\n[1.0.0.1]-20100220.2.1#0#\r\n0#1#Big#0#9#10#70000#0#0#0#0#0#0#0#8#\r\n") +
                 sensor.repeated(9) + QStringLiteral("0,0,1,1,1,1,1,1,1,1,\r\n70000,0,1,1,1,1,1,1,1,1,\r\n") +
                 QStringLiteral("65536,0,2,2,2,2,2,2,2,2,\r\n");
  ASSERT_EQ(ReadText(file), 1);
  ASSERT_EQ(buffer_.ExperimentCount, 1);
  const Experiment& x = Exp(0);
  EXPECT_EQ(x.DataCount, kSampleArrayLength);
  EXPECT_EQ(x.SensorCount, kExperimentArrayCount);
  EXPECT_EQ(x.Sensors[0]->DataCount, kSampleArrayLength);
  EXPECT_EQ(x.SampleArrays[7][kSampleArrayLength - 1].Value, 2.0f);
  EXPECT_EQ(x.SampleArrays[0][0].Value, 0.0f);
}

TEST_F(TextFileTest, WithoutALibraryBufferNothingIsWrittenOrRead) {
  const QString path = Path(QStringLiteral("kept.txt"));
  ASSERT_EQ(MyFileExperiment(1, path, 1, 2), 1);
  const QByteArray before = ReadAll(path);
  MySetLibraryBuffer(nullptr);
  EXPECT_EQ(MyFileExperiment(1, path, 1, 2), 0);
  EXPECT_EQ(MyFileExperiment(1, path, 0, 2), 0);
  MySetLibraryBuffer(&buffer_);
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_EQ(MyFileExperiment(1, Path(QStringLiteral("missing/x.txt")), 1, 2), 0);
  EXPECT_EQ(MyFileExperiment(1, Path(QStringLiteral("missing.txt")), 0, 2), 0);
}

}  // namespace
}  // namespace tessaro::test
