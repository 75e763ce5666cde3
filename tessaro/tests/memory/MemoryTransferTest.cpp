// Recordings made and fetched through the exports, with the library's own memory dialogs
// answered through the modal hook as a person would answer them: runs stopped in memory
// mode, listings loaded, deleted and cleared, refusals, a damaged block, values holding
// close bytes, an Ostra III upload longer than the arrays, and the end of the threads
// while a memory dialog is open or about to open.
#include <QTest>
#include <QTreeWidget>

#include <deque>
#include <functional>

#include "platform/windows/Dialog.h"
#include "platform/windows/ListCtrl.h"
#include "platform/windows/MessageBox.h"
#include "tessaro/comm/dialogs/MirelLoadDlg.h"
#include "tessaro/comm/dialogs/TarnLoadDlg.h"
#include "tessaro/tests/memory/MemoryFixture.h"

namespace tessaro::test {
namespace {

using platform::CDialog;
using platform::CMessageBox;
using Answer = std::function<void(CDialog&)>;

// Runs the memory exports against the emulator with the library's real dialogs. A test queues its
// answers in the order in which the windows will open, starts the request, and waits for the queue
// to empty before it looks at commands and stored values.
class MemoryTransfer : public MemoryFixture {
 protected:
  MemoryTransfer() : MemoryFixture(Windows::kReal) {}

  // Each modal window the library opens takes the next answer; one too many is a fault.
  platform::ScopedModalHook hook_{[this](CDialog& d) {
    // Counted before the queue is looked at, so unexpected windows count too; tests that want no
    // window check for 0.
    ++opened_;
    // Without an answer the window is cancelled, since a modal window left open would hold up the
    // test rather than fail it.
    if (answers_.empty()) {
      ADD_FAILURE() << "an unexpected window " << d.Template().id;
      d.EndDialog(platform::IDCANCEL);
      return;
    }
    // Taken off the queue before it runs, because an answer can open a further window: "Loading"
    // with no row chosen brings up a message box while the list's answer is still running, and
    // this hook is entered again and must find the box's answer in front.
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    answer(d);
  }};
  std::deque<Answer> answers_;
  int opened_ = 0;

  // An empty queue shows that the last answer was taken, not that the device has acted on it, so
  // tests go on to wait for a command, a count or the idle state.
  bool AllAnswered() { return Pump([&] { return answers_.empty(); }); }
};

// ---- Answers --------------------------------------------------------------------------------

QTreeWidget* ListView(CDialog& d) {
  // Null when the dialog has no such list or the list is not backed by a tree widget; ClickRow
  // checks for it.
  auto* list = d.GetDlgItem<platform::CListCtrl>(CTarnLoadDlg::IDC_LIST);
  return list != nullptr ? dynamic_cast<QTreeWidget*>(list->Widget()) : nullptr;
}

// Rows count from 0. The click goes to the viewport at the middle of the item, so the choice is
// made by the widget's own mouse handling and not set behind the dialog's back.
void ClickRow(CDialog& d, int row) {
  QTreeWidget* view = ListView(d);
  ASSERT_NE(view, nullptr);
  ASSERT_LT(row, view->topLevelItemCount());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->topLevelItem(row)).center());
}

// The control is looked up first, so a wrong id fails the test instead of dereferencing null.
void Press(CDialog& d, int id) {
  ASSERT_NE(d.GetDlgItem(id), nullptr);
  QTest::mouseClick(d.GetDlgItem(id)->Widget(), Qt::LeftButton);
}

// The rows of the Tarn list, each as its seven texts.
std::vector<QStringList> Rows(CDialog& d) {
  // A missing list gives no rows, which the size checks of the callers then report.
  auto* list = d.GetDlgItem<platform::CListCtrl>(CTarnLoadDlg::IDC_LIST);
  std::vector<QStringList> rows;
  for (int r = 0; list != nullptr && r < list->GetItemCount(); ++r) {
    QStringList row;
    for (int c = 0; c < 7; ++c) row << list->GetItemText(r, c);
    rows.push_back(row);
  }
  return rows;
}

// A Tarn list: `check` looks at it, then row `row` is clicked and `button` pressed.
Answer InTarnList(std::function<void(CDialog&)> check, int row, int button) {
  // The arguments are captured by value because the answer runs long after the call that queued
  // it. A null check is skipped and a negative row clicks nothing; the button comes last, as it
  // may close the list.
  return [check, row, button](CDialog& d) {
    ASSERT_NE(dynamic_cast<CTarnLoadDlg*>(&d), nullptr);
    if (check) check(d);
    if (row >= 0) ClickRow(d, row);
    Press(d, button);
  };
}

