// Open and save dialogs: filters in the toolkit's form, answers through the test hook, the
// flags' checks, the overwrite question through the modal hook, and a name typed into the
// real window.
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/windows/FileDialog.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/tests/WindowsFixture.h"

namespace windows_test {
namespace {

const QString kFilter = QStringLiteral("VXK Files(*.vxk)|*.vxk|All Files(*.*)|*.*||");

TEST(FileDialogTest, FiltersBecomeTheToolkitsForm) {
  struct Case {
    const char* filter;
    QStringList expected;
  };
  const Case cases[] = {
      {"VXK Files(*.vxk)|*.vxk|All Files(*.*)|*.*||",
       {QStringLiteral("VXK Files(*.vxk) (*.vxk)"), QStringLiteral("All Files(*.*) (*)")}},
      {"CSV Files(*.csv)|*.csv||", {QStringLiteral("CSV Files(*.csv) (*.csv)")}},
      {"Pictures|*.bmp;*.png|", {QStringLiteral("Pictures (*.bmp *.png)")}},
      {"", {}},
      {"Half a pair", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFileDialog::ToNameFilters(QString::fromUtf8(c.filter)), c.expected) << c.filter;
  }
}

class FileDialogFixture : public ::testing::Test {
 protected:
  QString File(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  void Touch(const char* name) {
    QFile file(File(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QTemporaryDir dir_;
};

// The names the dialog lists in its folder, as a user sees them.
QStringList Listed(QFileDialog* window) {
  auto* list = window->findChild<QListView*>(QStringLiteral("listView"));
  if (list == nullptr || list->model() == nullptr) return {};
  QStringList names;
  const QModelIndex folder = list->rootIndex();
  for (int row = 0; row < list->model()->rowCount(folder); ++row)
    names << list->model()->index(row, 0, folder).data().toString();
  names.sort();
  return names;
}

// Each filter is listed by its text as it stands, once, and still selects by its pattern.
TEST_F(FileDialogFixture, FiltersAreListedByTheirTextAndSelectByTheirPattern) {
  Touch("run.avi");
  Touch("clip.AVI");
  Touch("picture.bmp");
  Touch("notes");
  struct Case {
    const char* filter;
    QStringList shown;
    QList<QStringList> listed;  // by filter, in order
  };
  const Case cases[] = {
      {"AVI Files(*.avi)|*.avi||", {QStringLiteral("AVI Files(*.avi)")}, {{"clip.AVI", "run.avi"}}},
      {"all file(s)(*.BMP)|*.bmp||", {QStringLiteral("all file(s)(*.BMP)")}, {{"picture.bmp"}}},
      {"VXK Files(*.vxk)|*.vxk|All Files(*.*)|*.*||",
       {QStringLiteral("VXK Files(*.vxk)"), QStringLiteral("All Files(*.*)")},
       {{}, {"clip.AVI", "notes", "picture.bmp", "run.avi"}}},
      {"Pictures|*.bmp;*.avi|", {QStringLiteral("Pictures")}, {{"clip.AVI", "picture.bmp", "run.avi"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    ScopedFileDialogHook hook([&](CFileDialog& d) {
      QFileDialog* window = d.Dialog();
      window->setDirectory(dir_.path());
      auto* types = window->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(types, nullptr);
      QStringList shown;
      for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
      EXPECT_EQ(shown, c.shown);
      for (int i = 0; i < c.listed.size(); ++i) {
        types->setCurrentIndex(i);
        emit types->activated(i);  // as a user's choice in the list
        QStringList expected = c.listed[i];
        expected.sort();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Listed(window) == expected; }, 5000))
            << "filter " << i << " lists " << Listed(window).join(QLatin1Char(' ')).toStdString();
      }
      d.Cancel();
    });
    CFileDialog dialog(true, {}, {}, 0, QString::fromUtf8(c.filter));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
}

TEST_F(FileDialogFixture, TheHookSeesTheDialogAndAnswersIt) {
  CWnd owner;
  ASSERT_TRUE(owner.Create(nullptr, CRect(0, 0, 200, 100), 0));
  int calls = 0;
  ScopedFileDialogHook hook([&](CFileDialog& d) {
    ++calls;
    EXPECT_FALSE(d.IsOpenDialog());
    EXPECT_EQ(d.Parent(), &owner);
    ASSERT_NE(d.Dialog(), nullptr);
    EXPECT_TRUE(d.Dialog()->isVisible());
    EXPECT_TRUE(d.Dialog()->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(d.Dialog()->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d.Dialog()->nameFilters(), d.NameFilters());
    // The wildcard name narrows the list and is not offered as a name.
    EXPECT_EQ(d.InitialName(), QStringLiteral("*.vxk"));
    EXPECT_TRUE(d.Answer(File("run1.vxk")));
  });
  CFileDialog dialog(false, {}, QStringLiteral("*.vxk"), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, &owner);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(dialog.GetPathName(), File("run1.vxk"));
  EXPECT_EQ(dialog.GetFileName(), QStringLiteral("run1.vxk"));
  EXPECT_EQ(dialog.GetFileExt(), QStringLiteral("vxk"));
  EXPECT_EQ(dialog.Dialog(), nullptr);
}

TEST_F(FileDialogFixture, CancelAndNoHookAnswerLeaveNoPath) {
  {
    ScopedFileDialogHook hook([](CFileDialog& d) { d.Cancel(); });
    CFileDialog dialog(true, {}, {}, OFN_FILEMUSTEXIST, kFilter);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.GetPathName().isEmpty());
  }
  // The window's own Cancel, pressed while its loop runs.
  ScopedFileDialogHook hook([](CFileDialog& d) {
    QTimer::singleShot(0, d.Dialog(), [dialog = d.Dialog()] { dialog->reject(); });
  });
  CFileDialog dialog(true, {}, {}, 0, kFilter);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// What a name answered through the hook becomes, by the dialog's kind and flags.
TEST_F(FileDialogFixture, FlagsDecideWhichNamesAreTaken) {
  Touch("exists.vxk");
  Touch("noext");
  struct Case {
    const char* what;
    bool open;
    const char* ext;
    unsigned flags;
    const char* answer;
    int overwriteAnswer;  // 0: no question expected
    const char* expected;  // null: the answer is refused and the dialog stays open
  };
  const Case cases[] = {
      {"open, existing file", true, "", OFN_FILEMUSTEXIST, "exists.vxk", 0, "exists.vxk"},
      {"open, missing file refused", true, "", OFN_FILEMUSTEXIST, "missing.vxk", 0, nullptr},
      {"open without must-exist", true, "", 0, "missing.vxk", 0, "missing.vxk"},
      {"open, folder path missing", true, "", OFN_PATHMUSTEXIST, "nofolder/a.vxk", 0, nullptr},
      {"save, new file", false, "", OFN_OVERWRITEPROMPT, "new.vxk", 0, "new.vxk"},
      {"save over, Yes", false, "", OFN_OVERWRITEPROMPT, "exists.vxk", IDYES, "exists.vxk"},
      {"save over, No", false, "", OFN_OVERWRITEPROMPT, "exists.vxk", IDNO, nullptr},
      {"save over without prompt", false, "", 0, "exists.vxk", 0, "exists.vxk"},
      {"default extension added", false, "csv", OFN_OVERWRITEPROMPT, "table", 0, "table.csv"},
      {"default extension kept", false, ".csv", 0, "table.txt", 0, "table.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int questions = 0;
    ScopedModalHook boxes([&](CDialog& d) {
      auto* box = dynamic_cast<CMessageBox*>(&d);
      ASSERT_NE(box, nullptr);
      ++questions;
      EXPECT_TRUE(box->Text().contains(QStringLiteral("already exists")));
      box->Answer(c.overwriteAnswer);
    });
    bool taken = false;
    ScopedFileDialogHook hook([&](CFileDialog& d) {
      taken = d.Answer(File(c.answer));
      if (!taken) {
        EXPECT_TRUE(d.Dialog()->isVisible()) << "a refused name leaves the dialog open";
        d.Cancel();
      }
    });
    CFileDialog dialog(c.open, QString::fromUtf8(c.ext), {}, c.flags, kFilter);
    const int result = dialog.DoModal();
    EXPECT_EQ(questions, c.overwriteAnswer != 0 ? 1 : 0);
    if (c.expected == nullptr) {
      EXPECT_FALSE(taken);
      EXPECT_EQ(result, IDCANCEL);
    } else {
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(dialog.GetPathName(), File(c.expected));
    }
  }
}

TEST_F(FileDialogFixture, ANameTypedIntoTheWindowIsChosen) {
  Touch("old.vxk");
  int questions = 0;
  ScopedModalHook boxes([&](CDialog& d) {
    ++questions;
    static_cast<CMessageBox&>(d).Answer(IDYES);
  });
  ScopedFileDialogHook hook([&](CFileDialog& d) {
    QFileDialog* window = d.Dialog();
    window->setDirectory(dir_.path());
    QTimer::singleShot(0, window, [window] {
      auto* edit = window->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      edit->setText(QStringLiteral("old.vxk"));
      QTest::keyClick(edit, Qt::Key_Return);
    });
  });
  CFileDialog dialog(false, {}, QStringLiteral("*.vxk"), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathName(), File("old.vxk"));
  EXPECT_EQ(questions, 1);
}

}  // namespace
}  // namespace windows_test
