// The language change through its export with the real language dialog: what the dialog
// offers and selects, and what a change does to the id, the texts, the project list and
// the modeless windows, also when a file of the new language cannot be read.
#include <QFile>

#include "tessaro/dialogs/LanguageDlg.h"
#include "tessaro/tests/dialogs/ChoiceDialogsFixture.h"

namespace tessaro::test {
namespace {

using namespace platform;

// The real dialogs, with modeless windows that only record being relabelled.
class RelabelRecorder final : public CDialogFactory {
 public:
  // Filled by the windows through a reference, so the entries remain after a window is destroyed.
  QStringList log;

  // Each window gets a reference to this factory's `log`, so the recorder must outlive the windows
  // it makes.
  std::unique_ptr<ModelessWindow> CreateModeless(int kind, QWidget*) override {
    return std::make_unique<Window>(kind, log);
  }

 private:
  // Stands in for a modeless window: it exists until `Destroy` is called, showing it does nothing,
  // and a language change adds "relabel" and its kind to the shared log.
  class Window final : public ModelessWindow {
   public:
    Window(int kind, QStringList& log) : kind_(kind), log_(log) {}
    bool Exists() const override { return exists_; }
    int Show() override { return 0; }
    void ChangeLanguage() override { log_ << QStringLiteral("relabel %1").arg(kind_); }
    void Destroy() override { exists_ = false; }

   private:
    int kind_;
    QStringList& log_;
    bool exists_ = true;
  };
};

// These two numbers must match the group column of the lines appended to the project lists, 66 for
// 1033 and 77 for 1042, or `ProjectListLanguage` returns 0.
constexpr int kEnglishMarkerGroup = 66;
constexpr int kKoreanMarkerGroup = 77;

class LanguageChangeTest : public ChoiceDialogsTest {
 protected:
  // The lists are extended before any test starts the library, so the marker entries are there
  // when it reads them.
  void SetUp() override {
    ChoiceDialogsTest::SetUp();
    factory_ = &recorder_;
    // One entry more in each project list tells the two lists apart.
    AppendLine(LangFile(QStringLiteral("Project/1033.prl")), QStringLiteral("05630001,66"));
    AppendLine(LangFile(QStringLiteral("Project/1042.prl")), QStringLiteral("05630001,77"));
  }
  void TearDown() override {
    // Only if a test left the host window set. Tests that loop over cases release it themselves
    // and reset the flag, so it is not released twice.
    if (windows_) MyFreeParentWnd();
    ChoiceDialogsTest::TearDown();
  }

  // Starts the library, then sets the host window so that the modeless windows are made. The log
  // is cleared last, so it holds only what a later language change causes.
  void StartWithWindows(int language) {
    Start(language);
    MySetParentWnd(nullptr);
    windows_ = true;
    recorder_.log.clear();
  }

  // Appends a line as UTF-16, two bytes per code unit: "05630001,66" with its two line breaks is
  // 15 units, or 30 bytes. The leading break keeps the new entry off a last line that has no
  // ending of its own.
  static void AppendLine(const QString& path, const QString& line) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    const QString text = QStringLiteral("\r\n") + line + QStringLiteral("\r\n");
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  }

  // Whose project list the library holds: 1033, 1042, or 0 for neither.
  static int ProjectListLanguage() {
    // The first marker met decides. The entries come from memory and not from the files, so this
    // still tells which list was loaded after the files are gone.
    for (const auto& entry : TheApp().ProjectList()) {
      if (entry->Group == kEnglishMarkerGroup) return 1033;
      if (entry->Group == kKoreanMarkerGroup) return 1042;
    }
    return 0;
  }

  // One string of the loaded resource table, used as a sign of its language: "Project Manager" for
  // 1033. The fallback "(none)" would show that the string is missing.
  static QString Caption() { return TheApp().GetResourceString(3, 8, 0, QStringLiteral("(none)")); }

  int Change(const std::function<void(CLanguageDlg&)>& answer) {
    return Answer<CLanguageDlg>([] { return MyChangeLanguage(nullptr); }, answer);
  }

