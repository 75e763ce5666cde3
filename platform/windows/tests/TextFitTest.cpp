// The text-fit check finds each kind of text that cannot be read whole: too long for its
// control, too tall for it (descenders cut), under a control stacked above it, also on a
// page waiting hidden, a push button's text against its border; and passes the texts that
// fit, statics that shorten their text by design, empty ones and controls their dialog
// hides. It finds the controls that cross a group box's frame line or caption, and passes
// those inside the frame, outside it or around the whole box.
#include "platform/windows/TextFit.h"
#include "platform/windows/Static.h"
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

TEST(TextFit, AButtonsTextKeepsClearOfItsBorder) {
  static const DialogTemplate kOne{704, "", {0, 0, 200, 40}, WS_POPUP, {{1, K::PushButton, {2, 2, 150, 14}, "Start Capture"}}};
  struct Case {
    const char* name;
    int extra;  // pixels beyond the text's width
    bool fits;
  };
  for (const Case& c : {Case{"a margin on each side", 24, true}, Case{"the text fills the inside of the border", 2, false},
                        Case{"narrower than the text", -4, false}}) {
    CDialog dialog(kOne);
    ASSERT_TRUE(dialog.Create());
    QWidget* button = dialog.GetDlgItem(1)->Widget();
    const int text = button->fontMetrics().size(Qt::TextShowMnemonic, QStringLiteral("Start Capture")).width();
    button->resize(text + c.extra, button->height());
    QStringList lines;
    for (const TextMisfit& m : TextsThatDoNotFit(dialog)) lines << Describe(m);
    EXPECT_EQ(lines.isEmpty(), c.fits) << c.name << "\n" << lines.join('\n').toStdString();
  }
}

enum : int {
  kGroup = 30,
  kInside,
  kOverCaption,
  kAcrossTopLine,
  kAcrossSide,
  kAcrossBottom,
  kHiddenAcross,
  kOutside,
  kAround,
  kAroundGroup,
  kSecondGroup,
  kThirdGroup,
  kPageAcross,
  kOtherPageGroup,
};

const DialogTemplate kGroupDialog{
    703,
    "Groups",
    {0, 0, 300, 200},
    WS_POPUP | WS_CAPTION,
    {
        // A group box with its caption at the top and its frame line below it.
        {kGroup, K::GroupBox, {10, 10, 150, 60}, "Device Kind"},
        {kInside, K::Edit, {20, 32, 60, 12}},
        {kOverCaption, K::Label, {16, 11, 20, 8}, "Cap"},
        {kAcrossTopLine, K::Edit, {100, 14, 40, 12}},
        {kAcrossSide, K::PushButton, {140, 40, 40, 14}, "Side"},
        {kAcrossBottom, K::CheckBox, {20, 64, 60, 10}, "Bottom"},
        {kHiddenAcross, K::Edit, {20, 64, 60, 12}, "", WS_HIDDEN},
        // Beside it: a static outside every box, and a frame around a whole box.
        {kOutside, K::Label, {170, 12, 60, 8}, "Outside"},
        {kAround, K::Frame, {200, 30, 90, 50}},
        {kAroundGroup, K::GroupBox, {205, 35, 80, 40}, "Around"},
        // Below: two group boxes that overlap, each across the other's frame.
        {kSecondGroup, K::GroupBox, {10, 90, 100, 40}, "Second"},
        {kThirdGroup, K::GroupBox, {100, 100, 60, 40}, "Third"},
    }};

// Two pages in one place that show in turn, over the second group box's lower line: one
// holds a list across that line, the other a group box across it and across the list.
const DialogTemplate kGroupPage{705, "", {10, 120, 80, 40}, WS_CHILD, {{kPageAcross, K::Edit, {10, 5, 50, 12}}}};
const DialogTemplate kOtherPage{
    706, "", {10, 120, 80, 40}, WS_CHILD, {{kOtherPageGroup, K::GroupBox, {5, 0, 70, 30}, "Other"}}};

TEST(TextFit, FindsTheControlsThatCrossAGroupBoxsFrameOrCaption) {
  CDialog dialog(kGroupDialog);
  ASSERT_TRUE(dialog.Create());
  CDialog page(kGroupPage, &dialog);
  ASSERT_TRUE(page.Create());
  CDialog other(kOtherPage, &dialog);
  ASSERT_TRUE(other.Create());
  other.ShowWindow(SW_HIDE);
  std::vector<std::pair<int, int>> crossings;  // control, group box
  QStringList lines;
  for (const TextMisfit& m : TextsThatDoNotFit(dialog)) {
    lines << Describe(m);
    if (m.crossedGroup == 0) continue;
    crossings.push_back({m.id, m.crossedGroup});
    EXPECT_EQ(m.dialogId, m.id == kPageAcross ? 705 : m.id == kOtherPageGroup ? 706 : 703) << m.id;
    EXPECT_TRUE(Describe(m).endsWith(QStringLiteral("group box %1").arg(m.crossedGroup))) << Describe(m).toStdString();
  }
  EXPECT_EQ(crossings, (std::vector<std::pair<int, int>>{{kOverCaption, kGroup},
                                                         {kAcrossTopLine, kGroup},
                                                         {kAcrossSide, kGroup},
                                                         {kAcrossBottom, kGroup},
                                                         {kSecondGroup, kThirdGroup},
                                                         {kThirdGroup, kSecondGroup},
                                                         {kPageAcross, kSecondGroup},
                                                         {kOtherPageGroup, kSecondGroup}}))
      << lines.join('\n').toStdString();
}

TEST(TextFit, AControlBesideTheFrameLineDoesNotCrossIt) {
  static const DialogTemplate kOne{707, "", {0, 0, 200, 100}, WS_POPUP,
                                   {{1, K::GroupBox, {10, 10, 150, 60}, "Box"}, {2, K::Edit, {20, 30, 60, 12}}}};
  CDialog dialog(kOne);
  ASSERT_TRUE(dialog.Create());
  const auto* box = dialog.GetDlgItem<CStatic>(1);
  const QRegion line = box->GetFrameLine().translated(box->Widget()->pos());
  QWidget* edit = dialog.GetDlgItem(2)->Widget();
  const int y = edit->y();
  ASSERT_TRUE(line.contains(QPoint(line.boundingRect().left(), y)));
  int inside = line.boundingRect().left();  // the first column right of the left line
  while (line.contains(QPoint(inside, y))) ++inside;
  const int outside = line.boundingRect().left() - 1;  // the last column left of it
  struct Case {
    const char* name;
    int left;
    bool crosses;
  };
  for (const Case& c : {Case{"inside, next to the line", inside, false}, Case{"on the line's inner edge", inside - 1, true},
                        Case{"outside, ending next to the line", outside - 59, false},
                        Case{"outside, ending on the line", outside - 58, true}}) {
    edit->setGeometry(c.left, y, 60, edit->height());
    const std::vector<TextMisfit> misfits = TextsThatDoNotFit(dialog);
    EXPECT_EQ(misfits.size(), c.crosses ? 1u : 0u) << c.name;
  }
}

}  // namespace
}  // namespace windows_test
