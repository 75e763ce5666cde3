// Library start and stop through the exports.
#include <QDir>

#include <cmath>

#include <gtest/gtest.h>

#include "tessaro/Tessaro.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/tests/core/ConfigFixture.h"
#include "tessaro/tests/core/FakeMessages.h"

namespace {

using tessaro::TheApp;

// Every test leaves the library's one application object as it found it.
class LibraryStart : public ::testing::Test {
 protected:
  // A test may have set a null buffer or one of its own, and freeing does nothing without a
  // buffer, so the fixture's buffer is set first. The members are still alive while this body
  // runs.
  ~LibraryStart() override {
    MySetLibraryBuffer(&buffer_);
    MyFreeTessaro();
  }

  tessaro::LibraryBuffer buffer_;
  testsupport::MiniConfig config_;
  testsupport::FakeMessages messages_;
};

// The three checks cover the library before a start, started and freed.
TEST_F(LibraryStart, VersionIsKnownInEveryState) {
  EXPECT_EQ(MyGetLibraryVersion(), 20100220);
  MySetLibraryBuffer(&buffer_);
  ASSERT_EQ(MyInitialTessaro(config_.root(), 1033), 1);
  EXPECT_EQ(MyGetLibraryVersion(), 20100220);
  MyFreeTessaro();
  EXPECT_EQ(MyGetLibraryVersion(), 20100220);
}

TEST_F(LibraryStart, WithoutABufferNothingStarts) {
  MySetLibraryBuffer(nullptr);
  EXPECT_EQ(MyInitialTessaro(config_.root(), 1033), 0);
  EXPECT_TRUE(TheApp().LanguageList().empty());
  MyFreeTessaro();  // does nothing
  // The buffer was not handed to the library, so the failed start could not have written to it.
  EXPECT_TRUE(buffer_.BaseFolder.isEmpty());
}

// A folder in place of a list file cannot be opened as a file: the string table and the
// project list of the language fall back to those of 1033 and the start goes on.
TEST_F(LibraryStart, FoldersInPlaceOfTheLanguagesFilesFallBackTo1033) {
  using testsupport::MiniConfig;
  // The file has to go first, since a folder cannot be made at a path that a file holds.
  config_.Remove(MiniConfig::kStrings1042);
  ASSERT_TRUE(QDir().mkpath(config_.path(MiniConfig::kStrings1042)));
  ASSERT_TRUE(QDir().mkpath(config_.path("Config/Lang/Project/1042.prl")));
  MySetLibraryBuffer(&buffer_);
  ASSERT_EQ(MyInitialTessaro(config_.root(), 1042), 1);
  // This is the text of the 1033 table. A start in 1042 with its own table in place gives a
  // different text for the same key, as the next test shows.
  EXPECT_EQ(TheApp().GetResourceString(1, 5, 0, QStringLiteral("d")), QStringLiteral("Veltrin Quillet"));
  EXPECT_EQ(TheApp().ProjectList().size(), 2u);
  EXPECT_TRUE(messages_.shown().empty());
}

// Follows one whole life of the library: the paths in the buffer, the live record, the store with
// its seven devices, the lists and lookups, and then the state after freeing.
TEST_F(LibraryStart, BuildsTheRecordsAndFreesThemAgain) {
  MySetLibraryBuffer(&buffer_);
  ASSERT_EQ(MyInitialTessaro(config_.root(), 1042), 1);
  EXPECT_EQ(buffer_.BaseFolder, config_.root());
  EXPECT_EQ(buffer_.LanguageId, 1042);
  EXPECT_EQ(buffer_.MultiMediaFolder, config_.root() + "/Config/MultiMedia");
  EXPECT_EQ(buffer_.SoundFolder, config_.root() + "/Config/MultiMedia/Sound");
  EXPECT_EQ(buffer_.UpdateFolder, config_.root() + "/Config/Update/Interface");
  EXPECT_EQ(buffer_.DeviceCount, 7);

  const tessaro::LiveData* live = buffer_.LiveData;
  ASSERT_NE(live, nullptr);
  // The live record starts with a stop count of 100, while the settings of the store's devices
  // start with 101.
  EXPECT_EQ(live->StopCount, 100);
  EXPECT_FLOAT_EQ(live->Interval, 0.2f);
  ASSERT_EQ(live->Devices.size(), 4u);
  ASSERT_EQ(live->Channels.size(), 16u);
  ASSERT_EQ(live->SampleArrays.size(), 16u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(live->Devices[i]->Index, i);
    EXPECT_EQ(live->Devices[i]->Settings.StopCount, 0);  // live settings start zero
  }
  for (const tessaro::ChannelInfo* c : live->Channels) {
    EXPECT_EQ(c->Decimals, 1);
    EXPECT_EQ(c->RangeIndex, -1);
    EXPECT_EQ(c->CalibrationCode, -1);
    // Live channels start with zero ranges. The store's channels already have -10 to 10 in the
    // third pair, so the two kinds are not interchangeable.
    EXPECT_EQ(c->Ranges[3][1], 0.0f);
  }

  const tessaro::ExperimentStore* store = buffer_.ExperimentStore;
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->InterfacePortCount, 0);
  ASSERT_EQ(store->Devices.size(), 7u);
  // One row for each device slot, in slot order. Code that finds a device by its position depends
  // on this order, for example slot 2 for the USB sensor and slot 6 for the virtual input.
  const struct {
    int type;
    const char* name;
    int channels, baud;
    bool logger;
  } layout[] = {
      {0, "Interface", 8, 115200, false}, {0, "Interface", 8, 115200, false}, {1, "USB Sensor", 8, 0, false},
      {2, "Logger Device", 4, 0, true},   {2, "Logger Device", 4, 0, true},   {3, "GPS", 4, 9600, false},
      {4, "VirtualInput", 4, 0, false},
  };
  for (int s = 0; s < 7; ++s) {
    const tessaro::DeviceInfo& d = *store->Devices[s];
    SCOPED_TRACE(s);
    EXPECT_EQ(d.Type, layout[s].type);
    EXPECT_EQ(tessaro::GetText(d.Name), layout[s].name);
    EXPECT_EQ(d.Baud, layout[s].baud);
    EXPECT_EQ(d.ChannelCount, layout[s].channels);
    // The sizes are asserted, not just expected, because the loop below indexes both lists up to
    // the channel count.
    ASSERT_EQ(static_cast<int>(d.Channels.size()), layout[s].channels);
    ASSERT_EQ(static_cast<int>(d.Buffers.size()), layout[s].channels);
    EXPECT_EQ(d.LoggerAddress[0], layout[s].logger ? 127 : 0);
    EXPECT_EQ(d.LoggerAddress[3], layout[s].logger ? 1 : 0);
    // Slot 2 alone has a 3 here; the other six have 0.
    EXPECT_EQ(d.ModuleOrder[3], s == 2 ? 3 : 0);
    EXPECT_EQ(d.Terminator[1], '}');
    EXPECT_EQ(d.Settings.StopCount, 101);
    EXPECT_FLOAT_EQ(d.Settings.TriggerLow, -2.5f);
    EXPECT_EQ(d.Settings.ScopeIntervalIndex, 8);
    for (int c = 0; c < layout[s].channels; ++c) {
      const tessaro::ChannelInfo& info = *d.Channels[c];
      EXPECT_EQ(info.IsVirtual, s == 6 ? 1 : 0);
      EXPECT_EQ(info.RangeIndex, -1);
      EXPECT_FLOAT_EQ(info.Ranges[2][0], -10.0f);
      EXPECT_FLOAT_EQ(info.Ranges[2][1], 10.0f);
      const tessaro::SampleRecord* samples = d.Buffers[c]->Samples;
      ASSERT_NE(samples, nullptr);
      EXPECT_EQ(samples[0].Value, 0.0f);
      // The first and the last element are read, so the array must have its full length and be
      // zeroed to the end.
      EXPECT_EQ(samples[tessaro::kSampleArrayLength - 1].Index, 0);
    }
  }
  // The virtual input's formula objects hold "1".
  EXPECT_FLOAT_EQ(store->Devices[6]->Buffers[3]->FormulaObject.EvalFormula(5.0f), 1.0f);
  // A formula object that was given no formula yields NaN. NaN equals nothing, itself included, so
  // the check needs isnan instead of a comparison.
  EXPECT_TRUE(std::isnan(store->Devices[0]->Buffers[0]->FormulaObject.EvalFormula(5.0f)));

