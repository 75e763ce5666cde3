// The data manager as the host makes it (MySetParentWnd) and shows it (MyDataManager),
// driven by clicks on its rows and buttons, its dialogs and message boxes answered through
// the modal hook, its timer awaited with a deadline.
#include <QPointer>
#include <QTimer>

#include "tessaro/dialogs/AddDlg.h"
#include "tessaro/dialogs/DescriptDlg.h"
#include "tessaro/dialogs/TitleDlg.h"
#include "tessaro/tests/dialogs/DialogsFixture.h"

namespace tessaro::test {
namespace {

// The tests compare this with the message box text exactly, capitals and full stop included. Both
// refusals share it, Delete with RunState set and Clear with the live record's Running set.
const QString kRunRefusal = QStringLiteral("On experiment, Delete data after stop Experiment.");

// Each test opens the real window and works it through Press, which returns once the button's
// handler and the dialogs it opened have ended. The list is then read at once, awaited with
// ListShows where the timer has to make it again, or brought up to date with Remake. The members
// are public because the table of edge cases works through a DataManagerTest&: a test body belongs
// to a derived class, and C++ would not let it reach protected members through a reference to the
// base.
class DataManagerTest : public DialogsTest {
 public:
  void SetUp() override {
    DialogsTest::SetUp();
    dm_ = OpenDataManager();
    // A fatal failure in SetUp keeps the test body from running, so the tests use dm_ and list_
    // without checking them for null.
    ASSERT_NE(dm_, nullptr);
    ASSERT_TRUE(dm_->IsWindowVisible());
    list_ = dm_->GetDlgItem<CListCtrl>(CDataDlg::IDC_LIST);
    ASSERT_NE(list_, nullptr);
  }

  CButton* Button(int id) { return dm_->GetDlgItem<CButton>(id); }
  CComboBox* Settings() { return dm_->GetDlgItem<CComboBox>(CDataDlg::IDC_SETTINGS); }
  CComboBox* Sensors() { return dm_->GetDlgItem<CComboBox>(CDataDlg::IDC_SENSORS); }
  QString Info() { return dm_->GetDlgItemText(CDataDlg::IDC_ITEM_INFO); }
  bool Enabled(int id) { return dm_->GetDlgItem(id)->IsWindowEnabled(); }

  // Presses a button; whatever modal window it opens goes to `answer`, message boxes are
  // noted and answered OK.
  void Press(int id, std::function<void(CDialog&)> answer = {}) {
    // The hook has to be in place before the click, since the handler opens its modal windows
    // inside it, and it is removed when Press returns. Message boxes are sorted out first because
    // `answer` looks for the controls of a particular dialog.
    const ScopedModalHook hook([&](CDialog& d) {
      if (auto* box = dynamic_cast<CMessageBox*>(&d)) {
        boxes_ << box->Text();
        box->Answer(IDOK);
        return;
      }
      if (answer) {
        answer(d);
      } else {
        // A Press without an answer therefore means open and cancel, which is how the table's "Add
        // cancelled" row works.
        d.EndDialog(IDCANCEL);
      }
    });
    Click(Button(id));
  }
  // Answers the add dialog with a name.
  static std::function<void(CDialog&)> NameIt(const QString& name) {
    // The name is captured by value because the returned function runs later, when the reference
    // passed to NameIt may no longer be valid.
    return [name](CDialog& d) {
      TypeInto(d.GetDlgItem(CAddDlg::IDC_NAME), name);
      Click(d.GetDlgItem(IDOK));
    };
  }
  // The list made again by the window's timer.
  bool ListShows(int rows) {
    // The row count alone would not do: after a change that keeps the number of rows, the old list
    // already has the right count. Waiting for the event code to be taken as well shows that the
    // refresh has happened. With no code pending and the right count, this succeeds without
    // needing a tick.
    return WaitUntil([&] { return buffer_.EventCode != kEventDataManager && list_->GetItemCount() == rows; });
  }
  // The rows as the store holds them now, by the window's own refresh.
  void Remake() { dm_->RefreshList(); }
  // A click on the list below its rows.
  void ClickEmpty() {
    auto* view = qobject_cast<QTreeWidget*>(list_->Widget());
    // The point lies 4 pixels above the bottom edge of the view, so it misses the rows only while
    // they leave the view partly empty. The table that uses it has a single row at that time.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, view->viewport()->height() - 4));
  }
  static std::function<void(CDialog&)> Retitle(const QString& title) {
    return [title](CDialog& d) {
      d.SetDlgItemText(CTitleDlg::IDC_TITLE, title);
      Click(d.GetDlgItem(IDOK));
    };
  }

