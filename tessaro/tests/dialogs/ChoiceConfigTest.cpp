// The authored configuration these dialogs read: the fit formulas of every language
// table, the lengths of the analysis fields, and the project tree against the project
// lists.
#include <QFile>

#include <cmath>
#include <set>

#include "platform/MyFormulaDLL.h"
#include "tessaro/dialogs/ProjectDlg.h"
#include "tessaro/tests/dialogs/ChoiceDialogsFixture.h"

namespace tessaro::test {
namespace {

constexpr int kLanguages[] = {1033, 1042};
constexpr int kFitSection = 32;
constexpr int kAnalysisNameLength = 32;      // code units with the terminator
constexpr int kAnalysisFormulaLength = 256;

class ChoiceConfigTest : public ::testing::Test {
 protected:
  void TearDown() override { MyFreeTessaro(); }
  LibraryBuffer buffer_;
};

TEST_F(ChoiceConfigTest, FitFormulasParseAsWrittenAndFitTheAnalysisFields) {
  for (const int language : kLanguages) {
    SCOPED_TRACE(language);
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), language), 1);
    const CTessaroApp& app = TheApp();
    for (int item = 0x1000; item <= 0x1006; ++item) {
      const QString formula = app.GetResourceString(3, kFitSection, item, QString());
      SCOPED_TRACE(formula.toStdString());
      ASSERT_FALSE(formula.isEmpty()) << item;
      // Balanced as written: nothing relies on the formula library's repair.
      EXPECT_EQ(formula.count(QLatin1Char('(')), formula.count(QLatin1Char(')')));
      EXPECT_LT(formula.size(), kAnalysisFormulaLength);
      const float ones[7] = {1, 1, 1, 1, 1, 1, 1};
      CMyFormulaDLL evaluator;
      evaluator.SetFormula(formula, 7, ones);
      EXPECT_TRUE(std::isfinite(evaluator.EvalFormula(2.0f)));
    }
    for (int item = 5; item <= 14; ++item) {
      const QString name = app.GetResourceString(3, kFitSection, item, QString());
      EXPECT_FALSE(name.isEmpty()) << item;
      EXPECT_LT(name.size(), kAnalysisNameLength) << item;
    }
    MyFreeTessaro();
  }
}

TEST_F(ChoiceConfigTest, TheProjectTreeHoldsItsFourteenRecordsAndEachGroupHasProjects) {
  const QString config = AuthoredConfig();
  CProjectDlg dialog;
  ASSERT_EQ(dialog.LoadProjectTree(config + QStringLiteral("/Lang/Project.wkd")), 1);
  ASSERT_EQ(dialog.Nodes.size(), 14u);
  std::set<int> ids;
  for (const ProjectNode& n : dialog.Nodes) ids.insert(n.Id);
  EXPECT_EQ(ids.size(), 14u) << "distinct ids";
  EXPECT_EQ(ids.count(-1), 0u);

  // Record position -> kind and group: folders 0, 1, 2, 7; subjects 3-6 and 8-12 in
  // groups 1 to 9; 13 the custom file command.
  std::set<int> groups;
  for (int r = 0; r < 14; ++r) {
    const ProjectNode& n = dialog.Nodes[static_cast<std::size_t>(r)];
    SCOPED_TRACE(r);
    EXPECT_FALSE(n.Name.isEmpty());
    if (r == 0 || r == 1 || r == 2 || r == 7) {
      EXPECT_EQ(n.Kind, 0);
    } else if (r == 13) {
      EXPECT_EQ(n.Kind, 1);
      EXPECT_EQ(n.Group, 2);
    } else {
      EXPECT_EQ(n.Kind, 3);
      EXPECT_EQ(n.Group, r < 7 ? r - 2 : r - 3);
      groups.insert(n.Group);
    }
  }
  EXPECT_EQ(groups, std::set<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // Each subject's group lists projects in both languages.
  for (const int language : kLanguages) {
    SCOPED_TRACE(language);
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), language), 1);
    std::set<int> listed;
    for (const auto& entry : TheApp().ProjectList()) listed.insert(entry->Group);
    for (const int group : groups) EXPECT_EQ(listed.count(group), 1u) << group;
    MyFreeTessaro();
  }
  // The tree's English names are the English table's texts of the tree.
  MySetLibraryBuffer(&buffer_);
  ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
  const int kTextItem[14] = {1, 2, 4, 6, 7, 8, 9, 5, 10, 11, 12, 13, 14, 3};
  for (int r = 0; r < 14; ++r) {
    EXPECT_EQ(dialog.Nodes[static_cast<std::size_t>(r)].Name, TheApp().GetResourceString(3, 8, kTextItem[r], QString()))
        << r;
  }
}

TEST_F(ChoiceConfigTest, TheCustomProjectFoldersAreInstalledEmpty) {
  for (const int language : kLanguages) {
    const QDir folder(AuthoredConfig() + QStringLiteral("/Project/%1/Custom").arg(language));
    EXPECT_TRUE(folder.exists()) << language;
    EXPECT_TRUE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty()) << language;
  }
}

}  // namespace
}  // namespace tessaro::test
