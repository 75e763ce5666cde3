// The text-fit check finds each kind of text that cannot be read whole: too long for its
// control, too tall for it (descenders cut), under a control stacked above it, also on a
// page waiting hidden; and passes the texts that fit, statics that shorten their text by
// design, empty ones and controls their dialog hides.
#include "platform/windows/TextFit.h"
#include "platform/windows/tests/WindowsFixture.h"

namespace windows_test {
namespace {

using K = ControlKind;

enum : int {
  kFits = 10,
  kTooNarrow,
  kTooShort,
  kWrapsInTwoLines,
  kPathEllipsis,
  kEmpty,
  kHiddenTooNarrow,
  kUnderAnEdit,
  kEdit,
  kButtonFits,
  kButtonTooNarrow,
  kCheckFits,
  kCheckTooNarrow,
  kRadioTooNarrow,
  kGroupFits,
  kGroupTooNarrow,
  kMultiLineFits,
  kOnHiddenPage,
};

// A page made hidden, as the kind pages of a dialog wait for their turn.
const DialogTemplate kPage{
    702, "", {0, 150, 100, 30}, WS_CHILD, {{kOnHiddenPage, ControlKind::Label, {2, 2, 12, 8}, "Connection Port"}}};

const DialogTemplate kTexts{
    700,
    "Texts",
    {0, 0, 300, 200},
    WS_POPUP | WS_CAPTION,
    {
        {kGroupFits, K::GroupBox, {0, 0, 150, 40}, "Device Kind"},
        {kGroupTooNarrow, K::GroupBox, {150, 0, 30, 40}, "Selected Device Setting"},
        {kFits, K::Label, {2, 10, 100, 8}, "Logger Kind"},
        {kTooNarrow, K::Label, {2, 20, 20, 8}, "Connection"},
        {kTooShort, K::Label, {2, 30, 100, 4}, "Logger Kind"},
        {kWrapsInTwoLines, K::Label, {2, 42, 60, 8}, "Stainless Steel Temperature Probe"},
        {kMultiLineFits, K::Label, {2, 52, 60, 30}, "Stainless Steel Temperature Probe"},
        {kPathEllipsis, K::Label, {2, 84, 30, 8}, "/a/very/long/path/to/a/file.txt", SS_PATHELLIPSIS},
        {kEmpty, K::Label, {2, 94, 2, 2}, ""},
        {kHiddenTooNarrow, K::Label, {2, 104, 10, 8}, "Hidden", WS_HIDDEN},
        {kUnderAnEdit, K::Label, {2, 114, 100, 8}, "Connection Port"},
        {kEdit, K::Edit, {30, 112, 60, 12}},
        {kButtonFits, K::PushButton, {120, 50, 60, 14}, "Cancel"},
        {kButtonTooNarrow, K::PushButton, {120, 66, 20, 14}, "Loading"},
        {kCheckFits, K::CheckBox, {120, 82, 80, 10}, "Record1"},
        {kCheckTooNarrow, K::CheckBox, {120, 94, 24, 10}, "CH[III]"},
        {kRadioTooNarrow, K::RadioButton, {120, 106, 24, 10}, "Normal Mode"},
    }};

TEST(TextFit, ListsEveryTextThatCannotBeReadWhole) {
  CDialog dialog(kTexts);
  ASSERT_TRUE(dialog.Create());
  CDialog page(kPage, &dialog);
  ASSERT_TRUE(page.Create());
  page.ShowWindow(SW_HIDE);
  std::vector<int> ids;
  QStringList lines;
  for (const TextMisfit& m : TextsThatDoNotFit(dialog)) {
    ids.push_back(m.id);
    lines << Describe(m);
  }
  EXPECT_EQ(ids, (std::vector<int>{kGroupTooNarrow, kTooNarrow, kTooShort, kWrapsInTwoLines, kUnderAnEdit,
                                   kButtonTooNarrow, kCheckTooNarrow, kRadioTooNarrow, kOnHiddenPage}))
      << lines.join('\n').toStdString();
  for (const TextMisfit& m : TextsThatDoNotFit(dialog)) {
    if (m.id == kUnderAnEdit) {
      EXPECT_TRUE(m.covered);
      EXPECT_EQ(m.coveredBy, kEdit);
      const QString line = Describe(m);
      EXPECT_TRUE(line.endsWith(QStringLiteral(", covered by control %1").arg(kEdit))) << line.toStdString();
    }
    EXPECT_EQ(m.dialogId, m.id == kOnHiddenPage ? 702 : 700) << m.id;
    if (m.id == kTooShort) {
      EXPECT_GT(m.needed.height(), m.room.height());  // the descenders are what is cut
      EXPECT_FALSE(m.covered);
    }
  }
}

TEST(TextFit, TextsInTheDialogFontFitWhereTheApplicationsLargerFontDoesNot) {
  // The dialog font gives an 8-unit static its one line with descenders; a larger font
  // loses them.
  static const DialogTemplate kOne{701, "", {0, 0, 100, 20}, WS_POPUP, {{1, K::Label, {1, 3, 86, 8}, "Logger Kind"}}};
  CDialog dialog(kOne);
  ASSERT_TRUE(dialog.Create());
  EXPECT_TRUE(TextsThatDoNotFit(dialog).empty());
  QFont large = dialog.Widget()->font();
  large.setPointSize(14);
  dialog.Widget()->setFont(large);
  EXPECT_EQ(TextsThatDoNotFit(dialog).size(), 1u);
}

}  // namespace
}  // namespace windows_test
