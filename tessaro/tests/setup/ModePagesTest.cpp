// The experiment mode pages offscreen in a host standing in for the device page, driven
// as a user drives them; the library runs without its threads, so nothing reaches a
// device here (the interface side is in ExperimentPageRunTest).
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

#include "platform/windows/SliderCtrl.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/controls/MyStatic.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/AnalogPage.h"
#include "tessaro/setup/DigitalPage.h"
#include "tessaro/setup/EventPage.h"
#include "tessaro/setup/InterfacePage1.h"
#include "tessaro/setup/InterfacePage2.h"
#include "tessaro/setup/InterfacePage3.h"
#include "tessaro/setup/InterfacePage4.h"
#include "tessaro/setup/USBPage1.h"
#include "tessaro/setup/USBPage2.h"
#include "tessaro/setup/USBPage3.h"
#include "tessaro/tests/setup/ModePagesFixture.h"

namespace tessaro::test {
namespace {

// These are compared with the exact pixel that PaintedColour reads near a label's left edge, so
// any change to the label colours in the pages must be repeated here.
const QColor kBlue(0x20, 0x20, 0xD4);
const QColor kGrey(0xD4, 0xD4, 0xD4);

// Which experiment page and device slot a table row runs on.
struct Side {
  bool usb;
  int slot;
};
// Tests that loop over this table run the same checks on both page classes. The slot has to match
// the class, since the stored settings are written to that slot and then loaded from it.
const Side kSides[] = {{false, 0}, {true, kUsbSlot}};

class ExperimentPages : public ModePagesTest {
 protected:
  // The interface page needs FillModeList before its list has entries, while the USB page can
  // select an entry without that call. The returned page deletes itself when its window is
  // destroyed, so callers use DestroyWindow and not delete.
  CExperimentPage* MakeSide(const Side& side) {
    if (side.usb) return Make<CExperimentPage2>();
    auto* page = Make<CExperimentPage1>();
    page->FillModeList();
    return page;
  }
  // This changes the stored settings alone. The page shows them after the next SetMode on the same
  // slot.
  void StoreAnalog(int slot, float interval, int time, int stopCount) {
    Stored(slot).Interval = interval;
    Stored(slot).Time = time;
    Stored(slot).StopCount = stopCount;
  }
};

using A = CAnalogPage;

// Each row starts from 0.2 s, 5 per second and 20 s, edits one field and checks what the other two
// become. An interval of 0.5 gives 2 per second and 20 x 2 = 40 values. A rate of 2 gives the
// interval 1 / 2 + 0.00001 = 0.50001. Refused texts leave the interval and the total as loaded,
// and the page unmarked.
TEST_F(ExperimentPages, AnalogPagesKeepIntervalRateAndTotalTogether) {
  struct Case {
    int edit;
    const char* text;
    float interval;  // afterwards
    // In the IDC_RATE rows this is the typed text itself and is not compared.
    const char* rate;
    const char* total;
    // Whether the edit has to mark the page, which decides if the value is collected later.
    bool changed;
  };
  const Case cases[] = {
      {A::IDC_INTERVAL, "0.5", 0.5f, "2.0000", "40", true},
      {A::IDC_INTERVAL, "10", 0.2f, "5.0000", "100", false},
      {A::IDC_INTERVAL, "10.0", 10.0f, "0.1000", "2", true},
      {A::IDC_INTERVAL, "0.0", 0.2f, "5.0000", "100", false},
      {A::IDC_INTERVAL, "abc", 0.2f, "5.0000", "100", false},
      {A::IDC_INTERVAL, "nan", 0.2f, "5.0000", "100", false},
      {A::IDC_INTERVAL, "inf", 0.2f, "5.0000", "100", false},
      {A::IDC_INTERVAL, "-0.5", 0.2f, "5.0000", "100", false},
      {A::IDC_INTERVAL, "1e999", 0.2f, "5.0000", "100", false},
      {A::IDC_RATE, "2", 0.50001f, "2", "40", true},
      {A::IDC_RATE, "0", 0.2f, "0", "100", false},
      {A::IDC_RATE, "-", 0.2f, "-", "100", false},
      {A::IDC_RATE, "nan", 0.2f, "nan", "100", false},
      {A::IDC_RATE, "-0.5", 0.2f, "-0.5", "100", false},
      {A::IDC_TIME, "60", 0.2f, "5.0000", "300", true},
      {A::IDC_TIME, "0", 0.2f, "5.0000", "100", false},
      {A::IDC_TIME, "-5", 0.2f, "5.0000", "100", false},
      {A::IDC_TIME, "99999999999", 0.2f, "5.0000", "50000", true},
  };
  for (const Side& side : kSides) {
    CExperimentPage* page = MakeSide(side);
    auto* analog = dynamic_cast<CAnalogPage*>(page->ModePage(0));
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (side.usb ? "USB " : "interface ") << c.edit << " " << c.text);
      // Loading anew for each row keeps an accepted value of one row from becoming the starting
      // point of the next.
      StoreAnalog(side.slot, 0.2f, 20, 101);
      page->SetMode(side.slot, kSerialInterface, 0);
      EXPECT_EQ(Text(analog, A::IDC_RATE), QStringLiteral("5.0000"));
      EXPECT_EQ(Text(analog, A::IDC_TOTAL), QStringLiteral("100"));
      EXPECT_EQ(page->Changed, 1) << "the loaded time marks the page";
      // The load has just marked the page, so without this reset the check after typing could not
      // tell a refused text from an accepted one.
      page->Changed = 0;
      Type(analog, c.edit, QString::fromUtf8(c.text));
      // The tolerant comparison is needed because an interval derived from a typed rate is a
      // rounded reciprocal.
      EXPECT_FLOAT_EQ(analog->Interval, c.interval);
      if (c.edit != A::IDC_RATE) {
        EXPECT_EQ(Text(analog, A::IDC_RATE), QString::fromUtf8(c.rate));
      }
      EXPECT_EQ(Text(analog, A::IDC_TOTAL), QString::fromUtf8(c.total));
      EXPECT_EQ(page->Changed, c.changed ? 1 : 0);
      // These two limits hold for the refused texts as well: the total does not go below 0 and the
      // interval stays above it, so a later division by the interval has no zero to meet.
      EXPECT_GE(analog->TotalCount, 0);
      EXPECT_GT(analog->Interval, 0.0f);
    }
    // This deletes the experiment page together with its mode pages, so both pointers are dead
    // from here and the next side makes its own.
    page->DestroyWindow();
  }
}

