// The dialogs the device pages open, offscreen and answered through the modal hook: the
// unit change dialog, the calibration dialog's own state (no device), the USB channel
// order dialog with the order it hands the device manager, and the plain functions
// behind them.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/Edit.h"
#include "platform/windows/MessageBox.h"
#include "tessaro/Tessaro.h"
#include "tessaro/controls/MyStatic.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ChannelOrder.h"
#include "tessaro/setup/USBSensorDlg.h"
#include "tessaro/setup/UnitChangeDlg.h"
#include "tessaro/setup/ZeroDlg.h"

// Tests the setup dialogs by playing the user. A test fills a dialog's public members, RunModal
// opens it, and the answer function clicks, types and checks while it is on screen; after it
// closes, the members show what a caller would get back. The channel order logic is tested first
// without a window, then through its dialog and through AskChannelOrder. The dialog tests share a
// fixture that starts the library on its own buffer, so writing to a device record or to the
// decimal separator changes what an open dialog shows. PrintTo sits in the global namespace beside
// QString, where the test library looks it up to print readable values on a failure.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tessaro::test {
namespace {

using namespace platform;

// Saves a picture of a window when VELTRIN_SHOTS names a folder.
void Shoot(CWnd& window, const QString& name) {
  // With the variable unset the folder is empty, so an ordinary run writes no pictures.
  const QString folder = qEnvironmentVariable("VELTRIN_SHOTS");
  if (!folder.isEmpty()) window.Widget()->grab().save(QDir(folder).filePath(name));
}

// A check box's centre may lie beyond its label, so buttons are clicked as buttons.
void Click(CWnd* control) {
  // A fatal assertion returns from this helper alone, so the calling test goes on with the failure
  // recorded.
  ASSERT_NE(control, nullptr);
  if (auto* button = dynamic_cast<CButton*>(control)) {
    button->Click();
  } else {
    QTest::mouseClick(control->Widget(), Qt::LeftButton);
  }
}

// Replaces an edit's text as a user types it.
void Type(CWnd* edit, const QString& text) {
  ASSERT_NE(edit, nullptr);
  // The old text is cleared first, because the keys add to what is there. Typing an empty string
  // therefore just empties the edit, which the coefficient test uses.
  edit->SetWindowText(QString());
  QTest::keyClicks(edit->Widget(), text);
}

// Runs `dialog` modally; `answer` gets it once it is shown (and any message box it opens).
int RunModal(CDialog& dialog, const std::function<void(CDialog&)>& answer) {
  // The hook lives exactly as long as this call, so the next dialog does not meet an old answer.
  // The answer has to close the dialog itself, since DoModal returns after that.
  const ScopedModalHook hook(answer);
  return dialog.DoModal();
}

// ---- Channel order: clicks to places by sensor, places to the order by place ------------------

constexpr int kReset = -100;  // a press of Reset among the clicks

// Position is indexed by sensor and order by place, so one is the inverse of the other. Clicks 1,
// 2, 0 give sensor 1 place 0, sensor 2 place 1 and sensor 0 place 2: position is {2, 0, 1, -1} and
// order {1, 2, 0, 3}. An entry at or beyond the count has place -1, and in the order it keeps its
// own index.
TEST(ChannelOrder, ClicksGivePlacesBySensorAndTheOrderByPlace) {
  struct Case {
    const char* name;
    int count;
    std::vector<int> clicks;
    std::vector<int> position;  // four entries
    std::vector<int> order;     // four entries
  };
  // Sensors without a click take the remaining places in ascending order. In the partial case
  // clicks 3 and 1 take places 0 and 1, then sensors 0 and 2 take 2 and 3, giving position {2, 1,
  // 3, 0}. With a count of 7, cut to 4, the single click on 3 pushes sensors 0, 1 and 2 to places
  // 1, 2 and 3.
  const Case cases[] = {
      {"two sensors, the second first", 2, {1, 0}, {1, 0, -1, -1}, {1, 0, 2, 3}},
      {"no click keeps the found order", 4, {}, {0, 1, 2, 3}, {0, 1, 2, 3}},
      {"three clicked 1, 2, 0", 3, {1, 2, 0}, {2, 0, 1, -1}, {1, 2, 0, 3}},
      {"four clicked 3, 0, 2, 1", 4, {3, 0, 2, 1}, {1, 3, 2, 0}, {3, 0, 2, 1}},
      {"reset after two clicks", 4, {2, 0, kReset}, {0, 1, 2, 3}, {0, 1, 2, 3}},
      {"clicks after a reset start at 0", 3, {0, kReset, 2}, {1, 2, 0, -1}, {2, 0, 1, 3}},
      {"partial: the rest follow in module order", 4, {3, 1}, {2, 1, 3, 0}, {3, 1, 0, 2}},
      {"a sensor clicked twice keeps its place", 3, {1, 1}, {1, 0, 2, -1}, {1, 0, 2, 3}},
      {"a box beyond the count is no sensor", 2, {3, 1, -1}, {1, 0, -1, -1}, {1, 0, 2, 3}},
      {"a count above four is four", 7, {3}, {1, 2, 3, 0}, {3, 0, 1, 2}},
      {"a count below zero has no sensors", -2, {0}, {-1, -1, -1, -1}, {0, 1, 2, 3}},
      {"one sensor", 1, {0}, {0, -1, -1, -1}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelOrderClicks clicks(c.count);
    for (int sensor : c.clicks) {
      // The reset marker is far from -1, because -1 is itself used in a case as a box number that
      // must be ignored.
      if (sensor == kReset) {
        clicks.Reset();
      } else {
        clicks.Click(sensor);
      }
    }
    // Results lie between -1 and 3, so a 9 left in the array shows an entry that was not written.
    int position[4] = {9, 9, 9, 9};
    clicks.Finish(position);
    EXPECT_EQ(std::vector<int>(std::begin(position), std::end(position)), c.position);
    int order[4] = {9, 9, 9, 9};
    // The raw count goes in here too, even 7 or -2, so this function has to limit it just as the
    // click recorder does.
    OrderByPlace(position, c.count, order);
    EXPECT_EQ(std::vector<int>(std::begin(order), std::end(order)), c.order);
  }
}

// The first count entries must hold each place from 0 to count - 1 exactly once; otherwise the
// whole order falls back to 0, 1, 2, 3 and nothing of the input is kept. In {0, 0, 1, 2} with
// count 3, sensors 0 and 1 both claim place 0. In {0, 3, 1, 2} place 3 lies outside 0 to 2,
// although the array has four entries.
TEST(ChannelOrder, PlacesThatAreNotOneEachGiveTheModuleOrder) {
  struct Case {
    const char* name;
    int position[4];
    int count;
  };
  const Case cases[] = {
      {"a place twice", {0, 0, 1, 2}, 3},
      {"no place", {1, -1, 0, 2}, 3},
      {"a place beyond the count", {0, 3, 1, 2}, 3},
      {"a place far out", {0, 1, 99, 2}, 4},
  };
  for (const Case& c : cases) {
    int order[4] = {9, 9, 9, 9};
    OrderByPlace(c.position, c.count, order);
    EXPECT_EQ(std::vector<int>(std::begin(order), std::end(order)), (std::vector<int>{0, 1, 2, 3})) << c.name;
  }
}

// ---- The dialogs with the library started -----------------------------------------------------

class SetupDialogsTest : public ::testing::Test {
 protected:
  // The buffer is handed over before the library starts, and the accessors below reach the device
  // store through it. If the start fails, the assertion makes the test library skip the test body,
  // while TearDown still runs.
  void SetUp() override {
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
  }
  // The experiment is cleared while the library is still up, and the library is freed while the
  // buffer still exists, as members are destroyed after TearDown.
  void TearDown() override {
    MyClearExperiment();
    MyFreeTessaro();
  }
  // Gives the live record, not a copy, so a test can change it under an open dialog. The slot is
  // not checked here, so pass one that exists.
  DeviceInfo& Device(int slot) { return *buffer_.ExperimentStore->Devices[static_cast<std::size_t>(slot)]; }
  ChannelInfo& Channel(int slot, int c) { return *Device(slot).Channels[static_cast<std::size_t>(c)]; }

  // Each test gets a new fixture object, so a decimal separator set in one test does not carry
  // over to the next.
  LibraryBuffer buffer_;
};

// ---- CUSBSensorDlg ----------------------------------------------------------------------------

using USBSensorDlgTest = SetupDialogsTest;

// The control ids of the boxes run on from the first, so the sensor index is simply added; the
// place texts below work the same way.
CButton* Box(CDialog& d, int i) { return d.GetDlgItem<CButton>(CUSBSensorDlg::IDC_SENSOR0 + i); }
QString PlaceText(CDialog& d, int i) { return d.GetDlgItemText(CUSBSensorDlg::IDC_POSITION0 + i); }

TEST_F(USBSensorDlgTest, ClicksLockTheBoxesAndShowThePlacesUntilReset) {
  const char16_t* names[] = {u"Temperature", u"Voltage", u"Force", u"Light"};
  // All four channels get a name although the dialog is told of three sensors. The empty label on
  // the fourth box thus comes from the count and not from a missing name.
  for (int c = 0; c < 4; ++c) SetText(Channel(kUsbSlot, c).SensorName, QStringView(names[c]));
  CUSBSensorDlg dialog;
  dialog.SensorCount = 3;
  const int result = RunModal(dialog, [&](CDialog& d) {
    EXPECT_EQ(d.GetWindowText(), QStringLiteral("USB Sensor Channel"));
    EXPECT_EQ(d.GetDlgItemText(CUSBSensorDlg::IDC_SENSOR_GROUP), QStringLiteral("Sensor List"));
    EXPECT_EQ(d.GetDlgItemText(CUSBSensorDlg::IDC_INDEX_GROUP), QStringLiteral("Index"));
    EXPECT_EQ(d.GetDlgItemText(CUSBSensorDlg::IDC_RESET), QStringLiteral("Reset"));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Box(d, i)->GetWindowText(), QString::fromUtf16(names[i]));
      EXPECT_TRUE(Box(d, i)->IsWindowEnabled());
    }
    // Beyond the count: disabled and unlabelled.
    EXPECT_FALSE(Box(d, 3)->IsWindowEnabled());
    EXPECT_EQ(Box(d, 3)->GetWindowText(), QString());

    // Sensor 1 is clicked first and gets place 0, sensor 0 gets place 1. Sensor 2 has no click
    // yet, so its place stays blank on screen.
    Click(Box(d, 1));
    Click(Box(d, 0));
    EXPECT_EQ(PlaceText(d, 0), QStringLiteral("1"));
    EXPECT_EQ(PlaceText(d, 1), QStringLiteral("0"));
    EXPECT_EQ(PlaceText(d, 2), QString());
    // A ticked box stays ticked: a second click does not reach it.
    Click(Box(d, 1));
    EXPECT_EQ(Box(d, 1)->GetCheck(), BST_CHECKED);
    EXPECT_FALSE(Box(d, 1)->IsWindowEnabled());
    EXPECT_EQ(PlaceText(d, 1), QStringLiteral("0"));
    // The fourth box is disabled, so this click must not use up a place or show one.
    Click(Box(d, 3));
    EXPECT_EQ(PlaceText(d, 3), QString());
    Shoot(d, QStringLiteral("USBSensorDlg.png"));

    // Reset unticks and enables the boxes below the count and blanks their places, but the fourth
    // box must stay disabled. Numbering starts over as well, which the click on sensor 2 proves by
    // showing 0 instead of 2.
    Click(d.GetDlgItem(CUSBSensorDlg::IDC_RESET));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Box(d, i)->GetCheck(), BST_UNCHECKED) << i;
      EXPECT_TRUE(Box(d, i)->IsWindowEnabled()) << i;
      EXPECT_EQ(PlaceText(d, i), QString()) << i;
    }
    EXPECT_FALSE(Box(d, 3)->IsWindowEnabled());
    Click(Box(d, 2));
    EXPECT_EQ(PlaceText(d, 2), QStringLiteral("0"));
    // Two sensors are still without a place when OK is pressed. The dialog fills them in itself,
    // and the -1 at the end of Position stands for the box beyond the count.
    Click(d.GetDlgItem(IDOK));
  });
  EXPECT_EQ(result, IDOK);
  // Sensor 2 first, the others after it in module order.
  EXPECT_EQ(std::vector<int>(std::begin(dialog.Position), std::end(dialog.Position)), (std::vector<int>{1, 2, 0, -1}));
}

