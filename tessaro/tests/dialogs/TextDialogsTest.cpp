// The title dialog through MySetTitleDialog and the data manager, the description dialog
// through the data manager's button: lengths at the fields' limits, typed, pasted and
// dropped at the edits' limits, line breaks as CR LF, Cancel.
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "tessaro/dialogs/DescriptDlg.h"
#include "tessaro/dialogs/TitleDlg.h"
#include "tessaro/tests/dialogs/DialogsFixture.h"

namespace tessaro::test {
namespace {

QString Letters(int n) {
  QString text;
  for (int i = 0; i < n; ++i) text += QChar(u'A' + i % 26);
  return text;
}

void Paste(CWnd* edit, const QString& text) {
  QApplication::clipboard()->setText(text);
  edit->Widget()->setFocus();
  QTest::keyClick(edit->Widget(), Qt::Key_V, Qt::ControlModifier);
}

class TitleDialogTest : public DialogsTest {};

TEST_F(TitleDialogTest, MySetTitleDialogTakesTitlesOfFewerThan32) {
  struct Case {
    int length;
    int result;
    int boxes;
  };
  // An empty title is refused silently, 32 characters with the message; either way the
  // dialog stays open until Cancel.
  const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {31, 1, 0}, {32, 0, 1}, {40, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    QStringList boxes;
    QString shown;
    bool openAfterOk = false;
    QString out = QStringLiteral("untouched");
    const ScopedModalHook hook([&](CDialog& d) {
      if (auto* box = dynamic_cast<CMessageBox*>(&d)) {
        boxes << box->Caption() + QStringLiteral(": ") + box->Text();
        EXPECT_EQ(box->Style() & MB_ICONMASK, 0u);
        box->Answer(IDOK);
        return;
      }
      ASSERT_NE(dynamic_cast<CTitleDlg*>(&d), nullptr);
      EXPECT_EQ(d.GetWindowText(), QStringLiteral("Title Change"));
      shown = d.GetDlgItemText(CTitleDlg::IDC_TITLE);
      d.SetDlgItemText(CTitleDlg::IDC_TITLE, QString());
      TypeInto(d.GetDlgItem(CTitleDlg::IDC_TITLE), Letters(c.length));
      Click(d.GetDlgItem(IDOK));
      openAfterOk = d.IsWindowVisible();
      if (openAfterOk) Click(d.GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(MySetTitleDialog(&host_, &out, QStringLiteral("Graph")), c.result);
    EXPECT_EQ(shown, QStringLiteral("Graph"));
    EXPECT_EQ(out, c.result == 1 ? Letters(c.length) : QStringLiteral("untouched"));
    EXPECT_EQ(openAfterOk, c.result == 0);
    EXPECT_EQ(boxes.size(), c.boxes);
    if (c.boxes == 1) {
      EXPECT_EQ(boxes[0], QStringLiteral("Tessaro: The length of experiment title is too long. \nPlease set the "
                                         "length of character 32 below."));
    }
  }
}

class DescriptionDialogTest : public DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    experiment_ = MyAddExperiment(100, QStringLiteral("Pendulum"));
    dm_ = OpenDataManager();
    ASSERT_NE(dm_, nullptr);
    dm_->RefreshList();
    ClickRow(dm_->GetDlgItem<CListCtrl>(CDataDlg::IDC_LIST), 0);
    ASSERT_EQ(dm_->SelectedExperiment, experiment_);
  }

  // Opens the description with the Description button and hands it to `edit`; the
  // dialog is then confirmed.
  void Describe(const std::function<void(CDialog&)>& edit) {
    const ScopedModalHook hook([&](CDialog& d) {
      ASSERT_NE(dynamic_cast<CDescriptDlg*>(&d), nullptr);
      edit(d);
      if (d.IsWindowVisible()) Click(d.GetDlgItem(IDOK));
    });
    Click(dm_->GetDlgItem(CDataDlg::IDC_DESCRIPTION));
  }
  Experiment& E() { return ExperimentAt(experiment_); }

  int experiment_ = -1;
  CDataDlg* dm_ = nullptr;
};

TEST_F(DescriptionDialogTest, UserNamesUpTo31AreTakenWholeAndTypingStopsThere) {
  struct Case {
    int typed;
    int kept;
  };
  const Case cases[] = {{0, 0}, {31, 31}, {32, 31}, {40, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SetText(E().UserName, u"Before");
    Describe([&](CDialog& d) {
      EXPECT_EQ(d.GetDlgItemText(CDescriptDlg::IDC_USER_NAME), QStringLiteral("Before"));
      d.SetDlgItemText(CDescriptDlg::IDC_USER_NAME, QString());
      TypeInto(d.GetDlgItem(CDescriptDlg::IDC_USER_NAME), Letters(c.typed));
      // The object and result of the same OK are taken too.
      d.SetDlgItemText(CDescriptDlg::IDC_OBJECT, QStringLiteral("Object %1").arg(c.typed));
    });
    EXPECT_EQ(GetText(E().UserName), Letters(c.kept));
    EXPECT_EQ(GetText(E().Object), QStringLiteral("Object %1").arg(c.typed));
  }
}

TEST_F(DescriptionDialogTest, LineBreaksAreCrLfAndCountTwoTowardsTheLimit) {
  Describe([&](CDialog& d) {
    CWnd* object = d.GetDlgItem(CDescriptDlg::IDC_OBJECT);
    d.SetDlgItemText(CDescriptDlg::IDC_OBJECT, Letters(4093));
    object->Widget()->setFocus();
    QTest::keyClick(object->Widget(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(object->Widget(), Qt::Key_Return);  // 4095: fits
    QTest::keyClick(object->Widget(), Qt::Key_Return);  // would be 4097
    QTest::keyClick(object->Widget(), Qt::Key_X);       // would be 4096
    EXPECT_EQ(d.GetDlgItemText(CDescriptDlg::IDC_OBJECT), Letters(4093) + QStringLiteral("\r\n"));
    TypeInto(d.GetDlgItem(CDescriptDlg::IDC_RESULT), QStringLiteral("up"));
    QTest::keyClick(d.GetDlgItem(CDescriptDlg::IDC_RESULT)->Widget(), Qt::Key_Return);
    QTest::keyClicks(d.GetDlgItem(CDescriptDlg::IDC_RESULT)->Widget(), QStringLiteral("down"));
  });
  EXPECT_EQ(GetText(E().Object), Letters(4093) + QStringLiteral("\r\n"));
  EXPECT_EQ(GetText(E().Result), QStringLiteral("up\r\ndown"));
}

TEST_F(DescriptionDialogTest, PastesAreCutAtTheLimitNeverInsideAPair) {
  const QString smile = QStringLiteral("\U0001F600");  // two code units
  Describe([&](CDialog& d) {
    CWnd* user = d.GetDlgItem(CDescriptDlg::IDC_USER_NAME);
    d.SetDlgItemText(CDescriptDlg::IDC_USER_NAME, Letters(28));
    QTest::keyClick(user->Widget(), Qt::Key_End);
    Paste(user, QStringLiteral("x") + smile + smile);  // room for x and one pair only
    EXPECT_EQ(d.GetDlgItemText(CDescriptDlg::IDC_USER_NAME), Letters(28) + QStringLiteral("x") + smile);

    CWnd* result = d.GetDlgItem(CDescriptDlg::IDC_RESULT);
    d.SetDlgItemText(CDescriptDlg::IDC_RESULT, Letters(4090));
    QTest::keyClick(result->Widget(), Qt::Key_End, Qt::ControlModifier);
    Paste(result, QStringLiteral("ab\r\nc") + smile);  // 4090 + 2 + 2 + 1 = 4095; the pair does not fit
    EXPECT_EQ(d.GetDlgItemText(CDescriptDlg::IDC_RESULT), Letters(4090) + QStringLiteral("ab\r\nc"));
  });
  EXPECT_EQ(GetText(E().UserName), Letters(28) + QStringLiteral("x") + smile);
  EXPECT_EQ(GetText(E().Result), Letters(4090) + QStringLiteral("ab\r\nc"));
}

// Keys whose text starts with a pair or a format character, and input-method commits,
// stop at the limit too: an edit holding more than its field would lose the whole edit.
TEST_F(DescriptionDialogTest, KeysAndInputMethodCommitsAtTheLimitKeepTheTextTakeable) {
  const QString smile = QStringLiteral("\U0001F600");
  const QString joiner = QString(QChar(0x200D));
  const auto key = [](CWnd* edit, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(edit->Widget(), &press);
  };
  const auto commit = [](CWnd* edit, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit->Widget(), &event);
  };
  SetText(E().Object, u"old object");
  SetText(E().Result, u"old result");
  Describe([&](CDialog& d) {
    CWnd* object = d.GetDlgItem(CDescriptDlg::IDC_OBJECT);
    d.SetDlgItemText(CDescriptDlg::IDC_OBJECT, Letters(4094));
    object->Widget()->setFocus();
    QTest::keyClick(object->Widget(), Qt::Key_End, Qt::ControlModifier);
    key(object, smile);   // would be 4096
    key(object, joiner);  // 4095: fits
    key(object, joiner);  // would be 4096
    EXPECT_EQ(d.GetDlgItemText(CDescriptDlg::IDC_OBJECT), Letters(4094) + joiner);

    CWnd* result = d.GetDlgItem(CDescriptDlg::IDC_RESULT);
    d.SetDlgItemText(CDescriptDlg::IDC_RESULT, Letters(4094));
    result->Widget()->setFocus();
    QTest::keyClick(result->Widget(), Qt::Key_End, Qt::ControlModifier);
    commit(result, smile);                          // the pair does not fit
    commit(result, QStringLiteral("x") + smile);  // the x does
    EXPECT_EQ(d.GetDlgItemText(CDescriptDlg::IDC_RESULT), Letters(4094) + QStringLiteral("x"));
  });
  EXPECT_EQ(GetText(E().Object), Letters(4094) + joiner);
  EXPECT_EQ(GetText(E().Result), Letters(4094) + QStringLiteral("x"));
}

TEST_F(DescriptionDialogTest, CancelLeavesTheExperimentsTexts) {
  SetText(E().UserName, u"Kim");
  SetText(E().Object, u"Swing");
  const ScopedModalHook hook([&](CDialog& d) {
    d.SetDlgItemText(CDescriptDlg::IDC_USER_NAME, QStringLiteral("Lee"));
    d.SetDlgItemText(CDescriptDlg::IDC_OBJECT, QStringLiteral("Other"));
    Click(d.GetDlgItem(IDCANCEL));
  });
  Click(dm_->GetDlgItem(CDataDlg::IDC_DESCRIPTION));
  EXPECT_EQ(GetText(E().UserName), QStringLiteral("Kim"));
  EXPECT_EQ(GetText(E().Object), QStringLiteral("Swing"));
}

// How the limit counts and cuts, as a table.
TEST(EditLimitText, CutsAtTheLimitCountingLineBreaksTwoAndKeepingPairsWhole) {
  const QString pair = QStringLiteral("\U0001F600");
  struct Case {
    QString text;
    int room;
    QString kept;
  };
  const Case cases[] = {
      {"abc", 5, "abc"},          {"abcdef", 3, "abc"},        {"ab\r\ncd", 3, "ab"},
      {"ab\r\ncd", 4, "ab\r\n"},  {"ab\ncd", 4, "ab\n"},       {"a" + pair, 2, "a"},
      {"a" + pair, 3, "a" + pair}, {"", 3, ""},                {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CEdit::CutToLimit(c.text, c.room), c.kept) << c.text.toStdString() << " " << c.room;
  }
  EXPECT_EQ(CEdit::LimitLength(QStringLiteral("ab\r\ncd\n") + pair), 10);
}

}  // namespace
}  // namespace tessaro::test