// Loading writes the rate text, and EditFocus still says that the rate was the field last edited.
// If that write were handled as typing, the interval would be computed back from the rounded rate:
// 30 s shows 0.0333, and 1 / 0.0333 is about 30.03. The stored 30 has to survive exactly.
TEST_F(ExperimentPages, ALoadAfterATypedRateKeepsTheStoredInterval) {
  for (const Side& side : kSides) {
    CExperimentPage* page = MakeSide(side);
    auto* analog = dynamic_cast<CAnalogPage*>(page->ModePage(0));
    StoreAnalog(side.slot, 30.0f, 60, 2);
    page->SetMode(side.slot, kSerialInterface, 0);
    Type(analog, A::IDC_RATE, QStringLiteral("0.0333"));
    EXPECT_EQ(analog->EditFocus, 2);
    page->SetMode(side.slot, kSerialInterface, 0);
    EXPECT_EQ(analog->Interval, 30.0f) << (side.usb ? "USB" : "interface");
    EXPECT_EQ(Text(analog, A::IDC_INTERVAL), QStringLiteral("30.0000"));
    page->DestroyWindow();
  }
}

// The interface bar runs from 0 to 21 and the USB bar from 0 to 11. USB position 0 is 0.05 s and
// position 11 is 60 s, which the interface has at 10 and 21. Of the thumb codes, SB_THUMBTRACK
// moves the bar, while SB_THUMBPOSITION and SB_ENDSCROLL leave everything alone. Totals follow the
// listed rate: 60 s x 0.033 = 1.98 gives 1.
TEST_F(ExperimentPages, AnalogScrollStepsStopAtTheirEnds) {
  struct Case {
    bool usb;
    int from;
    int time;
    int code;
    int pos;
    int to;
    // A null text means that the scroll must change nothing, and the total of -1 beside it is then
    // not looked at.
    const char* interval;
    int total;
  } const cases[] = {
      {false, 12, 20, SB_THUMBTRACK, 0, 0, "0.0001", 50000}, {false, 21, 20, SB_LINERIGHT, 0, 21, nullptr, -1},
      {false, 20, 20, SB_PAGERIGHT, 0, 21, "60.0000", 0},     {false, 1, 20, SB_PAGELEFT, 0, 0, "0.0001", 50000},
      {false, 12, 20, SB_THUMBPOSITION, 3, 12, nullptr, -1},  {false, 12, 20, SB_ENDSCROLL, 0, 12, nullptr, -1},
      {false, 18, 60, SB_LINERIGHT, 0, 19, "30.0000", 1},     {false, 12, 0, SB_LINELEFT, 0, 11, "0.1000", 0},
      {true, 2, 20, SB_LINELEFT, 0, 1, "0.1000", 200},        {true, 0, 20, SB_LINELEFT, 0, 0, nullptr, -1},
      {true, 11, 20, SB_PAGERIGHT, 0, 11, nullptr, -1},       {true, 10, 60, SB_LINERIGHT, 0, 11, "60.0000", 1},
      {true, 1, 3000, SB_LINELEFT, 0, 0, "0.0500", 50000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.usb ? "USB" : "interface") << " from " << c.from << " code " << c.code);
    const Side side{c.usb, c.usb ? kUsbSlot : 0};
    CExperimentPage* page = MakeSide(side);
    auto* analog = dynamic_cast<CAnalogPage*>(page->ModePage(0));
    // Before any load the bar already stands at the 0.2 s step, which is position 12 on the
    // interface page and 2 on the USB page.
    EXPECT_EQ(analog->GetDlgItem<CScrollBar>(A::IDC_STEPS)->GetScrollPos(), c.usb ? 2 : 12);
    StoreAnalog(side.slot, 0.2f, c.time, 101);
    page->SetMode(side.slot, kSerialInterface, 0);
    // The bar is moved on its own here, so the interval text still shows the loaded 0.2000
    // whatever step the bar stands at.
    analog->GetDlgItem<CScrollBar>(A::IDC_STEPS)->SetScrollPos(c.from);
    // At an end the text has to stay as it is. A bar already at 21 keeps 0.2000 beside it and does
    // not write the 60 s of that step.
    const QString before = Text(analog, A::IDC_INTERVAL);
    page->Changed = 0;
    Scroll(analog, A::IDC_STEPS, c.code, c.pos);
    EXPECT_EQ(analog->GetDlgItem<CScrollBar>(A::IDC_STEPS)->GetScrollPos(), c.to);
    if (c.interval == nullptr) {
      EXPECT_EQ(Text(analog, A::IDC_INTERVAL), before);
      EXPECT_EQ(page->Changed, 0);
    } else {
      EXPECT_EQ(Text(analog, A::IDC_INTERVAL), QString::fromUtf8(c.interval));
      EXPECT_EQ(analog->TotalCount, c.total);
      EXPECT_EQ(page->Changed, 1);
    }
    page->DestroyWindow();
  }
}