// A message box with this text, answered with OK.
Answer Box(QString text) {
  // The cast also proves that the window is a message box: a list opening out of turn fails here.
  return [text](CDialog& d) {
    auto* box = dynamic_cast<CMessageBox*>(&d);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Text(), text);
    box->Answer(platform::IDOK);
  };
}

// ---- Tarn -----------------------------------------------------------------------------------

TEST_F(MemoryTransfer, AStoppedTarnMemoryRunFetchesTheRecordingItJustMade) {
  emulator::EmulatorConfig config = Config(emulator::kTarn, {1, 2, 0, 0});
  // Slot 1 is taken beforehand, so the new recording must land in slot 2 and fetching the wrong
  // item would show.
  config.TarnItems = {Item(1, 10)};
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn, 2));
  PrepareMeasurement(0.001f, 5000);
  line.Device().ClearCommands();
  MyStartAllDevice(1);
  // Stopping before the device records would leave nothing new to fetch.
  ASSERT_TRUE(Pump([&] { return line.Device().State().Recording; }));
  MyStopAllDevice(0);
  // The run ends (Running cleared with event 5), then the memory is listed and the newest
  // item, in slot 2, is fetched without asking.
  ASSERT_TRUE(Pump([&] { return Read(Live().MemoryTotal) > 0; }));
  EXPECT_EQ(Read(Live().Running), 0);
  ASSERT_TRUE(WaitForTransferEnd());
  const int recorded = Read(Live().MemoryTotal);
  // The total counts single values and two channels have sensors, so a set takes two; an odd last
  // value makes no set.
  EXPECT_EQ(Read(Device().SampleCount), recorded / 2);
  for (int s = 0; s < recorded / 2; ++s) {
    for (int c = 0; c < 2; ++c) {
      ASSERT_EQ(Stored(c, s), static_cast<float>(SampleValue(c, s))) << c << " " << s;
      ASSERT_EQ(LiveValue(c, s), static_cast<float>(SampleValue(c, s))) << c << " " << s;
    }
  }
  // Both slots are asked for their headers although only the second is fetched.
  EXPECT_TRUE(InOrder(line.Device().Commands(),
                      {"S{82,0,10}", "S{80,0}", "S{80,1}", "S{80,10}", "S{80,11,1}", "S{80,11,2}"}));
  // Slots start 3126 packets apart: slot 2 at 3126, slot 3 at 6252 in the list test below. Exactly
  // one such request also shows that the first block was not asked for twice.
  EXPECT_EQ(CountOf(line.Device().Commands(), "S{80,12,3126,"), 1);  // slot 2's first packet
  EXPECT_EQ(opened_, 0);
  EXPECT_EQ(Read(Device().RunState), 0);
  EXPECT_EQ(Read(Device().IdleQuery), 1);
  // Cleared so that only a query sent from now on can satisfy the wait: the regular polling has
  // resumed.
  line.Device().ClearCommands();
  EXPECT_TRUE(line.Device().WaitForCommand("S{20}", 5s));
}

