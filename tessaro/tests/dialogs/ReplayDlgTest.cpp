// The replay manager as MyReplayControl opens it: the step bar scrolled by the user, Start,
// Stop and Exit on the replay words, Escape and the close box ignored.
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include "platform/windows/ScrollBar.h"
#include "tessaro/dialogs/ReplayDlg.h"
#include "tessaro/tests/dialogs/DialogsFixture.h"

namespace tessaro::test {
namespace {

TEST(ReplayScroll, EveryRequestStaysWithinTheTable) {
  struct Case {
    int code;
    int p;
    int thumb;
    int next;
  };
  // A line moves by 1 and a page by 2, then the result is held within 0 to 13: a page right from
  // 12 would be 14 and gives 13. SB_THUMBTRACK takes the thumb, while SB_THUMBPOSITION ignores it
  // and stays, so 3 with a thumb of 11 remains 3. A start outside the table is brought back too:
  // 40 gives 13 and -3 gives 0.
  const Case cases[] = {
      {SB_LINELEFT, 8, 0, 7},     {SB_LINELEFT, 0, 0, 0},         {SB_LINERIGHT, 8, 0, 9},
      {SB_LINERIGHT, 13, 0, 13},  {SB_PAGELEFT, 8, 0, 6},         {SB_PAGELEFT, 1, 0, 0},
      {SB_PAGERIGHT, 12, 0, 13},  {SB_PAGERIGHT, 10, 0, 12},      {SB_THUMBTRACK, 8, 3, 3},
      {SB_THUMBTRACK, 8, 99, 13}, {SB_THUMBTRACK, 8, -7, 0},      {SB_THUMBPOSITION, 3, 11, 3},
      {SB_ENDSCROLL, 5, 0, 5},    {SB_LEFT, 5, 0, 5},             {SB_RIGHT, 5, 0, 5},
      {SB_LINERIGHT, 40, 0, 13},  {SB_LINELEFT, -3, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplayScrollPosition(c.code, c.p, c.thumb), c.next) << c.code << " from " << c.p;
  }
  // A bar position is an index into this table of milliseconds. These two entries tie the
  // positions above to the times that the dialog test expects.
  EXPECT_EQ(ReplayStepTable[8], 1000);
  EXPECT_EQ(ReplayStepTable[13], 60000);
}

// Each test starts with one current experiment that holds 50 samples, the number a stopped replay
// has to give back.
class ReplayDialogTest : public DialogsTest {
 public:
  void SetUp() override {
    DialogsTest::SetUp();
    experiment_ = MyAddExperiment(100, QStringLiteral("Fall"));
    ExperimentAt(experiment_).DataCount = 50;
    buffer_.CurrentExperiment = experiment_;
  }

  // Runs MyReplayControl with `use` given the open dialog; ends it with Exit when `use`
  // left it open.
  void Replay(const std::function<void(CReplayDlg&)>& use) {
    // The hook has to exist before MyReplayControl is called, since that call does not return
    // until the dialog has ended.
    const ScopedModalHook hook([&](CDialog& d) {
      auto* replay = dynamic_cast<CReplayDlg*>(&d);
      ASSERT_NE(replay, nullptr);
      use(*replay);
      // A test may have closed the dialog itself, so Exit is clicked only while the window still
      // exists and shows.
      if (replay->HasWindow() && replay->IsWindowVisible()) Click(replay->GetDlgItem(IDOK));
    });
    MyReplayControl(&host_);
  }

  // The centre of one part of the bar, in the bar's own coordinates. The option is filled by hand
  // because QScrollBar keeps its own initialiser protected. The rectangles depend on the current
  // slider position, so a point is good for one click only and must be asked for again after the
  // bar has moved.
  static QPoint Part(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar).center();
  }

  // Returns a reference, so tests both read the count and play the worker by writing it.
  int& Count() { return ExperimentAt(experiment_).DataCount; }