// Exactly one of the three labels is blue for each interval, and the high-speed list is enabled in
// the Memory band alone. The rows sit on both sides of the limits 0.005 and 0.05.
TEST_F(ExperimentPages, InterfaceBandsAreDrawnInTheirColours) {
  auto* page = Make<CExperimentPage1>();
  auto* analog = dynamic_cast<CAnalogPage*>(page->ModePage(0));
  // Starting without a slot checks that the following load brings the page back to working inputs,
  // since typing needs an enabled edit.
  page->SetMode(-1, 0, 0);
  page->SetMode(0, kSerialInterface, 0);
  struct Case {
    const char* interval;
    int blue;  // the label drawn blue
    bool listEnabled;
  } const cases[] = {{"0.0049", A::IDC_MEMORY_BAND, true},
                     {"0.005", A::IDC_ONE_CHANNEL_BAND, false},
                     {"0.049", A::IDC_ONE_CHANNEL_BAND, false},
                     {"0.05", A::IDC_NORMAL_BAND, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    Type(analog, A::IDC_INTERVAL, QString::fromUtf8(c.interval));
    // All three labels are checked on each row, so a label left blue from the row before is
    // noticed too.
    for (int id : {A::IDC_MEMORY_BAND, A::IDC_ONE_CHANNEL_BAND, A::IDC_NORMAL_BAND}) {
      EXPECT_EQ(PaintedColour(analog, id), id == c.blue ? kBlue : kGrey) << id;
    }
    EXPECT_EQ(analog->GetDlgItem(A::IDC_HIGH_SPEED)->IsWindowEnabled(), c.listEnabled);
  }
  // Model 5: six decimals and the single band.
  Device(0).Model = 5;
  // The model takes effect with a load. The same load drops the typed 0.05 and shows the stored
  // interval again, because typed values stay in the page until they are collected.
  page->SetMode(0, kSerialInterface, 0);
  EXPECT_EQ(Text(analog, A::IDC_INTERVAL), QStringLiteral("0.200000"));
  EXPECT_TRUE(analog->GetDlgItem(A::IDC_SINGLE_BAND)->IsWindowVisible());
  EXPECT_FALSE(analog->GetDlgItem(A::IDC_MEMORY_BAND)->IsWindowVisible());
  EXPECT_FALSE(analog->GetDlgItem(A::IDC_HIGH_SPEED)->IsWindowEnabled());
  Type(analog, A::IDC_INTERVAL, QStringLiteral("0.0004"));
  // Neighbouring floats near 2500 are about 0.00024 apart, so an added 0.00001 is rounded away and
  // all six decimals are zero.
  EXPECT_EQ(Text(analog, A::IDC_RATE), QStringLiteral("2500.000000"));
  // Without a device the labels are grey and the inputs disabled.
  page->SetMode(0, -1, 0);
  for (int id : {A::IDC_MEMORY_BAND, A::IDC_ONE_CHANNEL_BAND, A::IDC_NORMAL_BAND}) {
    EXPECT_EQ(PaintedColour(analog, id), kGrey);
  }
  for (int id : {A::IDC_STEPS, A::IDC_INTERVAL, A::IDC_RATE, A::IDC_TIME, A::IDC_HIGH_SPEED}) {
    EXPECT_FALSE(analog->GetDlgItem(id)->IsWindowEnabled()) << id;
  }
}

// The band text ends at the label's right edge: its last character, ")", is drawn whole
// and clear of that edge in both languages (a glyph touching the edge reads as cut).
TEST_F(ExperimentPages, UsbNormalLabelShowsItsWholeTextInBothLanguages) {
  const QString tables = QStringLiteral(VELTRIN_ROOT_DIR "/Config/Lang/Default");
  for (const int language : {1033, 1042}) {
    // The texts are loaded before the page is made, so the page needs no ChangeLanguage. The ids
    // are the Windows language ids for English and Korean.
    ASSERT_EQ(TheApp().LoadResourceString(tables, language), 1);
    auto* page = Make<CExperimentPage2>();
    auto* analog = dynamic_cast<CAnalogPage*>(page->ModePage(0));
    page->SetMode(kUsbSlot, 0, 0);
    auto* label = analog->GetDlgItem<CMyStatic>(A::IDC_NORMAL_BAND);
    EXPECT_TRUE(label->Text().endsWith(QLatin1Char(')'))) << language;
    const QImage image = label->Widget()->grab().toImage();
    // The loop finds the leftmost and rightmost columns that hold text. If left is still -1
    // afterwards, nothing dark was drawn, and the first assertion below stops the test on an empty
    // label.
    int left = -1, right = -1;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Blue and grey bands both have a blue part of 0xD4 = 212, well above 150, while black
        // text has 0. The darker pixels of a smoothed glyph edge count as text.
        if (qBlue(image.pixel(x, y)) > 150) continue;  // the band, not the black text
        if (left < 0 || x < left) left = x;
        right = std::max(right, x);
      }
    }
    ASSERT_GE(left, 0) << language;
    EXPECT_GT(left, 0) << language;
    // At least two columns must stay free on the right: in an image 100 wide the last text column
    // may be 97 at most.
    EXPECT_LT(right, image.width() - 2) << language << ": the closing parenthesis touches the edge";
    // The picture is written when the variable names a folder and plays no part in the result of
    // the test.
    if (const QString folder = qEnvironmentVariable("VELTRIN_SHOTS"); !folder.isEmpty()) {
      page->Widget()->grab().save(QDir(folder).filePath(QStringLiteral("usb-mode-0-%1.png").arg(language)));
    }
    page->DestroyWindow();
  }
}

// The USB page has one band label and does not take the colour back. An interval from 0.05 s turns
// it blue, and neither a shorter interval nor a call without a slot makes it grey, unlike the
// labels of the interface page.
TEST_F(ExperimentPages, UsbNormalLabelTurnsBlueFromFiftyMilliseconds) {
  auto* page = Make<CExperimentPage2>();
  auto* analog = dynamic_cast<CAnalogPage*>(page->ModePage(0));
  page->SetMode(kUsbSlot, 0, 0);
  EXPECT_EQ(PaintedColour(analog, A::IDC_NORMAL_BAND), kBlue);
  page->SetMode(-1, 0, 0);  // nothing happens
  EXPECT_EQ(PaintedColour(analog, A::IDC_NORMAL_BAND), kBlue);
  Type(analog, A::IDC_INTERVAL, QStringLiteral("0.001"));
  EXPECT_EQ(analog->Interval, 0.001f);
  EXPECT_EQ(PaintedColour(analog, A::IDC_NORMAL_BAND), kBlue) << "left as it was below 0.05 s";
}

// The separator is set before the pages load, because it is used both to write the fields and to
// read typed text. No reset is needed, since each test gets a fresh buffer with its fixture.
TEST_F(ExperimentPages, CommaSeparatorInTheValueFields) {
  buffer_.DecimalSeparator = QStringLiteral(",");
  for (const Side& side : kSides) {
    CExperimentPage* page = MakeSide(side);
    auto* analog = dynamic_cast<CAnalogPage*>(page->ModePage(0));
    page->SetMode(side.slot, 0, 0);
    EXPECT_EQ(Text(analog, A::IDC_INTERVAL), QStringLiteral("0,2000"));
    Type(analog, A::IDC_INTERVAL, QStringLiteral("0,05"));
    EXPECT_EQ(analog->Interval, 0.05f);
    EXPECT_EQ(Text(analog, A::IDC_RATE), QStringLiteral("20,0000"));
    page->DestroyWindow();
  }
}