TEST_F(MemoryTransfer, AnItemClickedInTheListIsLoaded) {
  emulator::EmulatorConfig config = Config(emulator::kTarn, {1, 2, 0, 0});
  // One item has a low interval and the other a high one, with slot 2 left empty between them, so
  // that row and slot numbers differ.
  config.TarnItems = {Item(1, 20, 0, 100, {1, 0, 0}), Item(3, 65, 5, 0, {1, 2, 0})};
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn, 2));
  PrepareMeasurement(0.001f, 5000);
  answers_.push_back(InTarnList(
      [](CDialog& d) {
        const auto rows = Rows(d);
        ASSERT_EQ(rows.size(), 2u);
        // A low interval counts milliseconds and a high one tenths of a millisecond: 100 is shown
        // as 0.1000 s, 5 as 0.0005 s. Sensor id 0 leaves its column blank.
        EXPECT_EQ(rows[0], (QStringList{"01", "Low", "0.1000(s)", "V", "", "", "20"}));
        // The first column numbers the rows, not the slots: the item in slot 3 is shown as "02".
        EXPECT_EQ(rows[1], (QStringList{"02", "High", "0.0005(s)", "V", "A", "", "65"}));
      },
      1, platform::IDOK));
  MyShowMemoryInfo(0, 0, 0);
  ASSERT_TRUE(AllAnswered());
  ASSERT_TRUE(Pump([&] { return Read(Live().MemoryTotal) == 65; }));
  ASSERT_TRUE(WaitForTransferEnd());
  EXPECT_EQ(Read(Device().SampleCount), 32);
  for (int s = 0; s < 32; ++s) {
    for (int c = 0; c < 2; ++c) ASSERT_EQ(Stored(c, s), static_cast<float>(SampleValue(c, s))) << c << " " << s;
  }
  // Clicking row 1 must fetch slot 3, from packet 2 * 3126 = 6252. Its 65 values come as 30, 30
  // and 5, so the starts are 6252, 6282 and 6312.
  EXPECT_TRUE(InOrder(line.Device().Commands(), {"S{80,12,6252,30}", "S{80,12,6282,30}", "S{80,12,6312,5}"}));
  EXPECT_EQ(Read(Device().IdleQuery), 1);
}

TEST_F(MemoryTransfer, RefusalsThenDeleteRelistsWithoutTheItemAndClearEmptiesTheMemory) {
  emulator::EmulatorConfig config = Config(emulator::kTarn, {1, 2, 0, 0});
  config.TarnItems = {Item(1, 20), Item(2, 30)};
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn, 2));
  // One answer makes all four moves, as the list stays open behind the two refusals. The boxes'
  // answers are queued next, in the order the presses open them, and the list that opens after the
  // deletion comes last.
  answers_.push_back([&](CDialog& d) {
    ASSERT_NE(dynamic_cast<CTarnLoadDlg*>(&d), nullptr);
    // Nothing chosen yet: "Loading" and "Delete" ask for a choice first.
    Press(d, platform::IDOK);
    Press(d, CTarnLoadDlg::IDC_DELETE);
    ClickRow(d, 0);
    Press(d, CTarnLoadDlg::IDC_DELETE);
  });
  answers_.push_back(Box("No selected experiment data item. Select experiment data first"));
  answers_.push_back(Box("Select Experiment to delete first."));
  // The 30 samples identify the item of slot 2 as the survivor. No row is clicked, since clearing
  // needs no choice.
  answers_.push_back(InTarnList(
      [](CDialog& d) {
        const auto rows = Rows(d);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][6], "30");
      },
      -1, CTarnLoadDlg::IDC_CLEAR));
  MyShowMemoryInfo(0, 0, 0);
  ASSERT_TRUE(AllAnswered());
  ASSERT_TRUE(line.Device().WaitForCommand("S{80,13}", 5s));
  // The second S{80,10} is the new listing after the deletion; after it the header of slot 2 is
  // asked for.
  EXPECT_TRUE(InOrder(line.Device().Commands(), {"S{80,10}", "S{80,14,1}", "S{80,10}", "S{80,11,2}", "S{80,13}"}));
  EXPECT_EQ(CountOf(line.Device().Commands(), "S{80,12"), 0);
  // The first request has to be over before the memory is asked about again.
  ASSERT_TRUE(Pump([&] { return Read(Device().IdleQuery) == 1; }));
  // The memory is empty now.
  answers_.push_back(Box("Not exist recorded data."));
  MyShowMemoryInfo(0, 0, 0);
  ASSERT_TRUE(AllAnswered());
  EXPECT_EQ(Read(Device().IdleQuery), 1);
}

