// A template becomes controls of the right kinds, at the right places and sizes.
#include <QGroupBox>

#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Edit.h"
#include "platform/windows/ListBox.h"
#include "platform/windows/ScrollBar.h"
#include "platform/windows/Static.h"
#include "platform/windows/tests/WindowsFixture.h"

namespace windows_test {
namespace {

using K = ControlKind;

const DialogTemplate kLayout{
    500,
    "Layout",
    {0, 0, 201, 102},
    WS_POPUP | WS_CAPTION,
    {
        {1042, K::GroupBox, {0, 0, 200, 26}, "Kind"},
        {1000, K::DropDownList, {2, 10, 196, 91}, "", 0, {"First", "Second", "Third"}},
        {1054, K::Frame, {2, 35, 195, 50}, "", WS_HIDDEN},
        {1003, K::Label, {1, 31, 86, 8}, "Connection Port", SS_RIGHT},
        {1007, K::Edit, {90, 29, 30, 13}, "1000"},
        {1008, K::PushButton, {121, 29, 72, 14}, "Test", WS_DISABLED},
        {1098, K::ListBox, {2, 45, 80, 30}, "", LBS_SORT, {"b", "c", "a"}},
        {1055, K::HScrollBar, {90, 45, 100, 10}},
        {IDOK, K::DefPushButton, {93, 87, 55, 14}, "OK"},
        {IDCANCEL, K::PushButton, {151, 87, 50, 14}, "Cancel"},
    }};

const DialogTemplate kPage{501, "", {10, 20, 100, 50}, WS_CHILD, {{1, K::Edit, {0, 0, 40, 12}}}};

TEST(DialogUnits, ConvertWithTheDialogFontsBaseUnitsRoundingHalvesAway) {
  struct Case {
    int dlu;
    int x;
    int y;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 0}, {1, 2, 2}, {2, 3, 3}, {4, 6, 7}, {8, 12, 13}, {14, 21, 23},
                                         {29, 44, 47}, {201, 302, 327}, {-3, -5, -5}}) {
    EXPECT_EQ(DialogUnitsToPixelsX(c.dlu), c.x) << c.dlu;
    EXPECT_EQ(DialogUnitsToPixelsY(c.dlu), c.y) << c.dlu;
  }
}

TEST(DialogLayout, ControlsStandWhereTheTemplatePutsThem) {
  RecordingDialog dialog(kLayout);
  ASSERT_TRUE(dialog.Create());
  EXPECT_FALSE(dialog.IsWindowVisible());  // no WS_VISIBLE
  EXPECT_EQ(dialog.Widget()->size(), QSize(302, 166));
  EXPECT_EQ(dialog.GetWindowText(), "Layout");

  struct Case {
    int id;
    QRect pixels;
  };
  // x and width times 6/4, y and height times 13/8, each rounded; a closed drop-down
  // list is 13 units high whatever the template's list height.
  for (const Case& c : std::vector<Case>{{1042, {0, 0, 300, 42}},
                                         {1000, {3, 16, 294, 21}},
                                         {1054, {3, 57, 293, 81}},
                                         {1003, {2, 50, 129, 13}},
                                         {1007, {135, 47, 45, 21}},
                                         {1008, {182, 47, 108, 23}},
                                         {IDOK, {140, 141, 83, 23}},
                                         {IDCANCEL, {227, 141, 75, 23}}}) {
    CWnd* control = dialog.GetDlgItem(c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(control->Widget()->geometry(), c.pixels) << c.id;
    EXPECT_EQ(control->GetDlgCtrlID(), c.id);
  }
}

TEST(DialogLayout, ControlsHaveTheirKindsTextsStatesAndInitialLists) {
  RecordingDialog dialog(kLayout);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(dynamic_cast<QGroupBox*>(dialog.GetDlgItem(1042)->Widget())->title(), "Kind");
  EXPECT_EQ(dialog.GetDlgItemText(1003), "Connection Port");
  EXPECT_EQ(dialog.GetDlgItem<CEdit>(1007)->GetWindowText(), "1000");
  EXPECT_TRUE(dialog.GetDlgItem(1054)->Widget()->isHidden());
  EXPECT_FALSE(dialog.GetDlgItem<CButton>(1008)->IsWindowEnabled());
  EXPECT_EQ(dialog.GetDlgItem<CButton>(IDOK)->GetWindowText(), "OK");
  EXPECT_EQ(dialog.GetDlgItem<CScrollBar>(1000), nullptr);  // a drop-down list is no scroll bar

  auto* list = dialog.GetDlgItem<CComboBox>(1000);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetLBText(0), "First");
  EXPECT_EQ(list->GetLBText(2), "Third");
  EXPECT_EQ(list->GetCurSel(), CB_ERR);  // a filled list has no selection until one is set
  EXPECT_EQ(list->GetWindowText(), "");

  auto* sorted = dialog.GetDlgItem<CListBox>(1098);
  ASSERT_EQ(sorted->GetCount(), 3);
  EXPECT_EQ(sorted->GetText(0), "a");
  EXPECT_EQ(sorted->GetText(2), "c");
  EXPECT_EQ(sorted->AddString("bb"), 2);

  // Building the dialog notified nothing.
  EXPECT_TRUE(dialog.notes.empty());
}