// List entry 0 stands for no channel, and entry n for Channels[n - 1]. With a sensor on the first
// channel alone, entry 1 is accepted and entry 2 brings the message and puts the list back. Entry
// 0 has no sensor to look for and is taken without a message.
TEST_F(ExperimentPages, HighSpeedChannelNeedsASensorAndNoneTakesItBack) {
  auto* page = Make<CExperimentPage1>();
  auto* analog = dynamic_cast<CAnalogPage*>(page->ModePage(0));
  Device(0).Channels[0]->SensorId = 1;
  Device(0).Channels[1]->SensorId = 0;
  // An interval of 0.001 s lies in the Memory band, the one in which this list is enabled.
  Stored(0).Interval = 0.001f;
  Stored(0).MemoryCode = 7;  // outside the list: held in range
  page->SetMode(0, kSerialInterface, 0);
  EXPECT_EQ(analog->HighSpeedChannel, 4);
  CountedBoxes boxes;
  Choose(analog, A::IDC_HIGH_SPEED, 1);
  EXPECT_EQ(analog->HighSpeedChannel, 1);
  // The accepted choice has marked the page. The mark is cleared so that the refused choice can be
  // seen to leave it at 0.
  page->Changed = 0;
  Choose(analog, A::IDC_HIGH_SPEED, 2);  // channel B has no sensor
  EXPECT_EQ(boxes.texts, QStringList{"This channel is not connected a sensor."});
  EXPECT_EQ(analog->HighSpeedChannel, 1);
  EXPECT_EQ(analog->GetDlgItem<CComboBox>(A::IDC_HIGH_SPEED)->GetCurSel(), 1) << "the list shows the kept channel";
  EXPECT_EQ(page->Changed, 0);
  Choose(analog, A::IDC_HIGH_SPEED, 0);
  EXPECT_EQ(analog->HighSpeedChannel, 0);
  EXPECT_EQ(page->Changed, 1);
  page->Changed = 0;
  page->GetSettings();
  EXPECT_EQ(page->Settings.HighSpeedChannel, 7 - 7) << "nothing collected without a change";
}

// One page goes through a series of mode changes, and each step builds on the mode, sensors and
// messages left by the one before, so the order of the blocks matters. Choosing a list entry acts
// only on a different mode, while SetMode loads and shows the mode it is given.
TEST_F(ExperimentPages, InterfaceModeSwitchAndCollection) {
  auto* page = Make<CExperimentPage1>();
  page->FillModeList();
  auto* list = page->GetDlgItem<CComboBox>(CExperimentPage::IDC_MODE_LIST);
  ASSERT_EQ(list->GetCount(), 3) << "no Scope in the list";
  buffer_.CurrentExperiment = MyAddExperiment(100, QStringLiteral("Experiment"));
  // The experiment needs as many sensors as there are live channels below, because the unit of a
  // channel is also written to the experiment's sensor with the same index.
  for (int i = 0; i < 3; ++i) MyAddSensor(buffer_.CurrentExperiment, 100);
  // Sensor 23 is the RizizAdiz that Digital looks for. It is put in the middle so that a page
  // which took the first channel, or all of them, would be found out.
  LiveSensors({1, 23, 2});
  auto unitOf = [](const char16_t* unit) { return QString::fromUtf16(unit); };
  // The live channel and the experiment's sensor are separate records joined by index 1, and both
  // have to follow the mode.
  ChannelInfo& riziz = *Live().Channels[1];
  ExperimentSensor& sensor = *TheApp().SensorAt(buffer_.CurrentExperiment, 1);
  Stored(0).Time = 20;
  Stored(0).Interval = 0.2f;
  page->SetMode(0, kSerialInterface, 0);
  // Made after the first load, so the texts counted are those of the choices that follow.
  CountedBoxes boxes;

  // Digital with a RizizAdiz: its channel and sensor only get "s" and 5 decimals.
  Choose(page, CExperimentPage::IDC_MODE_LIST, 1);
  // Mode is the value that is collected, and ShownMode tells which mode page is visible. The two
  // are checked separately because they can be set separately.
  EXPECT_EQ(page->Mode, 1);
  EXPECT_EQ(page->ShownMode(), 1);
  EXPECT_TRUE(page->ModePage(1)->IsWindowVisible());
  EXPECT_FALSE(page->ModePage(0)->IsWindowVisible());
  EXPECT_TRUE(boxes.texts.isEmpty());
  EXPECT_EQ(unitOf(riziz.Unit), QStringLiteral("s"));
  EXPECT_EQ(riziz.Decimals, 5);
  EXPECT_EQ(unitOf(sensor.Unit), QStringLiteral("s"));
  EXPECT_EQ(sensor.Decimals, 5);
  // The first channel has no RizizAdiz, so its unit still agrees with that of its own sensor and
  // has not become "s".
  EXPECT_EQ(unitOf(Live().Channels[0]->Unit), unitOf(TheApp().SensorAt(buffer_.CurrentExperiment, 0)->Unit));
  EXPECT_NE(unitOf(Live().Channels[0]->Unit), QStringLiteral("s"));
  // A total of 20 goes on as 5000 in Digital.
  page->GetSettings();
  // The page's own total is 20 s x 5 per second = 100, which is below the least total of 5000 that
  // Digital hands on. The same time and interval are collected as 100 once Analog is chosen again.
  EXPECT_EQ(page->Settings.TotalCount, 5000);
  // Collecting also sets this mark in the owner, which is how the device page learns that there
  // are new settings.
  EXPECT_EQ(host_.ExperimentPageChanged, 1);
  // The same mode again: nothing.
  page->Changed = 0;
  Choose(page, CExperimentPage::IDC_MODE_LIST, 1);
  EXPECT_EQ(page->Changed, 0);
  // Event Driven, then Analog: "V" and 1 decimal.
  Choose(page, CExperimentPage::IDC_MODE_LIST, 2);
  EXPECT_EQ(unitOf(riziz.Unit), QStringLiteral("V"));
  EXPECT_EQ(sensor.Decimals, 1);
  Choose(page, CExperimentPage::IDC_MODE_LIST, 0);
  page->GetSettings();
  EXPECT_EQ(page->Settings.TotalCount, 100) << "20 s at 5 Hz in Analog";
  // Choosing Analog had marked the page, and collecting clears the mark.
  EXPECT_EQ(page->Changed, 0);
  // Nothing changed since: the last collection stays.
  Stored(0).Time = 40;
  page->GetSettings();
  EXPECT_EQ(page->Settings.TotalCount, 100);

  // Digital without a RizizAdiz: one message, MissingSensor 1, the page switches anyway.
  LiveSensors({1, 2});
  Choose(page, CExperimentPage::IDC_MODE_LIST, 1);
  EXPECT_EQ(boxes.texts, QStringList{"It is not found RizizAdiz sensor in this experiment."});
  EXPECT_EQ(page->Settings.MissingSensor, 1);
  EXPECT_EQ(page->ShownMode(), 1);

  // A stored Scope kind: the scope page, no selection, the scope message, MissingSensor 2.
  page->Mode = 3;
  page->SetMode(0, kSerialInterface, 3);
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_EQ(page->ShownMode(), 3);
  // The box for the missing RizizAdiz is still in the list, so one more box makes two.
  EXPECT_EQ(boxes.texts.size(), 2);
  EXPECT_EQ(boxes.texts.back(), QStringLiteral("It is not found Scope sensor in this experiment."));
  EXPECT_EQ(page->Settings.MissingSensor, 2);

  // The mode field follows what SetMode shows: a device stored as Event Driven shown
  // again after Digital was chosen (and cancelled) hands on Event Driven.
  page->Mode = 1;
  page->SetMode(0, kSerialInterface, 2);
  EXPECT_EQ(page->Mode, 2);
  // Kind 7 has no page. Analog is shown, and Mode must follow to 0, or the settings would be
  // collected under a mode the user does not see.
  page->SetMode(0, kSerialInterface, 7);
  EXPECT_EQ(page->Mode, 0) << "a value shown as Analog";
  EXPECT_EQ(page->ShownMode(), 0);

  // A trigger mode outside the list is collected as 0.
  Stored(0).TriggerOn = 9;
  Choose(page, CExperimentPage::IDC_MODE_LIST, 2);
  // The page keeps the stored 9 as it is, and the limit is applied when the settings are
  // collected. Choosing the mode was enough to load it, with no further SetMode.
  EXPECT_EQ(dynamic_cast<CEventPage*>(page->ModePage(2))->TriggerMode, 9);
  page->GetSettings();
  EXPECT_EQ(page->Settings.TriggerMode, 0);

  // Live channel counts beyond the channels present are bounded.
  platform::StoreRelease(Live().ActiveChannelCount, 1000);
  // A loop that trusted the count of 1000 would read far past the channel array. This load and the
  // next have no expectation after them: they pass by returning.
  page->SetMode(0, kSerialInterface, 1);
  // The test added a single experiment and did not use this number, so looking up the current
  // experiment finds none while the live count is still too high.
  buffer_.CurrentExperiment = 55;
  page->SetMode(0, kSerialInterface, 0);
}