// A damaged block stalls the transfer: nothing more is asked. The user abandons it and
// loads the item again.
TEST_F(MemoryTransfer, ADamagedBlockIsAbandonedAndTheItemLoadedAgain) {
  emulator::EmulatorConfig config = Config(emulator::kTarn, {1, 2, 0, 0});
  config.TarnItems = {Item(1, 300)};
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn, 2));
  PrepareMeasurement(0.001f, 5000);
  emulator::FaultSwitches second;
  // The second data frame is damaged, so one good block comes before it.
  second.BadCheckByteOnDataFrame = 2;
  line.Device().SetFaults(second);
  answers_.push_back(InTarnList(nullptr, 0, platform::IDOK));
  MyShowMemoryInfo(0, 0, 0);
  ASSERT_TRUE(AllAnswered());
  // The good block holds 30 values, 15 sets over two channels. The second request must be seen as
  // well, or the stop could come before the damaged block was even asked for.
  ASSERT_TRUE(Pump([&] { return Read(Device().SampleCount) == 15; }));
  ASSERT_TRUE(Pump([&] { return CountOf(line.Device().Commands(), "S{80,12") == 2; }));
  MyStopMemoryData(0, 0, 0);
  // Abandoning keeps the sets already stored, and the damaged block has added none.
  EXPECT_EQ(Read(Device().SampleCount), 15);
  EXPECT_EQ(Read(Device().RequestKind), 0);
  EXPECT_EQ(Read(Device().IdleQuery), 1);

  line.Device().SetFaults({});
  // Emptied so that the count reaches exactly 150, the item's 300 values over two channels,
  // without the 15 sets of the first attempt.
  MyClearExperimentBuffer(0, 0);
  answers_.push_back(InTarnList(nullptr, 0, platform::IDOK));
  MyShowMemoryInfo(0, 0, 0);
  ASSERT_TRUE(AllAnswered());
  ASSERT_TRUE(Pump([&] { return Read(Device().SampleCount) == 150; }));
  ASSERT_TRUE(WaitForTransferEnd());
  for (int s = 0; s < 150; ++s) {
    for (int c = 0; c < 2; ++c) ASSERT_EQ(Stored(c, s), static_cast<float>(SampleValue(c, s))) << c << " " << s;
  }
}

// ---- Mirel ----------------------------------------------------------------------------------

TEST_F(MemoryTransfer, AStoppedMirelMemoryRunFetchesItsRecording) {
  EmulatedInterface& line = Attach(Config(emulator::kMirel, {1, 2, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kMirel, 2));
  PrepareMeasurement(0.001f, 30000);
  line.Device().ClearCommands();
  MyStartAllDevice(1);
  ASSERT_TRUE(Pump([&] { return line.Device().State().Recording; }));
  MyStopAllDevice(0);
  ASSERT_TRUE(Pump([&] { return Read(Live().MemoryTotal) > 0; }));
  // For a Mirel the total counts packets, whereas for a Tarn it counts values.
  const int packets = Read(Live().MemoryTotal);
  ASSERT_TRUE(WaitForTransferEnd());
  EXPECT_EQ(CountOf(line.Device().Commands(), "S{80,4,"), packets);
  EXPECT_TRUE(InOrder(line.Device().Commands(), {"S{82,0,10}", "S{80,0}", "S{80,1}", "S{80,4,0}"}));
  const int sets = Read(Device().SampleCount);
  // A full packet carries 30 values, 15 sets over two channels, and only the last may be shorter:
  // three packets give at least 30 sets.
  EXPECT_GE(sets, 15 * (packets - 1));
  for (int s = 0; s < sets; ++s) {
    for (int c = 0; c < 2; ++c) ASSERT_EQ(LiveValue(c, s), static_cast<float>(SampleValue(c, s))) << c << " " << s;
  }
  EXPECT_EQ(opened_, 0);
  EXPECT_EQ(Read(Device().IdleQuery), 1);
}

TEST_F(MemoryTransfer, AMirelRecordingListedIsLoadedWhenConfirmedAndNotWhenCancelled) {
  emulator::EmulatorConfig config = Config(emulator::kMirel, {1, 2, 0, 0});
  // The recording names sensors 1 and 5 while 1 and 2 are plugged in, so the names in the dialog
  // must come from the recording. Its 90 values fill three packets.
  config.MirelRecording = Item(1, 90, 10, 0, {1, 5, 0});
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kMirel, 2));
  // Set before the dialog opens, to show that the interval is written with the user's separator:
  // 10 tenths of a millisecond become "0,0010".
  buffer_.DecimalSeparator = QStringLiteral(",");
  answers_.push_back([](CDialog& d) {
    ASSERT_NE(dynamic_cast<CMirelLoadDlg*>(&d), nullptr);
    EXPECT_EQ(d.GetDlgItemText(CMirelLoadDlg::IDC_INTERVAL), "0,0010");
    EXPECT_EQ(d.GetDlgItemText(CMirelLoadDlg::IDC_CHANNEL_A), "Voltage");
    EXPECT_EQ(d.GetDlgItemText(CMirelLoadDlg::IDC_CHANNEL_B), "Temperature");
    EXPECT_EQ(d.GetDlgItemText(CMirelLoadDlg::IDC_CHANNEL_C), "");
    EXPECT_EQ(d.GetDlgItemText(CMirelLoadDlg::IDC_PACKET_COUNT), "3");
    EXPECT_EQ(d.GetDlgItemText(platform::IDOK), "Loading");
    Press(d, platform::IDOK);
  });
  MyShowMemoryInfo(1, 0, 0);
  ASSERT_TRUE(AllAnswered());
  ASSERT_TRUE(Pump([&] { return Read(Device().SampleCount) == 45; }));
  ASSERT_TRUE(WaitForTransferEnd());
  for (int s = 0; s < 45; ++s) {
    for (int c = 0; c < 2; ++c) ASSERT_EQ(Stored(c, s), static_cast<float>(SampleValue(c, s))) << c << " " << s;
  }
  EXPECT_TRUE(InOrder(line.Device().Commands(), {"S{80,3}", "S{80,4,0}", "S{80,4,1}", "S{80,4,2}"}));

  // The load above has already sent S{80,4 requests; without clearing them the count of 0 below
  // could not hold.
  line.Device().ClearCommands();
  answers_.push_back([](CDialog& d) { Press(d, platform::IDCANCEL); });
  MyShowMemoryInfo(1, 0, 0);
  ASSERT_TRUE(AllAnswered());
  ASSERT_TRUE(Pump([&] { return Read(Device().IdleQuery) == 1; }));
  ASSERT_TRUE(line.Device().WaitForCommand("S{20}", 5s));
  EXPECT_EQ(CountOf(line.Device().Commands(), "S{80,4"), 0);
}