// AskChannelOrder creates its own dialog, so the hook is installed directly instead of through
// RunModal. The caller receives the order by place, that is, the inverse of the dialog's Position.
TEST_F(USBSensorDlgTest, TheDeviceManagersQuestionGetsTheOrderByPlace) {
  struct Case {
    const char* name;
    int modules;
    std::vector<int> clicks;
    bool ok;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"three clicked 1, 2, 0", 3, {1, 2, 0}, true, {1, 2, 0, 3}},
      {"four clicked 2, 3, 1, 0", 4, {2, 3, 1, 0}, true, {2, 3, 1, 0}},
      {"two without a click", 2, {}, true, {0, 1, 2, 3}},
      {"three, one click", 3, {2}, true, {2, 0, 1, 3}},
      {"Escape leaves the order as it was", 3, {1, 2, 0}, false, {7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sevens cannot come from a real order, so after Escape they prove that the caller's array was
    // not touched.
    int order[4] = {7, 7, 7, 7};
    const ScopedModalHook hook([&](CDialog& d) {
      // The hook receives whatever dialog opens, so the cast confirms that it is the channel order
      // dialog before its boxes are used.
      ASSERT_NE(dynamic_cast<CUSBSensorDlg*>(&d), nullptr);
      for (int sensor : c.clicks) Click(Box(d, sensor));
      if (c.ok) {
        Click(d.GetDlgItem(IDOK));
      } else {
        QTest::keyClick(d.Widget(), Qt::Key_Escape);
      }
    });
    EXPECT_EQ(AskChannelOrder(c.modules, order), c.ok ? IDOK : IDCANCEL);
    EXPECT_EQ(std::vector<int>(std::begin(order), std::end(order)), c.order);
  }
}

// ---- CUnitChangeDlg ---------------------------------------------------------------------------

class UnitChangeDlgTest : public SetupDialogsTest {
 protected:
  static CComboBox* Formulas(CDialog& d) { return d.GetDlgItem<CComboBox>(CUnitChangeDlg::IDC_FORMULA); }
  // A and B must be enabled or disabled together; that is checked here, so one result can stand
  // for both.
  static bool CoefficientsEnabled(CDialog& d) {
    const bool a = d.GetDlgItem(CUnitChangeDlg::IDC_A)->IsWindowEnabled();
    EXPECT_EQ(d.GetDlgItem(CUnitChangeDlg::IDC_B)->IsWindowEnabled(), a);
    return a;
  }
  // The user picks formula `kind` with the keyboard on the focused list.
  static void ChooseFormula(CDialog& d, int kind) {
    // Home selects the first entry and each Down moves one further, so kind 6 passes through 0 to
    // 5 on the way. The dialog thus has to cope with every change in between, as it does with a
    // real user.
    QWidget* list = Formulas(d)->Widget();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < kind; ++i) QTest::keyClick(list, Qt::Key_Down);
  }
};