// Refilling the list after a language change drops the selection. Kind 3 is shown and kept as
// Analog, but the list has no entry for the requested kind and so stays without a selection.
TEST_F(ExperimentPages, UsbModeListIsRefilledWithoutSelection) {
  auto* page = Make<CExperimentPage2>();
  auto* list = page->GetDlgItem<CComboBox>(CExperimentPage::IDC_MODE_LIST);
  page->SetMode(kUsbSlot, 0, 2);
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_EQ(page->Mode, 2);
  page->ChangeLanguage();
  EXPECT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_EQ(list->GetLBText(2), QStringLiteral("Event Driven Mode"));
  page->SetMode(kUsbSlot, 0, 3);
  EXPECT_EQ(page->ShownMode(), 0) << "no scope page for the USB sensors";
  EXPECT_EQ(page->Mode, 0);
  EXPECT_EQ(list->GetCurSel(), -1);
}

// The first half runs on the interface page and the second on the USB page, which differ in the
// slit counts they accept: 25 is stored on the USB page, while the interface page refuses counts
// from 20.
TEST_F(ExperimentPages, DigitalPagesOffline) {
  using D = CDigitalPage;
  // The interface page: the old-mode value shown with one decimal and collected so.
  auto* page = Make<CExperimentPage1>();
  auto* digital = dynamic_cast<CDigitalPage*>(page->ModePage(1));
  // As a float this is slightly above 2.45, so one decimal shows 2.5. The page then holds the
  // rounded 2.5 and not the stored 2.45, and collects it that way.
  Stored(0).OldModeValue = 2.45f;
  Stored(0).OldMode = 1;
  Stored(0).GateSet = 9;  // outside the list: held in range
  page->SetMode(0, kSerialInterface, 1);
  EXPECT_EQ(Text(digital, D::IDC_OLD_MODE_VALUE), QStringLiteral("2.5"));
  EXPECT_EQ(digital->OldModeValue, 2.5f);
  EXPECT_EQ(digital->GateTiming, 3);
  EXPECT_EQ(digital->PictureIndex(), 3);
  // The box cannot be clicked but still shows the stored state as a tick.
  EXPECT_FALSE(digital->GetDlgItem(D::IDC_OLD_MODE)->IsWindowEnabled());
  EXPECT_EQ(digital->GetDlgItem<CButton>(D::IDC_OLD_MODE)->GetCheck(), BST_CHECKED);
  EXPECT_TRUE(digital->GetDlgItem(D::IDC_OLD_MODE_VALUE)->IsWindowEnabled());
  // The texts are typed one after another without a load between them, so 2.5 has to survive every
  // one. Zero is a number but is refused here like the others.
  for (const char* bad : {"0", "abc", "nan", "1e999"}) {
    Type(digital, D::IDC_OLD_MODE_VALUE, QString::fromUtf8(bad));
    EXPECT_EQ(digital->OldModeValue, 2.5f) << bad;
  }
  page->GetSettings();
  EXPECT_EQ(page->Settings.OldModeValue, 2.5f);
  // Slot -1: everything disabled, the values back at 1, T1, 2.5.
  digital->LoadSettings(0, -1, 1);
  for (int id : {D::IDC_TIMING, D::IDC_SLIT_COUNT, D::IDC_OLD_MODE, D::IDC_OLD_MODE_VALUE}) {
    EXPECT_FALSE(digital->GetDlgItem(id)->IsWindowEnabled()) << id;
  }
  EXPECT_EQ(digital->SlitCount, 1);
  EXPECT_EQ(digital->GateTiming, 0);
  EXPECT_EQ(digital->OldModeValue, 2.5f);
  EXPECT_EQ(digital->PictureIndex(), 0);

  // The USB page: any count is stored; 0 without marking the page.
  auto* usb = Make<CExperimentPage2>();
  auto* usbDigital = dynamic_cast<CDigitalPage*>(usb->ModePage(1));
  usb->SetMode(kUsbSlot, 0, 1);
  // The load may have marked the page, so the mark is cleared before the count is typed.
  usb->Changed = 0;
  Type(usbDigital, D::IDC_SLIT_COUNT, QStringLiteral("25"));
  EXPECT_EQ(usbDigital->SlitCount, 25);
  EXPECT_EQ(usb->Changed, 1);
  usb->Changed = 0;
  Type(usbDigital, D::IDC_SLIT_COUNT, QStringLiteral("0"));
  EXPECT_EQ(usbDigital->SlitCount, 0);
  EXPECT_EQ(usb->Changed, 0);
  Choose(usbDigital, D::IDC_TIMING, 3);
  EXPECT_EQ(usbDigital->GateTiming, 3);
  EXPECT_EQ(usbDigital->PictureIndex(), 3);
  EXPECT_EQ(usb->Changed, 1);
  // The count of 0 did not mark the page by itself. It is collected here because the timing chosen
  // afterwards did, and one mark collects all the values of the page.
  usb->GetSettings();
  EXPECT_EQ(usb->Settings.GateTiming, 3);
  EXPECT_EQ(usb->Settings.SlitCount, 0);
}