  RelabelRecorder recorder_;
  // True from `MySetParentWnd` until `MyFreeParentWnd`; whoever frees the window early must reset
  // it.
  bool windows_ = false;
};

// One language change and the state expected after it. Result 1 goes with the new language and
// relabelled windows, result 0 with the starting language and an empty log.
struct ChangeCase {
  const char* name;
  int startLanguage;
  QStringList removeAfterStart;  // files of the copy, relative to Config/Lang
  Qt::Key key;                   // pressed on the language list; Qt::Key_unknown: none
  bool ok;
  int result;
  int language;  // afterwards: the id, the table and the project list
  bool relabelled;
};

TEST_F(LanguageChangeTest, ChangesOnlyWithANewIdAndBothFilesOrPutsTheOldOneBack) {
  const QStringList everything = {QStringLiteral("Default/1033.ymq"), QStringLiteral("Default/1042.ymq"),
                                  QStringLiteral("Project/1033.prl"), QStringLiteral("Project/1042.prl")};
  const ChangeCase kCases[] = {
      // Files removed after the start: a reload would show.
      {"cancel", 1033, everything, Qt::Key_Down, false, 0, 1033, false},
      {"the same language", 1033, everything, Qt::Key_unknown, true, 0, 1033, false},
      {"the same entry chosen again", 1042, everything, Qt::Key_End, true, 0, 1042, false},
      {"to Korean", 1033, {}, Qt::Key_Down, true, 1, 1042, true},
      {"to English", 1042, {}, Qt::Key_Up, true, 1, 1033, true},
      {"to English without its table", 1042, {QStringLiteral("Default/1033.ymq")}, Qt::Key_Up, true, 0, 1042, false},
      {"to English without its project list", 1042, {QStringLiteral("Project/1033.prl")}, Qt::Key_Up, true, 0, 1042,
       false},
  };
  const std::map<int, QString> captions = {{1033, QStringLiteral("Project Manager")},
                                           {1042, QStringLiteral("프로젝트 관리자")}};
  for (const ChangeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The previous case may have deleted files, so the folder is built anew. The fresh copy lacks
    // the marker entries, which is why they are appended again here although `SetUp` did so.
    ASSERT_TRUE(QDir(root_).removeRecursively());
    CopyConfig(root_);
    AppendLine(LangFile(QStringLiteral("Project/1033.prl")), QStringLiteral("05630001,66"));
    AppendLine(LangFile(QStringLiteral("Project/1042.prl")), QStringLiteral("05630001,77"));
    StartWithWindows(c.startLanguage);
    // Confirms that the marker was loaded before the files are removed; otherwise the check after
    // the change would mean nothing.
    ASSERT_EQ(ProjectListLanguage(), c.startLanguage);
    // Removed only now, so the start succeeds and just the change has to do without them.
    for (const QString& file : c.removeAfterStart) ASSERT_TRUE(QFile::remove(LangFile(file)));
    const int result = Change([&](CLanguageDlg& d) {
      auto* list = d.GetDlgItem<CComboBox>(CLanguageDlg::IDC_LANGUAGE_LIST);
      // English is entry 0 and Korean entry 1, so Down goes from English to Korean and Up goes
      // back. End on Korean presses a key without moving the selection.
      if (c.key != Qt::Key_unknown) PressKey(list, c.key);
      if (c.ok) {
        PressOk(d);
      } else {
        PressCancel(d);
      }
    });
    EXPECT_EQ(result, c.result);
    // The id, the string table and the project list must agree. When only the English project list
    // is missing, the English table could be read, yet the caption must still be Korean.
    EXPECT_EQ(buffer_.LanguageId, c.language);
    EXPECT_EQ(Caption(), captions.at(c.language));
    EXPECT_EQ(ProjectListLanguage(), c.language);
    // After a successful change the windows are relabelled once each, in the order 2, 1, 0.
    EXPECT_EQ(recorder_.log, c.relabelled ? QStringList({"relabel 2", "relabel 1", "relabel 0"}) : QStringList());
    // Ends the library by hand so that the next case can start it again. Resetting `windows_` and
    // `started_` keeps the fixture's teardown from doing it a second time.
    MyFreeParentWnd();
    windows_ = false;
    SetDialogFactory(nullptr);
    MyFreeTessaro();
    started_ = false;
  }
}

TEST_F(LanguageChangeTest, ChangesToKoreanAndBack) {
  StartWithWindows(1033);
  EXPECT_EQ(Change([](CLanguageDlg& d) {
              PressKey(d.GetDlgItem<CComboBox>(CLanguageDlg::IDC_LANGUAGE_LIST), Qt::Key_Down);
              // The id field follows the selection at once, before OK.
              EXPECT_EQ(d.GetDlgItemText(CLanguageDlg::IDC_LANGUAGE_ID), QStringLiteral("1042"));
              PressOk(d);
            }),
            1);
  EXPECT_EQ(Caption(), QStringLiteral("프로젝트 관리자"));
  EXPECT_EQ(Change([](CLanguageDlg& d) {
              // The dialog is in Korean now.
              EXPECT_EQ(d.GetWindowText(), QStringLiteral("언어 옵션"));
              // This dialog is made after the change, so even its OK button takes its text from
              // the Korean table.
              EXPECT_EQ(d.GetDlgItemText(IDOK), QStringLiteral("확인"));
              Shoot(d, QStringLiteral("language-1042.png"));
              PressKey(d.GetDlgItem<CComboBox>(CLanguageDlg::IDC_LANGUAGE_LIST), Qt::Key_Up);
              PressOk(d);
            }),
            1);
  EXPECT_EQ(buffer_.LanguageId, 1033);
  EXPECT_EQ(Caption(), QStringLiteral("Project Manager"));
  EXPECT_EQ(ProjectListLanguage(), 1033);
  // Two changes, each relabelling three windows.
  EXPECT_EQ(recorder_.log.size(), 6);
}

TEST_F(LanguageChangeTest, TheDialogOffersTheListAndHidesTheSeparatorRow) {
  StartWithWindows(1033);
  Change([](CLanguageDlg& d) {
    ExpectControlsInside(d);
    EXPECT_EQ(d.GetWindowText(), QStringLiteral("Language Option"));
    EXPECT_EQ(d.GetDlgItemText(CLanguageDlg::IDC_LANGUAGE_LABEL), QStringLiteral("Selected Language"));
    auto* list = d.GetDlgItem<CComboBox>(CLanguageDlg::IDC_LANGUAGE_LIST);
    EXPECT_EQ(Entries(list), QStringList({QStringLiteral("English(United States)"), QStringLiteral("한국어(Korean)")}));
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(d.GetDlgItemText(CLanguageDlg::IDC_LANGUAGE_ID), QStringLiteral("1033"));
    // The separator row exists, labelled, but is never shown.
    EXPECT_FALSE(Visible(d.GetDlgItem(CLanguageDlg::IDC_POINT_LABEL)));
    EXPECT_FALSE(Visible(d.GetDlgItem(CLanguageDlg::IDC_POINT_LIST)));
    EXPECT_EQ(d.GetDlgItemText(CLanguageDlg::IDC_POINT_LABEL), QStringLiteral("Point"));
    EXPECT_EQ(Entries(d.GetDlgItem<CComboBox>(CLanguageDlg::IDC_POINT_LIST)),
              QStringList({QStringLiteral("."), QStringLiteral(",")}));
    EXPECT_TRUE(Visible(list));
    Shoot(d, QStringLiteral("language-1033.png"));
    PressCancel(d);
  });
}

// A language list file and what the dialog should make of it. The first field of a line is the id
// in hexadecimal: 0409 is 1033 and 0412 is 1042. An entry reads as the second field with the third
// in parentheses.
struct ListCase {
  const char* name;
  QString list;  // List.ymt after its header
  int startLanguage;
  QStringList entries;
  int selected;
  QString idShown;
};

TEST_F(LanguageChangeTest, SelectionFollowsTheListFile) {
  const ListCase kCases[] = {
      {"a repeated id selects the later entry",
       QStringLiteral("0409,English,United States,1252,0\r\n0412,Korean,Korea,949,129\r\n"
                      "0409,English,Second,1252,0\r\n"),
       1033,
       {QStringLiteral("English(United States)"), QStringLiteral("Korean(Korea)"), QStringLiteral("English(Second)")},
       2,
       QStringLiteral("1033")},
      {"an unknown id selects the first entry",
       QStringLiteral("0409,English,United States,1252,0\r\n0412,Korean,Korea,949,129\r\n"), 1041,
       {QStringLiteral("English(United States)"), QStringLiteral("Korean(Korea)")}, 0, QStringLiteral("1041")},
      {"markup in names shows verbatim",
       QStringLiteral("0409,<i>English</i>,$(id) http://x,1252,0\r\n"), 1033,
       {QStringLiteral("<i>English</i>($(id) http://x)")}, 0, QStringLiteral("1033")},
      {"an empty list", QString(), 1033, {}, -1, QStringLiteral("1033")},
  };
  for (const ListCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // UTF-16 text with a byte order mark and a header line. The \x escape takes in every
    // hexadecimal digit that follows, so the header must not begin with a digit or a letter from A
    // to F.
    const QString text = QStringLiteral("\xFEFFVeltrin Language List\r\n") + c.list;
    QFile file(LangFile(QStringLiteral("List.ymt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Closed before the start, so that the buffered text is on disk when the library reads it.
    file.close();
    StartWithWindows(c.startLanguage);
    // OK without a choice changes nothing, whatever is selected.
    const int result = Change([&](CLanguageDlg& d) {
      auto* list = d.GetDlgItem<CComboBox>(CLanguageDlg::IDC_LANGUAGE_LIST);
      EXPECT_EQ(Entries(list), c.entries);
      EXPECT_EQ(list->GetCurSel(), c.selected);
      // The id shown is the one in use, not the selected entry's: with 1041 the first entry is
      // selected, but the field still reads 1041.
      EXPECT_EQ(d.GetDlgItemText(CLanguageDlg::IDC_LANGUAGE_ID), c.idShown);
      PressOk(d);
    });
    // An id missing from the list must survive OK as well: 1041 stays 1041 although entry 0 is
    // selected.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(buffer_.LanguageId, c.startLanguage);
    EXPECT_TRUE(recorder_.log.isEmpty());
    MyFreeParentWnd();
    windows_ = false;
    SetDialogFactory(nullptr);
    MyFreeTessaro();
    started_ = false;
  }
}

}  // namespace
}  // namespace tessaro::test