  // The window is not owned here. MyFreeParentWnd destroys it, and after that neither this pointer
  // nor list_ may be used.
  CDataDlg* dm_ = nullptr;
  CListCtrl* list_ = nullptr;
  // The texts pile up over several calls of Press, so a test that checks them step by step has to
  // clear the list between steps.
  QStringList boxes_;
};

// ---- Edge cases, one after the other as a user meets them -------------------------------------

TEST_F(DataManagerTest, EdgeCasesOfTheWindow) {
  // The cases share one window and one store and run in order, each starting from what the one
  // before left, so moving or dropping one changes what the later ones must expect. A row reads
  // number, name, settings, sensors, the O of the current experiment and a last column. With
  // `current` 1 the O stands in the row numbered 02, since indexes count from 0 and row numbers
  // from 1; -1 means none.
  struct Case {
    const char* what;
    std::function<void(DataManagerTest&)> act;
    QStringList rows;
    int current;
    int selected;
    QStringList boxes;
  };
  const Case cases[] = {
      {"the window shown first lists nothing although the store holds an experiment",
       [](DataManagerTest&) { MyAddExperiment(100, QStringLiteral("Host")); }, {}, -1, -1, {}},
      {"a click on that list, where no row is, makes it again and selects nothing",
       [](DataManagerTest& t) { t.ClickEmpty(); }, {"01|Host|0|0||"}, -1, -1, {}},
      {"a click where no row is on a list that is up to date changes nothing",
       [](DataManagerTest& t) { t.ClickEmpty(); }, {"01|Host|0|0||"}, -1, -1, {}},
      {"Add without a device: the device manager's message, the flag never raised",
       [](DataManagerTest& t) {
         t.buffer_.DeviceManagerState = -1;
         t.Press(CDataDlg::IDC_ADD, NameIt(QStringLiteral("never")));
       },
       {"01|Host|0|0||"}, -1, -1,
       // The table's line break.
       {QStringLiteral("The Device Manger is not activated.\nPlease open the Device Manager at first.")}},
      {"Add with live settings but no channels: settings only; the list follows at a tick",
       [](DataManagerTest& t) {
         t.ConnectInterfaces({2});
         // The device stays connected and only its channels go, so the new experiment gets one
         // setting and no sensor: 1|0 in its row.
         t.Live().ActiveChannelCount = 0;
         t.Press(CDataDlg::IDC_ADD, NameIt(QStringLiteral("Settings only")));
       },
       {"01|Host|0|0||", "02|Settings only|1|0|O|"}, 1, -1, {}},
      {"Add without live settings: neither",
       [](DataManagerTest& t) {
         // The channel count is still 0 from the case before, so with the device count at 0 as
         // well the new row reads 0|0.
         t.Live().ActiveDeviceCount = 0;
         t.Press(CDataDlg::IDC_ADD, NameIt(QStringLiteral("Bare")));
       },
       {"01|Host|0|0||", "02|Settings only|1|0||", "03|Bare|0|0|O|"}, 2, -1, {}},
      {"Add cancelled: nothing added, no code",
       [](DataManagerTest& t) { t.Press(CDataDlg::IDC_ADD); },
       {"01|Host|0|0||", "02|Settings only|1|0||", "03|Bare|0|0|O|"}, 2, -1, {}},
      {"Delete of one of several makes the last current; an empty last one takes the live record",
       [](DataManagerTest& t) {
         // The live record must be filled before the Delete, because the deletion reads it. Host
         // goes, Bare moves from index 2 to 1 and becomes the last, and as it holds nothing it
         // takes one setting and three sensors: 0|0 turns into 1|3.
         t.ConnectInterfaces({3});
         ClickRow(t.list_, 0);
         t.Press(CDataDlg::IDC_DELETE);
       },
       {"01|Settings only|1|0||", "02|Bare|1|3|O|"}, 1, -1, {}},
      {"the O follows a title change of the current experiment",
       [](DataManagerTest& t) {
         // The refresh after the Delete dropped the selection, so a row has to be chosen again
         // before Title is enabled. The title change itself keeps the selection, which is why this
         // case expects 1 and not -1.
         ClickRow(t.list_, 1);
         t.Press(CDataDlg::IDC_TITLE, Retitle(QStringLiteral("Renamed")));
       },
       {"01|Settings only|1|0||", "02|Renamed|1|3|O|"}, 1, 1, {}},
      {"a title change of another experiment leaves the O where it is",
       [](DataManagerTest& t) {
         ClickRow(t.list_, 0);
         t.Press(CDataDlg::IDC_TITLE, Retitle(QStringLiteral("First")));
       },
       {"01|First|1|0||", "02|Renamed|1|3|O|"}, 1, 0, {}},
      {"Delete during a run is refused with the system's text",
       [](DataManagerTest& t) {
         // Row 0 is still selected from the case before, so Delete is enabled and the refusal
         // comes from the run alone. The state goes back to 0 afterwards, or the later deletions
         // would be refused too.
         t.buffer_.RunState = 1;
         t.Press(CDataDlg::IDC_DELETE);
         t.buffer_.RunState = 0;
       },
       {"01|First|1|0||", "02|Renamed|1|3|O|"}, 1, 0, {kRunRefusal}},
      {"Clear while the live record runs is refused too",
       [](DataManagerTest& t) {
         // RunState is 0 here, so this shows that the live record's own flag is enough for a
         // refusal.
         t.Live().Running = 1;
         t.Press(CDataDlg::IDC_CLEAR);
         t.Live().Running = 0;
       },
       {"01|First|1|0||", "02|Renamed|1|3|O|"}, 1, 0, {kRunRefusal}},
      {"Delete of the only experiment leaves none current",
       [](DataManagerTest& t) {
         t.Press(CDataDlg::IDC_DELETE);
         // The first Delete leaves a list that no longer matches the store. The second click has
         // to wait for the refresh, otherwise it would only make the list again and select
         // nothing.
         ASSERT_TRUE(t.ListShows(1));
         ClickRow(t.list_, 0);
         t.Press(CDataDlg::IDC_DELETE);
       },
       {}, -1, -1, {}},
      {"Clear empties the store and asks nothing",
       [](DataManagerTest& t) {
         MyAddExperiment(100, QStringLiteral("One"));
         MyAddExperiment(100, QStringLiteral("Two"));
         // MyAddExperiment leaves the current experiment at -1, as the first case shows. Setting
         // it to 1 makes the expected -1 prove that Clear resets it.
         t.buffer_.CurrentExperiment = 1;
         // Clear is enabled only while the list has rows, so the list must show the two new
         // experiments before the button is pressed.
         t.Remake();
         t.Press(CDataDlg::IDC_CLEAR);
       },
       {}, -1, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    c.act(*this);
    // The wait comes before the other checks because Add and Delete leave the list to the timer,
    // and the selection and combos are reset only by that refresh.
    ASSERT_TRUE(ListShows(static_cast<int>(c.rows.size())));
    EXPECT_EQ(Rows(list_), c.rows);
    EXPECT_EQ(buffer_.CurrentExperiment, c.current);
    EXPECT_EQ(boxes_, c.boxes);
    // Flag and hold count must be back at 0 after every case, whether the action was done,
    // cancelled or refused.
    EXPECT_EQ(buffer_.BusyFlag, 0);
    EXPECT_EQ(buffer_.BusyHolds, 0);
    EXPECT_EQ(dm_->SelectedExperiment, c.selected);
    if (c.selected == -1) {
      // A refresh resets the selection, the combos and the information text.
      EXPECT_EQ(Settings()->GetCount(), 0);
      EXPECT_EQ(Sensors()->GetCount(), 0);
      EXPECT_TRUE(Info().isEmpty());
      EXPECT_TRUE(dm_->GetDlgItemText(CDataDlg::IDC_NAME).isEmpty());
      for (const int id : {CDataDlg::IDC_DELETE, CDataDlg::IDC_TITLE, CDataDlg::IDC_DESCRIPTION, CDataDlg::IDC_SENSORS})
        EXPECT_FALSE(Enabled(id)) << id;
      // Clear follows the rows, not the selection: it stays enabled with nothing selected as long
      // as the list is not empty.
      EXPECT_EQ(Enabled(CDataDlg::IDC_CLEAR), !c.rows.isEmpty());
    } else {
      EXPECT_EQ(dm_->GetDlgItemText(CDataDlg::IDC_NAME), GetText(ExperimentAt(c.selected).Name));
    }
  }
}

TEST_F(DataManagerTest, AddHoldsTheFlagWhileItsDialogIsOpenAndSetsCodeEight) {
  ConnectInterfaces({3});
  // The start value -1 tells a dialog that never opened from one that opened with the flag at 0.
  int seenInside = -1;
  Press(CDataDlg::IDC_ADD, [&](CDialog& d) {
    seenInside = buffer_.BusyFlag;
    NameIt(QStringLiteral("Run 1"))(d);
  });
  EXPECT_EQ(seenInside, 1);
  EXPECT_EQ(buffer_.BusyFlag, 0);
  // The code is taken by the window's own timer only.
  ASSERT_TRUE(ListShows(1));
  EXPECT_EQ(buffer_.EventCode, 0);

  int cancelledInside = -1;
  Press(CDataDlg::IDC_ADD, [&](CDialog& d) {
    cancelledInside = buffer_.BusyFlag;
    d.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(cancelledInside, 1);
  EXPECT_EQ(buffer_.BusyFlag, 0);
  EXPECT_EQ(buffer_.EventCode, 0);
  EXPECT_EQ(buffer_.ExperimentCount, 1);
}

TEST_F(DataManagerTest, TenLiveChannelsGiveEightSensors) {
  ConnectInterfaces({5, 5});
  ASSERT_EQ(Live().ActiveChannelCount, 10);
  Press(CDataDlg::IDC_ADD, NameIt(QStringLiteral("Ten")));
  ASSERT_TRUE(ListShows(1));
  // Both interfaces are kept as settings, but their 5 + 5 channels are cut to eight sensors, in
  // the row as in the store.
  EXPECT_EQ(Rows(list_), QStringList({"01|Ten|2|8|O|"}));
  EXPECT_EQ(ExperimentAt(0).SensorCount, 8);
}

// ---- What a selected experiment shows --------------------------------------------------------------

TEST_F(DataManagerTest, InformationTextsOfAllThreeKindsByteForByte) {
  ConnectInterfaces({3, 2});
  Press(CDataDlg::IDC_ADD, NameIt(QStringLiteral("Cooling")));
  ASSERT_TRUE(ListShows(1));
  // This is set before the row click because the information text is composed on selection; 42
  // then has to turn up as its Data Count.
  ExperimentAt(0).DataCount = 42;

  ClickRow(list_, 0);
  EXPECT_EQ(dm_->SelectedExperiment, 0);
  EXPECT_EQ(dm_->GetDlgItemText(CDataDlg::IDC_NAME), QStringLiteral("Cooling"));
  EXPECT_EQ(Entries(Settings()), QStringList({"Setting-0:0", "Setting-0:1"}));
  // The last number starts again at 0 for each interface, so three and two channels give 0:0:0 to
  // 0:0:2 and then 0:1:0 and 0:1:1.
  EXPECT_EQ(Entries(Sensors()),
            QStringList({"Sensor-0:0:0", "Sensor-0:0:1", "Sensor-0:0:2", "Sensor-0:1:0", "Sensor-0:1:1"}));
  EXPECT_EQ(Settings()->GetCurSel(), 1);  // each entry selected as it was added
  EXPECT_EQ(Sensors()->GetCurSel(), 4);
  for (const int id : {CDataDlg::IDC_TITLE, CDataDlg::IDC_DESCRIPTION, CDataDlg::IDC_DELETE, CDataDlg::IDC_SETTINGS})
    EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_EQ(Info(), QStringLiteral("Setting Count : 2\r\nSensor Count : 5\r\nBuffer Size : 100\r\n"
                                   "Compare Mode : 0\r\nData Count : 42\r\n"));

  // Entry 1 is already selected while the text still describes the experiment. Going to 0 first
  // makes the pick of 1 a real change that brings up the setting's text.
  PickEntry(Settings(), 0);
  PickEntry(Settings(), 1);
  EXPECT_EQ(Info(), QStringLiteral("Connect Info : 0-1\r\nExperiment Kind : 1\r\nInterval(s) : 0.5000\r\n"
                                   "Experiment Time(s) : 31\r\nStop Count : 100\r\n"));
  PickEntry(Sensors(), 2);
  // Range index 1: the second pair. The decimal separator of value edits does not apply.
  buffer_.DecimalSeparator = QStringLiteral(",");
  // The text is made when an entry is picked, so the selection goes away and back to have it
  // composed under the comma. The range must still read -20.000~25.000.
  PickEntry(Sensors(), 1);
  PickEntry(Sensors(), 2);
  EXPECT_EQ(Info(), QStringLiteral("Connect Info : 0-0-2\r\nSensor Name : T02\r\nSensor ID : 5\r\n"
                                   "Sensor Range : -20.000~25.000\r\nSensor Unit : \u00B0C\r\n"));
}

TEST_F(DataManagerTest, NamesWithMarkupTabsAndLineBreaksShowAsPlainText) {
  const QString name = QStringLiteral("<b>bold</b>\tand\r\nmore");
  MyAddExperiment(100, name);
  Remake();
  EXPECT_EQ(list_->GetItemText(0, 1), name);
  ClickRow(list_, 0);
  EXPECT_EQ(dm_->GetDlgItemText(CDataDlg::IDC_NAME), name);
}

// ---- Delete keeps what the last experiment recorded ---------------------------------------------

// What an experiment was recorded with, field by field.
QStringList Recorded(const Experiment& e) {
  // The result holds copies, so a list taken before a deletion can be compared after the
  // experiment has moved to another index, and a mismatch prints the differing field. Name and
  // sample values are not included and need their own checks.
  QStringList fields{QStringLiteral("stop %1 data %2 infos %3 sensors %4")
                         .arg(e.StopCount)
                         .arg(e.DataCount)
                         .arg(e.InfoCount)
                         .arg(e.SensorCount)};
  for (const ExperimentInfo* i : e.Infos) {
    fields << QStringLiteral("info %1 %2 %3 kind %4 interval %5 time %6 stop %7")
                  .arg(i->Index)
                  .arg(i->DeviceType)
                  .arg(i->DeviceSlot)
                  .arg(i->Settings.Kind)
                  .arg(double(i->Settings.Interval))
                  .arg(i->Settings.Time)
                  .arg(i->Settings.StopCount);
  }
  for (const ExperimentSensor* s : e.Sensors) {
    // Each arg call fills the lowest numbered marker still left, and the call with two texts fills
    // %6 and %7 together, so the calls must keep the order of the numbers. An analysis name is
    // read only when the count is above 0.
    fields << QStringLiteral("sensor %1 %2:%3:%4 id %5 %6 %7 range %8..%9 colour %10 data %11 analyses %12 %13")
                  .arg(s->Index)
                  .arg(s->DeviceType)
                  .arg(s->DeviceSlot)
                  .arg(s->ChannelIndex)
                  .arg(s->SensorId)
                  .arg(GetText(s->SensorName), GetText(s->Unit))
                  .arg(double(s->RangeMin))
                  .arg(double(s->RangeMax))
                  .arg(s->Colour)
                  .arg(s->DataCount)
                  .arg(s->AnalysisCount)
                  .arg(s->AnalysisCount > 0 ? GetText(s->Analyses[0]->Name) : QString());
  }
  return fields;
}

TEST_F(DataManagerTest, DeleteRebuildsTheLastExperimentOnlyWhenItHoldsNoSamples) {
  ConnectInterfaces({3}, 0.5f);
  RecordedExperiment(QStringLiteral("A"), 10);
  RecordedExperiment(QStringLiteral("B"), 0);
  RecordedExperiment(QStringLiteral("C"), 40);
  // The device changed since: other channels, another interval, another stop count.
  ConnectInterfaces({0, 2}, 2.0f);
  Live().StopCount = 20;
  // Index 2 is C, the last experiment. Once A is deleted it sits at index 1, where the same fields
  // are expected although the live record now differs.
  const QStringList lastBefore = Recorded(ExperimentAt(2));
  Remake();

  ClickRow(list_, 0);
  Press(CDataDlg::IDC_DELETE);
  ASSERT_TRUE(ListShows(2));
  EXPECT_EQ(buffer_.CurrentExperiment, 1);
  EXPECT_EQ(Recorded(ExperimentAt(1)), lastBefore);
  // This is the last of C's 40 samples for its second sensor, which shows that the sample arrays
  // moved along with the experiment.
  EXPECT_EQ(ExperimentAt(1).SampleArrays[1][39].Value, 139.0f);

  // Now B, without samples, is last once C goes: it takes the live settings and sensors.
  ClickRow(list_, 1);
  Press(CDataDlg::IDC_DELETE);
  ASSERT_TRUE(ListShows(1));
  EXPECT_EQ(buffer_.CurrentExperiment, 0);
  const Experiment& b = ExperimentAt(0);
  EXPECT_EQ(GetText(b.Name), QStringLiteral("B"));
  ASSERT_EQ(b.InfoCount, 1);
  // The interfaces are now {0, 2}: the first has no channels and gives no setting, so the single
  // one comes from slot 1, and its second channel is T11.
  EXPECT_EQ(b.Infos[0]->DeviceSlot, 1);
  EXPECT_EQ(b.Infos[0]->Settings.Interval, 2.0f);
  EXPECT_EQ(b.StopCount, 20);
  ASSERT_EQ(b.SensorCount, 2);
  EXPECT_EQ(GetText(b.Sensors[1]->SensorName), QStringLiteral("T11"));
  EXPECT_EQ(b.Sensors[1]->AnalysisCount, 0);
}

// ---- A list made before the store's last change ----------------------------------------------------

TEST_F(DataManagerTest, AStaleListIsMadeAgainAndNothingElseHappens) {
  struct Case {
    const char* what;
    std::function<void()> hostChange;
    int button;  // 0: a click on row 0
    // This is what the host's change alone makes of the two experiments: 3 after an add, 1 after a
    // removal, 0 after a clear. Any other count means the button acted as well.
    int countAfter;
  };
  // After a clear or a removal the selected index 1 lies past the end of the store. After an add
  // it still exists, so a range check alone would not notice that the list is stale.
  const Case cases[] = {
      {"the host added, then Delete", [] { MyAddExperiment(100, QStringLiteral("Host")); }, CDataDlg::IDC_DELETE, 3},
      {"the host cleared, then Delete", [] { MyClearExperiment(); }, CDataDlg::IDC_DELETE, 0},
      {"the host removed one, then Title", [] { MyRemoveExperiment(0); }, CDataDlg::IDC_TITLE, 1},
      {"the host added, then Description", [] { MyAddExperiment(100, QStringLiteral("Host")); },
       CDataDlg::IDC_DESCRIPTION, 3},
      {"the host added, then a row click", [] { MyAddExperiment(100, QStringLiteral("Host")); }, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MyClearExperiment();
    MyAddExperiment(100, QStringLiteral("Mine 1"));
    MyAddExperiment(100, QStringLiteral("Mine 2"));
    // The list is brought in step first, so the host's change is the only difference the window
    // can find.
    Remake();
    ClickRow(list_, 1);
    ASSERT_EQ(dm_->SelectedExperiment, 1);
    c.hostChange();
    int dialogs = 0;
    if (c.button == 0) {
      ClickRow(list_, 0);
    } else {
      Press(c.button, [&](CDialog& d) {
        ++dialogs;
        // A dialog that opened by mistake is accepted, not cancelled, so that the error would have
        // its full effect.
        d.EndDialog(IDOK);
      });
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(boxes_.isEmpty());
    EXPECT_EQ(buffer_.ExperimentCount, c.countAfter);
    // There is no wait here: the handler makes the list again itself, without an event code or a
    // timer tick.
    EXPECT_EQ(list_->GetItemCount(), c.countAfter);  // made again at once
    EXPECT_EQ(dm_->SelectedExperiment, -1);
    EXPECT_EQ(buffer_.EventCode, 0);
    for (int e = 0; e < c.countAfter; ++e) EXPECT_NE(GetText(ExperimentAt(e).Name), QStringLiteral("Changed"));
  }
}

TEST_F(DataManagerTest, AStoreChangeWhileTheTitleOrDescriptionIsOpenDropsTheEdit) {
  MyAddExperiment(100, QStringLiteral("Mine 1"));
  MyAddExperiment(100, QStringLiteral("Mine 2"));
  Remake();
  for (const int button : {CDataDlg::IDC_TITLE, CDataDlg::IDC_DESCRIPTION}) {
    // Both rounds use the same store, which grows from 2 to 3 and then 4 experiments. The refresh
    // that ends the first round drops the selection, so the second has to click again.
    ClickRow(list_, 1);
    Press(button, [&](CDialog& d) {
      // The host loads or adds meanwhile (its own timer, a file).
      MyAddExperiment(100, QStringLiteral("Host"));
      // The two identifiers belong to different classes; int{} gives both branches of the choice
      // the same type.
      const int edit = button == CDataDlg::IDC_TITLE ? int{CTitleDlg::IDC_TITLE} : int{CDescriptDlg::IDC_USER_NAME};
      d.SetDlgItemText(edit, QStringLiteral("Changed"));
      Click(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(list_->GetItemCount(), buffer_.ExperimentCount);
    EXPECT_EQ(dm_->SelectedExperiment, -1);
    for (int e = 0; e < buffer_.ExperimentCount; ++e) {
      EXPECT_NE(GetText(ExperimentAt(e).Name), QStringLiteral("Changed"));
      EXPECT_NE(GetText(ExperimentAt(e).UserName), QStringLiteral("Changed"));
    }
  }
}

// ---- Title and description through the buttons -----------------------------------------------------

TEST_F(DataManagerTest, DescriptionRoundTripsAndCancelLeavesTheTexts) {
  const int e = MyAddExperiment(100, QStringLiteral("Pendulum"));
  SetText(ExperimentAt(e).UserName, u"Kim");
  Remake();
  ClickRow(list_, 0);
  QStringList shown;
  Press(CDataDlg::IDC_DESCRIPTION, [&](CDialog& d) {
    shown << d.GetDlgItemText(CDescriptDlg::IDC_USER_NAME) << d.GetDlgItemText(CDescriptDlg::IDC_OBJECT);
    d.SetDlgItemText(CDescriptDlg::IDC_USER_NAME, QStringLiteral("Lee"));
    auto* object = d.GetDlgItem(CDescriptDlg::IDC_OBJECT);
    TypeInto(object, QStringLiteral("Swing"));
    object->Widget()->setFocus();
    // Return must break the line inside the box and not press the dialog's default button. The
    // store then holds the break as \r\n.
    QTest::keyClick(object->Widget(), Qt::Key_Return);
    QTest::keyClicks(object->Widget(), QStringLiteral("period"));
    d.SetDlgItemText(CDescriptDlg::IDC_RESULT, QStringLiteral("2 s\r\n"));
    Click(d.GetDlgItem(IDOK));
  });
  EXPECT_EQ(shown, QStringList({"Kim", ""}));
  EXPECT_EQ(GetText(ExperimentAt(e).UserName), QStringLiteral("Lee"));
  EXPECT_EQ(GetText(ExperimentAt(e).Object), QStringLiteral("Swing\r\nperiod"));
  EXPECT_EQ(GetText(ExperimentAt(e).Result), QStringLiteral("2 s\r\n"));

  // The first edit kept the selection, so the button works again without another row click.
  Press(CDataDlg::IDC_DESCRIPTION, [&](CDialog& d) {
    d.SetDlgItemText(CDescriptDlg::IDC_USER_NAME, QStringLiteral("Park"));
    Click(d.GetDlgItem(IDCANCEL));
  });
  EXPECT_EQ(GetText(ExperimentAt(e).UserName), QStringLiteral("Lee"));
  // Neither the busy flag nor the event code nor the list moved.
  EXPECT_EQ(buffer_.EventCode, 0);
  EXPECT_EQ(dm_->SelectedExperiment, 0);
}

// The row the user sees highlighted, -1 for none.
int Highlighted(CListCtrl* list) {
  auto* view = qobject_cast<QTreeWidget*>(list->Widget());
  const QList<QTreeWidgetItem*> selected = view->selectedItems();
  // This asks the Qt view itself, so it can disagree with SelectedExperiment when the two drift
  // apart. Several highlighted rows also give -1.
  return selected.size() == 1 ? view->indexOfTopLevelItem(selected.front()) : -1;
}

TEST_F(DataManagerTest, TitleKeepsTheHighlightSelectionCombosAndCodeSoDeleteTakesTheRowShown) {
  for (const char* name : {"One", "Two", "Three"}) MyAddExperiment(100, QString::fromUtf8(name));
  ConnectInterfaces({2});
  // Experiment 0 gets one setting and two sensors, so the combos have entries that a needless
  // refresh would empty.
  TheApp().AddLiveSettingsAndSensors(0, Live().StopCount);  // for the combos
  buffer_.CurrentExperiment = 2;
  Remake();
  ClickRow(list_, 0);
  ASSERT_EQ(dm_->SelectedExperiment, 0);
  ASSERT_EQ(Highlighted(list_), 0);
  const QStringList settings = Entries(Settings());
  const QStringList sensors = Entries(Sensors());
  const int setting = Settings()->GetCurSel();
  const QString info = Info();
  buffer_.EventCode = 6;  // a code for the device manager, not yet taken

  Press(CDataDlg::IDC_TITLE, Retitle(QStringLiteral("Renamed")));
  // The rows are read without waiting because a title change rewrites its row in place and leaves
  // the rest of the list alone.
  EXPECT_EQ(Rows(list_), QStringList({"01|Renamed|1|2||", "02|Two|0|0||", "03|Three|0|0|O|"}));
  EXPECT_EQ(Highlighted(list_), 0);
  EXPECT_EQ(list_->GetSelectionMark(), 0);
  EXPECT_EQ(dm_->SelectedExperiment, 0);
  EXPECT_EQ(dm_->GetDlgItemText(CDataDlg::IDC_NAME), QStringLiteral("Renamed"));
  EXPECT_EQ(Entries(Settings()), settings);
  EXPECT_EQ(Entries(Sensors()), sensors);
  EXPECT_EQ(Settings()->GetCurSel(), setting);
  EXPECT_EQ(Info(), info);
  EXPECT_EQ(buffer_.EventCode, 6);
  buffer_.EventCode = 0;

  // Delete acts on the row the user sees chosen: the renamed one.
  Press(CDataDlg::IDC_DELETE);
  ASSERT_TRUE(ListShows(2));
  // Three is now the last experiment and holds no samples, so it takes the live record and its 0|0
  // becomes 1|2.
  EXPECT_EQ(Rows(list_), QStringList({"01|Two|0|0||", "02|Three|1|2|O|"}));
}

TEST_F(DataManagerTest, ALanguageChangeDuringTheTitleLeavesNoPartialRow) {
  for (const char* name : {"One", "Two", "Three"}) MyAddExperiment(100, QString::fromUtf8(name));
  buffer_.CurrentExperiment = 1;
  Remake();
  ClickRow(list_, 1);
  ASSERT_EQ(dm_->SelectedExperiment, 1);
  Press(CDataDlg::IDC_TITLE, [&](CDialog& d) {
    // The new texts are loaded first because ChangeLanguage labels the window from them. It also
    // empties the list, so when the title dialog closes, the handler has no row left to rewrite.
    // The store itself did not change, so the new title is still kept.
    ASSERT_EQ(TheApp().LoadResourceString(root_.Path() + QStringLiteral("/Config/Lang/Default"), 1042), 1);
    TheApp().ModelessWindowOf(kDataManagerWindow)->ChangeLanguage();
    Retitle(QStringLiteral("Renamed"))(d);
  });
  EXPECT_EQ(GetText(ExperimentAt(1).Name), QStringLiteral("Renamed"));
  EXPECT_EQ(dm_->GetDlgItemText(CDataDlg::IDC_NAME), QStringLiteral("Renamed"));
  // The rows come back whole at the next refresh, in the new language's columns.
  EXPECT_EQ(Rows(list_), QStringList());
  Remake();
  EXPECT_EQ(Rows(list_), QStringList({"01|One|0|0||", "02|Renamed|0|0|O|", "03|Three|0|0||"}));
}

// ---- The timer, the language, the window's life ---------------------------------------------------

TEST_F(DataManagerTest, TheTimerTakesOnlyCodeEight) {
  MyAddExperiment(100, QStringLiteral("One"));
  const int codes[] = {1, 5, 7, 9};
  for (const int code : codes) {
    buffer_.EventCode = code;
    // The handler is called directly, so no event loop runs in between. The list staying at 0
    // rows, with one experiment in the store, shows that the other codes cause no refresh.
    dm_->OnTimer(CDataDlg::kTimerId);
    EXPECT_EQ(buffer_.EventCode, code);
    EXPECT_EQ(list_->GetItemCount(), 0);
  }
  buffer_.EventCode = 8;
  dm_->OnTimer(CDataDlg::kTimerId);
  EXPECT_EQ(buffer_.EventCode, 0);
  EXPECT_EQ(list_->GetItemCount(), 1);
}

TEST_F(DataManagerTest, RelabelledFromTheKoreanTable) {
  MyAddExperiment(100, QStringLiteral("One"));
  Remake();
  ASSERT_EQ(TheApp().LoadResourceString(root_.Path() + QStringLiteral("/Config/Lang/Default"), 1042), 1);
  TheApp().ModelessWindowOf(kDataManagerWindow)->ChangeLanguage();
  EXPECT_EQ(dm_->GetWindowText(), QStringLiteral("실험 데이터 관리자"));
  EXPECT_EQ(dm_->GetDlgItemText(CDataDlg::IDC_ADD), QStringLiteral("추가..."));
  EXPECT_EQ(dm_->GetDlgItemText(CDataDlg::IDC_CLEAR), QStringLiteral("모두 지우기"));
  EXPECT_EQ(dm_->GetDlgItemText(IDOK), QStringLiteral("확인"));
  EXPECT_EQ(dm_->GetDlgItemText(CDataDlg::IDC_SELECTED_GROUP), QStringLiteral("선택한 실험"));
  auto* view = qobject_cast<QTreeWidget*>(list_->Widget());
  ASSERT_EQ(list_->GetColumnCount(), 6);
  EXPECT_EQ(view->headerItem()->text(1), QStringLiteral("이름"));
  // The width is checked along with the new heading because relabelling must leave the columns
  // usable, not just translated.
  EXPECT_EQ(view->columnWidth(1), 160);
  // The rows come back with the next refresh.
  EXPECT_EQ(list_->GetItemCount(), 0);
  Remake();
  EXPECT_EQ(list_->GetItemCount(), 1);
}

TEST_F(DataManagerTest, OkAndEscapeOnlyHide) {
  Click(Button(IDOK));
  EXPECT_FALSE(dm_->IsWindowVisible());
  // The same window comes back, since OK only hid it, and so dm_ is still good for the Escape
  // half.
  MyDataManager();
  ASSERT_TRUE(dm_->IsWindowVisible());
  QTest::keyClick(dm_->Widget(), Qt::Key_Escape);
  EXPECT_FALSE(dm_->IsWindowVisible());
  EXPECT_NE(TheApp().ModelessWindowOf(kDataManagerWindow), nullptr);
}

TEST_F(DataManagerTest, DestroyedWhileItsDialogIsOpenTheHandlerEndsFirst) {
  MyAddExperiment(100, QStringLiteral("One"));
  Remake();
  ClickRow(list_, 0);
  QPointer<QWidget> window = dm_->Widget();
  // The timer fires in the title dialog's own event loop, so the window is destroyed while its
  // handler is still waiting for the dialog. Press comes back only after that handler has ended,
  // and by then the widget must be gone and the title untouched.
  Press(CDataDlg::IDC_TITLE, [&](CDialog&) { QTimer::singleShot(0, [] { MyFreeParentWnd(); }); });
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(TheApp().ModelessWindowOf(kDataManagerWindow), nullptr);
  EXPECT_EQ(GetText(ExperimentAt(0).Name), QStringLiteral("One"));
}

TEST_F(DataManagerTest, WithoutTheRecordsEveryButtonDoesNothing) {
  MyAddExperiment(100, QStringLiteral("One"));
  Remake();
  ClickRow(list_, 0);
  LiveData* live = buffer_.LiveData;
  // The row is selected before the record is taken away, so the buttons that need a selection are
  // enabled and their handlers really run.
  buffer_.LiveData = nullptr;
  // With the device manager active, Add cannot stop at its own message; the missing record has to
  // be what ends it.
  buffer_.DeviceManagerState = 1;
  for (const int id : {CDataDlg::IDC_ADD, CDataDlg::IDC_DELETE, CDataDlg::IDC_CLEAR, CDataDlg::IDC_TITLE,
                       CDataDlg::IDC_DESCRIPTION}) {
    int dialogs = 0;
    Press(id, [&](CDialog& d) {
      ++dialogs;
      d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialogs, 0) << id;
  }
  buffer_.EventCode = 8;
  dm_->OnTimer(CDataDlg::kTimerId);
  // Without the record the timer leaves even its own code pending and does not take it.
  EXPECT_EQ(buffer_.EventCode, 8);
  buffer_.LiveData = live;
  EXPECT_EQ(buffer_.ExperimentCount, 1);
  EXPECT_TRUE(boxes_.isEmpty());
}

}  // namespace
}  // namespace tessaro::test