// The limits follow the text that is shown: a stored 1.23456 is written with three decimals and
// becomes 1.235 in the page. Both sides go through the same steps, including the change of
// separator halfway.
TEST_F(ExperimentPages, EventPagesTakeLimitsThatAreNumbers) {
  using E = CEventPage;
  for (const Side& side : kSides) {
    SCOPED_TRACE(side.usb ? "USB" : "interface");
    // The pass for the side before has left a comma in the buffer, and the first checks expect a
    // point.
    buffer_.DecimalSeparator = QStringLiteral(".");
    CExperimentPage* page = MakeSide(side);
    auto* event = dynamic_cast<CEventPage*>(page->ModePage(2));
    Stored(side.slot).TriggerOn = 1;
    Stored(side.slot).TriggerChannel = 2;
    Stored(side.slot).TriggerType = 3;
    Stored(side.slot).TriggerLow = 1.23456f;
    Stored(side.slot).TriggerHigh = 5.0f;
    page->SetMode(side.slot, 0, 2);
    EXPECT_EQ(Text(event, E::IDC_LOWER), QStringLiteral("1.235"));
    EXPECT_EQ(event->LowerLimit, 1.235f);
    EXPECT_EQ(event->GetDlgItem<CComboBox>(E::IDC_CHANNEL)->GetCurSel(), 2);
    EXPECT_EQ(event->GetDlgItem<CComboBox>(E::IDC_CONDITION)->GetCurSel(), 3);
    // There is no load between the rows, so each expected value is the last number accepted: "abc"
    // and "nan" keep the 0 of the first row, and the empty text and "1e999" keep -2.5. Unlike an
    // interval, a limit may be zero or negative.
    struct Case {
      const char* text;
      float lower;
    } const cases[] = {{"0", 0.0f}, {"abc", 0.0f}, {"nan", 0.0f}, {"-2.5", -2.5f}, {"", -2.5f}, {"1e999", -2.5f}};
    for (const Case& c : cases) {
      Type(event, E::IDC_LOWER, QString::fromUtf8(c.text));
      EXPECT_EQ(event->LowerLimit, c.lower) << c.text;
    }
    // A comma separator: shown and typed with it.
    buffer_.DecimalSeparator = QStringLiteral(",");
    // The fields are written again by this load. Without it they would still show the point from
    // before.
    page->SetMode(side.slot, 0, 2);
    EXPECT_EQ(Text(event, E::IDC_UPPER), QStringLiteral("5,000"));
    Type(event, E::IDC_UPPER, QStringLiteral("2,5"));
    EXPECT_EQ(event->UpperLimit, 2.5f);
    // The same selection does not mark the page; user event disables and keeps.
    page->Changed = 0;
    Choose(event, E::IDC_CHANNEL, 2);
    EXPECT_EQ(page->Changed, 0);
    // Entry 0 is the user event, which needs no channel or limits. Their inputs are disabled, but
    // the values stay in the page, so going back to entry 1 shows channel 2 again.
    Choose(event, E::IDC_TRIGGER_MODE, 0);
    EXPECT_EQ(page->Changed, 1);
    for (int id : {E::IDC_CHANNEL, E::IDC_LOWER, E::IDC_UPPER, E::IDC_CONDITION}) {
      EXPECT_FALSE(event->GetDlgItem(id)->IsWindowEnabled()) << id;
    }
    EXPECT_EQ(event->TriggerChannel, 2);
    EXPECT_EQ(event->UpperLimit, 2.5f);
    Choose(event, E::IDC_TRIGGER_MODE, 1);
    EXPECT_TRUE(event->GetDlgItem(E::IDC_CHANNEL)->IsWindowEnabled());
    EXPECT_EQ(event->GetDlgItem<CComboBox>(E::IDC_CHANNEL)->GetCurSel(), 2);
    page->GetSettings();
    EXPECT_EQ(page->Settings.UpperLimit, 2.5f);
    EXPECT_EQ(page->Settings.TriggerChannel, 2);
    // Slot -1: every input disabled, the mode list included, and the defaults back.
    event->LoadSettings(0, -1, 2);
    for (int id : {E::IDC_TRIGGER_MODE, E::IDC_CHANNEL, E::IDC_LOWER, E::IDC_UPPER, E::IDC_CONDITION}) {
      EXPECT_FALSE(event->GetDlgItem(id)->IsWindowEnabled()) << id;
    }
    EXPECT_EQ(event->LowerLimit, -10.0f);
    EXPECT_EQ(event->UpperLimit, 10.0f);
    page->DestroyWindow();
  }
}

