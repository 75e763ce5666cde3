// The five templates: every control inside its window, within the sizes given; and a
// picture of each dialog as a user first sees it with data in it, for a person to look at.
#include <QImage>

#include "tessaro/dialogs/AddDlg.h"
#include "tessaro/dialogs/DescriptDlg.h"
#include "tessaro/dialogs/ReplayDlg.h"
#include "tessaro/dialogs/TitleDlg.h"
#include "tessaro/tests/dialogs/DialogsFixture.h"

namespace tessaro::test {
namespace {

struct Sized {
  const DialogTemplate* dialog;
  int cx;
  int cy;
};

TEST(DataDialogTemplates, EveryControlLiesInsideItsWindow) {
  // The sizes are repeated here on purpose: a template whose size changes fails until its row is
  // changed too.
  const Sized templates[] = {{&CDataDlg::kTemplate, 331, 180},  {&CAddDlg::kTemplate, 275, 138},
                             {&CDescriptDlg::kTemplate, 391, 182}, {&CTitleDlg::kTemplate, 282, 49},
                             {&CReplayDlg::kTemplate, 152, 27}};
  for (const Sized& t : templates) {
    // Names the template in failure messages, as control ids alone would not tell which dialog
    // they belong to.
    SCOPED_TRACE(t.dialog->id);
    EXPECT_EQ(t.dialog->rect.cx, t.cx);
    EXPECT_EQ(t.dialog->rect.cy, t.cy);
    EXPECT_EQ(t.dialog->style & WS_SYSMENU, 0u);  // captions without a system menu
    for (const ControlTemplate& c : t.dialog->controls) {
      EXPECT_GE(c.rect.x, 0) << c.id;
      EXPECT_GE(c.rect.y, 0) << c.id;
      // A control of no size would pass the edge checks below, yet nobody could see it.
      EXPECT_GT(c.rect.cx, 0) << c.id;
      EXPECT_GT(c.rect.cy, 0) << c.id;
      // The right edge is position plus width and may touch the border: in a window 275 wide, x =
      // 225 with a width of 50 passes, and with 51 it fails.
      EXPECT_LE(c.rect.x + c.rect.cx, t.cx) << c.id;
      EXPECT_LE(c.rect.y + c.rect.cy, t.cy) << c.id;
    }
  }
}

// Where the pictures go: VELTRIN_SHOTS when it names a folder, else a folder in /tmp.
QString PicturePath(const QString& name) {
  QString folder = qEnvironmentVariable("VELTRIN_SHOTS");
  // A variable that is set but empty counts as not set.
  if (folder.isEmpty()) folder = QDir::temp().filePath(QStringLiteral("veltrin-data-dialogs"));
  // Creates missing parent folders too and accepts a folder that exists. The result is not checked
  // here; a folder that could not be made shows up when the picture fails to save.
  QDir().mkpath(folder);
  return QDir(folder).filePath(name);
}

// Waiting events are handled first, so that pending layout and updates are in the picture. The
// widget draws itself into the image, so windows lying over it do not appear. The file format
// follows from the name's ending. Failures are expectations, so the remaining pictures are still
// taken.
void Picture(CWnd& window, const QString& name) {
  QApplication::processEvents();
  const QImage image = window.Widget()->grab().toImage();
  EXPECT_FALSE(image.isNull()) << name.toStdString();
  EXPECT_TRUE(image.save(PicturePath(name))) << name.toStdString();
}

// Adds nothing to the fixture, but gives the pictures a suite name by which they can be run or
// left out.
class DataDialogPictures : public DialogsTest {};

TEST_F(DataDialogPictures, EachDialogAsTheUserMeetsIt) {
  ConnectInterfaces({3, 2});
  const int first = RecordedExperiment(QStringLiteral("Cooling water"), 60);
  SetText(ExperimentAt(first).UserName, u"Kim Minji");
  RecordedExperiment(QStringLiteral("Pendulum"), 120);
  buffer_.CurrentExperiment = 1;
  CDataDlg* dm = OpenDataManager();
  ASSERT_NE(dm, nullptr);
  dm->RefreshList();
  ClickRow(dm->GetDlgItem<CListCtrl>(CDataDlg::IDC_LIST), 0);
  PickEntry(dm->GetDlgItem<CComboBox>(CDataDlg::IDC_SENSORS), 2);
  Picture(*dm, QStringLiteral("data-manager-1001.png"));

  {
    // The hook must be in place before the click on the button, which returns only after the
    // dialog has ended. Each hook has its own block, so it is gone before the next dialog opens
    // and cannot answer for it.
    const ScopedModalHook hook([&](CDialog& d) {
      TypeInto(d.GetDlgItem(CAddDlg::IDC_NAME), QStringLiteral("Heating water"));
      ClickTreeItem(d.GetDlgItem<CTreeCtrl>(CAddDlg::IDC_TREE), QStringLiteral("Setting-0:1"));
      Picture(d, QStringLiteral("add-data-1002.png"));
      // Ended as Cancel, so the name typed for the picture is not confirmed as a new experiment.
      d.EndDialog(IDCANCEL);
    });
    Click(dm->GetDlgItem(CDataDlg::IDC_ADD));
  }
  {
    const ScopedModalHook hook([&](CDialog& d) {
      // Both fields are filled so that the picture shows text in them; the line break is CR LF, as
      // Windows edit controls expect.
      d.SetDlgItemText(CDescriptDlg::IDC_OBJECT,
                       QStringLiteral("Measure how fast water cools in an open beaker.\r\nRoom temperature 21 C."));
      d.SetDlgItemText(CDescriptDlg::IDC_RESULT, QStringLiteral("The temperature fell by 12 degrees in 10 minutes."));
      Picture(d, QStringLiteral("description-1006.png"));
      d.EndDialog(IDCANCEL);
    });
    Click(dm->GetDlgItem(CDataDlg::IDC_DESCRIPTION));
  }
  {
    const ScopedModalHook hook([&](CDialog& d) {
      Picture(d, QStringLiteral("title-131.png"));
      d.EndDialog(IDCANCEL);
    });
    Click(dm->GetDlgItem(CDataDlg::IDC_TITLE));
  }
  {
    const ScopedModalHook hook([&](CDialog& d) {
      Picture(d, QStringLiteral("replay-137.png"));
      // IDOK is the id of this dialog's Exit button, unlike the others, which are ended as
      // cancelled.
      d.EndDialog(IDOK);
    });
    MyReplayControl(&host_);
  }
}

}  // namespace
}  // namespace tessaro::test
