// The add-data dialog as MyAddData opens it: the tree of the live record, the information
// texts, the Compare Mode box, the name's checks and limit.
#include "tessaro/dialogs/AddDlg.h"
#include "tessaro/tests/dialogs/DialogsFixture.h"

namespace tessaro::test {
namespace {

// The tree's items depth first, each as its depth and text.
QStringList TreeItems(CTreeCtrl* tree) {
  QStringList items;
  // Siblings are followed by the loop and children by recursion, which is why the lambda is held
  // in a named std::function that it can capture. A null item ends the loop at once, which covers
  // leaves and an empty tree.
  std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int depth) {
    for (; item != nullptr; item = tree->GetNextSiblingItem(item)) {
      items << QStringLiteral("%1 %2").arg(depth).arg(tree->GetItemText(item));
      walk(tree->GetChildItem(item), depth + 1);
    }
  };
  walk(tree->GetRootItem(), 0);
  return items;
}

class AddDialogTest : public DialogsTest {
 protected:
  // Runs MyAddData with `answer` given the open dialog; message boxes are noted and
  // answered OK. The launcher's result.
  int RunAdd(const std::function<void(CAddDlg&)>& answer) {
    int opened = 0;
    // The hook receives every modal dialog, including message boxes opened from within the add
    // dialog. Those are answered first and return early, so they are not counted as opened.
    const ScopedModalHook hook([&](CDialog& d) {
      if (auto* box = dynamic_cast<CMessageBox*>(&d)) {
        boxes_ << box->Text();
        box->Answer(IDOK);
        return;
      }
      auto* add = dynamic_cast<CAddDlg*>(&d);
      ASSERT_NE(add, nullptr);
      ++opened;
      answer(*add);
      // Closes a dialog that the answer left open, as the tests that only read texts do. Otherwise
      // MyAddData would not return.
      if (add->HasWindow() && add->IsWindowVisible()) add->EndDialog(IDCANCEL);
    });
    const int result = MyAddData(&host_);
    EXPECT_EQ(opened, 1);
    return result;
  }
  static QString Info(CAddDlg& d) { return d.GetDlgItemText(CAddDlg::IDC_INFO); }
  static CTreeCtrl* Tree(CAddDlg& d) { return d.GetDlgItem<CTreeCtrl>(CAddDlg::IDC_TREE); }

