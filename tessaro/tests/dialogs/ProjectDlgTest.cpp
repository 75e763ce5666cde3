// The project manager through its export, offscreen: the tree from the authored
// Project.wkd in both languages, the projects of each group, the path line, the custom
// file through the file dialog's hook, and files of other shapes.
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTreeWidget>

#include <map>
#include <vector>

#include "platform/windows/FileDialog.h"
#include "platform/windows/ListCtrl.h"
#include "platform/windows/TreeCtrl.h"
#include "tessaro/dialogs/ProjectDlg.h"
#include "tessaro/tests/dialogs/ChoiceDialogsFixture.h"

namespace tessaro::test {
namespace {

using namespace platform;

// The Qt widget beneath the tree control, for reading items and expansion directly; null if the
// control is built on another class.
QTreeWidget* TreeOf(CProjectDlg& d) {
  return qobject_cast<QTreeWidget*>(d.GetDlgItem(CProjectDlg::IDC_PROJECT_TREE)->Widget());
}
// The report list is a `QTreeWidget` underneath as well, its rows being top-level items, so the
// same item helpers work on both.
QTreeWidget* ListOf(CProjectDlg& d) {
  return qobject_cast<QTreeWidget*>(d.GetDlgItem(CProjectDlg::IDC_PROJECT_LIST)->Widget());
}

// "Text(child,child)" down the tree, each expanded node marked with '+'.
QString Shape(QTreeWidgetItem* item) {
  // Recursive: a node with children gives its text, the mark and then the children in parentheses,
  // as in "Middle School+(Physics,Chemistry)". A leaf gives its text without parentheses.
  QString text = item->text(0);
  if (item->isExpanded()) text += QLatin1Char('+');
  if (item->childCount() == 0) return text;
  QStringList children;
  for (int i = 0; i < item->childCount(); ++i) children << Shape(item->child(i));
  return text + QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Joins the top-level nodes with ';', so a second root would show in the comparison.
QString Shape(QTreeWidget* tree) {
  QStringList tops;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) tops << Shape(tree->topLevelItem(i));
  return tops.join(QLatin1Char(';'));
}

// Collects the items parent first, in display order. The walk is a `std::function` because the
// lambda calls itself by name. The pointers are valid only while the tree keeps its items.
std::vector<QTreeWidgetItem*> AllItems(QTreeWidget* tree) {
  std::vector<QTreeWidgetItem*> items;
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
    items.push_back(item);
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i));
  return items;
}

void ClickItem(QTreeWidget* view, QTreeWidgetItem* item) {
  // Scrolling comes first, since the rectangle of an item out of view lies outside the viewport
  // and the click would miss it.
  view->scrollToItem(item);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
}

// The rows of the list: "index|name|field|note".
QStringList Rows(QTreeWidget* list) {
  // Empty cells are kept, so a row without a name has two bars in a row, as in "001||99|1".
  QStringList rows;
  for (int r = 0; r < list->topLevelItemCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < list->columnCount(); ++c) cells << list->topLevelItem(r)->text(c);
    rows << cells.join(QLatin1Char('|'));
  }
  return rows;
}

// The rows a group should list, read from a project list file independently of the
// library: running number, empty name, the key's section and item in decimal.
std::map<int, QStringList> ExpectedRows(const QString& prl) {
  QFile file(prl);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << prl.toStdString();
  const QByteArray bytes = file.readAll();
  // The file is UTF-16, so the number of code units is half the number of bytes.
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  std::map<int, QStringList> rows;
  const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (lines[i].startsWith(QLatin1Char(';'))) continue;
    const QStringList f = lines[i].split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int group = f.value(1).toInt();
    // The running number restarts for each group, because it is taken from the size of that
    // group's own list.
    QStringList& list = rows[group];
    // The key is eight hexadecimal digits: digits 3 and 4 are the section, the last four the item.
    // For "05630001,66" as the first entry of group 66, 63 becomes 99 and 0001 becomes 1, which
    // gives "001||99|1".
    list << QStringLiteral("%1||%2|%3")
                .arg(list.size() + 1, 3, 10, QLatin1Char('0'))
                .arg(f[0].mid(2, 2).toInt(nullptr, 16))
                .arg(f[0].mid(4, 4).toInt(nullptr, 16));
  }
  return rows;
}

// Compared as a whole, so the order counts too. The last pattern is a plain "*" although its label
// says "*.*".
const QStringList kFilters = {QStringLiteral("prj Files(*.prj) (*.prj)"), QStringLiteral("vzq Files(*.vzq) (*.vzq)"),
                              QStringLiteral("vxk Files(*.vxk) (*.vxk)"), QStringLiteral("All Files(*.*) (*)")};