  // The lists and lookups of the start.
  EXPECT_EQ(TheApp().LanguageList().size(), 2u);
  EXPECT_EQ(TheApp().SensorList().size(), 2u);
  EXPECT_EQ(TheApp().ImageList().size(), 2u);
  EXPECT_EQ(TheApp().ProjectList().size(), 2u);
  QString text;
  EXPECT_EQ(MyGetResourceString(&text, 1, 5, 0, "d"), 1);
  // The text of the 1042 table, written as code units so that it does not depend on the encoding
  // of the source.
  EXPECT_EQ(text, QString::fromUtf16(u"\uBCA8\uD2B8\uB9B0"));
  QString path;
  EXPECT_EQ(MyImagePath(&path, 0, 39), 1);
  EXPECT_EQ(path, config_.root() + "/Config/MultiMedia/Skin/Box.png");
  path = "unchanged";
  // An unknown pair of numbers gives 0 and leaves the caller's string alone, as a failed text
  // lookup does.
  EXPECT_EQ(MyImagePath(&path, 7, 7), 0);
  EXPECT_EQ(path, "unchanged");

  // Frees the records and clears their pointers in the caller's buffer. The local pointers live
  // and store, and all taken from them, must not be used from here on.
  MyFreeTessaro();
  EXPECT_EQ(buffer_.LiveData, nullptr);
  EXPECT_EQ(buffer_.ExperimentStore, nullptr);
  EXPECT_EQ(buffer_.DeviceCount, 0);
  EXPECT_TRUE(TheApp().LanguageList().empty());
  EXPECT_TRUE(TheApp().SensorList().empty());
  EXPECT_EQ(TheApp().StringTableSize(), 0);
  // The library has let go of the buffer too, so a new start needs MySetLibraryBuffer again.
  EXPECT_EQ(TheApp().Buffer(), nullptr);
  MyFreeTessaro();  // a second end does nothing
  EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(LibraryStart, ASecondStartKeepsTheStartedLibrary) {
  MySetLibraryBuffer(&buffer_);
  ASSERT_EQ(MyInitialTessaro(config_.root(), 1033), 1);
  ASSERT_EQ(MyAddExperiment(100, QStringLiteral("Kept")), 0);
  // Addresses are kept to show that the second start leaves the same objects in place, not equal
  // new ones.
  const tessaro::LiveData* live = buffer_.LiveData;
  const tessaro::ExperimentStore* store = buffer_.ExperimentStore;
  const tessaro::Experiment* experiment = store->Experiments[0];
  const std::size_t languages = TheApp().LanguageList().size();

  testsupport::MiniConfig other;
  other.Remove(testsupport::MiniConfig::kSensorList);  // would fail a real start
  // The result is 1 although nothing is loaded: neither the other folder nor language 1042 takes
  // effect, so a caller cannot change the language without freeing first.
  EXPECT_EQ(MyInitialTessaro(other.root(), 1042), 1);
  EXPECT_EQ(buffer_.LiveData, live);
  EXPECT_EQ(buffer_.ExperimentStore, store);
  ASSERT_EQ(buffer_.ExperimentCount, 1);
  ASSERT_EQ(store->Experiments.size(), 1u);
  EXPECT_EQ(store->Experiments[0], experiment);
  EXPECT_EQ(tessaro::GetText(experiment->Name), QStringLiteral("Kept"));
  EXPECT_EQ(buffer_.BaseFolder, config_.root());
  EXPECT_EQ(buffer_.LanguageId, 1033);
  EXPECT_EQ(buffer_.DeviceCount, 7);
  // A list loaded a second time without a release would have grown.
  EXPECT_EQ(TheApp().LanguageList().size(), languages);
  EXPECT_EQ(TheApp().SensorList().size(), 2u);

  // Once freed, the library starts anew.
  MyClearExperiment();
  MyFreeTessaro();
  // Needed again because freeing dropped the buffer; without it the start would return 0.
  MySetLibraryBuffer(&buffer_);
  ASSERT_EQ(MyInitialTessaro(config_.root(), 1042), 1);
  EXPECT_EQ(buffer_.LanguageId, 1042);
  EXPECT_NE(buffer_.LiveData, nullptr);
  EXPECT_EQ(buffer_.ExperimentCount, 0);
  EXPECT_TRUE(messages_.shown().empty());
}

// What a start leaves behind when one list file is missing, empty or malformed.
TEST_F(LibraryStart, AListThatCannotBeReadStopsTheStart) {
  using C = testsupport::MiniConfig;
  enum Damage { kMissing, kEmpty, kMalformed };
  // The counts show how far the start got: languages come first, then sensors, then images, then
  // strings and projects. Lists read before the broken one stay filled, so a bad sensor list
  // leaves 2, 0, 0. A missing project list stops the start, but an empty or malformed one only
  // shows a message and the result is 1.
  const struct {
    const char* file;
    Damage damage;
    int result;
    const char* caption;  // of the loader's message, or null
    std::size_t languages, sensors, images;
  } cases[] = {
      {C::kLanguageList, kMissing, 0, nullptr, 0, 0, 0},
      {C::kLanguageList, kEmpty, 0, "LoadLanguageList", 0, 0, 0},
      {C::kLanguageList, kMalformed, 0, nullptr, 0, 0, 0},
      {C::kSensorList, kMissing, 0, nullptr, 2, 0, 0},
      {C::kSensorList, kEmpty, 0, "LoadSensorList", 2, 0, 0},
      {C::kSensorList, kMalformed, 0, "LoadSensorList", 2, 0, 0},
      {C::kImageList, kMissing, 0, nullptr, 2, 2, 0},
      {C::kImageList, kEmpty, 0, "MyImageLoad", 2, 2, 0},
      {C::kImageList, kMalformed, 0, "MyImageLoad", 2, 2, 0},
      {C::kStrings1033, kMissing, 0, nullptr, 2, 2, 2},
      {C::kStrings1033, kEmpty, 0, "LoadResourceString", 2, 2, 2},
      {C::kStrings1033, kMalformed, 0, nullptr, 2, 2, 2},
      {C::kProjects1033, kMissing, 0, nullptr, 2, 2, 2},
      {C::kProjects1033, kEmpty, 1, "LoadProjectList", 2, 2, 2},
      {C::kProjects1033, kMalformed, 1, "LoadProjectList", 2, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " damage " + std::to_string(c.damage));
    testsupport::MiniConfig config;
    // Takes the place of the fixture's messages_, so the captions of this pass have to be read
    // from here.
    testsupport::FakeMessages messages;
    switch (c.damage) {
      case kMissing: config.Remove(c.file); break;
      case kEmpty: config.WriteBytes(c.file, QByteArray()); break;
      // For the comma-separated lists the second line has no field at all; for the string table it
      // is a key without a text.
      case kMalformed: config.Write(c.file, u"title\r\n,,,,\r\n"); break;
    }
    tessaro::LibraryBuffer buffer;
    MySetLibraryBuffer(&buffer);
    EXPECT_EQ(MyInitialTessaro(config.root(), 1033), c.result);
    EXPECT_EQ(messages.captions(), c.caption ? QStringList{c.caption} : QStringList());
    // The folder is written to the buffer even when the start fails later, so a filled BaseFolder
    // does not mean a started library. The two record pointers do tell.
    EXPECT_EQ(buffer.BaseFolder, config.root());
    EXPECT_EQ(TheApp().LanguageList().size(), c.languages);
    EXPECT_EQ(TheApp().SensorList().size(), c.sensors);
    EXPECT_EQ(TheApp().ImageList().size(), c.images);
    EXPECT_EQ(buffer.LiveData != nullptr, c.result == 1);
    EXPECT_EQ(buffer.ExperimentStore != nullptr, c.result == 1);
    EXPECT_EQ(buffer.DeviceCount, c.result == 1 ? 7 : 0);
    // Runs before buffer goes out of scope, since the library still holds its address. After a
    // failed start it also releases the lists that had been loaded.
    MyFreeTessaro();
    EXPECT_TRUE(TheApp().LanguageList().empty());
  }
}

TEST_F(LibraryStart, StartsFromTheInstalledConfigurationFolder) {
  const QString root = QStringLiteral(VELTRIN_ROOT_DIR);
  for (int language : {1033, 1042}) {
    tessaro::LibraryBuffer buffer;
    MySetLibraryBuffer(&buffer);
    ASSERT_EQ(MyInitialTessaro(root, language), 1) << language;
    EXPECT_EQ(buffer.DeviceCount, 7);
    // A lower bound, so sensors can be added to the installed list without changing the test.
    EXPECT_GE(TheApp().SensorList().size(), 136u);
    EXPECT_FALSE(TheApp().ImageList().empty());
    EXPECT_FALSE(TheApp().ProjectList().empty());
    EXPECT_GT(TheApp().StringTableSize(), 0);
    MyFreeTessaro();
  }
  // An empty folder behaves like a missing language list: the start returns 0 and shows no
  // message.
  QTemporaryDir noConfig;
  tessaro::LibraryBuffer buffer;
  MySetLibraryBuffer(&buffer);
  EXPECT_EQ(MyInitialTessaro(noConfig.path(), 1033), 0);
  MyFreeTessaro();
  EXPECT_TRUE(messages_.shown().empty());
}

}  // namespace