TEST_F(UnitChangeDlgTest, TheIdentityDisablesTheCoefficientsAndKeepsTheCallers) {
  CUnitChangeDlg dialog;
  dialog.Unit = QStringLiteral("kPa");
  dialog.FormulaKind = 1;
  dialog.A = 2.0f;
  dialog.B = -3.0f;
  const int result = RunModal(dialog, [&](CDialog& d) {
    // The list index is the formula kind, so the valid kinds are 0 to 9.
    EXPECT_EQ(Formulas(d)->GetCount(), 10);
    EXPECT_EQ(Formulas(d)->GetCurSel(), 1);
    EXPECT_EQ(Formulas(d)->GetLBText(9), QStringLiteral("f(x) = (Ax + B)^(-2)"));
    EXPECT_TRUE(CoefficientsEnabled(d));
    EXPECT_EQ(d.GetDlgItemText(CUnitChangeDlg::IDC_A), QStringLiteral("2.0000"));
    EXPECT_EQ(d.GetDlgItemText(CUnitChangeDlg::IDC_B), QStringLiteral("-3.0000"));
    EXPECT_EQ(d.GetDlgItemText(CUnitChangeDlg::IDC_UNIT), QStringLiteral("kPa"));
    EXPECT_EQ(d.GetDlgItemText(CUnitChangeDlg::IDC_ITEM_GROUP), QStringLiteral("Item Setting"));
    // The dialog itself is on screen at this moment, so a false answer means that these two
    // controls are hidden.
    EXPECT_FALSE(d.GetDlgItem(CUnitChangeDlg::IDC_SELECT)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(CUnitChangeDlg::IDC_UNIT_LIST)->IsWindowVisible());
    Shoot(d, QStringLiteral("UnitChangeDlg.png"));
    // Typed coefficients do not count once the identity is chosen.
    Type(d.GetDlgItem(CUnitChangeDlg::IDC_A), QStringLiteral("9"));
    // Going to the identity, away and back shows that the edits follow each change of the formula,
    // not just the first.
    ChooseFormula(d, 0);
    EXPECT_EQ(Formulas(d)->GetCurSel(), 0);
    EXPECT_FALSE(CoefficientsEnabled(d));
    ChooseFormula(d, 6);
    EXPECT_TRUE(CoefficientsEnabled(d));
    ChooseFormula(d, 0);
    Click(d.GetDlgItem(IDOK));
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.FormulaKind, 0);
  // Choosing the identity by hand returns the coefficients as they were handed in, 2 and -3.
  // Taking the sensor's own unit is different: it sets them to 0, as a later test checks.
  EXPECT_EQ(dialog.A, 2.0f);
  EXPECT_EQ(dialog.B, -3.0f);
  EXPECT_EQ(dialog.Unit, QStringLiteral("kPa"));

  // Kind 0 from the start: A and B disabled.
  CUnitChangeDlg identity;
  // The edits must be right on opening, before any change of selection has happened.
  identity.FormulaKind = 0;
  RunModal(identity, [&](CDialog& d) {
    EXPECT_FALSE(CoefficientsEnabled(d));
    Click(d.GetDlgItem(IDCANCEL));
  });
}

// A unit that is too long is refused whole, not cut: after fifteen characters the shown and the
// returned unit are still V.
TEST_F(UnitChangeDlgTest, AUnitOfFourteenCharactersIsTakenOneOfFifteenIsNot) {
  struct Case {
    QString typed;
    QString shown;
    QString unit;
  };
  const Case cases[] = {
      {QStringLiteral("abcdefghijklmn"), QStringLiteral("abcdefghijklmn"), QStringLiteral("abcdefghijklmn")},
      {QStringLiteral("abcdefghijklmno"), QStringLiteral("V"), QStringLiteral("V")},
      {QStringLiteral("mV"), QStringLiteral("mV"), QStringLiteral("mV")},
  };
  for (const Case& c : cases) {
    CUnitChangeDlg dialog;
    dialog.Unit = QStringLiteral("V");
    // The sensor's unit differs from all the typed ones, because taking the sensor's unit would
    // reset the formula and spoil the check that kind 1 stays.
    dialog.SensorUnit = QStringLiteral("A");
    dialog.FormulaKind = 1;
    dialog.A = 1.0f;
    RunModal(dialog, [&](CDialog& d) {
      EXPECT_EQ(d.GetDlgItemText(CUnitChangeDlg::IDC_UNIT_ENTRY), QStringLiteral("A"));
      Type(d.GetDlgItem(CUnitChangeDlg::IDC_UNIT_ENTRY), c.typed);
      Click(d.GetDlgItem(CUnitChangeDlg::IDC_TAKE_UNIT));
      EXPECT_EQ(d.GetDlgItemText(CUnitChangeDlg::IDC_UNIT), c.shown);
      // Not the sensor's unit: the formula stays.
      EXPECT_EQ(Formulas(d)->GetCurSel(), 1);
      Click(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(dialog.Unit, c.unit) << c.typed.toStdString();
    EXPECT_EQ(dialog.FormulaKind, 1);
  }
}

// Taking the sensor's unit means the values are no longer converted, so the formula becomes the
// identity and both coefficients become 0. In the second case the entry is empty: pressing the
// button keeps the channel's unit but still resets the formula.
TEST_F(UnitChangeDlgTest, TheSensorsOwnUnitUndoesTheConversion) {
  struct Case {
    const char* name;
    QString unit;
    QString sensorUnit;  // what the caller hands in: empty when the channel has the sensor's unit
    QString returned;
  };
  const Case cases[] = {
      {"back to the sensor unit", QStringLiteral("\u2109"), QStringLiteral("\u2103"), QStringLiteral("\u2103")},
      {"the channel already has it", QStringLiteral("\u2103"), QString(), QStringLiteral("\u2103")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CUnitChangeDlg dialog;
    dialog.Unit = c.unit;
    dialog.SensorUnit = c.sensorUnit;
    dialog.FormulaKind = 1;
    // These are the coefficients from Celsius to Fahrenheit, so neither starts at the 0 expected
    // afterwards.
    dialog.A = 1.8f;
    dialog.B = 32.0f;
    RunModal(dialog, [&](CDialog& d) {
      EXPECT_EQ(d.GetDlgItemText(CUnitChangeDlg::IDC_UNIT_ENTRY), c.sensorUnit);
      Click(d.GetDlgItem(CUnitChangeDlg::IDC_TAKE_UNIT));
      EXPECT_EQ(d.GetDlgItemText(CUnitChangeDlg::IDC_UNIT), c.returned);
      EXPECT_EQ(Formulas(d)->GetCurSel(), 0);
      EXPECT_EQ(d.GetDlgItemText(CUnitChangeDlg::IDC_A), QStringLiteral("0.0000"));
      EXPECT_EQ(d.GetDlgItemText(CUnitChangeDlg::IDC_B), QStringLiteral("0.0000"));
      EXPECT_FALSE(CoefficientsEnabled(d));
      Click(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(dialog.FormulaKind, 0);
    EXPECT_EQ(dialog.A, 0.0f);
    EXPECT_EQ(dialog.B, 0.0f);
    EXPECT_EQ(dialog.Unit, c.returned);
  }
}

// Coefficient texts in the library's separator: a text that is not a finite number keeps
// the coefficient, a typed 0 is taken.
TEST_F(UnitChangeDlgTest, CoefficientTextsAreReadInTheLibrarysSeparator) {
  struct Case {
    const char* separator;
    QString typed;
    float expected;
  };
  constexpr float kKept = 1.0f;
  // Reading stops at the first character that does not fit: with a point as separator, 2,5 gives
  // 2. The text 1e39 is a number but exceeds the largest float, about 3.4e38, so it counts as not
  // finite and the old 1 stays, as it does for inf, nan, abc and an empty text.
  const Case cases[] = {
      {".", QStringLiteral("2.5"), 2.5f},       {",", QStringLiteral("2,5"), 2.5f},
      {",", QStringLiteral("-0,125"), -0.125f}, {".", QStringLiteral("2,5"), 2.0f},
      {".", QStringLiteral("0"), 0.0f},         {",", QStringLiteral("0,0"), 0.0f},
      {".", QStringLiteral("-1e3"), -1000.0f},  {".", QStringLiteral("abc"), kKept},
      {",", QStringLiteral("inf"), kKept},      {".", QStringLiteral("nan"), kKept},
      {".", QStringLiteral("1e39"), kKept},     {",", QString(), kKept},
  };
  for (const Case& c : cases) {
    // The separator is set before the dialog opens, because the first texts are already written
    // with it, 1.0000 or 1,0000.
    buffer_.DecimalSeparator = QString::fromLatin1(c.separator);
    CUnitChangeDlg dialog;
    // The kind must not be 0 here: under the identity the edits are disabled and typed
    // coefficients are ignored.
    dialog.FormulaKind = 2;
    dialog.A = kKept;
    dialog.B = kKept;
    RunModal(dialog, [&](CDialog& d) {
      const QString one = QStringLiteral("1") + QString::fromLatin1(c.separator) + QStringLiteral("0000");
      EXPECT_EQ(d.GetDlgItemText(CUnitChangeDlg::IDC_A), one);
      Type(d.GetDlgItem(CUnitChangeDlg::IDC_A), c.typed);
      Type(d.GetDlgItem(CUnitChangeDlg::IDC_B), c.typed);
      Click(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(dialog.A, c.expected) << c.separator << " " << c.typed.toStdString();
    EXPECT_EQ(dialog.B, c.expected) << c.separator << " " << c.typed.toStdString();
    EXPECT_EQ(dialog.FormulaKind, 2);
  }
}

TEST_F(UnitChangeDlgTest, CancelLeavesTheCallersValues) {
  CUnitChangeDlg dialog;
  dialog.Unit = QStringLiteral("N");
  dialog.SensorUnit = QStringLiteral("kg");
  dialog.FormulaKind = 8;
  dialog.A = 3.0f;
  dialog.B = 0.5f;
  const int result = RunModal(dialog, [&](CDialog& d) {
    // Formula, coefficient and unit are all changed before Cancel, so a value written to the
    // members too early would show. The unit entry already holds the sensor's kg, so the button
    // needs no typing first.
    ChooseFormula(d, 3);
    Type(d.GetDlgItem(CUnitChangeDlg::IDC_A), QStringLiteral("7"));
    Click(d.GetDlgItem(CUnitChangeDlg::IDC_TAKE_UNIT));  // the sensor's unit: everything reset
    Click(d.GetDlgItem(IDCANCEL));
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.Unit, QStringLiteral("N"));
  EXPECT_EQ(dialog.FormulaKind, 8);
  EXPECT_EQ(dialog.A, 3.0f);
  EXPECT_EQ(dialog.B, 0.5f);
}

// A kind beyond 9 selects nothing and disables the coefficients, yet OK must hand back 12 and 4
// unchanged and not turn them into a valid kind.
TEST_F(UnitChangeDlgTest, AKindOutsideTheListShowsNoFormula) {
  CUnitChangeDlg dialog;
  dialog.FormulaKind = 12;
  dialog.A = 4.0f;
  RunModal(dialog, [&](CDialog& d) {
    EXPECT_EQ(Formulas(d)->GetCurSel(), -1);
    EXPECT_FALSE(CoefficientsEnabled(d));
    Click(d.GetDlgItem(IDOK));
  });
  EXPECT_EQ(dialog.FormulaKind, 12);
  EXPECT_EQ(dialog.A, 4.0f);
}

// ---- CZeroDlg without a device ----------------------------------------------------------------

using ZeroDlgStateTest = SetupDialogsTest;

// The index is the number of points less one, so index 2 reads 3 Point. Index 0 selects nothing
// and disables the reference edit, just like -1.
TEST_F(ZeroDlgStateTest, ThePointsListAndTheReferenceEditFollowThePointIndex) {
  struct Case {
    int pointIndex;
    int selection;
    bool referenceEnabled;
  };
  const Case cases[] = {{-1, -1, false}, {0, -1, false}, {1, 1, true}, {2, 2, true}, {7, 2, true}, {-5, -1, false}};
  for (const Case& c : cases) {
    CZeroDlg dialog;
    dialog.PointIndex = c.pointIndex;
    dialog.UnitText = QStringLiteral("\u2103");
    RunModal(dialog, [&](CDialog& d) {
      auto* points = d.GetDlgItem<CComboBox>(CZeroDlg::IDC_POINTS);
      EXPECT_EQ(points->GetCount(), 3);
      EXPECT_EQ(points->GetLBText(2), QStringLiteral("3 Point"));
      EXPECT_EQ(points->GetCurSel(), c.selection);
      EXPECT_FALSE(points->IsWindowEnabled());
      EXPECT_EQ(d.GetDlgItem(CZeroDlg::IDC_REFERENCE)->IsWindowEnabled(), c.referenceEnabled);
      EXPECT_EQ(d.GetDlgItemText(CZeroDlg::IDC_SET), QStringLiteral("Set"));
      EXPECT_EQ(d.GetDlgItemText(CZeroDlg::IDC_ORIGINAL), QStringLiteral("Original"));
      EXPECT_EQ(d.GetDlgItemText(IDOK), QStringLiteral("Exit"));
      EXPECT_EQ(d.GetDlgItem<CMyStatic>(CZeroDlg::IDC_UNIT)->Text(), QStringLiteral("\u2103"));
      Click(d.GetDlgItem(IDOK));
    });
    // The member itself is limited to -1 to 2: 7 comes back as 2 and -5 as -1. Index 0 stays 0
    // although the list showed no selection for it.
    EXPECT_EQ(dialog.PointIndex, std::clamp(c.pointIndex, -1, 2));
  }
}

// One channel holds a reading and the cases point at it or miss it. A miss, including slot 99 or
// channel 999, must leave the first text alone, so the indexes have to be checked before a record
// is read.
TEST_F(ZeroDlgStateTest, TheLiveValueIsTheChannelsInTheLibrarysSeparator) {
  buffer_.DecimalSeparator = QStringLiteral(",");
  Channel(1, 2).CurrentValue = -12.5f;
  struct Case {
    int type, slot, channel;
    QString shown;
  };
  const Case cases[] = {
      {0, 1, 2, QStringLiteral("-12,5000")},
      {1, 1, 2, QStringLiteral("-12,5000")},
      {0, -1, 2, QStringLiteral("0,0000")},   // no slot: the first text stays
      {0, 1, -1, QStringLiteral("0,0000")},   // no channel
      {2, 1, 2, QStringLiteral("0,0000")},    // the network logger shows nothing new
      {0, 99, 2, QStringLiteral("0,0000")},   // no such record
      {0, 1, 999, QStringLiteral("0,0000")},  // no such channel
  };
  for (const Case& c : cases) {
    CZeroDlg dialog;
    dialog.DeviceType = c.type;
    dialog.DeviceSlot = c.slot;
    dialog.Channel = c.channel;
    dialog.PointIndex = 1;
    dialog.UnitText = QStringLiteral("V");
    RunModal(dialog, [&](CDialog& d) {
      auto* value = d.GetDlgItem<CMyStatic>(CZeroDlg::IDC_VALUE);
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(value->Text(), QStringLiteral("0,0000"));
      // The timer handler is called directly, so the test does not have to wait for a real tick.
      dialog.OnTimer(1);
      EXPECT_EQ(value->Text(), c.shown) << c.type << " " << c.slot << " " << c.channel;
      if (c.type == 0 && c.slot == 1 && c.channel == 2) Shoot(d, QStringLiteral("ZeroDlg.png"));
      Click(d.GetDlgItem(IDOK));
    });
  }
}

// Another sensor, or none, in the channel while the dialog is open (as the receive thread
// identifies it): the dialog says which in the language's own text, fitting its value box,
// shows neither the value nor the old unit, and leaves only Exit, also if the sensor comes
// back.
TEST_F(ZeroDlgStateTest, ASensorChangedInItsChannelStopsTheCalibration) {
  struct Case {
    const char* what;
    int sensorId;
    int channelCount;
    int item;  // the text shown, (3, 24, item)
  };
  const Case cases[] = {
      {"another-sensor", 5, 4, 7},
      {"sensor-out", 0, 4, 8},
      {"channel-gone", 1, 2, 8},  // the record no longer counts the channel
  };
  const std::map<int, QString> english = {
      {7, QStringLiteral("Another sensor was put into this channel.\nThis calibration has stopped.\n"
                         "Press Exit, then choose the channel again.")},
      {8, QStringLiteral("The sensor was taken out of this channel.\nThis calibration has stopped.\nPress Exit.")},
  };
  DeviceInfo& device = Device(1);
  ChannelInfo& channel = Channel(1, 2);
  for (const int language : {1033, 1042}) {
    // The texts are loaded anew for each language. The English ones are compared word for word;
    // for the other language the text must exist and fit the box.
    ASSERT_EQ(TheApp().LoadResourceString(QStringLiteral(VELTRIN_ROOT_DIR "/Config/Lang/Default"), language), 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(language));
      // The records are set up again for each case, because a check that gives up early skips the
      // lines at the end that restore them.
      device.ChannelCount = 4;
      channel.SensorId = 1;
      channel.CurrentValue = 2.5f;
      CZeroDlg dialog;
      dialog.DeviceType = kSerialInterface;
      dialog.DeviceSlot = 1;
      dialog.Channel = 2;
      dialog.PointIndex = 2;
      dialog.UnitText = QStringLiteral("V");
      RunModal(dialog, [&](CDialog& d) {
        // Exit, also when a check below gives up.
        const auto exit = qScopeGuard([&] { Click(d.GetDlgItem(IDOK)); });
        auto* value = d.GetDlgItem<CMyStatic>(CZeroDlg::IDC_VALUE);
        // The first tick shows the normal reading, which proves that the dialog was live before
        // the sensor changes.
        dialog.OnTimer(1);
        EXPECT_EQ(value->Text(), QStringLiteral("2.5000"));
        channel.SensorId = c.sensorId;
        device.ChannelCount = c.channelCount;
        dialog.OnTimer(1);
        // The default is empty, so a text missing from the language resource fails the next check
        // instead of being compared as if it were there.
        const QString said = TheApp().GetResourceString(3, 24, c.item, QString());
        ASSERT_FALSE(said.isEmpty());
        EXPECT_EQ(value->Text().trimmed(), said) << "empty lines above it at most";
        if (language == 1033) {
          EXPECT_EQ(said, english.at(c.item));
        }
        EXPECT_EQ(d.GetDlgItem<CMyStatic>(CZeroDlg::IDC_UNIT)->Text(), QString());
        for (int id : {int{CZeroDlg::IDC_SET}, int{CZeroDlg::IDC_ORIGINAL}, int{CZeroDlg::IDC_REFERENCE}}) {
          EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        }
        EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        // Each line within the box, all lines within its height and about as much room
        // below them as above.
        const QSize box = value->Widget()->size();
        const QFontMetrics metrics(CellHeightFont(13));
        const QStringList lines = value->Text().split(QLatin1Char('\n'));
        // The leading empty lines push the text towards the middle. With one empty line and three
        // lines of text, four line heights are taken from the box to get the room below, and one
        // line height is the room above. Padding comes in whole lines, so the two may differ by up
        // to one line.
        const int below = box.height() - metrics.lineSpacing() * static_cast<int>(lines.size());
        const int above = metrics.lineSpacing() * static_cast<int>(value->Text().size() - value->Text().trimmed().size());
        EXPECT_GE(below, 0);
        EXPECT_NEAR(above, below, metrics.lineSpacing());
        for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), box.width()) << line.toStdString();
        // The case of the missing channel shows the same text as the removed sensor, so it gets no
        // picture of its own.
        if (c.channelCount == 4) Shoot(d, QStringLiteral("ZeroDlg-%1-%2.png").arg(QLatin1String(c.what)).arg(language));
        channel.SensorId = 1;
        device.ChannelCount = 4;
        // The record is valid again at this tick, so the text can stay only if the dialog
        // remembers that it has stopped.
        dialog.OnTimer(1);
        EXPECT_EQ(value->Text().trimmed(), said) << "the sensor back in its channel does not undo the stop";
      });
    }
  }
}

// Columns of a rendered text control that hold dark text (the reading is black on white;
// the sunken edge's shades stay lighter).
struct InkColumns {
  // Both stay at -1 when no dark pixel is found.
  int left = -1;
  int right = -1;
};
// Takes the outermost dark columns over all rows, so the result spans the whole text and not one
// line of pixels. Grey runs from 0 for black to 255 for white, and values up to 64 count as ink.
InkColumns DarkColumns(const QImage& image) {
  InkColumns ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) > 64) continue;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      ink.right = std::max(ink.right, x);
    }
  }
  return ink;
}

TEST_F(ZeroDlgStateTest, ALargeReadingIsShownWholeInASmallerFont) {
  // The last reading is the extreme case: a sign, 39 digits, the point and four decimals make 45
  // characters.
  const float readings[] = {-41841.0f, 99999.5f, -FLT_MAX};
  for (const float reading : readings) {
    Channel(1, 2).CurrentValue = reading;
    CZeroDlg dialog;
    dialog.DeviceType = kSerialInterface;
    dialog.DeviceSlot = 1;
    dialog.Channel = 2;
    dialog.PointIndex = 0;
    dialog.UnitText = QStringLiteral("kPa");
    RunModal(dialog, [&](CDialog& d) {
      auto* value = d.GetDlgItem<CMyStatic>(CZeroDlg::IDC_VALUE);
      dialog.OnTimer(1);
      const QString shown = value->Text();
      EXPECT_EQ(shown, QString::asprintf("%.4f", static_cast<double>(reading)));
      const QSize box = value->Widget()->size();
      // Six pixels of width are held back when the font height is worked out, and the text at that
      // height must then fit the full box.
      const int height = FittingFontHeight(box - QSize(6, 0), 64, shown);
      const QFontMetrics metrics(CellHeightFont(height));
      // The advance is how far the pen moves and the bounding rectangle is where the glyphs lie.
      // Glyphs can reach past their advance, so both are checked.
      EXPECT_LE(metrics.horizontalAdvance(shown), box.width()) << shown.toStdString();
      EXPECT_LE(metrics.boundingRect(shown).width(), box.width()) << shown.toStdString();
      // As painted: ink on both sides of the middle, none in the edge's columns.
      const InkColumns ink = DarkColumns(value->Widget()->grab().toImage());
      // Two columns at each side must stay free of ink: 0 and 1 on the left, width - 2 and width -
      // 1 on the right. An image without any dark text fails here too, since left is then -1.
      EXPECT_GE(ink.left, 2) << shown.toStdString();
      EXPECT_LE(ink.right, box.width() - 3) << shown.toStdString();
      // The middle of the ink may lie up to four pixels from the middle of the box, so a reading
      // cut off or pushed to one side is noticed.
      EXPECT_NEAR((ink.left + ink.right) / 2.0, box.width() / 2.0, 4.0) << shown.toStdString();
      if (reading == -41841.0f) Shoot(d, QStringLiteral("ZeroDlg-large.png"));
      Click(d.GetDlgItem(IDOK));
    });
  }
}

}  // namespace
}  // namespace tessaro::test