class ProjectManagerTest : public ChoiceDialogsTest {
 protected:
  int Run(const std::function<void(CProjectDlg&)>& answer) {
    return Answer<CProjectDlg>([] { return MyProjectManager(nullptr); }, answer);
  }

  // The data lines of the authored tree file.
  QStringList AuthoredRecords() const {
    // Reads the copy in the temporary root, the same file that `WriteTree` overwrites, so it has
    // to be called before that.
    QFile file(LangFile(QStringLiteral("Project.wkd")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    QStringList records = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1);
    records.removeIf([](const QString& l) { return l.startsWith(QLatin1Char(';')); });
    return records;
  }

  // Replaces the tree file with a header line and the given records in UTF-16. With no records
  // only the header is left, which is not the same case as a missing file.
  void WriteTree(const QStringList& records) {
    const QString text = QStringLiteral("\xFEFFProject tree\r\n") + records.join(QStringLiteral("\r\n"));
    QFile file(LangFile(QStringLiteral("Project.wkd")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  }
};

// What the dialog shows in one language; `shape` uses the notation of `Shape`, with '+' after an
// expanded node.
struct LanguageTree {
  int language;
  QString shape;
  QString caption;
  QStringList columns;
};

TEST_F(ProjectManagerTest, TheAuthoredTreeListsEachGroupsProjectsInBothLanguages) {
  const LanguageTree kLanguages[] = {
      {1033,
       QStringLiteral("Projects+(Curriculum Experiments+(Middle School+(Physics,Chemistry,Biology,Earth Science),"
                      "High School+(Physics,Chemistry,Biology,Earth Science,Integrated Science)),Custom Projects)"),
       QStringLiteral("Project Manager"),
       {QStringLiteral("Index"), QStringLiteral("Name"), QStringLiteral("Field"), QStringLiteral("Note")}},
      {1042,
       QStringLiteral("프로젝트+(교과 실험+(중학교+(물리,화학,생명 과학,지구 과학),"
                      "고등학교+(물리학,화학,생명 과학,지구 과학,통합 과학)),사용자 프로젝트)"),
       QStringLiteral("프로젝트 관리자"),
       {QStringLiteral("번호"), QStringLiteral("이름"), QStringLiteral("분야"), QStringLiteral("비고")}},
  };
  for (const LanguageTree& lang : kLanguages) {
    SCOPED_TRACE(lang.language);
    Start(lang.language);
    // Taken from the list file of the same language, so the rows are not compared with the
    // library's own reading of it.
    const std::map<int, QStringList> expected =
        ExpectedRows(LangFile(QStringLiteral("Project/%1.prl").arg(lang.language)));
    // Record position -> group, as the authored file gives them.
    const std::map<QString, int> groups = {{QStringLiteral("121"), 1}, {QStringLiteral("122"), 2},
                                           {QStringLiteral("123"), 3}, {QStringLiteral("124"), 4},
                                           {QStringLiteral("131"), 5}, {QStringLiteral("132"), 6},
                                           {QStringLiteral("133"), 7}, {QStringLiteral("134"), 8},
                                           {QStringLiteral("135"), 9}};
    // Counts the subject nodes found. Nodes without a known id are skipped below, so without the
    // final check for 9 a tree with wrong ids would pass unnoticed.
    int subjects = 0;
    const int result = Run([&](CProjectDlg& d) {
      ExpectControlsInside(d);
      EXPECT_EQ(d.GetWindowText(), lang.caption);
      QTreeWidget* tree = TreeOf(d);
      QTreeWidget* list = ListOf(d);
      EXPECT_EQ(Shape(tree), lang.shape);
      auto* listCtrl = d.GetDlgItem<CListCtrl>(CProjectDlg::IDC_PROJECT_LIST);
      ASSERT_EQ(listCtrl->GetColumnCount(), 4);
      for (int c = 0; c < 4; ++c) EXPECT_EQ(list->headerItem()->text(c), lang.columns[c]);
      // Masked to the two styles that matter here; other bits may be set without failing the test.
      EXPECT_EQ(listCtrl->GetExtendedStyle() & (LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP),
                LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
      EXPECT_EQ(d.GetDlgItemText(CProjectDlg::IDC_PROJECT_PATH), QString());

      auto* treeCtrl = d.GetDlgItem<CTreeCtrl>(CProjectDlg::IDC_PROJECT_TREE);
      for (QTreeWidgetItem* item : AllItems(tree)) {
        // The item data is the record's id, compared as hexadecimal text: 0x121 becomes "121" and
        // leads to group 1. Folders and the custom node are not in the map and are skipped.
        const QString id = QString::number(treeCtrl->GetItemData(item), 16);
        const auto group = groups.find(id);
        if (group == groups.end()) continue;
        SCOPED_TRACE(item->text(0).toStdString());
        ++subjects;
        ClickItem(tree, item);
        const QStringList rows = Rows(list);
        EXPECT_EQ(rows, expected.at(group->second));
        // Guards against an empty expectation matching an empty list.
        EXPECT_FALSE(rows.isEmpty());
        if (group->second == 9) Shoot(d, QStringLiteral("project-%1.png").arg(lang.language));
      }
      // A row shows the base folder: the project list's entries have empty paths.
      ASSERT_GT(list->topLevelItemCount(), 0);
      ClickItem(list, list->topLevelItem(0));
      EXPECT_EQ(d.GetDlgItemText(CProjectDlg::IDC_PROJECT_PATH), buffer_.BaseFolder);
      EXPECT_EQ(buffer_.BaseFolder, root_);
      PressOk(d);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(subjects, 9);
    // The library is ended here because the next language needs a new start; clearing `started_`
    // tells the fixture that this has been done.
    SetDialogFactory(nullptr);
    MyFreeTessaro();
    started_ = false;
  }
}

TEST_F(ProjectManagerTest, TheCustomEntryShowsAChosenFileAndOpensNothing) {
  Start(1042);
  // Only its size is read later, as the number of file dialogs opened so far.
  std::vector<CFileDialog*> asked;
  // The name holds markup and a command substitution. The path line has to show it letter for
  // letter, and the checks at the end make sure no file named "pwned" has appeared.
  QString answer = root_ + QStringLiteral("/Config/Project/1042/Custom/<b>$(touch pwned)</b> https:x.prj");
  bool cancel = false;
  QString initialDir;
  QString shownDir;
  QStringList filters;
  unsigned flags = 0;
  bool open = false;
  CWnd* owner = nullptr;
  // Records how the file dialog was set up, then answers or cancels it. It captures locals by
  // reference, so flipping `cancel` while the project dialog is open changes the next answer.
  const ScopedFileDialogHook files([&](CFileDialog& f) {
    asked.push_back(&f);
    initialDir = f.InitialDir();
    shownDir = f.Dialog() != nullptr ? f.Dialog()->directory().absolutePath() : QString();
    filters = f.NameFilters();
    flags = f.Flags();
    open = f.IsOpenDialog();
    owner = f.Parent();
    if (cancel) {
      f.Cancel();
    } else {
      EXPECT_TRUE(f.Answer(answer));
    }
  });
  const int result = Run([&](CProjectDlg& d) {
    QTreeWidget* tree = TreeOf(d);
    // The root's second child is the custom node; the first is the curriculum branch.
    QTreeWidgetItem* custom = tree->topLevelItem(0)->child(1);
    ClickItem(tree, custom);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(initialDir, root_ + QStringLiteral("/Config/Project/1042/Custom"));
    EXPECT_EQ(shownDir, QDir(initialDir).absolutePath());  // the dialog opens there
    EXPECT_EQ(filters, kFilters);
    EXPECT_TRUE(open);
    EXPECT_NE(flags & OFN_HIDEREADONLY, 0u);
    EXPECT_EQ(owner, &d);
    EXPECT_EQ(d.GetDlgItemText(CProjectDlg::IDC_PROJECT_PATH), answer);  // verbatim
    Shoot(d, QStringLiteral("project-custom.png"));

    // Chosen again and cancelled: the path stays.
    cancel = true;
    // Moves the selection away first, so that the next click on the custom node is again a change
    // of selection.
    ClickItem(tree, tree->topLevelItem(0)->child(0));
    ClickItem(tree, custom);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(d.GetDlgItemText(CProjectDlg::IDC_PROJECT_PATH), answer);

    // A custom folder that is not there still opens the dialog.
    ASSERT_TRUE(QDir(root_ + QStringLiteral("/Config/Project/1042")).removeRecursively());
    ClickItem(tree, tree->topLevelItem(0)->child(0));
    ClickItem(tree, custom);
    EXPECT_EQ(asked.size(), 3u);
    PressCancel(d);
  });
  EXPECT_EQ(result, 0);
  // Looks in the working directory, and the next line in the folder where the file dialog started.
  EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
  EXPECT_FALSE(QFile::exists(root_ + QStringLiteral("/Config/Project/1042/Custom/pwned")));
}

// A tree file cut or extended to `records` records, with the number of tree nodes and list columns
// expected from it.
struct TreeShapeCase {
  const char* name;
  int records;  // of the authored file; -1 no file; above 14 extra records appended
  int treeItems;
  int columns;
};

TEST_F(ProjectManagerTest, FilesOfOtherSizesGiveTheNodesTheyHold) {
  const QStringList authored = AuthoredRecords();
  // The case table and the loop that adds records both count from 14, so an authored file of
  // another size must stop the test here.
  ASSERT_EQ(authored.size(), 14);
  // Twenty records still give 14 nodes, so the surplus is ignored. Without a file the list has no
  // columns either, whereas a file with only its header still gives four.
  const TreeShapeCase kCases[] = {
      {"no file", -1, 0, 0}, {"no record", 0, 0, 4},      {"one record", 1, 1, 4},
      {"five records", 5, 5, 4}, {"thirteen records", 13, 13, 4}, {"twenty records", 20, 14, 4},
  };
  for (const TreeShapeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.records < 0) {
      QFile::remove(LangFile(QStringLiteral("Project.wkd")));
    } else {
      QStringList records = authored.mid(0, c.records);
      // Runs from record 14 up, so twenty records get six extra ones with ids 0x30e to 0x313, none
      // of them used by a subject.
      for (int extra = 14; extra < c.records; ++extra) records << QStringLiteral("%1,1,0,0,3,0,0,0,Extra").arg(0x300 + extra, 0, 16);
      WriteTree(records);
    }
    // Started once, in the first case, while the tree file is missing. Later cases only rewrite
    // the file, so they rely on the dialog reading it each time it opens.
    if (!started_) Start(1033);
    const int result = Run([&](CProjectDlg& d) {
      EXPECT_EQ(d.GetDlgItem<CTreeCtrl>(CProjectDlg::IDC_PROJECT_TREE)->GetCount(), c.treeItems);
      EXPECT_EQ(d.GetDlgItem<CListCtrl>(CProjectDlg::IDC_PROJECT_LIST)->GetColumnCount(), c.columns);
      if (c.records == 5) {
        // The first five records are the root, the curriculum, the middle school and two subjects,
        // so a cut file keeps the nesting of what is left.
        EXPECT_EQ(Shape(TreeOf(d)), QStringLiteral("Projects+(Curriculum Experiments+(Middle School+(Physics,Chemistry)))"));
      }
      if (c.records < 0) Shoot(d, QStringLiteral("project-nofile.png"));
      PressOk(d);
    });
    EXPECT_EQ(result, 1);
  }
}

TEST_F(ProjectManagerTest, SelectionFindsTheFirstRecordOfTheIdThatActs) {
  QStringList records = AuthoredRecords();
  ASSERT_EQ(records.size(), 14);
  // Record 4 (middle-school chemistry, group 2) takes the id of record 3 (physics, group
  // 1); record 5 (biology) reads its kind as -1.
  records[4].replace(0, 3, QStringLiteral("121"));
  QStringList fields = records[5].split(QLatin1Char(','));
  // Field 4, counted from 0, is the record's kind; the subject stays in the tree but has nothing
  // to do when selected.
  fields[4] = QStringLiteral("-1");
  records[5] = fields.join(QLatin1Char(','));
  WriteTree(records);
  Start(1033);
  const std::map<int, QStringList> expected = ExpectedRows(LangFile(QStringLiteral("Project/1033.prl")));
  int fileDialogs = 0;
  // Cancels any file dialog so that the test cannot hang on one, and counts it; none may open for
  // these nodes.
  const ScopedFileDialogHook files([&](CFileDialog& f) {
    ++fileDialogs;
    f.Cancel();
  });
  Run([&](CProjectDlg& d) {
    QTreeWidget* tree = TreeOf(d);
    QTreeWidget* list = ListOf(d);
    QTreeWidgetItem* middle = tree->topLevelItem(0)->child(0)->child(0);
    // The record is looked up by id from the start of the file, so the physics record is found
    // first and group 1 is listed instead of group 2.
    ClickItem(tree, middle->child(1));  // chemistry, sharing physics' id
    EXPECT_EQ(Rows(list), expected.at(1));
    // Puts group 4 in the list before the two nodes that do nothing, so that an unchanged list can
    // be told from one filled anew.
    ClickItem(tree, middle->child(3));  // earth science
    EXPECT_EQ(Rows(list), expected.at(4));
    ClickItem(tree, middle->child(2));  // biology, kind -1: nothing
    EXPECT_EQ(Rows(list), expected.at(4));
    ClickItem(tree, middle);  // a folder: nothing
    EXPECT_EQ(Rows(list), expected.at(4));
    PressOk(d);
  });
  EXPECT_EQ(fileDialogs, 0);
}

}  // namespace
}  // namespace tessaro::test
