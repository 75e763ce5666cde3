// Reading Project.wkd without a window: the file's bytes as the dialog splits them.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tessaro/dialogs/ProjectDlg.h"

namespace tessaro::test {
namespace {

// The size is given because UTF-16 text is full of zero bytes, at which a plain C string would
// end. It is counted in code units of two bytes each, so "H" gives 2 bytes in the machine's own
// byte order, with no terminator. QByteArray copies them, so a temporary string may be passed.
QByteArray Utf16(const QString& text) {
  return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Just the four fields that the table compares. The other numbers of a record are checked by the
// last test of this file.
struct Node {
  int Id;
  int Group;
  int Kind;
  QString Name;
};

// An absent array and an empty one are different cases: the first leaves the path without a file
// and expects 0, the second creates a file of no bytes and expects 1.
struct TreeFileCase {
  const char* name;
  std::optional<QByteArray> bytes;  // none: no file
  int result;
  // May be shorter than the count, never longer: the loop that compares nodes runs over this list
  // and indexes the dialog's nodes with it.
  std::vector<Node> nodes;  // the first nodes expected, in order
  int count;                // how many nodes in all
};

// The header line is needed because the reader skips the first line. Ids are written in
// hexadecimal and names in decimal, so i = 15 gives "10,1,0,0,3,0,0,0,R15".
QString Records(int n) {
  QString text = QStringLiteral("Header\r\n");
  for (int i = 0; i < n; ++i) text += QStringLiteral("%1,1,0,0,3,0,0,0,R%2\r\n").arg(i + 1, 0, 16).arg(i);
  return text;
}

std::vector<TreeFileCase> Cases() {
  const QString longName(5000, QLatin1Char('n'));
  // Fields count from one after empty ones are dropped: 1 is Id, 2 Group, 5 Kind, 9 Name. So
  // ",,1,,2,,,0,0,3,0,0,0,Name" gives 1, 2, 3 and "Name", and in "-1,+2, 3,0,3 ," the Kind is -1
  // because of the blank after its 3. Take care with the escape \xFEFF: it ends only at a
  // character that is no hexadecimal digit, which the H of "Header" provides.
  return {
      {"no file", std::nullopt, 0, {}, 0},
      {"empty file", QByteArray(), 1, {}, 0},
      {"only line breaks", Utf16(QStringLiteral("\r\n\n\r")), 1, {}, 0},
      {"header only", Utf16(QStringLiteral("\xFEFFHeader")), 1, {}, 0},
      {"odd length drops the last byte", Utf16(QStringLiteral("H\r\n1,2,0,0,3,0,0,0,A")) + QByteArray("\x41", 1), 1,
       {{1, 2, 3, QStringLiteral("A")}}, 1},
      {"byte-order mark falls into the skipped header",
       Utf16(QStringLiteral("\xFEFFHeader\r\n121,1,0,0,3,0,0,0,Physics\r\n")), 1,
       {{0x121, 1, 3, QStringLiteral("Physics")}}, 1},
      {"a record on the first line is lost",
       Utf16(QStringLiteral("1,2,0,0,3,0,0,0,A\r\n2,3,0,0,3,0,0,0,B")), 1, {{2, 3, 3, QStringLiteral("B")}}, 1},
      {"CR, LF and CR LF mixed, empty lines vanish",
       Utf16(QStringLiteral("H\r1,1,0,0,3,0,0,0,A\n2,2,0,0,3,0,0,0,B\r\n\r\n\n3,3,0,0,3,0,0,0,C\n")), 1,
       {{1, 1, 3, QStringLiteral("A")}, {2, 2, 3, QStringLiteral("B")}, {3, 3, 3, QStringLiteral("C")}}, 3},
      {"comment lines are no records",
       Utf16(QStringLiteral("H\r\n;1,1,0,0,3,0,0,0,A\r\n2,2,0,0,3,0,0,0,B\r\n; 3,3\r\n")), 1,
       {{2, 2, 3, QStringLiteral("B")}}, 1},
      {"runs of commas are one separator", Utf16(QStringLiteral("H\r\n,,1,,2,,,0,0,3,0,0,0,Name")), 1,
       {{1, 2, 3, QStringLiteral("Name")}}, 1},
      {"signs and blanks read as -1", Utf16(QStringLiteral("H\r\n-1,+2, 3,0,3 ,0,0,0,N")), 1,
       {{-1, -1, -1, QStringLiteral("N")}}, 1},
      {"letters and prefixes read as -1", Utf16(QStringLiteral("H\r\nG,0x2,0,0,z,0,0,0,N")), 1,
       {{-1, -1, -1, QStringLiteral("N")}}, 1},
      {"hexadecimal digits in either case", Utf16(QStringLiteral("H\r\naBc,Ff,0,0,3,0,0,0,N")), 1,
       {{0xABC, 0xFF, 3, QStringLiteral("N")}}, 1},
      {"missing fields give 0 and an empty name", Utf16(QStringLiteral("H\r\n7,2")), 1, {{7, 2, 0, QString()}}, 1},
      {"fields after the ninth are ignored", Utf16(QStringLiteral("H\r\n1,2,0,0,3,0,0,0,Name,extra,9,9")), 1,
       {{1, 2, 3, QStringLiteral("Name")}}, 1},
      {"more than fourteen records are all kept", Utf16(Records(20)), 1, {{1, 1, 3, QStringLiteral("R0")}}, 20},
      {"a long name is kept whole", Utf16(QStringLiteral("H\r\n1,2,0,0,3,0,0,0,") + longName), 1,
       {{1, 2, 3, longName}}, 1},
      {"markup, commands and addresses are names like any other",
       Utf16(QStringLiteral("H\r\n1,1,0,0,3,0,0,0,<b>x</b>\r\n2,1,0,0,3,0,0,0,$(rm -rf ~)\r\n"
                            "3,1,0,0,3,0,0,0,http://example.invalid/p?q=1\r\n")),
       1,
       {{1, 1, 3, QStringLiteral("<b>x</b>")},
        {2, 1, 3, QStringLiteral("$(rm -rf ~)")},
        {3, 1, 3, QStringLiteral("http://example.invalid/p?q=1")}},
       3},
  };
}

TEST(ProjectTreeFile, RecordsAsTheDialogReadsThem) {
  for (const TreeFileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that "no file" cannot find the file of another case.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Project.wkd"));
    if (c.bytes) {
      // The file object lives in this block only: its destructor closes the file and writes out
      // what is buffered before the dialog reads it.
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(*c.bytes);
    }
    CProjectDlg dialog;
    EXPECT_EQ(dialog.LoadProjectTree(path), c.result);
    // An assertion, not an expectation, because the loop below would index past the end of a
    // shorter list. It leaves the whole test, so later cases do not run after it fails.
    ASSERT_EQ(static_cast<int>(dialog.Nodes.size()), c.count);
    for (std::size_t i = 0; i < c.nodes.size(); ++i) {
      EXPECT_EQ(dialog.Nodes[i].Id, c.nodes[i].Id) << i;
      EXPECT_EQ(dialog.Nodes[i].Group, c.nodes[i].Group) << i;
      EXPECT_EQ(dialog.Nodes[i].Kind, c.nodes[i].Kind) << i;
      EXPECT_EQ(dialog.Nodes[i].Name, c.nodes[i].Name) << i;
    }
  }
}

// A path that exists but cannot be opened as a file gives the same 0 as a missing one, and no
// nodes.
TEST(ProjectTreeFile, AFolderInPlaceOfTheFileCannotBeOpened) {
  QTemporaryDir dir;
  CProjectDlg dialog;
  EXPECT_EQ(dialog.LoadProjectTree(dir.path()), 0);
  EXPECT_TRUE(dialog.Nodes.empty());
}

// Eight different numbers show a swap of any two fields. The table above cannot: its records hold
// 0 in the third, fourth and sixth to eighth places.
TEST(ProjectTreeFile, TheKeptNumbersKeepTheirFields) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Project.wkd"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(Utf16(QStringLiteral("H\r\n1,2,3,4,5,6,7,8,N\r\n")));
  // Closed by hand because the object lives to the end of the test; bytes still in its buffer
  // would be missing when the dialog reads the file.
  file.close();
  CProjectDlg dialog;
  ASSERT_EQ(dialog.LoadProjectTree(path), 1);
  ASSERT_EQ(dialog.Nodes.size(), 1u);
  const ProjectNode& n = dialog.Nodes[0];
  EXPECT_EQ(std::vector<int>({n.Id, n.Group, n.Number3, n.Number4, n.Kind, n.Number6, n.Number7, n.Number8}),
            std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace tessaro::test