  int experiment_ = -1;
};

TEST_F(ReplayDialogTest, TheBarChoosesTheStepAsTheUserScrolls) {
  // A position here, not a time: if opening the dialog stored a step, the check below would find
  // 1000, the table's entry at 8.
  buffer_.ReplayStep = 8;
  Replay([&](CReplayDlg& d) {
    auto* step = d.GetDlgItem<CScrollBar>(CReplayDlg::IDC_STEP);
    auto* bar = qobject_cast<QScrollBar*>(step->Widget());
    EXPECT_EQ(d.GetWindowText(), QStringLiteral("Replay Manager"));
    EXPECT_EQ(step->GetScrollPos(), 8);
    EXPECT_EQ(buffer_.ReplayStep, 8);  // opening sets no step
    struct Move {
      QStyle::SubControl part;
      int pos;
      int stepMs;
    };
    // The order matters, as each move starts where the last one ended: 8, 9, 8, 7, 9, 11, 12, 13,
    // 13. The page from 12 is cut to 13, and a further line right stays there.
    const Move moves[] = {
        {QStyle::SC_ScrollBarAddLine, 9, 2000}, {QStyle::SC_ScrollBarSubLine, 8, 1000},
        {QStyle::SC_ScrollBarSubLine, 7, 500},  {QStyle::SC_ScrollBarAddPage, 9, 2000},
        {QStyle::SC_ScrollBarAddPage, 11, 10000}, {QStyle::SC_ScrollBarAddLine, 12, 30000},
        {QStyle::SC_ScrollBarAddPage, 13, 60000}, {QStyle::SC_ScrollBarAddLine, 13, 60000},
    };
    for (const Move& m : moves) {
      QTest::mouseClick(bar, Qt::LeftButton, {}, Part(bar, m.part));
      EXPECT_EQ(step->GetScrollPos(), m.pos);
      EXPECT_EQ(buffer_.ReplayStep, m.stepMs);
    }
    // A drag: the thumb's track position, kept by the position request of the release.
    const QPoint thumb = Part(bar, QStyle::SC_ScrollBarSlider);
    const QPoint to(bar->width() / 3, thumb.y());
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
    QTest::mouseMove(bar, to);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    // Where the thumb lands depends on the style's geometry, so the test asks only that it left
    // the right end and that the stored time is the table's entry for that position.
    const int dragged = step->GetScrollPos();
    EXPECT_LT(dragged, 13);
    EXPECT_EQ(buffer_.ReplayStep, ReplayStepTable[dragged]);
    // Thumb positions outside the range, as no bar sends them, are clamped.
    d.SendScroll(false, SB_THUMBTRACK, 99, step);
    EXPECT_EQ(step->GetScrollPos(), 13);
    EXPECT_EQ(buffer_.ReplayStep, 60000);
    d.SendScroll(false, SB_THUMBTRACK, -5, step);
    EXPECT_EQ(step->GetScrollPos(), 0);
    EXPECT_EQ(buffer_.ReplayStep, 2);
  });
  // The step stays for the next replay.
  EXPECT_EQ(buffer_.ReplayStep, 2);
}

TEST_F(ReplayDialogTest, StartStopAndExitOnTheReplayWords) {
  struct Case {
    const char* what;
    std::function<void(ReplayDialogTest&)> before;
    std::vector<int> buttons;
    // Compared only when no replay runs after the clicks. With a flag of 1 the 17 samples set by
    // hand are expected instead.
    int count;
    int flag;
    int limit;
  };
  // A limit of -1 is the value set before each case, so it shows that no button wrote one. In the
  // case of the second Start the count is already 17; a limit taken anew would be 17, not 50.
  const Case cases[] = {
      {"Start hides the samples and hands over the limit", {}, {CReplayDlg::IDC_START}, 0, 1, 50},
      {"Start on an experiment without data does nothing", [](ReplayDialogTest& t) { t.Count() = 0; },
       {CReplayDlg::IDC_START}, 0, 0, -1},
      {"a second Start during a replay changes neither limit nor count",
       [](ReplayDialogTest&) {}, {CReplayDlg::IDC_START, CReplayDlg::IDC_START}, 0, 1, 50},
      {"Start with the current experiment at the count does nothing",
       [](ReplayDialogTest& t) { t.buffer_.CurrentExperiment = t.buffer_.ExperimentCount; },
       {CReplayDlg::IDC_START}, 50, 0, -1},
      {"Stop without a replay leaves the count", {}, {CReplayDlg::IDC_STOP}, 50, 0, -1},
      {"Stop gives every sample back", {}, {CReplayDlg::IDC_START, CReplayDlg::IDC_STOP}, 50, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one fixture, so everything the buttons or a case's preparation change is set
    // back first.
    buffer_.CurrentExperiment = experiment_;
    Count() = 50;
    buffer_.ReplayFlag = 0;
    buffer_.ReplayLimit = -1;
    // Cases written with {} hold an empty function, and calling that would throw.
    if (c.before) c.before(*this);
    Replay([&](CReplayDlg& d) {
      for (std::size_t i = 0; i < c.buttons.size(); ++i) {
        Click(d.GetDlgItem(c.buttons[i]));
        // The worker reveals some samples after the first Start.
        if (i == 0 && c.flag == 1) Count() = 17;
      }
      EXPECT_EQ(buffer_.ReplayFlag, c.flag);
      EXPECT_EQ(buffer_.ReplayLimit, c.limit);
      if (c.flag == 1) {
        EXPECT_EQ(Count(), 17);
      } else {
        EXPECT_EQ(Count(), c.count);
      }
      // One case moved the current experiment to the count, where no experiment is. It is put back
      // while the dialog is still open, before Replay clicks Exit.
      buffer_.CurrentExperiment = experiment_;
    });
    // Exit ends a running replay with every sample back.
    EXPECT_EQ(buffer_.ReplayFlag, 0);
    // Only the experiment emptied beforehand, with count 0 and limit -1, stays at 0. The first
    // case also has count 0, but its limit of 50 means that Exit must bring back 50.
    EXPECT_EQ(Count(), c.count == 0 && c.limit == -1 ? 0 : 50);
    EXPECT_EQ(buffer_.BusyFlag, 0);
  }
}

TEST_F(ReplayDialogTest, EscapeAndTheCloseBoxDoNotEndIt) {
  // Set inside the hook and checked after it, so the test also fails if the dialog never opened.
  bool openAfter = false;
  Replay([&](CReplayDlg& d) {
    QTest::keyClick(d.Widget(), Qt::Key_Escape);
    d.Widget()->close();
    openAfter = d.IsWindowVisible();
  });
  EXPECT_TRUE(openAfter);
}

// Uses its own hook instead of Replay, which would click Exit and hide what is tested here.
TEST_F(ReplayDialogTest, ADialogThatGoesWithoutExitStopsItsReplay) {
  auto parent = std::make_unique<QWidget>();
  parent->show();
  const ScopedModalHook hook([&](CDialog& d) {
    Click(d.GetDlgItem(CReplayDlg::IDC_START));
    EXPECT_EQ(buffer_.ReplayFlag, 1);
    // The parent is destroyed from the event loop, after the hook has returned and while
    // MyReplayControl is still running. Destroying it inside the hook would pull the window away
    // from under the code that called the hook.
    QTimer::singleShot(0, [&] { parent.reset(); });
  });
  MyReplayControl(parent.get());
  // Start had set the flag to 1 and the count to 0, so 0 and 50 here show that the replay was
  // stopped without any click.
  EXPECT_EQ(buffer_.ReplayFlag, 0);
  EXPECT_EQ(Count(), 50);
}

}  // namespace
}  // namespace tessaro::test