  QStringList boxes_;
};

TEST_F(AddDialogTest, TreeAndTextsFollowTheLiveRecord) {
  struct Case {
    // Channels of each connected slot: {2, 1} is two on slot 0 and one on slot 1, which gives 2
    // settings and 3 sensors, the last one named Sensor-0:1:0.
    std::initializer_list<int> channelsPerSlot;
    QStringList tree;
    QString recordText;
    QString settingItem;
    QString settingText;
  };
  const Case cases[] = {
      {{},
       {"0 Experiment", "1 Setting", "1 Sensor"},
       "Setting Count : 0\r\nSensor Count : 0\r\nBuffer Size : 100\r\n",
       {},
       {}},
      {{3},
       {"0 Experiment", "1 Setting", "2 Setting-0:0", "1 Sensor", "2 Sensor-0:0:0", "2 Sensor-0:0:1",
        "2 Sensor-0:0:2"},
       "Setting Count : 1\r\nSensor Count : 3\r\nBuffer Size : 100\r\n",
       "Setting-0:0",
       "Connect Info : 0-0\r\nExperiment Kind : 0\r\nInterval(s) : 0.5000\r\nExperiment Time(s) : 30\r\n"
       "Stop Count : 100\r\n"},
      {{2, 1},
       {"0 Experiment", "1 Setting", "2 Setting-0:0", "2 Setting-0:1", "1 Sensor", "2 Sensor-0:0:0",
        "2 Sensor-0:0:1", "2 Sensor-0:1:0"},
       "Setting Count : 2\r\nSensor Count : 3\r\nBuffer Size : 100\r\n",
       "Setting-0:1",
       "Connect Info : 0-1\r\nExperiment Kind : 1\r\nInterval(s) : 0.5000\r\nExperiment Time(s) : 31\r\n"
       "Stop Count : 100\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordText.toStdString());
    // Sets up the live record before the dialog opens, as the tree and the first text are checked
    // without any click.
    ConnectInterfaces(c.channelsPerSlot);
    RunAdd([&](CAddDlg& d) {
      EXPECT_EQ(d.GetWindowText(), QStringLiteral("Experiment Add"));
      EXPECT_EQ(TreeItems(Tree(d)), c.tree);
      EXPECT_EQ(Info(d), c.recordText);
      if (!c.settingItem.isEmpty()) {
        ClickTreeItem(Tree(d), c.settingItem);
        EXPECT_EQ(Info(d), c.settingText);
        // A group keeps the leaf's text.
        ClickTreeItem(Tree(d), QStringLiteral("Sensor"));
        EXPECT_EQ(Info(d), c.settingText);
        // This sensor exists in both cases that have channels, so one expected text serves both.
        ClickTreeItem(Tree(d), QStringLiteral("Sensor-0:0:1"));
        EXPECT_EQ(Info(d), QStringLiteral("Connect Info : 0-0-1\r\nSensor Name : T01\r\nSensor ID : 4\r\n"
                                          "Sensor Range : -10.000~12.500\r\nSensor Unit : \u00B0C\r\n"));
      }
    });
  }
}

TEST_F(AddDialogTest, ARangeIndexOutsideTheFourPairsShowsTheFirst) {
  ConnectInterfaces({1});
  struct Case {
    int rangeIndex;
    QString range;
  };
  // Valid indexes are 0 to 3. Index 2 picks its own pair, while -1, the value channels start with,
  // and 7 fall back to the pair at 0.
  const Case cases[] = {{-1, "-10.000~12.500"}, {2, "-30.000~37.500"}, {7, "-10.000~12.500"}};
  for (const Case& c : cases) {
    Live().Channels[0]->RangeIndex = c.rangeIndex;
    RunAdd([&](CAddDlg& d) {
      ClickTreeItem(Tree(d), QStringLiteral("Sensor-0:0:0"));
      // The line break is part of the searched text, so a range with further digits behind it
      // would not match.
      EXPECT_TRUE(Info(d).contains(QStringLiteral("Sensor Range : ") + c.range + QStringLiteral("\r\n")))
          << c.rangeIndex << " " << Info(d).toStdString();
    });
  }
}

TEST_F(AddDialogTest, LiveCountsBeyondTheListsAreClamped) {
  ConnectInterfaces({3});
  // Both counts exceed the record's lists of 4 devices and 16 channels. Used unchecked, they would
  // make the dialog read past the end.
  Live().ActiveDeviceCount = 9;
  Live().ActiveChannelCount = 40;
  RunAdd([&](CAddDlg& d) {
    EXPECT_EQ(Info(d), QStringLiteral("Setting Count : 4\r\nSensor Count : 16\r\nBuffer Size : 100\r\n"));
    // Three fixed rows, Experiment, Setting and Sensor, plus 4 settings and 16 sensors: 23 in all.
    EXPECT_EQ(TreeItems(Tree(d)).size(), 3 + 4 + 16);
  });
}

TEST_F(AddDialogTest, CompareModeActsAtOnceAndCancelDoesNotUndoIt) {
  ConnectInterfaces({1});
  LiveData& live = Live();
  // The fields start with values that differ from those expected later, so that each reset can be
  // seen.
  live.CompareReserved = 5;
  live.CompareIndex = 3;
  std::fill(std::begin(live.CompareCounts), std::end(live.CompareCounts), 7);
  std::fill(std::begin(live.CompareFlags), std::end(live.CompareFlags), 0);

  // The click on the box writes to the live record directly. Cancel only makes the launcher return
  // 0 and adds no experiment, so the mode stays on.
  EXPECT_EQ(RunAdd([](CAddDlg& d) {
              auto* box = d.GetDlgItem<CButton>(CAddDlg::IDC_COMPARE);
              EXPECT_EQ(box->GetCheck(), BST_UNCHECKED);
              Click(box);
              Click(d.GetDlgItem(IDCANCEL));
            }),
            0);
  EXPECT_EQ(live.CompareMode, 1);
  EXPECT_EQ(live.CompareReserved, 0);
  EXPECT_EQ(live.CompareIndex, 0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(live.CompareCounts[i], 0);
    EXPECT_EQ(live.CompareFlags[i], 1);
  }
  EXPECT_EQ(buffer_.ExperimentCount, 0);

  // Cleared: the run counts and flags stay as they are.
  live.CompareCounts[2] = 9;
  // Clearing the box must reset this index too, although the counts are left alone.
  live.CompareIndex = 2;
  RunAdd([](CAddDlg& d) {
    auto* box = d.GetDlgItem<CButton>(CAddDlg::IDC_COMPARE);
    // The box takes its first state from the live record, where the cancelled dialog before left
    // the mode on.
    EXPECT_EQ(box->GetCheck(), BST_CHECKED);
    Click(box);
    Click(d.GetDlgItem(IDCANCEL));
  });
  EXPECT_EQ(live.CompareMode, 0);
  EXPECT_EQ(live.CompareIndex, 0);
  EXPECT_EQ(live.CompareCounts[2], 9);
  EXPECT_EQ(live.CompareFlags[0], 1);
}

TEST_F(AddDialogTest, AnEmptyNameIsRefusedAndTheDialogStaysOpen) {
  ConnectInterfaces({3});
  EXPECT_EQ(RunAdd([&](CAddDlg& d) {
              // The name is still empty, so OK shows a message and returns to the open dialog. The
              // same run then goes on to a name that is accepted.
              Click(d.GetDlgItem(IDOK));
              EXPECT_TRUE(d.IsWindowVisible());
              EXPECT_EQ(boxes_, QStringList({"Please write the experiment name."}));
              // Spaces are a name.
              TypeInto(d.GetDlgItem(CAddDlg::IDC_NAME), QStringLiteral("   "));
              Click(d.GetDlgItem(IDOK));
            }),
            1);
  // Still the one box of the first try: the name of spaces raised no second message.
  EXPECT_EQ(boxes_.size(), 1);
  ASSERT_EQ(buffer_.ExperimentCount, 1);
  EXPECT_EQ(GetText(ExperimentAt(0).Name), QStringLiteral("   "));
  // One connected slot gives one setting record, and its three channels give three sensors.
  EXPECT_EQ(ExperimentAt(0).InfoCount, 1);
  EXPECT_EQ(ExperimentAt(0).SensorCount, 3);
  EXPECT_EQ(buffer_.CurrentExperiment, 0);
  EXPECT_EQ(buffer_.EventCode, 7);
  EXPECT_EQ(buffer_.BusyFlag, 0);
}

TEST_F(AddDialogTest, TheNameTakesAtMost127CodeUnits) {
  ConnectInterfaces({1});
  QString typed;
  // The letters repeat every 26 characters, so a cut that drops the start instead of the end would
  // show as a different text.
  for (int i = 0; i < 200; ++i) typed += QChar(u'a' + i % 26);
  QString kept;
  RunAdd([&](CAddDlg& d) {
    TypeInto(d.GetDlgItem(CAddDlg::IDC_NAME), typed);
    // Read before OK is clicked, which shows that the field itself stops at the limit and the name
    // is not merely shortened when stored.
    kept = d.GetDlgItemText(CAddDlg::IDC_NAME);
    Click(d.GetDlgItem(IDOK));
  });
  EXPECT_EQ(kept, typed.left(127));
  ASSERT_EQ(buffer_.ExperimentCount, 1);
  EXPECT_EQ(GetText(ExperimentAt(0).Name), typed.left(127));
}

}  // namespace
}  // namespace tessaro::test
