// Experiments and their parts: add, change, remove and clear, with their results, ids,
// counts, bounds and text lengths.
#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tessaro/core/TessaroApp.h"
#include "tessaro/tests/store/StoreFixture.h"

namespace tessaro::test {
namespace {

using ExperimentStoreTest = StoreFixture;

// MyAddExperiment returns the position of the new experiment in the list: 0 for the first, 1 for
// the second. On an empty store that equals the id, but the two part once something has been
// removed.
TEST_F(ExperimentStoreTest, AddExperimentBuildsTheRecordAndItsEightArrays) {
  EXPECT_EQ(MyAddExperiment(120, QStringLiteral("Cooling water")), 0);
  ASSERT_EQ(buffer_.ExperimentCount, 1);
  const Experiment& e = Exp(0);
  EXPECT_EQ(e.Id, 0);
  EXPECT_EQ(e.Valid, 1);
  EXPECT_EQ(GetText(e.Name), QStringLiteral("Cooling water"));
  EXPECT_EQ(e.StopCount, 120);
  EXPECT_EQ(e.DataCount, 0);
  EXPECT_EQ(e.InfoCount, 0);
  EXPECT_EQ(e.SensorCount, 0);
  EXPECT_EQ(e.ArrayCount, 8);
  EXPECT_EQ(e.ClosingWords[0], 1);
  ASSERT_EQ(e.SampleArrays.size(), 8u);
  for (const SampleRecord* array : e.SampleArrays) {
    // Both ends and two inner records stand for the whole array. A fresh record is valid, holds
    // its own position as Index and a Value of 0, so an array that was merely zeroed would fail
    // here.
    for (int i : {0, 1, 4097, kSampleArrayLength - 1}) {
      EXPECT_EQ(array[i].Valid, 1);
      EXPECT_EQ(array[i].Index, i);
      EXPECT_EQ(array[i].Value, 0.0f);
    }
  }
  EXPECT_EQ(MyAddExperiment(5, QStringLiteral("Second")), 1);
  EXPECT_EQ(buffer_.ExperimentCount, 2);
}

// The arrays start alike but share nothing: what is written into one record (a sample, a
// loaded file's index) shows in no other array, of this experiment, of another, or of one
// added later.
TEST_F(ExperimentStoreTest, WritesStayInTheirOwnArray) {
  ASSERT_EQ(MyAddExperiment(10, QStringLiteral("First")), 0);
  ASSERT_EQ(MyAddExperiment(10, QStringLiteral("Second")), 1);
  // This reference is used again after the third add below, so an experiment record has to stay at
  // its address while the list grows.
  Experiment& first = Exp(0);
  for (int i : {0, 4097, kSampleArrayLength - 1}) {
    first.SampleArrays[2][i].Value = 2.5f;
    // At i = 0 the negated index is still 0, so there the changed Value and Valid are what would
    // betray a shared array. At 4097 and at the last record all three fields differ from a fresh
    // one.
    first.SampleArrays[2][i].Index = -i;
    first.SampleArrays[2][i].Valid = 0;
  }
  // Added after the writes on purpose: if new arrays were filled from an array already in use, the
  // third experiment would start with 2.5, negative indexes and cleared Valid flags.
  ASSERT_EQ(MyAddExperiment(10, QStringLiteral("Third")), 2);
  for (int e = 0; e < 3; ++e) {
    for (int a = 0; a < kExperimentArrayCount; ++a) {
      if (e == 0 && a == 2) continue;
      SCOPED_TRACE(testing::Message() << "experiment " << e << " array " << a);
      const SampleRecord* array = Exp(e).SampleArrays[static_cast<std::size_t>(a)];
      for (int i : {0, 4097, kSampleArrayLength - 1}) {
        EXPECT_EQ(array[i].Valid, 1);
        EXPECT_EQ(array[i].Index, i);
        EXPECT_EQ(array[i].Value, 0.0f);
      }
    }
  }
  EXPECT_EQ(first.SampleArrays[2][4097].Value, 2.5f);
  EXPECT_EQ(first.SampleArrays[2][4097].Index, -4097);
  // The neighbour of a written record still has its own index, so the writes touched single
  // records and not a run of them.
  EXPECT_EQ(first.SampleArrays[2][4098].Index, 4098);
}

// One case of id assignment. Removals are applied one after another, so a later position refers to
// the list as already shortened: with ids 0 to 4, removing position 1 leaves 0, 2, 3, 4, and
// removing position 2 then takes id 3, leaving 0, 2, 4.
struct IdCase {
  const char* name;
  int adds;
  std::vector<int> removals;  // positions, in turn
  std::vector<int> idsAfterOneMoreAdd;
};

// The lowest unused id is given out again, but the new experiment goes to the end of the list. The
// list is therefore not sorted by id: with 0, 1, 3 present, the next add yields 0, 1, 3, 2.
TEST_F(ExperimentStoreTest, NewExperimentsTakeTheLowestFreeId) {
  const IdCase cases[] = {
      {"fresh", 3, {}, {0, 1, 2, 3}},
      {"gap at 2", 4, {2}, {0, 1, 3, 2}},
      {"first removed", 3, {0}, {1, 2, 0}},
      {"two gaps, lowest first", 5, {1, 2}, {0, 2, 4, 1}},
      {"all removed", 2, {0, 0}, {0}},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.name);
    MyClearExperiment();
    for (int i = 0; i < c.adds; ++i) MyAddExperiment(10, QStringLiteral("x"));
    for (int position : c.removals) MyRemoveExperiment(position);
    // The result is the last position, not the id. In the case with the gap at 2 the call returns
    // 3 while the new experiment carries id 2.
    EXPECT_EQ(MyAddExperiment(10, QStringLiteral("x")), static_cast<int>(c.idsAfterOneMoreAdd.size()) - 1);
    EXPECT_EQ(ExperimentIds(store_), c.idsAfterOneMoreAdd);
  }
}

// MyRemoveExperiment returns the number of experiments left, and does so for a position out of
// range too. A result of 3 from a list of three thus means that nothing was removed. The remaining
// experiments move up but keep their ids.
TEST_F(ExperimentStoreTest, RemoveExperimentKeepsIdsAndChecksThePosition) {
  struct Case {
    int position;
    int result;
    std::vector<int> ids;
  };
  const Case cases[] = {{0, 2, {1, 2}}, {2, 2, {0, 1}}, {1, 2, {0, 2}}, {3, 3, {0, 1, 2}}, {-1, 3, {0, 1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    MyClearExperiment();
    for (int i = 0; i < 3; ++i) AddExperimentWithSensors(2);
    EXPECT_EQ(MyRemoveExperiment(c.position), c.result);
    EXPECT_EQ(buffer_.ExperimentCount, c.result);
    EXPECT_EQ(ExperimentIds(store_), c.ids);
  }
}

// After a clear, CurrentExperiment can point past the end of the list, here 2 with no experiments
// at all. Code that uses it has to check it against the list first.
TEST_F(ExperimentStoreTest, ClearExperimentEmptiesTheStoreButLeavesTheCurrentIndex) {
  for (int i = 0; i < 3; ++i) AddExperimentWithSensors(3);
  MyAddAnalysisData(1, 0, 1, 2, 3, 1.0f, 2.0f, 4.0f, u"t", u"u");
  buffer_.CurrentExperiment = 2;
  MyClearExperiment();
  EXPECT_TRUE(store_.Experiments.empty());
  EXPECT_EQ(buffer_.ExperimentCount, 0);
  EXPECT_EQ(buffer_.CurrentExperiment, 2);
  EXPECT_EQ(MyAddExperiment(1, QStringLiteral("again")), 0);
  EXPECT_EQ(Exp(0).Id, 0);
}

// The host may have written a count that its list does not hold.
TEST_F(ExperimentStoreTest, ACountBeyondTheListReachesNothing) {
  AddExperimentWithSensors(1);
  buffer_.ExperimentCount = 5;
  // Both counts now promise more than the lists hold. The positions used below lie inside the
  // counts but outside the lists, so an operation that checked its position against the count
  // would reach past the end.
  Exp(0).SensorCount = 4;
  MyAddSensor(3, 0);
  MyModifySensor(0, 2, 100);
  MyRemoveSensor(0, 3);
  // The result is the true list size, 1, and not the 5 written above.
  EXPECT_EQ(MyRemoveExperiment(4), 1);
  EXPECT_EQ(Exp(0).Sensors.size(), 1u);
  EXPECT_EQ(TheApp().SensorAt(0, 1), nullptr);
  EXPECT_EQ(TheApp().ExperimentAt(1), nullptr);
}

// The second argument selects what is written. 1 stores user, object and result but not the name;
// 4, 5 and 6 leave these four texts alone; the other tested values, 0, 7 and -3, store the name.
// Unknown values therefore act as a rename and are not ignored.
TEST_F(ExperimentStoreTest, ModifyExperimentDispatchesOnWhat) {
  struct Case {
    int what;
    const char16_t* name;
    const char16_t* user;
    const char16_t* object;
    const char16_t* result;
  };
  const Case cases[] = {
      {0, u"N", u"", u"", u""},          {1, u"Old", u"U", u"O", u"R"},  {4, u"Old", u"", u"", u""},
      {5, u"Old", u"", u"", u""},        {6, u"Old", u"", u"", u""},     {7, u"N", u"", u"", u""},
      {-3, u"N", u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MyClearExperiment();
    AddExperimentWithSensors(1);
    // The known old name tells a field that was left alone from one that was written.
    SetText(Exp(0).Name, u"Old");
    MyModifyExperiment(0, c.what, 0, 0, 100, QStringLiteral("N"), QStringLiteral("U"), QStringLiteral("O"),
                       QStringLiteral("R"), 0);
    EXPECT_EQ(GetText(Exp(0).Name), QString::fromUtf16(c.name));
    EXPECT_EQ(GetText(Exp(0).UserName), QString::fromUtf16(c.user));
    EXPECT_EQ(GetText(Exp(0).Object), QString::fromUtf16(c.object));
    EXPECT_EQ(GetText(Exp(0).Result), QString::fromUtf16(c.result));
  }
  // An experiment that does not exist takes nothing.
  MyModifyExperiment(1, 0, 0, 0, 100, QStringLiteral("Z"), {}, {}, {}, 0);
  // The N comes from the last table case, whose selector -3 wrote the name. The call for
  // experiment 1 must not have replaced it with Z.
  EXPECT_EQ(GetText(Exp(0).Name), QStringLiteral("N"));
}

TEST_F(ExperimentStoreTest, TextsAreCutToTheirFieldLeavingRoomForTheZero) {
  MyAddExperiment(1, QString(300, QLatin1Char('n')));
  // The result text is the boundary case: it has 4096 characters, and one is dropped so that the
  // closing zero fits at index 4095. The other texts are far longer than their fields.
  MyModifyExperiment(0, 1, 0, 0, 1, {}, QString(40, QLatin1Char('u')), QString(5000, QLatin1Char('o')),
                     QString(4096, QLatin1Char('r')), 0);
  const Experiment& e = Exp(0);
  EXPECT_EQ(GetText(e.Name), QString(127, QLatin1Char('n')));
  EXPECT_EQ(GetText(e.UserName), QString(31, QLatin1Char('u')));
  EXPECT_EQ(GetText(e.Object), QString(4095, QLatin1Char('o')));
  EXPECT_EQ(GetText(e.Result), QString(4095, QLatin1Char('r')));
  EXPECT_EQ(e.Name[127], 0);
  EXPECT_EQ(e.Result[4095], 0);
}

TEST_F(ExperimentStoreTest, AddSensorStopsAtTheEighth) {
  const int e = MyAddExperiment(100, QStringLiteral("x"));
  // Set before the adds because a new sensor takes its DataCount from the experiment at the moment
  // it is added. That keeps the sensors in step with samples already held.
  Exp(e).DataCount = 30;
  // The ninth and tenth adds are ignored without an error, so a caller learns of the limit only
  // from SensorCount or the list.
  for (int i = 0; i < 10; ++i) MyAddSensor(e, 100);
  EXPECT_EQ(Exp(e).SensorCount, 8);
  ASSERT_EQ(Exp(e).Sensors.size(), 8u);
  for (const ExperimentSensor* s : Exp(e).Sensors) {
    EXPECT_EQ(s->DataCount, 30);
    EXPECT_EQ(s->AnalysisDataCount, 0);
    EXPECT_EQ(s->AnalysisCount, 0);
    EXPECT_EQ(s->Valid, 1);
  }
}

// What the add-data launcher does with a full live list: sensor j from live channel j,
// and no more sensors than the experiment has sample arrays.
TEST_F(ExperimentStoreTest, AnExperimentBuiltFromSixteenLiveChannelsTakesTheFirstEight) {
  live_.ActiveChannelCount = kLiveChannelCount;
  for (int c = 0; c < kLiveChannelCount; ++c) Live(c).SensorId = 100 + c;
  const int e = MyAddExperiment(live_.StopCount, QStringLiteral("full"));
  // From c = 8 on, neither call has an effect: the add finds the sensor list full, and the modify
  // names a position the list does not hold. The loop needs no bound of its own for that reason.
  for (int c = 0; c < kLiveChannelCount; ++c) {
    MyAddSensor(e, live_.StopCount);
    MyModifySensor(e, c, live_.StopCount);
  }
  ASSERT_EQ(Exp(e).SensorCount, 8);
  for (int j = 0; j < 8; ++j) EXPECT_EQ(Exp(e).Sensors[j]->SensorId, 100 + j);
}

TEST_F(ExperimentStoreTest, AddExperimentInfoNumbersByListSize) {
  const int e = MyAddExperiment(100, QStringLiteral("x"));
  for (int i = 0; i < 3; ++i) MyAddExperimentInfo(e);
  MyAddExperimentInfo(e + 1);
  MyAddExperimentInfo(-1);
  ASSERT_EQ(Exp(e).InfoCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Exp(e).Infos[i]->Index, i);
  // Index is the list size at the time of the add and is not renumbered later. Removing the first
  // of three leaves indexes 1 and 2; the next entry is added to a list of two and gets Index 2 as
  // well, so Index does not identify an entry after a removal.
  MyRemoveExperimentInfo(e, 0);
  MyAddExperimentInfo(e);
  EXPECT_EQ(Exp(e).Infos[2]->Index, 2);
}

TEST_F(ExperimentStoreTest, ModifyExperimentInfoCopiesTheLiveEntryOfItsPosition) {
  const int e = MyAddExperiment(100, QStringLiteral("x"));
  for (int i = 0; i < 5; ++i) MyAddExperimentInfo(e);
  // The source is the live device at the same position as the information entry, here 1. The stop
  // count passed below equals the experiment's own 100, so the copy is tested apart from any
  // change of stop count.
  ExperimentInfo& source = *live_.Devices[1];
  source.DeviceType = kUsbSensors;
  source.DeviceSlot = 0;
  source.Settings.Interval = 0.05f;
  source.Settings.ScopeCount = 250;
  MyModifyExperimentInfo(e, 1, 100);
  const ExperimentInfo& info = *Exp(e).Infos[1];
  EXPECT_EQ(info.Index, 1);
  EXPECT_EQ(info.DeviceType, kUsbSensors);
  EXPECT_EQ(info.Settings.Interval, 0.05f);
  EXPECT_EQ(info.Settings.ScopeCount, 250);
  // Position 4 has no live entry and stays as it was added.
  MyModifyExperimentInfo(e, 4, 100);
  EXPECT_EQ(Exp(e).Infos[4]->Index, 4);
  EXPECT_EQ(Exp(e).Infos[4]->Settings.ScopeCount, 200);
}

// One change of stop count. The samples are dropped when the new stop count is smaller than the
// number held: 50 is below 80 and empties the counts, while 80 is not below 80 and keeps them.
struct StopCountCase {
  const char* name;
  int stopCount;
  int dataCount;  // after the change
  int sensorDataCount;
};

// The experiment held 80 samples of a stop count of 100.
const StopCountCase kStopCountCases[] = {
    {"same stop count", 100, 80, 80},
    {"below the samples", 50, 0, 0},
    {"equal to the samples", 80, 80, 80},
    {"above the samples", 200, 80, 80},
};

// Information and sensor changes both carry a stop count and must treat it alike, so the same
// table runs through both functions.
TEST_F(ExperimentStoreTest, AChangedStopCountBelowTheSamplesEmptiesTheExperiment) {
  using Modify = void (*)(int, int, int);
  const std::pair<const char*, Modify> operations[] = {{"information", MyModifyExperimentInfo},
                                                       {"sensor", MyModifySensor}};
  for (const auto& [operation, modify] : operations) {
    for (const StopCountCase& c : kStopCountCases) {
      SCOPED_TRACE(std::string(operation) + ": " + c.name);
      MyClearExperiment();
      const int e = AddExperimentWithSensors(3, 100);
      MyAddExperimentInfo(e);
      Exp(e).DataCount = 80;
      for (ExperimentSensor* s : Exp(e).Sensors) s->DataCount = 80;
      // Just entry 0 is modified, yet the counts of the three sensors are checked afterwards,
      // because the stop count belongs to the whole experiment. Sensor 0 also keeps its 80 samples
      // when it takes over its live channel, unless the new stop count is too small.
      modify(e, 0, c.stopCount);
      EXPECT_EQ(Exp(e).StopCount, c.stopCount);
      EXPECT_EQ(Exp(e).DataCount, c.dataCount);
      for (const ExperimentSensor* s : Exp(e).Sensors) EXPECT_EQ(s->DataCount, c.sensorDataCount);
    }
  }
}

TEST_F(ExperimentStoreTest, ModifySensorTakesItsLiveChannel) {
  ChannelInfo& c = Live(2);
  c.DeviceType = kSerialInterface;
  c.DeviceSlot = 1;
  c.ChannelIndex = 5;
  c.SensorId = 23;
  c.Decimals = 3;
  // Selects the third range, so -50 to 150 must arrive in both the Range and the Base fields. The
  // first range has different limits, which shows that the index is really used.
  c.RangeIndex = 2;
  c.Ranges[0][0] = -1;
  c.Ranges[0][1] = 1;
  c.Ranges[2][0] = -50;
  c.Ranges[2][1] = 150;
  SetText(c.Label, QString(100, QLatin1Char('L')));
  SetText(c.SensorName, u"Temperature");
  SetText(c.Unit, u"°C");
  const int e = AddExperimentWithSensors(3);
  ExperimentSensor& s = *Exp(e).Sensors[2];
  // Values other than zero make it visible that modifying a sensor resets AutoRange and Reserved,
  // which are not taken over from the channel settings above.
  s.AutoRange = 1;
  s.Reserved[1] = 9;
  MyModifySensor(e, 2, 100);
  EXPECT_EQ(s.Index, 2);
  EXPECT_EQ(s.DeviceType, kSerialInterface);
  EXPECT_EQ(s.DeviceSlot, 1);
  EXPECT_EQ(s.ChannelIndex, 5);
  EXPECT_EQ(s.SensorId, 23);
  EXPECT_EQ(s.AutoRange, 0);
  EXPECT_EQ(s.Decimals, 3);
  EXPECT_EQ(s.RangeMin, -50);
  EXPECT_EQ(s.RangeMax, 150);
  EXPECT_EQ(s.BaseMin, -50);
  EXPECT_EQ(s.BaseMax, 150);
  // The colour follows from the sensor's position in the experiment: position 2 gets the third
  // entry of the colour table.
  EXPECT_EQ(s.Colour, Rgb(64, 64, 192));
  EXPECT_EQ(GetText(s.Label), QString(63, QLatin1Char('L')));
  EXPECT_EQ(GetText(s.SensorName), QStringLiteral("Temperature"));
  EXPECT_EQ(GetText(s.Unit), QStringLiteral("°C"));
  EXPECT_EQ(s.Valid, 1);
  EXPECT_EQ(s.Reserved[1], 0);

  // Range index -1 means the first range.
  c.RangeIndex = -1;
  MyModifySensor(e, 2, 100);
  EXPECT_EQ(s.RangeMin, -1);
  EXPECT_EQ(s.BaseMax, 1);
}

// The old analyses must not come back behind the next add, which counts the list.
TEST_F(ExperimentStoreTest, ModifySensorDropsTheAnalysesOfTheOldChannel) {
  const int e = AddExperimentWithSensors(1);
  const float coefficients[2] = {1, 2};
  MyAddAnalysisData(e, 0, 0, 0, 0, 0, 0, 2.0f, u"a", u"b");
  MyAddAnalysis(e, 0, 0, 0, 9, u"Fit", u"a+b*x", 2, coefficients, 0, 0, 0);
  MyModifySensor(e, 0, 100);
  const ExperimentSensor& s = *Exp(e).Sensors[0];
  EXPECT_EQ(s.AnalysisDataCount, 0);
  EXPECT_EQ(s.AnalysisCount, 0);
  MyAddAnalysis(e, 0, 0, 0, 9, u"New", u"a", 1, coefficients, 0, 0, 0);
  // An add takes the count from the list size. If the modify had zeroed the count but left the old
  // entry in the list, this would be 2 and Analyses[0] would still be the one named Fit.
  ASSERT_EQ(s.AnalysisCount, 1);
  EXPECT_EQ(GetText(s.Analyses[0]->Name), QStringLiteral("New"));
}

TEST_F(ExperimentStoreTest, SensorColoursFollowTheTable) {
  const ColorRef table[16] = {
      Rgb(192, 64, 64), Rgb(64, 192, 64), Rgb(64, 64, 192), Rgb(64, 212, 212), Rgb(192, 32, 32), Rgb(32, 192, 32),
      Rgb(32, 32, 192), Rgb(192, 32, 192), Rgb(128, 16, 16), Rgb(16, 128, 16), Rgb(16, 16, 128), Rgb(16, 128, 128),
      Rgb(192, 64, 16), Rgb(16, 192, 64), Rgb(16, 192, 192), Rgb(192, 16, 192)};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(CTessaroApp::SensorColour(i), table[i]) << i;
  // Red 192 is C0 in the lowest byte, green 64 is 40 in the next and blue 16 is 10 in the third.
  EXPECT_EQ(Rgb(192, 64, 16), 0x001040C0u);  // COLORREF is 0x00BBGGRR
  // Positions outside the sixteen entries give 0, which is black, and do not wrap round to the
  // start of the table.
  EXPECT_EQ(CTessaroApp::SensorColour(16), 0u);
  EXPECT_EQ(CTessaroApp::SensorColour(-1), 0u);

  const int e = AddExperimentWithSensors(8);
  for (int j = 0; j < 8; ++j) MyModifySensor(e, j, 100);
  // An experiment holds at most eight sensors, so the sensors themselves reach just the first half
  // of the table. The second half is covered by the direct calls above.
  for (int j = 0; j < 8; ++j) EXPECT_EQ(Exp(e).Sensors[j]->Colour, table[j]) << j;
}

TEST_F(ExperimentStoreTest, AnalysisDataKeepsItsValuesAndTheReciprocal) {
  const int e = AddExperimentWithSensors(2);
  const std::u16string longText(40, u't');
  MyAddAnalysisData(e, 1, 7, 8, 9, 1.5f, 2.5f, 4.0f, u"first", longText.c_str());
  ASSERT_EQ(Exp(e).Sensors[1]->AnalysisDataCount, 1);
  const AnalysisData& d = *Exp(e).Sensors[1]->AnalysisDatas[0];
  EXPECT_EQ(d.Valid, 1);
  EXPECT_EQ(d.Ints[0], 7);
  EXPECT_EQ(d.Ints[2], 9);
  EXPECT_EQ(d.Floats[0], 1.5f);
  EXPECT_EQ(d.Floats[1], 2.5f);
  EXPECT_EQ(d.Value, 4.0f);
  // The reciprocal is derived from the last number passed: 1 / 4 = 0.25. The test values are
  // powers of two with exact reciprocals, so plain equality is enough.
  EXPECT_EQ(d.Reciprocal, 0.25f);
  EXPECT_EQ(GetText(d.Texts[0]), QStringLiteral("first"));
  EXPECT_EQ(GetText(d.Texts[1]), QString(31, QLatin1Char('t')));

  // A modify replaces the whole record in place, which is why the reference d stays usable. The
  // reciprocal is computed anew as 1 / -8 = -0.125, and a null text empties the field instead of
  // keeping the old one.
  MyModifyAnalysisData(e, 1, 0, 1, 2, 3, 0.5f, 0.75f, -8.0f, nullptr, u"second");
  EXPECT_EQ(d.Ints[1], 2);
  EXPECT_EQ(d.Floats[1], 0.75f);
  EXPECT_EQ(d.Reciprocal, -0.125f);
  EXPECT_EQ(GetText(d.Texts[0]), QString());
  EXPECT_EQ(GetText(d.Texts[1]), QStringLiteral("second"));

  MyModifyAnalysisData(e, 1, 1, 0, 0, 0, 0, 0, 1.0f, u"x", u"y");  // no such record
  MyAddAnalysisData(e, 2, 0, 0, 0, 0, 0, 1.0f, u"x", u"y");        // no such sensor
  EXPECT_EQ(d.Value, -8.0f);
  EXPECT_EQ(Exp(e).Sensors[1]->AnalysisDataCount, 1);
  EXPECT_EQ(Exp(e).Sensors[0]->AnalysisDataCount, 0);
}

// The coefficient count is limited to 0 to 16: 40 becomes 16 and -2 becomes 0. A null pointer does
// not lower the count: 5 is stored as 5, with coefficients of zero.
TEST_F(ExperimentStoreTest, AddAnalysisStoresItsFieldsAndClampsTheCoefficients) {
  float coefficients[20];
  for (int i = 0; i < 20; ++i) coefficients[i] = static_cast<float>(i + 1);
  struct Case {
    int count;
    bool given;
    int storedCount;
    float lastStored;  // coefficient at storedCount - 1
  };
  const Case cases[] = {{3, true, 3, 3.0f}, {16, true, 16, 16.0f}, {40, true, 16, 16.0f}, {-2, true, 0, 0.0f},
                        {5, false, 5, 0.0f}};
  const int e = AddExperimentWithSensors(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Without this the analyses of earlier cases would stay in the list, and position 0 would not
    // be the one just added.
    MyClearAnalysis(e, 0);
    MyAddAnalysis(e, 0, 7, 10, 59, u"Linear", u"a+b*x", c.count, c.given ? coefficients : nullptr, 1.5f, 2.5f, 42);
    ASSERT_EQ(Exp(e).Sensors[0]->AnalysisCount, 1);
    const Analysis& a = *Exp(e).Sensors[0]->Analyses[0];
    EXPECT_EQ(a.CoefficientCount, c.storedCount);
    if (c.storedCount > 0) {
      EXPECT_EQ(a.Coefficients[c.storedCount - 1], c.lastStored);
    }
    // The slot behind the last stored coefficient must be zero. With 16 stored there is no such
    // slot, and reading it would leave the array.
    if (c.storedCount < 16) {
      EXPECT_EQ(a.Coefficients[c.storedCount], 0.0f);
    }
    EXPECT_EQ(a.Valid, 1);
    EXPECT_EQ(a.Kind, 0);
    EXPECT_EQ(GetText(a.Name), QStringLiteral("Linear"));
    EXPECT_EQ(GetText(a.Formula), QStringLiteral("a+b*x"));
    EXPECT_EQ(a.First, 10);
    EXPECT_EQ(a.Last, 59);
    // Both ends belong to the range: 59 - 10 + 1 = 50.
    EXPECT_EQ(a.Length, 50);
    EXPECT_EQ(a.Parameter1, 1.5f);
    EXPECT_EQ(a.Parameter2, 2.5f);
    EXPECT_EQ(a.Parameter3, 42);
    EXPECT_EQ(a.ResultCount, 0);
    EXPECT_EQ(GetText(a.ResultLines[0]), QString());
  }
  const std::u16string longFormula(300, u'x');
  // The loop leaves one analysis behind, so this one lands at position 1. A null name is stored as
  // an empty text, and the 300 characters of the formula are cut to 255.
  MyAddAnalysis(e, 0, 0, 0, 0, nullptr, longFormula.c_str(), 0, nullptr, 0, 0, 0);
  EXPECT_EQ(GetText(Exp(e).Sensors[0]->Analyses[1]->Formula), QString(255, QLatin1Char('x')));
  EXPECT_EQ(GetText(Exp(e).Sensors[0]->Analyses[1]->Name), QString());
}

// The lists under an experiment and under a sensor behave alike: entries are added at
// the end, a removal erases only its entry (no renumbering) and sets the count to the
// list size, a clear empties the list; a position out of range changes nothing.
struct SubList {
  const char* name;
  std::function<void(int e)> add;
  std::function<void(int e, int position)> remove;
  std::function<void(int e)> clear;
  // Entries are returned as addresses, so the test compares identity: a removal has to keep the
  // very same records in their order, not equal copies.
  std::function<std::vector<const void*>(const Experiment&)> entries;
  std::function<int(const Experiment&)> count;
};

std::vector<SubList> SubLists() {
  return {
      {"information", [](int e) { MyAddExperimentInfo(e); }, [](int e, int p) { MyRemoveExperimentInfo(e, p); },
       [](int e) { MyClearExperimentInfo(e); },
       [](const Experiment& x) { return std::vector<const void*>(x.Infos.begin(), x.Infos.end()); },
       [](const Experiment& x) { return x.InfoCount; }},
      {"sensor", [](int e) { MyAddSensor(e, 0); }, [](int e, int p) { MyRemoveSensor(e, p); },
       [](int e) { MyClearSensor(e); },
       [](const Experiment& x) { return std::vector<const void*>(x.Sensors.begin(), x.Sensors.end()); },
       [](const Experiment& x) { return x.SensorCount; }},
      {"analysis data", [](int e) { MyAddAnalysisData(e, 0, 0, 0, 0, 0, 0, 1, u"", u""); },
       [](int e, int p) { MyRemoveAnalysisData(e, 0, p); }, [](int e) { MyClearAnalysisData(e, 0); },
       [](const Experiment& x) {
         // The analysis lists are reached through sensor 0, which must exist before these
         // functions are called.
         const auto& l = x.Sensors[0]->AnalysisDatas;
         return std::vector<const void*>(l.begin(), l.end());
       },
       [](const Experiment& x) { return x.Sensors[0]->AnalysisDataCount; }},
      {"analysis", [](int e) { MyAddAnalysis(e, 0, 0, 0, 1, u"", u"x", 0, nullptr, 0, 0, 0); },
       [](int e, int p) { MyRemoveAnalysis(e, 0, p); }, [](int e) { MyClearAnalysis(e, 0); },
       [](const Experiment& x) {
         const auto& l = x.Sensors[0]->Analyses;
         return std::vector<const void*>(l.begin(), l.end());
       },
       [](const Experiment& x) { return x.Sensors[0]->AnalysisCount; }},
  };
}

TEST_F(ExperimentStoreTest, SubListsAddRemoveAndClear) {
  struct RemoveCase {
    int position;
    std::vector<int> kept;  // which of the three first entries stay, in order
  };
  const RemoveCase removals[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}, {3, {0, 1, 2}}, {-1, {0, 1, 2}}};
  for (const SubList& list : SubLists()) {
    for (const RemoveCase& r : removals) {
      SCOPED_TRACE(std::string(list.name) + " removing " + std::to_string(r.position));
      MyClearExperiment();
      // The sensor list's first entry holds the analysis data and analyses.
      const int e = MyAddExperiment(100, QStringLiteral("x"));
      // The prefix matches both the analysis data and the analysis list. The sensor list must not
      // get this extra sensor, or it would hold four entries after the three adds.
      if (std::string(list.name).starts_with("analysis")) MyAddSensor(e, 0);
      for (int i = 0; i < 3; ++i) list.add(e);
      const std::vector<const void*> before = list.entries(Exp(e));
      ASSERT_EQ(before.size(), 3u);
      ASSERT_EQ(list.count(Exp(e)), 3);
      list.remove(e, r.position);
      list.remove(e + 1, 0);  // another experiment that does not exist
      std::vector<const void*> expected;
      for (int k : r.kept) expected.push_back(before[k]);
      EXPECT_EQ(list.entries(Exp(e)), expected);
      EXPECT_EQ(list.count(Exp(e)), static_cast<int>(expected.size()));
      // Adding still works after a removal and after a refused one. With three entries kept the
      // count becomes 4, with two kept it becomes 3.
      list.add(e);
      EXPECT_EQ(list.count(Exp(e)), static_cast<int>(expected.size()) + 1);
      list.clear(e + 1);
      EXPECT_EQ(list.count(Exp(e)), static_cast<int>(expected.size()) + 1);
      list.clear(e);
      EXPECT_TRUE(list.entries(Exp(e)).empty());
      EXPECT_EQ(list.count(Exp(e)), 0);
    }
  }
}

TEST_F(ExperimentStoreTest, OperationsOnASensorThatDoesNotExistChangeNothing) {
  const int e = AddExperimentWithSensors(1);
  // One record in the existing sensor makes a misdirected removal or clear visible, while the
  // empty analysis list would show a misdirected add.
  MyAddAnalysisData(e, 0, 0, 0, 0, 0, 0, 1, u"", u"");
  // Two sensor positions outside the existing experiment's list, then an experiment past the end
  // and a negative one, each with a sensor position that would be fine elsewhere.
  for (const auto& [experiment, sensor] : std::vector<std::pair<int, int>>{{e, 1}, {e, -1}, {e + 1, 0}, {-1, 0}}) {
    MyAddAnalysisData(experiment, sensor, 0, 0, 0, 0, 0, 1, u"", u"");
    MyAddAnalysis(experiment, sensor, 0, 0, 1, u"", u"x", 0, nullptr, 0, 0, 0);
    MyRemoveAnalysisData(experiment, sensor, 0);
    MyClearAnalysisData(experiment, sensor);
    MyClearAnalysis(experiment, sensor);
    MyRemoveSensor(experiment, sensor);
  }
  ASSERT_EQ(Exp(e).SensorCount, 1);
  EXPECT_EQ(Exp(e).Sensors[0]->AnalysisDataCount, 1);
  EXPECT_EQ(Exp(e).Sensors[0]->AnalysisCount, 0);
}

// One formula with its expected value. For a+b*x with 1.5 and 2 at x = 3 that is 1.5 + 6 = 7.5;
// for a+b*x+c*x^2 with 1, -2 and 0.5 at x = 4 it is 1 - 8 + 8 = 1.
struct FormulaCase {
  const char16_t* formula;
  std::vector<float> coefficients;
  float x;
  double expected;
};

// What the analysis recomputation leaves in the formula object: the text exactly as
// given, with the analysis's coefficients bound to a, b, c, ...
TEST_F(ExperimentStoreTest, EvaldataValueEvaluatesTheAnalysisFormulaAtX) {
  // The second formula lacks its closing bracket and still evaluates as if it were closed, giving
  // 2 * exp(0.5 * 2). The last one uses neither coefficients nor x.
  const FormulaCase cases[] = {
      {u"a+b*x", {1.5f, 2.0f}, 3.0f, 7.5},
      {u"a*exp(b*x", {2.0f, 0.5f}, 2.0f, 2.0 * std::exp(1.0)},
      {u"a*exp(b*x)", {3.0f, -1.0f}, 0.0f, 3.0},
      {u"a+b*x+c*x^2", {1.0f, -2.0f, 0.5f}, 4.0f, 1.0},
      {u"a+b*x+c*x^2+d*x^3", {0.0f, 1.0f, 0.0f, -1.0f}, 2.0f, -6.0},
      {u"1", {}, 123.0f, 1.0},
  };
  const int e = AddExperimentWithSensors(1);
  for (const FormulaCase& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.formula).toStdString());
    MyClearAnalysis(e, 0);
    MyAddAnalysis(e, 0, 0, 0, 9, u"Fit", c.formula, static_cast<int>(c.coefficients.size()), c.coefficients.data(),
                  0, 0, 0);
    Analysis& a = *Exp(e).Sensors[0]->Analyses[0];
    // MyEvaldataValue reads the formula object, so the stored text and coefficients are bound to
    // it here before the evaluation.
    a.FormulaObject.SetFormula(GetText(a.Formula), a.CoefficientCount, a.Coefficients);
    EXPECT_NEAR(MyEvaldataValue(e, 0, 0, c.x, 0, nullptr, 1.0f), c.expected, 1e-5);
  }
}

// Mode 0 evaluates the formula of the given analysis, and a bad position gives 0. Mode 1 ignores
// the positions and computes the difference of the pair over the divisor: (5 - 2) / 0.5 = 6, and
// (5 - 2) / 3 = 1 even at 9, 9, 9. A null pair or another mode gives 0.
TEST_F(ExperimentStoreTest, EvaldataValueModesAndBadPositions) {
  const int e = AddExperimentWithSensors(1);
  // The temporary vector lives until the end of this statement, long enough for the call to read
  // it. The next line therefore binds the coefficients stored in the analysis.
  MyAddAnalysis(e, 0, 0, 0, 9, u"Fit", u"a", 1, std::vector<float>{4.0f}.data(), 0, 0, 0);
  Exp(e).Sensors[0]->Analyses[0]->FormulaObject.SetFormula(QStringLiteral("a"), 1, Exp(e).Sensors[0]->Analyses[0]->Coefficients);
  const float pair[2] = {5.0f, 2.0f};
  struct Case {
    int experiment, sensor, analysis, mode;
    const float* pair;
    float divisor;
    float expected;
  };
  const Case cases[] = {
      {e, 0, 0, 0, nullptr, 1.0f, 4.0f},   {e, 0, 1, 0, nullptr, 1.0f, 0.0f}, {e, 1, 0, 0, nullptr, 1.0f, 0.0f},
      {e + 1, 0, 0, 0, nullptr, 1.0f, 0.0f}, {-1, 0, 0, 0, nullptr, 1.0f, 0.0f}, {e, 0, 0, 1, pair, 0.5f, 6.0f},
      {9, 9, 9, 1, pair, 3.0f, 1.0f},     {e, 0, 0, 1, nullptr, 0.5f, 0.0f}, {e, 0, 0, 2, pair, 0.5f, 0.0f},
      {e, 0, 0, -1, pair, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " analysis " << c.experiment << "/" << c.sensor << "/"
                                      << c.analysis);
    EXPECT_EQ(MyEvaldataValue(c.experiment, c.sensor, c.analysis, 0.0f, c.mode, c.pair, c.divisor), c.expected);
  }
}

TEST_F(ExperimentStoreTest, ClearCurrentBufferZeroesTheLiveAndCurrentCounts) {
  for (int c = 0; c < kLiveChannelCount; ++c) Live(c).SampleCount = 40;
  live_.SampleCount = 40;
  for (int i = 0; i < 2; ++i) {
    AddExperimentWithSensors(2);
    Exp(i).DataCount = 40;
    for (ExperimentSensor* s : Exp(i).Sensors) s->DataCount = 40;
  }
  buffer_.CurrentExperiment = 1;
  MyClearCurrentBuffer();
  for (int c = 0; c < kLiveChannelCount; ++c) EXPECT_EQ(Live(c).SampleCount, 0);
  EXPECT_EQ(live_.SampleCount, 0);
  EXPECT_EQ(Exp(1).DataCount, 0);
  for (const ExperimentSensor* s : Exp(1).Sensors) EXPECT_EQ(s->DataCount, 0);
  // Experiment 0 is not the current one and keeps its samples, although the live counts were
  // cleared along with those of experiment 1.
  EXPECT_EQ(Exp(0).DataCount, 40);
  EXPECT_EQ(Exp(0).Sensors[0]->DataCount, 40);

  // Without a current experiment (or with one beyond the list) only the live counts go.
  for (int current : {-1, 5}) {
    Exp(0).DataCount = 40;
    buffer_.CurrentExperiment = current;
    MyClearCurrentBuffer();
    EXPECT_EQ(Exp(0).DataCount, 40);
  }
}

// Two steps with separate conditions. Settings go from the store's device to the live device for
// the interface and USB kinds; then the live device is copied into the current experiment's
// information entry, provided a device is connected and the current position exists. Either step
// can happen without the other.
TEST_F(ExperimentStoreTest, ModifyCurrentExperimentCopiesSettingsAndUpdatesTheCurrentExperiment) {
  struct Case {
    const char* name;
    int kind;
    int deviceManagerState;
    int current;
    bool settingsCopied;
    bool infoCopied;
  };
  const Case cases[] = {
      {"interface", kSerialInterface, 1, 0, true, true},
      {"usb", kUsbSensors, 0, 0, true, true},
      {"logger keeps the live settings", kNetworkLogger, 3, 0, false, true},
      {"gps keeps the live settings", kGps, 4, 0, false, true},
      {"virtual keeps the live settings", kVirtualInput, 1, 0, false, true},
      {"no device connected", kSerialInterface, -1, 0, true, false},
      {"no current experiment", kSerialInterface, 1, -1, true, false},
      {"current beyond the list", kSerialInterface, 1, 3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MyClearExperiment();
    const int e = MyAddExperiment(100, QStringLiteral("x"));
    MyAddExperimentInfo(e);
    MyAddExperimentInfo(e);
    // Resets the live device to its default interval of 0.2 for each case, while the store's
    // device holds 0.5. The interval found afterwards tells whether the settings were copied.
    live_.Devices[1]->Settings = ExperimentSettings();
    live_.Devices[1]->DeviceSlot = 1;
    store_.Devices[1]->Settings.Interval = 0.5f;
    buffer_.DeviceManagerState = c.deviceManagerState;
    buffer_.CurrentExperiment = c.current;
    // The result is -1 in the successful cases as well, so a caller cannot read success or failure
    // from it.
    EXPECT_EQ(MyModifyCurrentExperiment(1, c.kind, 1), -1);
    EXPECT_EQ(live_.Devices[1]->Settings.Interval, c.settingsCopied ? 0.5f : 0.2f);
    // The slot is the marker for the information copy. It is needed for the logger, GPS and
    // virtual kinds, where the live interval stays at its default and comparing intervals would
    // prove little.
    EXPECT_EQ(Exp(e).Infos[1]->DeviceSlot, c.infoCopied ? 1 : 0);
    EXPECT_EQ(Exp(e).Infos[1]->Settings.Interval == live_.Devices[1]->Settings.Interval, c.infoCopied);
  }
  // Positions and slots out of range reach nothing.
  for (const auto& [position, slot] : std::vector<std::pair<int, int>>{{4, 0}, {-1, 0}, {0, 7}, {0, -1}}) {
    EXPECT_EQ(MyModifyCurrentExperiment(position, kSerialInterface, slot), -1);
  }
}

// The callers take the busy flag around these operations; the operations leave it alone.
TEST_F(ExperimentStoreTest, StoreOperationsLeaveTheBusyFlagToTheirCallers) {
  // A set flag does not stop the operations. They run once with the flag at 1 and a few again with
  // it at 0, because one that cleared it or one that set it would show in just one of the two
  // states.
  buffer_.BusyFlag = 1;
  const int e = AddExperimentWithSensors(2);
  MyAddExperimentInfo(e);
  MyModifyExperimentInfo(e, 0, 50);
  MyModifySensor(e, 0, 50);
  MyAddAnalysis(e, 0, 0, 0, 1, u"", u"x", 0, nullptr, 0, 0, 0);
  MyRemoveAnalysis(e, 0, 0);
  MyRemoveSensor(e, 1);
  MyClearCurrentBuffer();
  MyRemoveExperiment(e);
  MyAddExperiment(10, QStringLiteral("y"));
  MyClearExperiment();
  EXPECT_EQ(buffer_.BusyFlag, 1);
  buffer_.BusyFlag = 0;
  MyAddExperiment(10, QStringLiteral("z"));
  MyRemoveExperiment(0);
  EXPECT_EQ(buffer_.BusyFlag, 0);
}

// Written without the fixture because it needs the library to have no buffer. Most results here
// are -1, but MyRemoveExperiment reports the experiments left and so gives 0, and the evaluation
// gives 0 as it does for a bad position.
TEST(ExperimentStoreWithoutBuffer, ExportsGiveTheirFailureResults) {
  MySetLibraryBuffer(nullptr);
  EXPECT_EQ(MyAddExperiment(10, QStringLiteral("x")), -1);
  EXPECT_EQ(MyRemoveExperiment(0), 0);
  EXPECT_EQ(MySetCurrentExperiment(nullptr, 0, 0), -1);
  EXPECT_EQ(MyModifyCurrentExperiment(0, 0, 0), -1);
  EXPECT_EQ(MyEvaldataValue(0, 0, 0, 1.0f, 0, nullptr, 1.0f), 0.0f);
  EXPECT_EQ(MyAddMyPage(u"p", 0, 0), -1);
  EXPECT_EQ(MyAddViewObject(0, 0, 0, nullptr), -1);
  // These calls return nothing to compare; the test is that they come back without touching the
  // absent buffer.
  MyClearCurrentBuffer();
  MyAddSensor(0, 0);
  MyClearExperiment();
  MyClearMyPage();
}

}  // namespace
}  // namespace tessaro::test