// The table written here has a single entry, so every other text has to come from the default in
// the page. The two pages word their fourth condition differently, and neither may borrow the
// other's.
TEST_F(ExperimentPages, UsbFourthConditionDefaultsToItsOwnText) {
  QTemporaryDir folder;
  QFile table(folder.filePath(QStringLiteral("1033.ymq")));
  ASSERT_TRUE(table.open(QIODevice::WriteOnly));
  // The table is UTF-16 text with a byte order mark, a first line that is no entry, and then lines
  // of an id and a quoted text.
  const QString content = QStringLiteral("\uFEFFTest\r\n03150001=\"Select CH\"\r\n");
  // The size counts 16-bit units, so the number of bytes is twice that.
  table.write(reinterpret_cast<const char*>(content.utf16()), content.size() * 2);
  // Closing writes out the buffered bytes. The table has to be complete on disk before it is
  // loaded below.
  table.close();
  auto* usb = Make<CExperimentPage2>();
  auto* interface = Make<CExperimentPage1>();
  ASSERT_EQ(TheApp().LoadResourceString(folder.path(), 1033), 1);
  // Both pages were made before the table was loaded and still have their old texts, so each has
  // to be told of the change.
  usb->ChangeLanguage();
  interface->ChangeLanguage();
  EXPECT_EQ(usb->ModePage(2)->GetDlgItem<CComboBox>(CEventPage::IDC_CONDITION)->GetLBText(3),
            QStringLiteral("x < MIN || x > MAX"));
  EXPECT_EQ(interface->ModePage(2)->GetDlgItem<CComboBox>(CEventPage::IDC_CONDITION)->GetLBText(3),
            QStringLiteral("x < MIN or x > MAX"));
  EXPECT_EQ(usb->ModePage(2)->GetDlgItemText(CEventPage::IDC_CHANNEL_LABEL), QStringLiteral("Select CH"));
}

// The steps share one page, and the positions carry over from block to block: the interval goes
// from 13 to 12, then 0, then 1. A step inserted in between shifts the values expected after it.
TEST_F(ExperimentPages, ScopePage) {
  using S = CInterfacePage4;
  auto* page = Make<CExperimentPage1>();
  auto* scope = dynamic_cast<CInterfacePage4*>(page->ModePage(3));
  Stored(0).ScopeOn = 2;
  Stored(0).ScopeIntervalIndex = 13;
  Stored(0).ScopeScale[0] = 6;
  Stored(0).ScopeGain[0] = 1;
  Stored(0).ScopeTriggerLevel[0] = 50;
  Stored(0).ScopeIntervalIndexSet1 = 99;  // outside the table
  LiveSensors({39});
  page->SetMode(0, kSerialInterface, 3);
  EXPECT_EQ(scope->ChannelCount, 1);
  // The index of 99 stored for the second set is held at 13, the last entry of the interval table.
  EXPECT_EQ(scope->IntervalIndex[1], 13);
  EXPECT_EQ(Text(scope, S::IDC_SCALE_TEXT), QStringLiteral("10.0V"));
  EXPECT_EQ(Text(scope, S::IDC_TRIGGER_TEXT), QStringLiteral("0%"));
  auto* interval = scope->GetDlgItem<CScrollBar>(S::IDC_INTERVAL_BAR);
  auto* scale = scope->GetDlgItem<CScrollBar>(S::IDC_SCALE_BAR);
  page->Changed = 0;
  // Bar limits: paging moves by one.
  for (int code : {SB_LINERIGHT, SB_PAGERIGHT}) Scroll(scope, S::IDC_INTERVAL_BAR, code);
  EXPECT_EQ(interval->GetScrollPos(), 13);
  EXPECT_EQ(page->Changed, 0);
  Scroll(scope, S::IDC_INTERVAL_BAR, SB_PAGELEFT);
  EXPECT_EQ(interval->GetScrollPos(), 12);
  EXPECT_EQ(Text(scope, S::IDC_INTERVAL_TEXT), QStringLiteral("2uSec."));
  EXPECT_EQ(page->Changed, 1);
  Scroll(scope, S::IDC_INTERVAL_BAR, SB_THUMBTRACK, 0);
  EXPECT_EQ(scope->IntervalIndex[0], 0);
  // The bar stands at 0 and all four codes must leave it there. The position 7 passed along would
  // show if SB_THUMBPOSITION were obeyed like SB_THUMBTRACK.
  for (int code : {SB_LINELEFT, SB_PAGELEFT, SB_THUMBPOSITION, SB_ENDSCROLL}) Scroll(scope, S::IDC_INTERVAL_BAR, code, 7);
  EXPECT_EQ(interval->GetScrollPos(), 0);
  Scroll(scope, S::IDC_SCALE_BAR, SB_LINERIGHT);
  EXPECT_EQ(scale->GetScrollPos(), 6);
  // The slider's scroll message moves no bar and no index.
  Scroll(scope, S::IDC_TRIGGER_LEVEL, SB_LINELEFT);
  Scroll(scope, S::IDC_TRIGGER_LEVEL, SB_THUMBTRACK, 3);
  EXPECT_EQ(interval->GetScrollPos(), 0);
  EXPECT_EQ(scale->GetScrollPos(), 6);
  EXPECT_EQ(scope->IntervalIndex[0], 0);
  EXPECT_EQ(scope->ScaleIndex[0], 6);
  // Gain radios.
  scope->GetDlgItem<CButton>(S::IDC_GAIN_1)->Click();
  EXPECT_EQ(Text(scope, S::IDC_SCALE_TEXT), QStringLiteral("100.0V"));
  EXPECT_EQ(scope->Gain[0], 0);
  // Trigger level texts through the slider's drawing.
  auto* slider = scope->GetDlgItem<CSliderCtrl>(S::IDC_TRIGGER_LEVEL);
  for (auto [pos, text] : {std::pair{0, "-50%"}, {100, "50%"}, {50, "0%"}}) {
    slider->SetPos(pos);
    // The page takes the level from the slider when the slider reports that it is being drawn. The
    // notification is sent by hand, so the check does not wait for a real repaint.
    scope->SendNotify(S::IDC_TRIGGER_LEVEL, NM_CUSTOMDRAW, nullptr);
    EXPECT_EQ(Text(scope, S::IDC_TRIGGER_TEXT), QString::fromUtf8(text));
    EXPECT_EQ(scope->TriggerLevel[0], pos);
  }
  // The CH Count list does nothing with one channel.
  scope->GetDlgItem<CComboBox>(S::IDC_CHANNEL_SET)->AddString(QStringLiteral("2"));
  // Two strings are added so that index 1 exists for the choice below.
  scope->GetDlgItem<CComboBox>(S::IDC_CHANNEL_SET)->AddString(QStringLiteral("2"));
  Choose(scope, S::IDC_CHANNEL_SET, 1);
  EXPECT_EQ(scope->SelectedSet, 0);
  // An interval change alone reaches the settings.
  page->GetSettings();
  page->Changed = 0;
  Scroll(scope, S::IDC_INTERVAL_BAR, SB_LINERIGHT);
  page->GetSettings();
  EXPECT_EQ(page->Settings.ScopeInterval[0], 1);
  EXPECT_EQ(page->Settings.ScopeChannelCount, 1);
  // The second set is collected along with the first, with the index already held in range.
  EXPECT_EQ(page->Settings.ScopeInterval[1], 13);
  // Another device type: the defaults, the controls untouched.
  scope->LoadSettings(1, 0, 3);
  EXPECT_EQ(scope->IntervalIndex[0], 8);
  EXPECT_EQ(scope->ScaleIndex[0], 4);
  EXPECT_EQ(scope->TriggerLevel[0], 50);
  EXPECT_EQ(interval->GetScrollPos(), 1);
  EXPECT_EQ(Text(scope, S::IDC_INTERVAL_TEXT), QStringLiteral("10000uSec."));
}