// ---- Values whose bytes are close brackets, CR and LF ---------------------------------------

// 819.5338 is 0x007D0D0A on the wire ("}" CR LF), 609.8186 0x005D0D0A ("]" CR LF).
const std::vector<std::vector<double>> kClosingValues = {{819.5338, 609.8186}, {-0.0003, 1.0}, {609.8186, 819.5338}};

// The three sets repeat, the first index being the set and the second the channel: set 4 is row 1,
// so channel 0 expects -0.0003 and channel 1 expects 1.0.
float Closing(int c, int s) { return static_cast<float>(kClosingValues[static_cast<std::size_t>(s) % 3][static_cast<std::size_t>(c)]); }

TEST_F(MemoryTransfer, ValuesHoldingCloseBytesArriveUnchanged) {
  emulator::EmulatorConfig tarn = Config(emulator::kTarn, {1, 2, 0, 0});
  tarn.Values = kClosingValues;
  // 120 values make four blocks of 15 sets, and the pattern repeats every three sets, so each
  // block holds close bytes. A block cut short would fail its check and stall the transfer below
  // 60 sets.
  tarn.TarnItems = {Item(1, 120)};
  EmulatedInterface& line = Attach(tarn);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn, 2));
  answers_.push_back(InTarnList(nullptr, 0, platform::IDOK));
  MyShowMemoryInfo(0, 0, 0);
  ASSERT_TRUE(AllAnswered());
  ASSERT_TRUE(Pump([&] { return Read(Device().SampleCount) == 60; }));
  ASSERT_TRUE(WaitForTransferEnd());
  for (int s = 0; s < 60; ++s) {
    for (int c = 0; c < 2; ++c) ASSERT_EQ(Stored(c, s), Closing(c, s)) << c << " " << s;
  }
}

// The same values in the Mirel's packets, whose frame layout differs from that of the Tarn's
// blocks.
TEST_F(MemoryTransfer, MirelValuesHoldingCloseBytesArriveUnchanged) {
  emulator::EmulatorConfig mirel = Config(emulator::kMirelII, {1, 2, 0, 0});
  mirel.Values = kClosingValues;
  mirel.MirelRecording = Item(1, 120);
  EmulatedInterface& line = Attach(mirel);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kMirelII, 2));
  answers_.push_back([](CDialog& d) { Press(d, platform::IDOK); });
  MyShowMemoryInfo(1, 0, 0);
  ASSERT_TRUE(AllAnswered());
  ASSERT_TRUE(Pump([&] { return Read(Device().SampleCount) == 60; }));
  ASSERT_TRUE(WaitForTransferEnd());
  for (int s = 0; s < 60; ++s) {
    for (int c = 0; c < 2; ++c) ASSERT_EQ(Stored(c, s), Closing(c, s)) << c << " " << s;
  }
}

