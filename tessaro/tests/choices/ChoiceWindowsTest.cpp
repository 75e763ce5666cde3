// The four small choice dialogs run by their exports: what OK, Enter, Escape and Cancel
// give back, the separator in the range edits, the graph property's corrections.
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

#include <limits>

#include "platform/windows/Edit.h"
#include "tessaro/dialogs/PropertyDlg.h"
#include "tessaro/dialogs/RangeDlg.h"
#include "tessaro/dialogs/RecordDlg.h"
#include "tessaro/dialogs/SaveDlg.h"
#include "tessaro/tests/dialogs/ChoiceDialogsFixture.h"

namespace tessaro::test {
namespace {

using platform::CButton;
using platform::CDialog;

class ChoiceWindowsTest : public ChoiceDialogsTest {
 protected:
  void SetUp() override {
    ChoiceDialogsTest::SetUp();
    Start();
  }
  static void Key(CDialog& d, Qt::Key key) { QTest::keyClick(d.Widget()->focusWidget() ? d.Widget()->focusWidget() : d.Widget(), key); }
  static void Click(CDialog& d, int id) { d.GetDlgItem<CButton>(id)->Click(); }
};

TEST_F(ChoiceWindowsTest, SaveChoiceByButtonAndKey) {
  struct Case {
    const char* name;
    std::function<void(CDialog&)> answer;
    int result;
  };
  const Case cases[] = {
      {"Save", [](CDialog& d) { Click(d, CSaveDlg::IDC_SAVE); }, 2},
      {"Erase", [](CDialog& d) { Click(d, CSaveDlg::IDC_ERASE); }, 1},
      {"Append", [](CDialog& d) { Click(d, platform::IDOK); }, 0},
      {"Enter", [](CDialog& d) { Key(d, Qt::Key_Return); }, 0},
      {"Escape", [](CDialog& d) { Key(d, Qt::Key_Escape); }, -1},
      {"Cancel", [](CDialog& d) { Click(d, platform::IDCANCEL); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = Answer<CSaveDlg>([] { return MySetSaveFlag(nullptr); },
                                        [&](CSaveDlg& d) {
                                          ExpectControlsInside(d);
                                          EXPECT_EQ(d.GetDlgItemText(platform::IDOK), QStringLiteral("Append"));
                                          Shoot(d, QStringLiteral("save-choice.png"));
                                          c.answer(d);
                                        });
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(ChoiceWindowsTest, RecordDisplayAtItsPointWithItsChoices) {
  struct Case {
    const char* name;
    int in[5];
    std::function<void(CRecordDlg&)> answer;
    int result;
    int out[5];
  };
  const Case cases[] = {
      {"OK untouched", {0, 1, 7, -2, 1}, [](CRecordDlg& d) { Click(d, platform::IDOK); }, 1, {0, 1, 1, 1, 1}},
      {"OK after toggling",
       {0, 1, 0, 0, 0},
       [](CRecordDlg& d) {
         Click(d, CRecordDlg::IDC_RECORD1);
         Click(d, CRecordDlg::IDC_RECORD1 + 1);
         Click(d, platform::IDOK);
       },
       1,
       {1, 0, 0, 0, 0}},
      {"Cancel after toggling",
       {0, 1, 7, 0, 0},
       [](CRecordDlg& d) {
         Click(d, CRecordDlg::IDC_RECORD1);
         Click(d, platform::IDCANCEL);
       },
       0,
       {0, 1, 7, 0, 0}},
  };
  const QPoint at = QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(40, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int flags[5];
    std::copy_n(c.in, 5, flags);
    const int result = Answer<CRecordDlg>([&] { return MySetRecordDisplay(nullptr, at.x(), at.y(), flags); },
                                          [&](CRecordDlg& d) {
                                            EXPECT_EQ(d.Widget()->pos(), at);
                                            ExpectControlsInside(d);
                                            Shoot(d, QStringLiteral("record-display.png"));
                                            c.answer(d);
                                          });
    EXPECT_EQ(result, c.result);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(flags[i], c.out[i]) << i;
  }
}

// Asked to open near an edge of the screen, the pop-up moves only as far as keeps its
// buttons on the screen.
TEST_F(ChoiceWindowsTest, RecordDisplayNearTheScreensEdgesStaysOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* name;
    QPoint at;
    bool keepsX, keepsY;
  };
  const Case cases[] = {
      {"bottom right corner", screen.bottomRight() - QPoint(10, 10), false, false},
      {"right edge", QPoint(screen.right() - 20, screen.top() + 40), false, true},
      {"bottom edge", QPoint(screen.left() + 40, screen.bottom() - 20), true, false},
      {"left of the screen", QPoint(screen.left() - 50, screen.top() + 40), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int flags[5] = {};
    Answer<CRecordDlg>([&] { return MySetRecordDisplay(nullptr, c.at.x(), c.at.y(), flags); },
                       [&](CRecordDlg& d) {
                         const QRect frame = d.Widget()->frameGeometry();
                         EXPECT_TRUE(screen.contains(frame))
                             << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
                         EXPECT_EQ(frame.x() == c.at.x(), c.keepsX);
                         EXPECT_EQ(frame.y() == c.at.y(), c.keepsY);
                         Click(d, platform::IDCANCEL);
                       });
  }
}

TEST_F(ChoiceWindowsTest, RangeEditsInTheSeparator) {
  buffer_.DecimalSeparator = QStringLiteral(",");
  struct Case {
    const char* name;
    QString low, high;  // typed; a null text leaves the edit as shown
    bool ok;
    int result;
    float outLow, outHigh;
  };
  const Case cases[] = {
      {"typed with a comma", QStringLiteral("2,25"), QStringLiteral("10"), true, 1, 2.25f, 10.0f},
      {"emptied edit keeps its bound", QString(""), QString(), true, 1, 1.5f, 7.0f},
      {"low above high accepted", QStringLiteral("9"), QStringLiteral("3"), true, 1, 9.0f, 3.0f},
      {"not a finite float reads as 0", QStringLiteral("1e40"), QStringLiteral("nan"), true, 1, 0.0f, 0.0f},
      {"inf reads as 0", QStringLiteral("-inf"), QStringLiteral("abc"), true, 1, 0.0f, 0.0f},
      {"Cancel", QStringLiteral("4"), QStringLiteral("5"), false, 0, 1.5f, 7.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float low = 1.5f, high = 7.0f;
    const int result = Answer<CRangeDlg>(
        [&] { return MySettingRange(nullptr, 12, &low, &high, QStringLiteral("Temperature"), QStringLiteral("C")); },
        [&](CRangeDlg& d) {
          EXPECT_EQ(d.GetDlgItemText(CRangeDlg::IDC_LOW), QStringLiteral("1,5000"));
          EXPECT_EQ(d.GetDlgItemText(CRangeDlg::IDC_HIGH), QStringLiteral("7,0000"));
          EXPECT_EQ(d.GetDlgItemText(CRangeDlg::IDC_NAME), QStringLiteral("Temperature(C)"));
          ExpectControlsInside(d);
          Shoot(d, QStringLiteral("display-range.png"));
          if (!c.low.isNull()) d.SetDlgItemText(CRangeDlg::IDC_LOW, c.low);
          if (!c.high.isNull()) d.SetDlgItemText(CRangeDlg::IDC_HIGH, c.high);
          Click(d, c.ok ? platform::IDOK : platform::IDCANCEL);
        });
    EXPECT_EQ(result, c.result);
    EXPECT_FLOAT_EQ(low, c.outLow);
    EXPECT_FLOAT_EQ(high, c.outHigh);
  }
}

TEST_F(ChoiceWindowsTest, GraphPropertyCorrectsSilently) {
  struct Case {
    const char* name;
    QString start, count;
    bool memory;
    int outStart, outCount;
  };
  const Case cases[] = {
      {"count 5 becomes 10", QStringLiteral("0"), QStringLiteral("5"), false, 0, 10},
      {"count 20000 becomes 10000", QStringLiteral("0"), QStringLiteral("20000"), false, 0, 10000},
      {"memory mode keeps 20000", QStringLiteral("0"), QStringLiteral("20000"), true, 0, 20000},
      {"negative start becomes 0", QStringLiteral("-3"), QStringLiteral("100"), false, 0, 100},
      {"empty edits keep their values", QString(""), QString(""), false, 40, 300},
      {"huge integers saturate", QStringLiteral("99999999999"), QStringLiteral("99999999999"), true, 2147483647,
       2147483647},
  };
  // The library's own live record: the library frees it at its end.
  LiveData& live = *buffer_.LiveData;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    live.MemoryMode = c.memory ? 1 : 0;
    // display start, data count, auto range, data tracer, bold line, data point, chart kind
    int properties[7] = {40, 300, 1, 0, 1, 0, 1};
    const int result = Answer<CPropertyDlg>([&] { return MySetGraphProperty(nullptr, properties, 0); },
                                            [&](CPropertyDlg& d) {
                                              EXPECT_EQ(d.GetDlgItemText(CPropertyDlg::IDC_START), QStringLiteral("40"));
                                              ExpectControlsInside(d);
                                              Shoot(d, QStringLiteral("graph-property.png"));
                                              d.SetDlgItemText(CPropertyDlg::IDC_START, c.start);
                                              d.SetDlgItemText(CPropertyDlg::IDC_COUNT, c.count);
                                              Click(d, CPropertyDlg::IDC_TRACER);
                                              Click(d, platform::IDOK);
                                            });
    EXPECT_EQ(result, 1);
    const int expected[7] = {c.outStart, c.outCount, 1, 1, 1, 0, 1};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(properties[i], expected[i]) << i;
  }
  // Cancel leaves everything.
  int properties[7] = {40, 300, 1, 0, 1, 0, 1};
  EXPECT_EQ(Answer<CPropertyDlg>([&] { return MySetGraphProperty(nullptr, properties, 0); },
                                 [&](CPropertyDlg& d) {
                                   d.SetDlgItemText(CPropertyDlg::IDC_COUNT, QStringLiteral("77"));
                                   Click(d, platform::IDCANCEL);
                                 }),
            0);
  EXPECT_EQ(properties[1], 300);
}

}  // namespace
}  // namespace tessaro::test
