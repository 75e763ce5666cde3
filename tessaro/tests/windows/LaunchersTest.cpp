// The dialog launchers behind the exports, against a factory that runs no window: what
// each hands over, what it copies back and when, and what it gives when the dialog is
// cancelled, not built, or fails.
#include <QFileDialog>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <thread>

#include "platform/SharedWord.h"
#include "platform/windows/ToolkitLanguage.h"
#include "tessaro/BusyFlag.h"
#include "tessaro/Tessaro.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/tests/core/FakeMessages.h"
#include "tessaro/tests/windows/FakeDialogs.h"
#include "tools/testsupport/FakeSerialPort.h"
#include "tools/testsupport/TestFiles.h"

namespace tessaro::test {
namespace {

using platform::IDCANCEL;
using platform::IDOK;

// The caller's variables of every launcher, with the values they start with.
struct CallerState {
  // The start values differ from what FakeDialogs writes, so a wrong copy shows: the range starts
  // at 1 and 2 and the fake writes -5 and 50.
  float minimum = 1.0f;
  float maximum = 2.0f;
  // The fake writes 10 to 14 over these.
  int flags[5] = {1, 2, 3, 4, 5};
  int properties[7] = {1, 2, 3, 4, 5, 6, 7};
  // The fake writes 31, 32 and 33, but only the first is expected back, so 22 and 23 must survive
  // an OK.
  int values[3] = {21, 22, 23};
  // Negative, so that they cannot be mistaken for the fake's 4 and 6.
  int chosen1 = -7;
  int chosen2 = -8;
  QString text1 = QStringLiteral("old 1");
  QString text2 = QStringLiteral("old 2");
  QString out = QStringLiteral("old");
};

// One row per launcher: the call reduced to a common signature and the results it must give. Both
// parameterized tests on return values and the thread test run over the same rows.
struct LauncherCase {
  const char* name;
  std::function<int(QWidget*, CallerState&)> call;
  // 1 in each row but SetSaveFlag, which returns the choice made in the dialog: the fake sets 2,
  // and a cancel gives -1 instead of 0.
  int onOk;
  int onCancel;  // also when the dialog is not built or fails
  // The caller's variables after OK (the others keep their start values).
  std::function<void(const CallerState&)> copiedBack;
};

// Default-initializing a const object needs an initializer for each plain member, so a new int
// field in CallerState without one stops the build here.
const CallerState kUntouched;

// Compares field by field. A field added to CallerState needs a line here, or a stray write to it
// goes unnoticed.
void ExpectUntouched(const CallerState& s) {
  EXPECT_EQ(s.minimum, kUntouched.minimum);
  EXPECT_EQ(s.maximum, kUntouched.maximum);
  // The lengths 5, 7 and 3 repeat the array sizes in CallerState and have to change with them.
  EXPECT_TRUE(std::equal(s.flags, s.flags + 5, kUntouched.flags));
  EXPECT_TRUE(std::equal(s.properties, s.properties + 7, kUntouched.properties));
  EXPECT_TRUE(std::equal(s.values, s.values + 3, kUntouched.values));
  EXPECT_EQ(s.chosen1, kUntouched.chosen1);
  EXPECT_EQ(s.chosen2, kUntouched.chosen2);
  EXPECT_EQ(s.text1, kUntouched.text1);
  EXPECT_EQ(s.text2, kUntouched.text2);
  EXPECT_EQ(s.out, kUntouched.out);
}

// The names become parts of the test names, so each must be unique and hold only letters, digits
// and underscores. A nullptr in the last place means that the launcher has no caller variable to
// fill.
const LauncherCase kLaunchers[] = {
    {"ProjectManager", [](QWidget* p, CallerState&) { return MyProjectManager(p); }, 1, 0, nullptr},
    {"InterfaceUpgrade",
     [](QWidget* p, CallerState&) {
       return MyInterfaceUpgrade(p, 5, 1, QStringLiteral("/fw/IF.TXT"), QStringLiteral("/fw/PATCH.TXT"), 0);
     },
     1, 0, nullptr},
    {"SettingRange",
     [](QWidget* p, CallerState& s) {
       // The launcher gets pointers into the state, so the row's check reads exactly what was
       // written back.
       return MySettingRange(p, 3, &s.minimum, &s.maximum, QStringLiteral("Range"), QStringLiteral("V"));
     },
     1, 0,
     [](const CallerState& s) {
       // RunRange puts -5 and 50 into its fields, and the launcher copies them out after IDOK.
       EXPECT_EQ(s.minimum, -5.0f);
       EXPECT_EQ(s.maximum, 50.0f);
     }},
    {"SetRecordDisplay", [](QWidget* p, CallerState& s) { return MySetRecordDisplay(p, 7, 8, s.flags); }, 1, 0,
     [](const CallerState& s) {
       for (int i = 0; i < 5; ++i) EXPECT_EQ(s.flags[i], 10 + i);
     }},
    {"SetSaveFlag", [](QWidget* p, CallerState&) { return MySetSaveFlag(p); }, 2, -1, nullptr},
    {"SetGraphProperty", [](QWidget* p, CallerState& s) { return MySetGraphProperty(p, s.properties, 0); }, 1, 0,
     [](const CallerState& s) {
       for (int i = 0; i < 7; ++i) EXPECT_EQ(s.properties[i], 70 + i);
     }},
    {"SetDragFormula", [](QWidget* p, CallerState& s) { return MySetDragFormula(p, s.values, 0); }, 1, 0,
     [](const CallerState& s) {
       EXPECT_EQ(s.values[0], 31);  // only the first comes back
       EXPECT_EQ(s.values[1], 22);
       EXPECT_EQ(s.values[2], 23);
     }},
    {"PrintMyPreview", [](QWidget* p, CallerState& s) { return MyPrintMyPreview(p, QStringLiteral("in"), &s.out); },
     1, 0, [](const CallerState& s) { EXPECT_EQ(s.out, QStringLiteral("previewed")); }},
    {"SetFormulaSel",
     [](QWidget* p, CallerState& s) { return MySetFormulaSel(p, &s.chosen1, &s.chosen2, &s.text1, &s.text2); }, 1, 0,
     [](const CallerState& s) {
       // RunFormulaSel fills two numbers and two texts, and all four come back, in contrast to
       // SetDragFormula.
       EXPECT_EQ(s.chosen1, 4);
       EXPECT_EQ(s.chosen2, 6);
       EXPECT_EQ(s.text1, QStringLiteral("Linear"));
       EXPECT_EQ(s.text2, QStringLiteral("a*x+b"));
     }},
    {"SetTitleDialog", [](QWidget* p, CallerState& s) { return MySetTitleDialog(p, &s.out, QStringLiteral("T")); },
     1, 0, [](const CallerState& s) { EXPECT_EQ(s.out, QStringLiteral("New title")); }},
};

// Constructing dialogs_ installs it as the dialog factory and destroying it removes it, so each
// test starts with its own empty record.
class LaunchersTest : public ::testing::TestWithParam<LauncherCase> {
 protected:
  FakeDialogs dialogs_;
  // A real parent, so the test can check that this very pointer reaches the dialog.
  QWidget host_;
};

TEST_P(LaunchersTest, CopiesBackOnlyAfterOk) {
  const LauncherCase& c = GetParam();
  // The int casts give the braced list one element type. kDialogNotCreated stands for a dialog
  // that could not be built and must act like a cancel.
  for (const int answer : {int(IDOK), int(IDCANCEL), kDialogNotCreated}) {
    SCOPED_TRACE(answer);
    dialogs_.answer = answer;
    // The fake outlives the three passes, so its record is emptied to let the size check below
    // count this pass alone.
    dialogs_.runs.clear();
    // A new state for each pass, or the values copied back after IDOK would fail the comparison in
    // the next one.
    CallerState state;
    EXPECT_EQ(c.call(&host_, state), answer == IDOK ? c.onOk : c.onCancel);
    EXPECT_EQ(dialogs_.runs.size(), 1);
    EXPECT_EQ(dialogs_.lastParent, &host_);
    // copiedBack is empty for launchers without outputs, and calling an empty std::function
    // throws.
    if (answer == IDOK && c.copiedBack) {
      c.copiedBack(state);
    } else if (answer != IDOK) {
      // The fake writes its outputs whatever its answer is, so this proves that the launcher drops
      // them and not merely that there was nothing to copy.
      ExpectUntouched(state);
    }
  }
}

// The fake throws after it has filled its fields. The launcher must stop the exception, return the
// cancelled result and copy nothing, here also with a null parent.
TEST_P(LaunchersTest, AFailingDialogGivesTheCancelledResult) {
  dialogs_.throwing = true;
  CallerState state;
  EXPECT_EQ(GetParam().call(nullptr, state), GetParam().onCancel);
  ExpectUntouched(state);
}

TEST_P(LaunchersTest, OffTheGuiThreadNoDialogRuns) {
  // No row expects 99, so the value also shows that the call on the thread took place.
  int result = 99;
  CallerState state;
  std::thread other([&] { result = GetParam().call(nullptr, state); });
  // The join comes before the checks, so result and state are read without a race.
  other.join();
  EXPECT_EQ(result, GetParam().onCancel);
  // The cancelled result alone could come from a dialog that ran; the empty record shows that none
  // did.
  EXPECT_TRUE(dialogs_.runs.isEmpty());
  ExpectUntouched(state);
}

INSTANTIATE_TEST_SUITE_P(Exports, LaunchersTest, ::testing::ValuesIn(kLaunchers),
                         [](const auto& info) { return std::string(info.param.name); });

// The fake copies its fields on entry, before it overwrites them, so these checks see the caller's
// inputs and not the fake's outputs.
TEST(LauncherInputs, EachDialogGetsWhatTheCallerGave) {
  FakeDialogs dialogs;
  float minimum = 1.5f, maximum = 9.5f;
  MySettingRange(nullptr, 3, &minimum, &maximum, QStringLiteral("Range"), QStringLiteral("V"));
  EXPECT_EQ(dialogs.range.Value, 3);
  // 1.5 although the default answer is IDOK: the caller's minimum has become -5 by now, but the
  // record was taken earlier.
  EXPECT_EQ(dialogs.range.Minimum, 1.5f);
  EXPECT_EQ(dialogs.range.Maximum, 9.5f);
  EXPECT_EQ(dialogs.range.Text1, QStringLiteral("Range"));
  EXPECT_EQ(dialogs.range.Text2, QStringLiteral("V"));

  int flags[5] = {1, 0, 1, 0, 1};
  MySetRecordDisplay(nullptr, 7, 8, flags);
  EXPECT_EQ(dialogs.record.X, 7);
  EXPECT_EQ(dialogs.record.Y, 8);
  // The flags alternate, so an index off by one would read 0 here.
  EXPECT_EQ(dialogs.record.Flags[2], 1);

  int properties[7] = {7, 6, 5, 4, 3, 2, 1};
  MySetGraphProperty(nullptr, properties, 0);
  // The first and the last of the seven show that the whole array was handed over in order.
  EXPECT_EQ(dialogs.property.Properties[0], 7);
  EXPECT_EQ(dialogs.property.Properties[6], 1);

  int values[3] = {21, 22, 23};
  MySetDragFormula(nullptr, values, 0);
  EXPECT_EQ(dialogs.drag.Values[2], 23);

  QString out;
  MyPrintMyPreview(nullptr, QStringLiteral("page"), &out);
  EXPECT_EQ(dialogs.preview.Text, QStringLiteral("page"));

  // out holds "previewed" from the call before, so finding "Pendulum" shows that the title comes
  // from the third argument and not from the out text.
  MySetTitleDialog(nullptr, &out, QStringLiteral("Pendulum"));
  EXPECT_EQ(dialogs.title.Title, QStringLiteral("Pendulum"));

  // This launcher returns nothing and has no outputs, so what it handed over is all there is to
  // check.
  MyMessageDialog(nullptr, 4, 5, QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"));
  EXPECT_EQ(dialogs.message.Value1, 4);
  EXPECT_EQ(dialogs.message.Value2, 5);
  EXPECT_EQ(dialogs.message.Lines[2], QStringLiteral("three"));
}

TEST(LauncherInputs, TheUpgradeWizardGetsPortFlagsAndPaths) {
  struct Case {
    int port, modeFlag;
    int expectedPort, expectedOpposite;
    const char* portName;
  };
  // The opposite flag is 1 only for a mode flag of 0: both 1 and 7 give 0, while ModeFlag itself
  // passes through unchanged. The port name is COM followed by the number, also for 0 and for two
  // digits.
  const Case cases[] = {{5, 1, 5, 0, "COM5"}, {0, 0, 0, 1, "COM0"}, {12, 7, 12, 0, "COM12"}};
  FakeDialogs dialogs;
  for (const Case& c : cases) {
    MyInterfaceUpgrade(nullptr, c.port, c.modeFlag, QStringLiteral("/fw/IF.TXT"), QStringLiteral("/fw/PATCH.TXT"), 99);
    EXPECT_EQ(dialogs.upgrade.Port, c.expectedPort);
    EXPECT_EQ(dialogs.upgrade.ModeFlag, c.modeFlag);
    EXPECT_EQ(dialogs.upgrade.OppositeFlag, c.expectedOpposite);
    EXPECT_EQ(dialogs.upgrade.FirmwarePath, QStringLiteral("/fw/IF.TXT"));
    EXPECT_EQ(dialogs.upgrade.PatchPath, QStringLiteral("/fw/PATCH.TXT"));
    EXPECT_EQ(dialogs.upgrade.PortName, QString::fromLatin1(c.portName));
    // The last argument, 99, does not reach Model, which stays 0.
    EXPECT_EQ(dialogs.upgrade.Model, 0);
  }
}

// A null output is refused before a dialog opens, with the same 0 as a cancel, so the user is not
// asked for something that could not be stored.
TEST(LauncherOutputs, NullOutputsFailWithoutRunningTheDialog) {
  FakeDialogs dialogs;
  float value = 0.0f;
  int ints[7] = {};
  QString text;
  EXPECT_EQ(MySettingRange(nullptr, 0, nullptr, &value, {}, {}), 0);
  EXPECT_EQ(MySettingRange(nullptr, 0, &value, nullptr, {}, {}), 0);
  EXPECT_EQ(MySetRecordDisplay(nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(MySetGraphProperty(nullptr, nullptr, 0), 0);
  EXPECT_EQ(MySetDragFormula(nullptr, nullptr, 0), 0);
  EXPECT_EQ(MyPrintMyPreview(nullptr, QStringLiteral("x"), nullptr), 0);
  // Four outputs; the first and the last are tried as null, each with the other three valid.
  EXPECT_EQ(MySetFormulaSel(nullptr, nullptr, &ints[0], &text, &text), 0);
  EXPECT_EQ(MySetFormulaSel(nullptr, &ints[0], &ints[1], &text, nullptr), 0);
  EXPECT_EQ(MySetTitleDialog(nullptr, nullptr, QStringLiteral("x")), 0);
  // One check after all the calls: none of them may have reached the fake.
  EXPECT_TRUE(dialogs.runs.isEmpty());
}

TEST(LauncherOutputs, AnEmptyDialogTextGivesZeroAndLeavesTheOutText) {
  FakeDialogs dialogs;
  QString out = QStringLiteral("old");
  // The title dialog hands back the title it was given: here none.
  struct EmptyTitle final : DialogFactory {
    // Built after dialogs, so it takes over as the installed factory, and the launchers below
    // reach these two overrides.
    EmptyTitle() { SetDialogFactory(this); }
    // Destroyed before dialogs, whose destructor then sets the factory to null once more.
    ~EmptyTitle() override { SetDialogFactory(nullptr); }
    int RunTitle(QWidget*, TitleDialogFields& f) override {
      f.Title.clear();
      // IDOK with an empty text: the end code alone does not make a success, so the launcher gives
      // 0.
      return IDOK;
    }
    int RunPreview(QWidget*, PreviewDialogFields& f) override {
      f.Output.clear();
      return IDOK;
    }
  } empty;
  EXPECT_EQ(MySetTitleDialog(nullptr, &out, QString()), 0);
  EXPECT_EQ(MyPrintMyPreview(nullptr, QStringLiteral("x"), &out), 0);
  EXPECT_EQ(out, QStringLiteral("old"));
}

TEST(LauncherOutputs, WithoutAFactoryEveryLauncherIsCancelled) {
  // The factory is shared by the whole process. The fakes of earlier tests reset it when
  // destroyed, and the results below mean something only if that happened.
  ASSERT_EQ(InstalledDialogFactory(), nullptr);
  EXPECT_EQ(MyProjectManager(nullptr), 0);
  // The cancelled result of this launcher is -1, not 0, with or without a factory.
  EXPECT_EQ(MySetSaveFlag(nullptr), -1);
  QString out = QStringLiteral("old");
  EXPECT_EQ(MySetTitleDialog(nullptr, &out, QStringLiteral("T")), 0);
  EXPECT_EQ(out, QStringLiteral("old"));
  EXPECT_EQ(MyConnectDevice(0), 0);
  EXPECT_EQ(MyDataManager(), 0);
  EXPECT_EQ(MyConnectGPS(), 0);
  // Gives -1 here, unlike the modeless launchers above it.
  EXPECT_EQ(MySetObjectProperty(1, 2, 3), -1);
}

// ---- Launchers over the started library ------------------------------------------------

class LibraryLaunchersTest : public ::testing::Test {
 protected:
  // The buffer is handed over before the start, so the library works on this test's own buffer. If
  // the assertion fails, the test body is skipped but TearDown still runs.
  void SetUp() override {
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
  }
  // The fake windows log into dialogs_.windowLog by reference, so they have to go here, while the
  // fixture's members still exist. The experiments are cleared before the library is freed.
  void TearDown() override {
    MyFreeParentWnd();
    MyClearExperiment();
    MyFreeTessaro();
  }

  // Interface slots with sensors on their first channels, taken into the live list.
  void ConnectInterfaces(std::initializer_list<int> channelsPerSlot) {
    ExperimentStore& store = *buffer_.ExperimentStore;
    int slot = 0;
    for (const int channels : channelsPerSlot) {
      DeviceInfo& device = *store.Devices[static_cast<std::size_t>(slot)];
      // Only sets ids and clears none: a later call with fewer channels would leave the earlier
      // ones in place. The tests therefore go upwards, from 3 to 5 on the first slot.
      for (int c = 0; c < channels; ++c) device.Channels[static_cast<std::size_t>(c)]->SensorId = 1;
      ++slot;
    }
    // The count has to stand before the next call, which takes the slots into the live list.
    store.InterfacePortCount = slot;
    MySetCurrentExperiment(nullptr, kSerialInterface, 0);
    // The tests below see three cases: with 1 the live devices are used, with 0 a bare experiment
    // is added, and in the state after the start the add is refused.
    buffer_.DeviceManagerState = 1;
  }

  // Dereferences without a check, so the position must be below ExperimentCount.
  Experiment& ExperimentAt(int position) { return *TheApp().ExperimentAt(position); }

  LibraryBuffer buffer_;
  testsupport::FakeMessages messages_;
  // Constructed before SetUp runs, so the factory is in place when the library starts.
  FakeDialogs dialogs_;
};

TEST_F(LibraryLaunchersTest, AddDataWithoutADeviceManagerIsRefused) {
  EXPECT_EQ(MyAddData(nullptr), 0);
  ASSERT_EQ(messages_.shown().size(), 1u);
  EXPECT_EQ(messages_.shown()[0].caption, QStringLiteral("Tessaro"));
  EXPECT_TRUE(messages_.shown()[0].text.startsWith(QStringLiteral("The Device Manger is not activated.")));
  // The mask keeps only the icon bits, so the buttons of the message do not matter here.
  EXPECT_EQ(messages_.shown()[0].style & platform::MB_ICONMASK, unsigned(platform::MB_ICONWARNING));
  EXPECT_TRUE(dialogs_.runs.isEmpty());
  EXPECT_EQ(buffer_.ExperimentCount, 0);
  EXPECT_EQ(buffer_.BusyFlag, 0);
}

TEST_F(LibraryLaunchersTest, AddDataTakesTheLiveDevicesAndChannels) {
  struct Case {
    std::initializer_list<int> channels;
    int devices, sensors;
  };
  // Ten live channels still give the experiment only the eight it can hold.
  const Case cases[] = {{{3}, 1, 3}, {{5, 5}, 2, 8}};
  // Both rounds use one store: the first adds at position 0, the second at position 1.
  for (const Case& c : cases) {
    ConnectInterfaces(c.channels);
    const int before = buffer_.ExperimentCount;
    ASSERT_EQ(MyAddData(nullptr), 1);
    EXPECT_EQ(buffer_.ExperimentCount, before + 1);
    // The new experiment goes to the end and becomes the current one, so its position equals the
    // old count.
    EXPECT_EQ(buffer_.CurrentExperiment, before);
    Experiment& added = ExperimentAt(before);
    EXPECT_EQ(GetText(added.Name), QStringLiteral("Added"));
    EXPECT_EQ(added.InfoCount, c.devices);
    // For {5, 5} the ten channels are cut to eight, while InfoCount still shows both devices.
    EXPECT_EQ(added.SensorCount, c.sensors);
    EXPECT_EQ(platform::Take(buffer_.EventCode), 7);
    EXPECT_EQ(buffer_.BusyFlag, 0);
  }
}

TEST_F(LibraryLaunchersTest, AddDataWithoutLiveDevicesAddsABareExperiment) {
  buffer_.DeviceManagerState = 0;
  // 0 here does not mean that nothing happened: the experiment is added, only without devices and
  // sensors, and no event is raised.
  EXPECT_EQ(MyAddData(nullptr), 0);
  ASSERT_EQ(buffer_.ExperimentCount, 1);
  EXPECT_EQ(ExperimentAt(0).InfoCount, 0);
  EXPECT_EQ(ExperimentAt(0).SensorCount, 0);
  EXPECT_EQ(buffer_.EventCode, 0);

  dialogs_.answer = IDCANCEL;
  EXPECT_EQ(MyAddData(nullptr), 0);
  // A cancel gives the same 0, so the count is what tells the two apart.
  EXPECT_EQ(buffer_.ExperimentCount, 1);
}

TEST_F(LibraryLaunchersTest, AddDataHoldsTheBusyFlagThroughNestedHolds) {
  ConnectInterfaces({1});
  // -1 would remain if the callback never ran.
  int seenInside = -1;
  int seenAfterInnerHold = -1;
  // Runs inside RunAdd, while MyAddData is waiting for the dialog.
  dialogs_.duringAdd = [&] {
    seenInside = buffer_.BusyFlag;
    { const BusyHold inner(&buffer_, std::chrono::milliseconds(0), std::chrono::milliseconds(0)); }
    seenAfterInnerHold = buffer_.BusyFlag;
  };
  ASSERT_EQ(MyAddData(nullptr), 1);
  EXPECT_EQ(seenInside, 1);
  EXPECT_EQ(seenAfterInnerHold, 1);  // the outer hold still stands
  EXPECT_EQ(buffer_.BusyFlag, 0);
  // The flag falls only with the last hold: the inner one ended inside the dialog, the outer one
  // with MyAddData.
  EXPECT_EQ(buffer_.BusyHolds, 0);
}

TEST_F(LibraryLaunchersTest, ChangeLanguageReloadsAndRelabelsOnlyOnAChange) {
  // Creates the three modeless windows through the fake, even for a null parent; without them
  // there would be nothing to relabel.
  MySetParentWnd(nullptr);
  ASSERT_EQ(dialogs_.windowLog, QStringList({"create 0", "create 1", "create 2"}));
  dialogs_.windowLog.clear();

  // An OK that leaves the language as it was counts as no change: 0, and no window is relabelled.
  EXPECT_EQ(MyChangeLanguage(nullptr), 0);  // the dialog hands back the same language
  EXPECT_EQ(dialogs_.language.LanguageId, 1033);
  EXPECT_TRUE(dialogs_.windowLog.isEmpty());

  // Stays in force for both calls below, so the cancelled dialog also hands back 1042 and the
  // launcher has to ignore it.
  dialogs_.chooseLanguage = [](LanguageDialogFields& f) { f.LanguageId = 1042; };
  dialogs_.answer = IDCANCEL;
  EXPECT_EQ(MyChangeLanguage(nullptr), 0);
  EXPECT_EQ(buffer_.LanguageId, 1033);

  dialogs_.answer = IDOK;
  EXPECT_EQ(MyChangeLanguage(nullptr), 1);
  EXPECT_EQ(buffer_.LanguageId, 1042);
  // The windows are relabelled in the reverse of the order in which they were created.
  EXPECT_EQ(dialogs_.windowLog, QStringList({"relabel 2", "relabel 1", "relabel 0"}));
  QString text;
  ASSERT_EQ(MyGetResourceString(&text, 0, 2, 0x800, QString()), 1);
  EXPECT_NE(text, QStringLiteral("No Sensor"));  // the Korean table is in
}

// The toolkit's own texts (message-box buttons, file dialogs) as the library's language
// makes them: at the start, after the language dialog, after a reload by the host.
TEST_F(LibraryLaunchersTest, TheToolkitsTextsFollowTheLanguage) {
  struct Shown {
    QString yes, ok, open;
    // The defaulted comparison covers the three texts, including a field added later.
    bool operator==(const Shown&) const = default;
  };
  // Reads the texts anew on each call, so each check sees the language in force at that moment.
  const auto shown = [] {
    return Shown{platform::StandardButtonText(platform::IDYES), platform::StandardButtonText(IDOK),
                 QFileDialog::tr("Open")};
  };
  const Shown english{QStringLiteral("Yes"), QStringLiteral("OK"), QStringLiteral("Open")};
  const Shown korean{QStringLiteral("예"), QStringLiteral("확인"), QStringLiteral("열기")};
  const auto print = [](const Shown& s) { return (s.yes + ' ' + s.ok + ' ' + s.open).toStdString(); };
  EXPECT_EQ(shown(), english) << print(shown());

  dialogs_.answer = IDOK;
  // Each value differs from the language before it, starting at 1033, because MyChangeLanguage
  // returns 1 only on a change. The sequence also proves the way back to English.
  for (const int language : {1042, 1033, 1042}) {
    dialogs_.chooseLanguage = [language](LanguageDialogFields& f) { f.LanguageId = language; };
    ASSERT_EQ(MyChangeLanguage(nullptr), 1);
    EXPECT_EQ(shown(), language == 1042 ? korean : english) << language << ": " << print(shown());
  }

  // The start chooses it too.
  MyFreeTessaro();
  // The buffer is handed over again after each MyFreeTessaro. Korean was in force before this
  // start and English before the next, so each start has to switch the texts itself.
  MySetLibraryBuffer(&buffer_);
  ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
  EXPECT_EQ(shown(), english) << print(shown());
  MyFreeTessaro();
  MySetLibraryBuffer(&buffer_);
  ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1042), 1);
  EXPECT_EQ(shown(), korean) << print(shown());

  // A table's own OK stands over the toolkit's; without one the toolkit's is shown.
  QTemporaryDir folder;
  // The file is named after the language id that the load below passes. Its single entry replaces
  // the OK text, while the other two stay the toolkit's Korean ones.
  testsupport::WriteUtf16File(folder.filePath(QStringLiteral("1042.ymq")),
                              QStringLiteral("\uFEFFtable\r\n03000000=\"Fine\"\r\n"));
  ASSERT_EQ(MyLoadResourceString(folder.path(), 1042), 1);
  EXPECT_EQ(shown(), (Shown{korean.yes, QStringLiteral("Fine"), korean.open})) << print(shown());
  // The same file without that entry: "Fine" from the earlier load must not linger.
  testsupport::WriteUtf16File(folder.filePath(QStringLiteral("1042.ymq")),
                              QStringLiteral("\uFEFFtable\r\n01000000=\"x\"\r\n"));
  ASSERT_EQ(MyLoadResourceString(folder.path(), 1042), 1);
  EXPECT_EQ(shown(), korean) << print(shown());

  // A reload by the host switches the toolkit's texts too, with no dialog involved.
  ASSERT_EQ(MyLoadResourceString(QStringLiteral(VELTRIN_ROOT_DIR "/Config/Lang/Default"), 1033), 1);
  EXPECT_EQ(shown(), english) << print(shown());
}

TEST_F(LibraryLaunchersTest, ModelessLaunchersShowTheirWindow) {
  EXPECT_EQ(MyConnectDevice(0), 0);  // no windows before the host's window is set
  MySetParentWnd(nullptr);
  dialogs_.windowLog.clear();
  EXPECT_EQ(MyConnectDevice(0), 0);
  // Show returns whether the window was visible before: 0 on the first call, 1 on this one.
  EXPECT_EQ(MyConnectDevice(2), 1);  // visible by then
  EXPECT_EQ(MyDataManager(), 0);
  EXPECT_EQ(MyConnectGPS(), 0);
  // Tab 2 selects page 1 before the window is shown, and tab 0 selects none. The kinds are 0 for
  // the device, 1 for the data and 2 for the GPS launcher.
  EXPECT_EQ(dialogs_.windowLog, QStringList({"show 0", "page 1", "show 0", "show 1", "show 2"}));

  // A window that went with its owner reads as none.
  static_cast<FakeWindow*>(TheApp().ModelessWindows()[1]->Window.get())->Vanish();
  // 0 is also the answer of a first show, but this window was already shown above and would have
  // given 1.
  EXPECT_EQ(MyDataManager(), 0);
  MyFreeParentWnd();
  EXPECT_TRUE(TheApp().ModelessWindows().empty());
  EXPECT_EQ(MyConnectGPS(), 0);
}

// Windows are shown from the GUI thread only; another thread gets "no window".
TEST_F(LibraryLaunchersTest, ModelessLaunchersOffTheGuiThreadShowNothing) {
  // The windows exist before the threads start, so an empty log can only come from the thread
  // check.
  MySetParentWnd(nullptr);
  dialogs_.windowLog.clear();
  const struct {
    const char* name;
    std::function<int()> call;
  } cases[] = {
      {"ConnectDevice 0", [] { return MyConnectDevice(0); }},
      {"ConnectDevice 2", [] { return MyConnectDevice(2); }},
      {"DataManager", [] { return MyDataManager(); }},
      {"ConnectGPS", [] { return MyConnectGPS(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int result = 99;
    std::thread other([&] { result = c.call(); });
    other.join();
    // A first show also gives 0, so this alone proves little; the empty log after the loop is the
    // real evidence.
    EXPECT_EQ(result, 0);
  }
  EXPECT_TRUE(dialogs_.windowLog.isEmpty()) << dialogs_.windowLog.join(' ').toStdString();
  // The GUI thread still shows them.
  EXPECT_EQ(MyDataManager(), 0);
  EXPECT_EQ(dialogs_.windowLog, QStringList({"show 1"}));
}

TEST_F(LibraryLaunchersTest, ConnectDeviceSelectsThePageBeforeTheTabWithoutOverflow) {
  MySetParentWnd(nullptr);
  const struct {
    int tab;
    int page;
  } cases[] = {{1, 0}, {2, 1}, {-1, -2}, {INT_MAX, INT_MAX - 1}, {INT_MIN + 1, INT_MIN}, {INT_MIN, INT_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    dialogs_.windowLog.clear();
    MyConnectDevice(c.tab);
    // The page is selected before the window is shown, and the order in the log is part of the
    // check.
    EXPECT_EQ(dialogs_.windowLog, QStringList({QStringLiteral("page %1").arg(c.page), "show 0"}));
  }
}

TEST_F(LibraryLaunchersTest, ASecondSetParentWndAddsNoWindows) {
  MySetParentWnd(nullptr);
  MySetParentWnd(nullptr);
  EXPECT_EQ(TheApp().ModelessWindows().size(), 3u);
  // Three create lines and nothing else, so the second call neither made nor destroyed a window.
  EXPECT_EQ(dialogs_.windowLog.size(), 3);
  MyFreeParentWnd();
  EXPECT_TRUE(dialogs_.windowLog.endsWith(QStringLiteral("destroy 2")));
}

// ---- Opening a device through the connection dialog ------------------------------------

TEST_F(LibraryLaunchersTest, OpenDeviceManagerCancelledOrFailingChangesNothing) {
  dialogs_.answer = IDCANCEL;
  EXPECT_EQ(MyOpenDeviceManager(nullptr, 0), -1);
  // Even a cancelled dialog was given the kind the caller asked for.
  EXPECT_EQ(dialogs_.connect.DeviceKind, 0);
  dialogs_.answer = IDOK;
  dialogs_.chooseConnection = [](ConnectDialogFields& f) { f.Port = 250; };  // no such port
  // The dialog was confirmed but the port could not be opened: the same -1 as a cancel, the state
  // stays at -1 and the busy flag is down again.
  EXPECT_EQ(MyOpenDeviceManager(nullptr, 0), -1);
  EXPECT_EQ(buffer_.DeviceManagerState, -1);
  EXPECT_EQ(buffer_.BusyFlag, 0);
  EXPECT_EQ(MyOpenDeviceManager(nullptr, kGps), -1);
  EXPECT_EQ(dialogs_.connect.DeviceKind, kGps);
}

TEST_F(LibraryLaunchersTest, AutomaticConnectionGivesZeroEvenWithoutModules) {
  dialogs_.chooseConnection = [](ConnectDialogFields& f) { f.AutoConnection = 1; };
  // With automatic connection the result and the state are 0 although no port was chosen.
  EXPECT_EQ(MyOpenDeviceManager(nullptr, 0), 0);
  EXPECT_EQ(buffer_.AutoConnection, 1);
  EXPECT_EQ(buffer_.DeviceManagerState, 0);
  MyCloseDevice(kUsbSensors, 0);
}

TEST_F(LibraryLaunchersTest, AnOpenedGpsInModeThreeLeavesTheState) {
  MySetParentWnd(nullptr);  // the GPS port is read by its receive thread
  testsupport::FakeSerialRoots roots;
  testsupport::FakeSerialPort line(roots, testsupport::FakeTtyKind::Ublox());
  ASSERT_NE(line.PortNumber(), 0);
  dialogs_.chooseConnection = [&](ConnectDialogFields& f) {
    f.DeviceKind = kGps;
    // The lambda captures by reference, so line has to live as long as the dialogs that use it.
    f.Port = line.PortNumber();
    f.Baud = 9600;
  };
  // Asked for GPS and given GPS: the result is 1 and the state keeps its start value, unlike the
  // second opening below.
  EXPECT_EQ(MyOpenDeviceManager(nullptr, kGps), 1);
  EXPECT_EQ(buffer_.DeviceManagerState, -1);
  EXPECT_EQ(buffer_.AutoConnection, 0);
  // Frees the port, which the next opening uses again.
  MyCloseDevice(kGps, 0);

  // Asked for another kind, the chosen device's kind plus one becomes the state.
  EXPECT_EQ(MyOpenDeviceManager(nullptr, 0), kGps + 1);
  EXPECT_EQ(buffer_.DeviceManagerState, kGps + 1);
  // Closed here because the fake port is a local and is destroyed before TearDown frees the
  // library.
  MyCloseDevice(kGps, 0);
}

}  // namespace
}  // namespace tessaro::test