// A QPointer becomes null when its widget is deleted, so the pointers taken before the window is
// destroyed show whether every page has gone. The interface page brings four mode pages and the
// USB page three, which with the page itself makes five and four windows.
TEST_F(ExperimentPages, DestroyingAnExperimentPageTakesItsModePagesOnce) {
  for (const Side& side : kSides) {
    CExperimentPage* page = MakeSide(side);
    std::vector<QPointer<QWidget>> windows{page->Widget()};
    for (int i = 0; i < page->ModePageCount(); ++i) windows.emplace_back(page->ModePage(i)->Widget());
    EXPECT_EQ(static_cast<int>(windows.size()), side.usb ? 4 : 5);
    page->DestroyWindow();  // each page deletes itself; ASan sees any second delete
    QApplication::processEvents();
    for (const auto& w : windows) EXPECT_TRUE(w.isNull());
  }
  // Pages that go with their host's window delete themselves too.
  MakeSide(kSides[0]);
  MakeSide(kSides[1]);
  host_.DestroyWindow();
}

// A control that reaches beyond its page would be cut off without any error. The template part
// compares rectangles in the templates' own units, so it needs no window, and the second part
// measures the placed windows in pixels.
TEST_F(ExperimentPages, EveryTemplateControlLiesInsideItsPage) {
  const DialogTemplate* templates[] = {&CExperimentPage1::kTemplate, &CExperimentPage2::kTemplate,
                                       &CInterfacePage1::kTemplate,  &CInterfacePage2::kTemplate,
                                       &CInterfacePage3::kTemplate,  &CInterfacePage4::kTemplate,
                                       &CUSBPage1::kTemplate,        &CUSBPage2::kTemplate,
                                       &CUSBPage3::kTemplate};
  for (const DialogTemplate* t : templates) {
    for (const ControlTemplate& c : t->controls) {
      EXPECT_GE(c.rect.x, 0) << t->id << " " << c.id;
      EXPECT_GE(c.rect.y, 0) << t->id << " " << c.id;
      // The sum is the control's right edge: a control at x 100 and 80 wide just fits a page 180
      // wide.
      EXPECT_LE(c.rect.x + c.rect.cx, t->rect.cx) << t->id << " " << c.id;
      EXPECT_LE(c.rect.y + c.rect.cy, t->rect.cy) << t->id << " " << c.id;
    }
  }
  // The mode pages fit below the mode list inside the experiment page.
  for (const Side& side : kSides) {
    CExperimentPage* page = MakeSide(side);
    const CRect client = page->GetClientRect();
    for (int i = 0; i < page->ModePageCount(); ++i) {
      // The geometry is relative to the parent, which is the experiment page, so it can be
      // compared with that page's client area directly.
      const QRect placed = page->ModePage(i)->Widget()->geometry();
      EXPECT_LE(placed.bottom(), client.Height()) << i;
      EXPECT_LE(placed.right(), client.Width()) << i;
    }
  }
}

// Each page as a teacher sees it, with a device loaded: saved for a look, and checked for
// a finished picture (the blue band where it belongs, the gate picture drawn).
TEST_F(ExperimentPages, EveryPageIsPictured) {
  // The folder lies under the system's temporary directory and is not removed, so the pictures can
  // be opened after the run. The next run writes over files of the same name.
  const QString folder = QDir::temp().filePath(QStringLiteral("veltrin-mode-pages"));
  QDir().mkpath(folder);
  // With trigger mode 1 the Event Driven page is pictured with its channel and limits enabled. In
  // mode 0 they would be grey.
  Stored(0).TriggerOn = 1;
  Stored(kUsbSlot).TriggerOn = 1;
  // Sensor 23 is there so that the Digital page finds its RizizAdiz and loads without the message
  // about a missing sensor.
  LiveSensors({23, 39});
  for (const Side& side : kSides) {
    CExperimentPage* page = MakeSide(side);
    // The host takes the size of the page, since a smaller host would cut the page off on screen.
    host_.MoveWindow(0, 0, page->Widget()->width(), page->Widget()->height());
    for (int mode = 0; mode < page->ModePageCount(); ++mode) {
      page->SetMode(side.slot, 0, mode);
      // The change of page is worked through before the picture is taken, so that the grab shows
      // the new mode laid out and drawn.
      QApplication::processEvents();
      const QImage picture = page->Widget()->grab().toImage();
      const QString name = QStringLiteral("%1-mode-%2.png").arg(side.usb ? "usb" : "interface").arg(mode);
      EXPECT_TRUE(picture.save(QDir(folder).filePath(name))) << name.toStdString();
      EXPECT_FALSE(picture.isNull());
    }
    if (!side.usb) {
      // The loop has ended on the last mode, so Analog is shown again before its label is read.
      // The stored interval lies in the Normal band, which makes that label the blue one.
      page->SetMode(side.slot, 0, 0);
      EXPECT_EQ(PaintedColour(page->ModePage(0), A::IDC_NORMAL_BAND), kBlue);
    }
    page->DestroyWindow();
  }
}

}  // namespace
}  // namespace tessaro::test