TEST(DialogLayout, ChildPageStandsAtItsTemplatePlaceInsideItsParent) {
  RecordingDialog parent(kLayout);
  ASSERT_TRUE(parent.Create());
  RecordingDialog page(kPage);
  ASSERT_TRUE(page.Create(&parent));
  EXPECT_EQ(page.Widget()->parentWidget(), parent.Widget());
  EXPECT_FALSE(page.Widget()->isWindow());
  EXPECT_EQ(page.Widget()->geometry(), QRect(15, 33, 150, 81));
  EXPECT_EQ(page.GetParent(), &parent);
  // The page's controls are its own, not the parent's.
  EXPECT_NE(page.GetDlgItem<CEdit>(1), nullptr);
  EXPECT_EQ(parent.GetDlgItem<CEdit>(1), nullptr);
}

TEST(DialogLayout, PageTemplateWithoutParentCannotBeCreated) {
  RecordingDialog page(kPage);
  EXPECT_FALSE(page.Create());
  EXPECT_FALSE(page.HasWindow());
}

// A window painted by its object, bound to a template's placeholder.
class Painted : public CWnd {
 public:
  bool OnEraseBkgnd(QPainter&) override { return false; }
  void OnPaint(QPainter& painter) override { painter.fillRect(GetClientRect().ToQRect(), Qt::red); }
};

TEST(DialogLayout, SubclassedControlTakesThePlaceholdersPlaceIdStyleAndState) {
  RecordingDialog dialog(kLayout);
  ASSERT_TRUE(dialog.Create());
  const QRect place = dialog.GetDlgItem(1054)->Widget()->geometry();
  Painted painted;
  ASSERT_TRUE(painted.SubclassDlgItem(1054, &dialog));
  EXPECT_EQ(dialog.GetDlgItem(1054), &painted);
  EXPECT_EQ(painted.Widget()->geometry(), place);
  EXPECT_TRUE(painted.Widget()->isHidden());  // the placeholder was hidden
  EXPECT_EQ(painted.GetStyle() & WS_HIDDEN, WS_HIDDEN);
  painted.ShowWindow(SW_SHOW);

  QImage image(place.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  painted.Widget()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));

  EXPECT_FALSE(painted.SubclassDlgItem(4242, &dialog));  // binding twice, or to nothing, fails
}

TEST(DialogLayout, GroupBoxCarriesItsCaptionOnItsTopLine) {
  // As the templates were laid out for: the caption at the box's top edge and the top
  // line through its middle, so the list ten units down stands inside the frame.
  RecordingDialog dialog(kLayout);
  ASSERT_TRUE(dialog.Create());
  const auto* box = dialog.GetDlgItem<CStatic>(1042);
  const QRect caption = box->GetTitleRect().ToQRect();
  const QRegion line = box->GetFrameLine();
  ASSERT_FALSE(caption.isEmpty());
  ASSERT_FALSE(line.isEmpty());
  const QRect frame = line.boundingRect();
  EXPECT_EQ(caption.top(), 0);
  EXPECT_GT(frame.top(), caption.top());
  EXPECT_LT(frame.top(), caption.bottom());
  EXPECT_EQ(frame, box->Widget()->rect().adjusted(0, frame.top(), 0, 0));
  const QRect list = dialog.GetDlgItem(1000)->Widget()->geometry().translated(-box->Widget()->pos());
  EXPECT_GT(list.top(), caption.bottom());
  EXPECT_FALSE(line.intersects(list));

  // What the box draws is its line, broken behind the caption, and the caption: painted
  // over a marker colour, every other pixel keeps it.
  const QColor marker(255, 0, 255);
  QImage image(box->Widget()->size(), QImage::Format_RGB32);
  image.fill(marker);
  box->Widget()->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  int lineUnpainted = 0, strayPainted = 0, gapPainted = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const bool painted = image.pixelColor(x, y) != marker;
      const bool inCaption = caption.adjusted(-2, 0, 2, 0).contains(x, y);
      if (line.contains(QPoint(x, y)) && !inCaption) lineUnpainted += painted ? 0 : 1;
      if (!line.contains(QPoint(x, y)) && !inCaption) strayPainted += painted ? 1 : 0;
      if (inCaption && !caption.contains(x, y)) gapPainted += painted ? 1 : 0;
    }
  }
  EXPECT_EQ(lineUnpainted, 0);
  EXPECT_EQ(strayPainted, 0);
  EXPECT_EQ(gapPainted, 0);
}

}  // namespace
}  // namespace windows_test