// ---- Ostra III ------------------------------------------------------------------------------

// A recorded count beyond the arrays: the blocks past them cannot be stored, so the
// upload ends there instead of waiting for a stop count it never reaches.
TEST_F(MemoryTransfer, AnOstraIIIUploadLongerThanTheArraysEnds) {
  emulator::EmulatorConfig config = Config(emulator::kOstraIII, {1, 0, 0, 0});
  config.Speed = 1000.0;
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kOstraIII, 1));
  PrepareMeasurement(0.001f, 1000);
  // Written straight into the shared record after PrepareMeasurement and before the start, so that
  // the run takes this count.
  Write(Device().Settings.StopCount, 70000);
  line.Device().ClearCommands();
  MyStartAllDevice(1);
  // Seen first, so that the wait for Running to be 0 cannot be met by the state before the run.
  ASSERT_TRUE(Pump([&] { return Read(Device().RunState) == 3; }));
  // The run ends as at its stop count: Running cleared with event 5.
  ASSERT_TRUE(Pump([&] { return Read(Live().Running) == 0; }, 90s));
  EXPECT_EQ(Read(Device().RunState), 0);
  EXPECT_EQ(Read(buffer_.EventCode), kEventDeviceEndedRun);
  const int stored = Read(Device().SampleCount);
  // Both bounds matter: the upload must nearly fill the array, short by less than 40 samples, and
  // must not pass its end.
  EXPECT_GT(stored, kSampleArrayLength - 40);
  EXPECT_LE(stored, kSampleArrayLength);
  // Steps of 997 sample the whole length, 0, 997, 1994 and so on, without comparing every value.
  for (int s = 0; s < stored; s += 997) ASSERT_EQ(Stored(0, s), static_cast<float>(SampleValue(0, s))) << s;
  ASSERT_TRUE(line.Device().WaitForCommand("S{10,0}", 5s));
  // A stop now asks for nothing again.
  MyStopDevice(0, 0, 0);
  // The one request of this form belongs to the run; a second would mean that the stop had asked
  // again.
  EXPECT_EQ(CountOf(line.Device().Commands(), "S{10,1,"), 1);
}

// ---- The end of the threads -----------------------------------------------------------------

TEST_F(MemoryTransfer, TheThreadsEndWhileAMemoryDialogIsOpen) {
  emulator::EmulatorConfig config = Config(emulator::kTarn, {1, 2, 0, 0});
  config.TarnItems = {Item(1, 20)};
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kTarn, 2));
  bool stillOpen = false;
  // This answer presses nothing: ending the threads must itself close the dialog, from inside its
  // own modal loop. Visibility is read before the answer returns, so a dialog that closed only
  // later would be noticed.
  answers_.push_back([&](CDialog& d) {
    MyFreeParentWnd();
    stillOpen = d.IsWindowVisible();
  });
  MyShowMemoryInfo(0, 0, 0);
  // Also guards the check of stillOpen, which starts as false and would pass if the dialog had
  // never opened.
  ASSERT_TRUE(AllAnswered());
  EXPECT_TRUE(TheApp().ReceiveThreads().empty());
  EXPECT_FALSE(stillOpen);
}

TEST_F(MemoryTransfer, TheThreadsEndWhileAMemoryDialogWaitsForTheGuiThread) {
  emulator::EmulatorConfig config = Config(emulator::kMirel, {1, 2, 0, 0});
  config.MirelRecording = Item(1, 90);
  EmulatedInterface& line = Attach(config);
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kMirel, 2));
  MyShowMemoryInfo(1, 0, 0);
  // The event loop stands still: the request waits until the threads are stopped.
  ASSERT_TRUE(WaitFor([] { return platform::detail::WaitingGuiRequests() == 1; }));
  // Called on the GUI thread while a receive thread waits for that same thread. The waiting
  // request has to be cancelled before the receive thread is joined, or each would wait for the
  // other for ever.
  MyFreeParentWnd();
  EXPECT_TRUE(TheApp().ReceiveThreads().empty());
  QCoreApplication::processEvents();  // the cancelled request opens nothing
  // Checked only after the events have run, since a request still queued would open its dialog
  // there.
  EXPECT_EQ(opened_, 0);
}

}  // namespace
}  // namespace tessaro::test
