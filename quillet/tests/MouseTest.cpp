// Mouse dispatch of the view in its frame: hit tests on the scaled hot rectangles, button
// states, the click and double-click actions on a scripted library, real double-clicks
// through the window, and the popup menus answered through their hook.
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Registry.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/FileDialog.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/PopupMenu.h"
#include "quillet/MainFrame.h"
#include "quillet/MyGlobalProc.h"
#include "quillet/QuilletApp.h"
#include "quillet/QuilletView.h"
#include "quillet/tests/StoreFixture.h"

namespace quillet_test {
namespace {

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

// Builds a small experiment store and a shown frame window, sends mouse events to that window and
// compares the view's fields and the library calls with expected values. A click travels from the
// native window to the view, which picks a hot rectangle and acts on the shared `CMyGlobal` buffer
// or on the library behind it. The library is a recorder whose return values the tests script, and
// `Take` hands out its log and empties it. Modal dialogs and menus are answered by scoped hooks,
// which must be installed before the click because the click runs the dialog to its end. The
// sample worker is parked, so counts change only through the test and the view.
TEST(HitTestTest, RightAndBottomEdgesLieOutside) {
  // The client size, a point in it and the index of the rectangle hit, or -1 for none.
  struct Case {
    int w, h, x, y, index;
  };
  // The points sit on the first and last pixel inside an edge or just beyond it. Rectangle 0 spans
  // 23..73 in design units, with its right edge at 74. At width 1024 that edge becomes 74 * 1024 /
  // 799 = 94.8, cut to 94, so 93 still hits and 94 misses. Rectangle 24 overlaps 30 and has to
  // win: 72,500 gives 24, while 73,500 gives 30.
  const Case cases[] = {
      // 799 x 599: design units are pixels.
      {799, 599, 23, 9, 0},     {799, 599, 73, 57, 0},    {799, 599, 74, 9, -1},    {799, 599, 23, 58, -1},
      {799, 599, 22, 9, -1},    {799, 599, 81, 9, 1},     {799, 599, 131, 57, 1},   {799, 599, 132, 30, -1},
      {799, 599, 716, 15, 6},   {799, 599, 755, 51, 6},   {799, 599, 756, 51, -1},  {799, 599, 72, 139, 30},
      {799, 599, 754, 525, 30}, {799, 599, 755, 300, -1}, {799, 599, 400, 526, -1}, {799, 599, 72, 500, 24},
      {799, 599, 73, 500, 30},  {799, 599, 690, 558, 23}, {799, 599, 793, 593, 23}, {799, 599, 794, 593, -1},
      {799, 599, 690, 594, -1}, {799, 599, 124, 576, 31}, {799, 599, 323, 591, 31}, {799, 599, 324, 591, -1},
      {799, 599, 124, 592, -1},
      // 1024 x 768: each corner scaled by itself, truncated.
      {1024, 768, 29, 11, 0},    {1024, 768, 93, 73, 0},    {1024, 768, 94, 11, -1},   {1024, 768, 29, 74, -1},
      {1024, 768, 28, 11, -1},   {1024, 768, 103, 11, 1},   {1024, 768, 168, 73, 1},   {1024, 768, 169, 40, -1},
      {1024, 768, 917, 19, 6},   {1024, 768, 967, 65, 6},   {1024, 768, 968, 65, -1},  {1024, 768, 917, 66, -1},
      {1024, 768, 57, 211, 8},   {1024, 768, 87, 237, 8},   {1024, 768, 88, 211, -1},  {1024, 768, 57, 238, -1},
      {1024, 768, 48, 456, 11},  {1024, 768, 86, 488, 11},  {1024, 768, 87, 456, -1},  {1024, 768, 48, 489, -1},
      {1024, 768, 92, 615, 24},  {1024, 768, 93, 615, 30},  {1024, 768, 92, 178, 30},  {1024, 768, 966, 673, 30},
      {1024, 768, 967, 400, -1}, {1024, 768, 500, 674, -1}, {1024, 768, 884, 715, 23}, {1024, 768, 1016, 760, 23},
      {1024, 768, 1017, 760, -1}, {1024, 768, 884, 761, -1}, {1024, 768, 158, 738, 31}, {1024, 768, 414, 758, 31},
      {1024, 768, 415, 758, -1}, {1024, 768, 158, 759, -1},
      // A client of one pixel has no rectangle with an inside.
      {1, 1, 0, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CQuilletView::HitTest(QPoint(c.x, c.y), QSize(c.w, c.h)), c.index)
        << c.w << "x" << c.h << " at " << c.x << "," << c.y;
  }
}

// The library as the dispatch reaches it, each call written down.
class MouseExports : public NullExports {
 public:
  // Calls in the order they arrived, so comparing the whole list checks order and absence as well
  // as arguments.
  Calls calls;
  // Result of `MySetSaveFlag`: with -1 the view refuses to start, with 0 the new samples are
  // appended and the run begins.
  int saveFlag = 0;
  // Result of `MyChangeLanguage`: 0 stands for a cancelled choice, 1 for a language chosen.
  int language = 0;
  // Nonzero makes `MySettingRange` hand back -5..50; 0 plays the cancelled dialog.
  int rangeResult = 1;
  // Text handed back by the title dialog. Empty means cancelled, since the return value is derived
  // from it.
  QString title;
  void Log(const QString& call) { calls.push_back(call.toStdString()); }
  // Empties the log while returning it, so a comparison sees just the calls made since the
  // previous `Take`. Calls a test does not care about must be taken away before the step it
  // checks.
  Calls Take() { return std::exchange(calls, {}); }

  int MySetSaveFlag(QWidget*) override {
    Log(QStringLiteral("SetSaveFlag"));
    return saveFlag;
  }
  void MyStartAllDevice(int flag) override { Log(QStringLiteral("StartAllDevice %1").arg(flag)); }
  void MyStopAllDevice(int flag) override { Log(QStringLiteral("StopAllDevice %1").arg(flag)); }
  void MyClearCurrentBuffer() override { Log(QStringLiteral("ClearCurrentBuffer")); }
  void MyClearExperimentBuffer(int kind, int slot) override {
    Log(QStringLiteral("ClearExperimentBuffer %1 %2").arg(kind).arg(slot));
  }
  int MySettingRange(QWidget*, int id, float* minimum, float* maximum, QString name, QString unit) override {
    // Logged before the two values are overwritten, so the entry shows the range the view passed
    // in. Name and unit go through one `arg` call, which keeps a percent sign in the name from
    // being taken as a place for the unit.
    Log(QStringLiteral("SettingRange %1 %2 %3 %4 %5").arg(id).arg(*minimum).arg(*maximum).arg(name, unit));
    if (rangeResult != 0) {
      *minimum = -5.0f;
      *maximum = 50.0f;
    }
    return rangeResult;
  }
  int MyChangeLanguage(QWidget*) override {
    Log(QStringLiteral("ChangeLanguage"));
    return language;
  }
  int MySetTitleDialog(QWidget*, QString* out, QString shown) override {
    // The entry carries the title the view passed for display, not the one about to be returned.
    Log(QStringLiteral("SetTitleDialog ") + shown);
    *out = title;
    // `out` is written even on a cancel, so the view has to go by the return value to keep the old
    // title.
    return title.isEmpty() ? 0 : 1;
  }
  void MyMessageDialog(QWidget*, int a, int b, QString line1, QString line2, QString line3) override {
    Log(QStringLiteral("MessageDialog %1 %2 %3|%4|%5").arg(a).arg(b).arg(line1, line2, line3));
  }
  void MyReplayControl(QWidget*) override { Log(QStringLiteral("ReplayControl")); }
  void MyShowMemoryInfo(int flag, int slot, int kind) override {
    Log(QStringLiteral("ShowMemoryInfo %1 %2 %3").arg(flag).arg(slot).arg(kind));
  }
  void MyStopMemoryData(int flag, int slot, int kind) override {
    Log(QStringLiteral("StopMemoryData %1 %2 %3").arg(flag).arg(slot).arg(kind));
  }
  void MyAllEventCheck() override { Log(QStringLiteral("AllEventCheck")); }
  int MyConnectDevice(int tab) override {
    Log(QStringLiteral("ConnectDevice %1").arg(tab));
    return 0;
  }
  void MyCameraManager(QWidget*) override { Log(QStringLiteral("CameraManager")); }
  int MyFileExperiment(int mode, QString path, int save, int kind) override {
    // Just the file name is logged, because the directory is a temporary one and differs from run
    // to run. No file is written, yet the call reports success.
    Log(QStringLiteral("FileExperiment %1 %2 %3 %4").arg(mode).arg(QFileInfo(path).fileName()).arg(save).arg(kind));
    return 1;
  }
};

// A worker that never runs: the store stays as the test leaves it.
class ParkedWorker : public CMyGlobalProc {
 public:
  using CMyGlobalProc::CMyGlobalProc;
  bool Start(QWidget*) override { return true; }
};

// Copies the text together with its terminating zero, hence the + 1. The target must have room for
// both; the length is taken from the text alone.
void Put16(char16_t* target, const char16_t* text) { std::char_traits<char16_t>::copy(target, text, std::char_traits<char16_t>::length(text) + 1); }

// Fixture with a 1024 x 768 frame over one experiment of two sensors and three devices. The
// members refer to one another, so their order matters for construction and for destruction.
class MouseTest : public ::testing::Test {
 protected:
  // The frame gets a factory instead of a worker, which lets the parked worker take the place of
  // the sampling thread.
  MouseTest()
      : global_(library_),
        store_(global_.Buffer),
        frame_(global_, [](CMyGlobal& g) { return std::make_unique<ParkedWorker>(g); }) {}

  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Set before the frame is created and removed in `TearDown`. The file lies in the test's own
    // directory, so stored settings do not pass from one test to the next.
    qputenv("VELTRIN_REGISTRY", dir_.filePath(QStringLiteral("registry.ini")).toUtf8());
    tessaro::LibraryBuffer& b = global_.Buffer;
    // Stop count 100 and two sensors. This is the first experiment in the store, which is why
    // `Current` can use index 0.
    const int e = store_.Add(100, 2);
    const char16_t* names[] = {u"Voltage", u"Temperature"};
    const char16_t* units[] = {u"V", u"C"};
    for (int s = 0; s < 2; ++s) {
      tessaro::ExperimentSensor& sensor = *store_.Experiment(e).Sensors[s];
      // The ids 1 and 2, the names, the units and the range 0..10 come back in the logged
      // `SettingRange` entries, so a change here changes the expected strings below.
      sensor.SensorId = s + 1;
      // The base range is set together with the shown range: the reset button is expected to bring
      // the range back to 10 after a zoom.
      sensor.RangeMin = sensor.BaseMin = 0.0f;
      sensor.RangeMax = sensor.BaseMax = 10.0f;
      Put16(sensor.SensorName, names[s]);
      Put16(sensor.Unit, units[s]);
      Put16(sensor.Label, s == 0 ? u"Connect it to input A." : u"Keep it dry.");
    }
    Put16(store_.Experiment(e).Name, u"Experiment");
    // The interface in slot 0 and the USB sensors in slot 2, two channels each.
    for (int slot = 0; slot < 3; ++slot) {
      auto device = std::make_unique<tessaro::DeviceInfo>();
      // Slot 1 has no channels in use. Slots 0 and 2 count two, although three are allocated, so a
      // loop that runs past the count changes an id the tests look at.
      device->ChannelCount = slot == 1 ? 0 : 2;
      for (int c = 0; c < 3; ++c) device->Channels.push_back(new tessaro::ChannelInfo(tessaro::ChannelInfo::Live()));
      // Slot and channel can be read from the id: slot 2 holds 21, 22 and 23.
      for (int c = 0; c < 3; ++c) device->Channels[c]->SensorId = 10 * slot + c + 1;
      // The store gets a plain pointer while `devices_` keeps the ownership. Moving the
      // `unique_ptr` afterwards leaves the object where it is, so the stored pointer stays valid.
      b.ExperimentStore->Devices.push_back(device.get());
      devices_.push_back(std::move(device));
    }
    // State 1 goes with the device in slot 0 and state 2 with slot 2, as the mascot test shows.
    b.DeviceManagerState = 1;
    ASSERT_TRUE(frame_.Create());
    frame_.Widget()->resize(1024, 768);
    frame_.Widget()->show();
    // Events are sent to the native window, so it has to exist and be exposed before the first
    // click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.Widget()));
    // The helpers compute points from the view's size but send them to the window. That works only
    // while the view fills the whole client area.
    ASSERT_EQ(View().Widget()->size(), QSize(1024, 768));
    // The paint marks the sensors present.
    View().Compose(View().Widget()->size());
  }
  void TearDown() override {
    // Tests may end with unsaved data or a run still going; both are put back before the window is
    // destroyed.
    frame_.UnsavedData = 0;
    platform::StoreRelease(global_.Buffer.RunState, 0);
    frame_.DestroyWindow();
    // The store's device pointers are dropped before the devices go. `devices_` is declared after
    // `store_` and so is destroyed first, which would leave the store with dangling pointers.
    global_.Buffer.ExperimentStore->Devices.clear();
    for (auto& d : devices_) {
      // The channels were allocated with plain `new` and the device holds bare pointers, so they
      // are deleted here by hand.
      for (auto* c : d->Channels) delete c;
    }
    qunsetenv("VELTRIN_REGISTRY");
  }

  CQuilletView& View() { return *frame_.View(); }
  // Fixed to index 0 and independent of `CurrentExperiment`, so it still works in tests that set
  // the current experiment to -1.
  tessaro::Experiment& Current() { return store_.Experiment(0); }
  QWindow* Window() { return frame_.Widget()->windowHandle(); }
  // Middle of a hot rectangle in client pixels. At 1024 x 768 rectangle 0 covers 29..93 by 11..73,
  // so its centre is 61,42.
  QPoint Centre(int index) {
    return CQuilletView::ScaleRect(CQuilletView::kHotRects[index], View().Widget()->size()).center();
  }
  // Turns fractions of the plot, counted from its top left corner, into a client point. The
  // margins inside the data area are fixed pixel counts and do not scale. For a data area of
  // 92..966 by 178..673 the plot starts at 175,181 and measures 790 x 446, so 0.5, 0.5 gives
  // 570,404. The cast truncates, which is why tests on derived positions allow a tolerance.
  QPoint PlotPoint(double fx, double fy) {
    const QRect r = CQuilletView::ScaleRect(CQuilletView::kHotRects[CQuilletView::kDataArea], View().Widget()->size());
    const QRect p(QPoint(r.left() + 83, r.top() + 3), QPoint(r.right() + 1 - 3, r.bottom() + 1 - 48));
    return QPoint(p.left() + static_cast<int>(p.width() * fx), p.top() + static_cast<int>(p.height() * fy));
  }
  // Mouse events as the window system gives them (the view lies at the window's origin).
  void Click(QPoint at) { QTest::mouseClick(Window(), Qt::LeftButton, {}, at); }
  void Press(QPoint at) { QTest::mousePress(Window(), Qt::LeftButton, {}, at); }
  void Release(QPoint at) { QTest::mouseRelease(Window(), Qt::LeftButton, {}, at); }
  void Move(QPoint at) { QTest::mouseMove(Window(), at); }
  // The sequence contains ordinary presses besides the double-click event, so an action bound to
  // both would show up twice.
  void DoubleClick(QPoint at) { QTest::mouseDClick(Window(), Qt::LeftButton, {}, at); }
  // Sets the counts alone and leaves the sample values as they are. Experiment and sensors get the
  // same count because tests read it back from either place.
  void SetData(int count) {
    Current().DataCount = count;
    for (auto* s : Current().Sensors) s->DataCount = count;
  }

  QTemporaryDir dir_;
  MouseExports library_;
  CMyGlobal global_;
  HandStore store_;
  // Owns the devices, but not their channels, which `TearDown` deletes.
  std::vector<std::unique_ptr<tessaro::DeviceInfo>> devices_;
  // Declared last and therefore destroyed first, while the global state, the store and the library
  // it works on still exist.
  CMainFrame frame_;
};

TEST_F(MouseTest, PressShowsPressedAndHoverFollowsTheMouse) {
  CQuilletView& v = View();
  Move(Centre(1));
  // The hover buttons use 0 for normal, 1 for under the mouse and 2 for pressed.
  EXPECT_EQ(v.ButtonState[1], 1);
  // Straight onto a button of lower index: the first one keeps its highlight.
  Move(Centre(0));
  EXPECT_EQ(v.ButtonState[0], 1);
  EXPECT_EQ(v.ButtonState[1], 1);
  // The other way round the first one goes back to normal.
  Move(Centre(1));
  EXPECT_EQ(v.ButtonState[0], 0);
  EXPECT_EQ(v.ButtonState[1], 1);
  Move(QPoint(600, 150));  // over no button
  EXPECT_EQ(v.ButtonState[1], 0);
  // The pressed look lasts until the mouse moves.
  Press(Centre(16));
  EXPECT_EQ(v.ButtonState[16], 2);
  Release(Centre(16));
  EXPECT_EQ(v.ButtonState[16], 2);
  // One pixel further is still on button 16, so the state falls from pressed to highlighted and
  // not to normal.
  Move(Centre(16) + QPoint(1, 0));
  EXPECT_EQ(v.ButtonState[16], 1);
  // During a drag in the data area the hover states stay.
  Press(PlotPoint(0.5, 0.5));
  // The press in the data area captures the mouse, so the following move reaches the view as part
  // of the drag even though it lies over button 0.
  EXPECT_EQ(platform::CWnd::GetCapture(), &v);
  Move(Centre(0));
  EXPECT_EQ(v.ButtonState[0], 0);
  Release(Centre(0));
  EXPECT_EQ(platform::CWnd::GetCapture(), nullptr);
  // Presence flags and sprites of the wide buttons are not hover states.
  Move(Centre(20));
  EXPECT_EQ(v.ButtonState[20], 1);
  Move(QPoint(600, 150));
  EXPECT_EQ(v.ButtonState[20], 1);
}

TEST_F(MouseTest, ModeButtonsKeepOrClearTheTool) {
  struct Case {
    int button, toolBefore, mode, toolAfter;
  };
  // Button 16 selects mode 0 and keeps the tool, shown with two different tools. Buttons 17, 18
  // and 19 select modes 1, 2 and 3 and set the tool to 0.
  for (const Case& c : {Case{16, 2, 0, 2}, Case{17, 2, 1, 0}, Case{18, 3, 2, 0}, Case{19, 1, 3, 0}, Case{16, 1, 0, 1}}) {
    View().GraphTool = c.toolBefore;
    // A starting mode that differs from the expected one, except for button 18, where the row
    // shows just that the tool is cleared.
    View().DisplayMode = 2;
    Click(Centre(c.button));
    EXPECT_EQ(View().DisplayMode, c.mode) << c.button;
    EXPECT_EQ(View().GraphTool, c.toolAfter) << c.button;
  }
  // The tool buttons react in every mode.
  for (int tool = 1; tool <= 3; ++tool) {
    // Buttons 8, 9 and 10 select tools 1, 2 and 3.
    Click(Centre(7 + tool));
    EXPECT_EQ(View().GraphTool, tool);
  }
  EXPECT_TRUE(library_.Take().empty());
}

TEST_F(MouseTest, ToolsByMouseAtScaledPoints) {
  SetData(100);
  CQuilletView& v = View();
  // The reset button returns to the default window, so the defaults are set along with the current
  // window.
  v.WindowStart = v.DefaultWindowStart = 0;
  v.WindowCount = v.DefaultWindowCount = 100;
  // Zoom box from the left quarter to the middle, a fifth to four fifths down.
  Click(Centre(8));
  Press(PlotPoint(0.25, 0.2));
  EXPECT_EQ(v.ZoomDragging, 1);
  Move(PlotPoint(0.4, 0.5));
  Move(PlotPoint(0.5, 0.8));
  Release(PlotPoint(0.5, 0.8));
  EXPECT_EQ(v.ZoomDragging, 0);
  // The box starts a quarter into 100 samples and ends at half, giving a start near 25 and a count
  // near 25. Pixel rounding accounts for the tolerance of one.
  EXPECT_NEAR(v.WindowStart, 24, 1);
  EXPECT_NEAR(v.WindowCount, 25, 1);
  // Values run upward while pixels run downward: a fifth down from the top of 0..10 is 8, four
  // fifths down is 2.
  EXPECT_NEAR(Current().Sensors[0]->RangeMin, 2.0f, 0.1f);
  EXPECT_NEAR(Current().Sensors[0]->RangeMax, 8.0f, 0.1f);
  // Reset, then zoom out: the window grows once per sensor in one press.
  Click(Centre(7));
  EXPECT_EQ(v.GraphTool, 0);
  EXPECT_EQ(v.WindowCount, 100);
  EXPECT_FLOAT_EQ(Current().Sensors[0]->RangeMax, 10.0f);
  Click(Centre(9));
  Click(PlotPoint(0.5, 0.5));
  // Two sensors give two steps of a fifth each, with the right end held at 100: the count goes
  // 100, 120, 144 and the start 0, -20, -44.
  EXPECT_EQ(v.WindowStart, -44);
  EXPECT_EQ(v.WindowCount, 144);
  // Pan: the closed hand while held, the curves follow a diagonal move.
  Click(Centre(7));
  Click(Centre(10));
  Press(PlotPoint(0.5, 0.5));
  // Tool 3 turns into 4 while the button is held and returns to 3 on release.
  EXPECT_EQ(v.GraphTool, 4);
  EXPECT_EQ(v.ShownCursor(), 159);
  Move(PlotPoint(0.7, 0.7));
  Release(PlotPoint(0.7, 0.7));
  EXPECT_EQ(v.GraphTool, 3);
  // The curves moved right and down with the mouse. Earlier positions come into view on the left
  // and higher values at the top.
  EXPECT_LT(v.WindowStart, 0);
  EXPECT_GT(Current().Sensors[0]->RangeMax, 10.0f);
  EXPECT_EQ(platform::CWnd::GetCapture(), nullptr);
  // Refused while running: zoom out changes nothing.
  Click(Centre(7));
  Click(Centre(9));
  // The tool is chosen before the run starts, so it is the press in the plot that is refused. The
  // count stays at the 100 the reset restored.
  platform::StoreRelease(global_.Buffer.RunState, 1);
  Click(PlotPoint(0.5, 0.5));
  EXPECT_EQ(v.WindowCount, 100);
}

TEST_F(MouseTest, ExitOnlyRequestsAndTheFrameTimerCloses) {
  const int mode = View().DisplayMode;
  // The click delivers pending events too: a tick of the frame's timer among them would take
  // the request before it is seen. The timer stands still until then.
  frame_.KillTimer(CMainFrame::kEventTimer);
  Click(Centre(5));
  // The click leaves a request and nothing more. The window must outlive its own mouse handler, so
  // the destruction is left to the frame's timer.
  EXPECT_EQ(frame_.ExitRequest, 1);
  EXPECT_FALSE(frame_.Destroyed());
  EXPECT_EQ(View().DisplayMode, mode);
  EXPECT_TRUE(library_.Take().empty());
  frame_.SetTimer(CMainFrame::kEventTimer, 200);
  // The wait processes events, which lets the timer tick. The deadline turns a request that is not
  // taken into a failure instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!frame_.Destroyed() && std::chrono::steady_clock::now() < deadline) QTest::qWait(20);
  EXPECT_TRUE(frame_.Destroyed());
  EXPECT_EQ(frame_.ExitRequest, 0);
}

TEST_F(MouseTest, StopWithThirtySamplesLeavesTheTableAtTheNewest) {
  SetData(30);
  platform::StoreRelease(global_.Buffer.RunState, 1);
  // The run was started by setting the flag, not by the button, so the caption and the Replay
  // state of a running view are set by hand.
  View().ButtonCaption[0] = QStringLiteral("Stop");
  View().ButtonState[23] = 0;
  Click(Centre(20));
  EXPECT_EQ(global_.Buffer.RunState, 0);
  EXPECT_EQ(View().ButtonCaption[0], QStringLiteral("Start"));
  EXPECT_EQ(View().ButtonState[20], 1);
  EXPECT_EQ(View().ButtonState[23], 1) << "Replay shown outside logger-memory mode";
  EXPECT_FALSE(View().IsTimerRunning(CQuilletView::kViewTimer));
  EXPECT_EQ(library_.Take(), Calls{"StopAllDevice 0"});
  // The table shows numbers 17 to 29; one drag step upward shows 18 to 30.
  Click(Centre(19));
  // Rows count from 0 and sample numbers from 1. Thirteen rows starting at row 16 show 17 to 29,
  // one short of the 30 samples.
  EXPECT_EQ(View().TableFirstRow() + 1, 17);
  Press(PlotPoint(0.5, 0.6));
  Move(PlotPoint(0.5, 0.4));
  Release(PlotPoint(0.5, 0.4));
  EXPECT_EQ(View().TableFirstRow() + 1, 18);
  EXPECT_EQ(View().TableFirstRow() + 13, 30);
}

TEST_F(MouseTest, StartAsTheButton) {
  // A refused start (cancelled save choice) changes nothing.
  SetData(5);
  // With samples present the view asks the library how to save before it starts; -1 makes that
  // answer a refusal.
  library_.saveFlag = -1;
  int boxes = 0;
  const platform::ScopedModalHook answer([&](platform::CDialog& d) {
    ++boxes;
    // The reference cast throws if a dialog of another kind opens, so the hook also checks that it
    // is a message box.
    dynamic_cast<platform::CMessageBox&>(d).Answer(platform::IDOK);
  });
  Click(Centre(20));
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(View().ButtonCaption[0], QStringLiteral("Start"));
  EXPECT_FALSE(View().IsTimerRunning(CQuilletView::kViewTimer));
  EXPECT_EQ(frame_.UnsavedData, 0);
  EXPECT_EQ(global_.Buffer.RunState, 0);
  // Appended: the run starts, the Stop caption, the timer, Replay hidden, data unsaved.
  library_.Take();
  library_.saveFlag = 0;
  // Replay is made visible first, so that the 0 expected below comes from the start itself.
  View().ButtonState[23] = 1;
  Click(Centre(20));
  EXPECT_EQ(global_.Buffer.RunState, 1);
  EXPECT_EQ(View().ButtonCaption[0], QStringLiteral("Stop"));
  EXPECT_TRUE(View().IsTimerRunning(CQuilletView::kViewTimer));
  EXPECT_EQ(View().ButtonState[23], 0);
  EXPECT_EQ(frame_.UnsavedData, 1);
  // The save choice comes first, then the clearing of the current buffer, then the devices. The
  // `Take` above removed the entries of the refused start.
  EXPECT_EQ(library_.Take(), (Calls{"SetSaveFlag", "ClearCurrentBuffer", "StartAllDevice 0"}));
}

TEST_F(MouseTest, ClearOffersTheSaveAndKeepsWhatWasNotSaved) {
  struct Case {
    const char* name;
    // Serves as the flag's value and as the number of questions expected: with 0 the view does not
    // ask.
    int unsaved;
    int answer;        // to "It saves a data?"
    bool fileChosen;   // in the save dialog
    int dataAfter;
    int unsavedAfter;
    Calls calls;
  };
  const Case cases[] = {
      {"right after a load", 0, 0, false, 30, 0, {}},
      {"answered No", 1, platform::IDNO, false, 0, 0, {"ClearExperimentBuffer 0 0"}},
      {"saved", 1, platform::IDYES, true, 0, 0, {"FileExperiment 0 run.vxk 1 2", "ClearExperimentBuffer 0 0"}},
      {"save cancelled", 1, platform::IDYES, false, 30, 1, {}},
  };
  // Data leaves the store after No or after a completed save. With nothing marked unsaved the
  // click keeps the 30 samples and calls nothing, and a cancelled file dialog keeps both the
  // samples and the unsaved mark.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetData(30);
    frame_.UnsavedData = c.unsaved;
    // Caption, dial and Replay get values other than the reset ones, so the checks after the click
    // can tell that they were reset.
    View().ButtonState[23] = 1;
    View().ButtonState[25] = 4;
    View().TimeCaption = QStringLiteral("00:06.00");
    int questions = 0;
    const platform::ScopedModalHook boxes([&](platform::CDialog& d) {
      ++questions;
      dynamic_cast<platform::CMessageBox&>(d).Answer(c.answer);
    });
    const platform::ScopedFileDialogHook files([&](platform::CFileDialog& d) {
      if (c.fileChosen) {
        d.Answer(dir_.filePath(QStringLiteral("run.vxk")));
      } else {
        d.Cancel();
      }
    });
    Click(Centre(21));
    EXPECT_EQ(questions, c.unsaved);
    EXPECT_EQ(Current().DataCount, c.dataAfter);
    EXPECT_EQ(Current().Sensors[0]->DataCount, c.dataAfter);
    EXPECT_EQ(frame_.UnsavedData, c.unsavedAfter);
    // In the saved case the file call has to precede the clearing, or the samples would be gone
    // before they were written.
    EXPECT_EQ(library_.Take(), c.calls);
    // Caption, dial and Replay button are reset in every case.
    EXPECT_EQ(View().TimeCaption, QStringLiteral("0.0"));
    EXPECT_EQ(View().ButtonState[25], 0);
    EXPECT_EQ(View().ButtonState[23], 0);
    EXPECT_EQ(global_.Buffer.BusyFlag, 0);
  }
  // Nothing while running.
  SetData(30);
  frame_.UnsavedData = 1;
  platform::StoreRelease(global_.Buffer.RunState, 1);
  View().TimeCaption = QStringLiteral("x");
  // With a run going the click is ignored as a whole: even the caption, which is otherwise reset
  // in each case, keeps its marker.
  Click(Centre(21));
  EXPECT_EQ(View().TimeCaption, QStringLiteral("x"));
  EXPECT_EQ(Current().DataCount, 30);
}

TEST_F(MouseTest, LoadHoldsTheBusyFlagAndShowsReplay) {
  for (const int count : {0, 12}) {
    SetData(count);
    View().ButtonState[23] = 0;
    // -1 is neither flag value, so the check below fails if the dialog never opened.
    int busy = -1;
    const platform::ScopedFileDialogHook files([&](platform::CFileDialog& d) {
      busy = global_.Buffer.BusyFlag;
      EXPECT_TRUE(d.IsOpenDialog());
      d.Cancel();
    });
    Click(Centre(0));
    EXPECT_EQ(busy, 1) << "the worker stays out while the store is replaced";
    EXPECT_EQ(global_.Buffer.BusyFlag, 0);
    // The dialog is cancelled, so the count is unchanged and Replay follows the data already
    // present: shown for 12 samples, hidden for 0.
    EXPECT_EQ(View().ButtonState[23], count != 0 ? 1 : 0);
  }
  // Without a current experiment nothing opens.
  global_.Buffer.CurrentExperiment = -1;
  const platform::ScopedFileDialogHook none([](platform::CFileDialog&) { ADD_FAILURE() << "a dialog opened"; });
  Click(Centre(0));
}

TEST_F(MouseTest, CollectAndReplayByMemoryModeAndKind) {
  struct Case {
    int button, kind;
    float interval;
    int memoryMode, model, count;
    // For button 22, kind 0 with interval 0.004 and memory mode 1 asks for the memory info, and
    // kind 2 checks the events. For button 23, mode 2 stops the transfer, and mode 0 replays if
    // there are samples. The first logged number depends on the model: 0 for model 1, but 1 for
    // model 3 in the info call and for model 2 in the stop call.
    Calls calls;
    int memoryModeAfter;
  };
  const Case cases[] = {
      {22, 0, 0.004f, 1, 1, 0, {"ShowMemoryInfo 0 0 0"}, 1},
      {22, 0, 0.004f, 1, 3, 0, {"ShowMemoryInfo 1 0 0"}, 1},
      {22, 0, 0.004f, 0, 1, 0, {}, 0},
      {22, 0, 0.2f, 1, 1, 0, {}, 1},
      {22, 2, 0.2f, 0, 1, 0, {"AllEventCheck"}, 0},
      {22, 1, 0.004f, 1, 1, 0, {}, 1},
      {23, 0, 0.2f, 0, 1, 5, {"ReplayControl"}, 0},
      {23, 0, 0.2f, 0, 1, 0, {}, 0},
      {23, 0, 0.004f, 2, 1, 0, {"StopMemoryData 0 0 0"}, 1},
      {23, 0, 0.004f, 2, 2, 0, {"StopMemoryData 1 0 0"}, 1},
      {23, 0, 0.004f, 1, 1, 5, {}, 1},
  };
  tessaro::LiveData& live = store_.Live();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << " kind " << c.kind << " memory " << c.memoryMode);
    live.ExperimentKind = c.kind;
    live.Interval = c.interval;
    live.MemoryMode = c.memoryMode;
    // An arbitrary nonzero value, so that a reset of the transfer counters can be told from
    // counters left alone.
    live.MemoryDone = live.MemoryTotal = 7;
    devices_[0]->Model = c.model;
    SetData(c.count);
    Click(Centre(c.button));
    EXPECT_EQ(library_.Take(), c.calls);
    EXPECT_EQ(live.MemoryMode, c.memoryModeAfter);
    // Stopping a transfer, button 23 in mode 2, is the one case that zeroes the counters; it also
    // takes the mode from 2 back to 1.
    const int transfer = c.memoryMode == 2 && c.button == 23 ? 0 : 7;
    EXPECT_EQ(live.MemoryDone, transfer);
    EXPECT_EQ(live.MemoryTotal, transfer);
  }
  // Without a current experiment none of them reaches the library.
  global_.Buffer.CurrentExperiment = -1;
  // Mode 2 would make button 23 stop a transfer, so the empty log shows that the missing
  // experiment is what holds it back.
  live.MemoryMode = 2;
  for (int button : {22, 23, 31}) Click(Centre(button));
  EXPECT_TRUE(library_.Take().empty());
}

TEST_F(MouseTest, TitleTakesTheDialogsTextCutBeforeAPair) {
  // One character made of two UTF-16 units. A title keeps at most 127 units: 126 letters plus the
  // pair would need 128, so the whole pair is dropped, while 125 plus the pair fits exactly.
  const QString pair = QString::fromUtf16(u"\U0001F600");
  struct Case {
    QString returned, name;
  };
  const Case cases[] = {
      {QStringLiteral("Pendulum"), QStringLiteral("Pendulum")},
      {QString(), QStringLiteral("Pendulum")},  // cancelled: nothing changes
      {QString(200, QLatin1Char('x')), QString(127, QLatin1Char('x'))},
      {QString(126, QLatin1Char('y')) + pair, QString(126, QLatin1Char('y'))},
      {QString(125, QLatin1Char('z')) + pair, QString(125, QLatin1Char('z')) + pair},
  };
  // The rows build on one another: the cancelled one expects the name the row before it left
  // behind.
  for (const Case& c : cases) {
    library_.title = c.returned;
    // Read before the click, which may replace it; the log entry must show the old name.
    const QString before = QString::fromUtf16(Current().Name);
    Click(Centre(6));
    EXPECT_EQ(library_.Take(), Calls{("SetTitleDialog " + before).toStdString()});
    EXPECT_EQ(QString::fromUtf16(Current().Name), c.name);
    EXPECT_EQ(View().TitleCaption, c.name);
  }
  global_.Buffer.CurrentExperiment = -1;
  Click(Centre(6));
  EXPECT_TRUE(library_.Take().empty());
}

TEST_F(MouseTest, RealDoubleClicksActOnce) {
  CQuilletView& v = View();
  // Sensor label A: the press does nothing, the double-click opens the range dialog once.
  Click(Centre(11));
  EXPECT_TRUE(library_.Take().empty());
  DoubleClick(Centre(11));
  // One entry means the ordinary presses within the double-click did not open the dialog as well.
  // The id, range, name and unit come from the fixture's first sensor.
  EXPECT_EQ(library_.Take(), Calls{"SettingRange 1 0 10 Voltage V"});
  EXPECT_FLOAT_EQ(Current().Sensors[0]->RangeMin, -5.0f);
  EXPECT_FLOAT_EQ(Current().Sensors[0]->RangeMax, 50.0f);
  // A cancelled range dialog leaves the range.
  library_.rangeResult = 0;
  DoubleClick(Centre(12));
  EXPECT_EQ(library_.Take(), Calls{"SettingRange 2 0 10 Temperature C"});
  EXPECT_FLOAT_EQ(Current().Sensors[1]->RangeMax, 10.0f);
  // The mascot's language export, once.
  DoubleClick(Centre(24));
  EXPECT_EQ(library_.Take(), Calls{"ChangeLanguage"});
  // Sensor icon B: the usage text and the reminder.
  DoubleClick(Centre(27));
  EXPECT_EQ(library_.Take(), Calls{"MessageDialog 0 0 Keep it dry.|Please check the usage of this sensor.|"});
  // Zoom out grows the window once (two sensors: twice in one press).
  SetData(100);
  v.WindowStart = 0;
  v.WindowCount = 100;
  Click(Centre(9));
  DoubleClick(PlotPoint(0.5, 0.5));
  // The same figures as for a single press, so the second click of the pair added no further step.
  EXPECT_EQ(v.WindowStart, -44);
  EXPECT_EQ(v.WindowCount, 144);
  EXPECT_EQ(platform::CWnd::GetCapture(), nullptr);
  // Start once: not started and stopped again.
  SetData(0);
  DoubleClick(Centre(20));
  EXPECT_EQ(global_.Buffer.RunState, 1);
  EXPECT_EQ(v.ButtonCaption[0], QStringLiteral("Stop"));
  // `SetSaveFlag` is missing here because there are no samples to decide about. A second toggle
  // would add a `StopAllDevice` entry.
  EXPECT_EQ(library_.Take(), (Calls{"ClearCurrentBuffer", "StartAllDevice 0"}));
}

TEST_F(MouseTest, MascotClearsTheSensorIdsOnlyAfterAChoice) {
  struct Case {
    int state, language;
    // State 2 clears slot 2 and state 1 clears slot 0, in both cases only if a language was
    // chosen. State 0 clears none.
    int clearedSlot;  // -1: none
  };
  for (const Case& c : {Case{2, 0, -1}, Case{2, 1, 2}, Case{1, 1, 0}, Case{0, 1, -1}}) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " chosen " << c.language);
    for (int slot = 0; slot < 3; ++slot)
      for (int ch = 0; ch < 3; ++ch) devices_[slot]->Channels[ch]->SensorId = 10 * slot + ch + 1;
    global_.Buffer.DeviceManagerState = c.state;
    global_.Buffer.LanguageId = 1042;
    library_.language = c.language;
    // Removes what an earlier case stored, so a value found afterwards was written by this one.
    platform::Registry().DeleteValue(QString::fromUtf16(CQuilletApp::kProfileKey), QStringLiteral("Language"));
    QStringList boxes;
    const platform::ScopedModalHook answer([&](platform::CDialog& d) {
      auto& box = dynamic_cast<platform::CMessageBox&>(d);
      boxes << box.Text();
      box.Answer(platform::IDOK);
    });
    // Calls the handler directly, without window events, so the row tests the action alone.
    View().OnHotRectDblClk(24, Centre(24));
    EXPECT_EQ(library_.Take(), Calls{"ChangeLanguage"});
    for (int slot = 0; slot < 3; ++slot) {
      // Channels below the device's count only.
      for (int ch = 0; ch < 3; ++ch) {
        // In slot 2 the ids 21 and 22 become 0, while 23 lies past the channel count and stays.
        const bool cleared = slot == c.clearedSlot && ch < 2;
        EXPECT_EQ(devices_[slot]->Channels[ch]->SensorId, cleared ? 0 : 10 * slot + ch + 1) << slot << "/" << ch;
      }
    }
    const auto stored =
        platform::Registry().ReadInt(QString::fromUtf16(CQuilletApp::kProfileKey), QStringLiteral("Language"));
    EXPECT_EQ(stored.value_or(-1), c.language != 0 ? 1042 : -1);
    EXPECT_EQ(boxes.size(), c.language != 0 ? 1 : 0) << "the language-changed message";
  }
}

TEST_F(MouseTest, PopupMenusThroughTheHook) {
  SetData(10);
  // One entry per opened menu: its commands as id and text, and its screen position.
  std::vector<std::pair<QStringList, QPoint>> opened;
  int choice = 0;
  const platform::ScopedPopupMenuHook menus([&](platform::PopupMenuRun& run) {
    QStringList items;
    for (QAction* a : run.Menu()->actions()) {
      if (!a->isSeparator()) items << QStringLiteral("%1 %2").arg(a->data().toInt()).arg(a->text());
    }
    opened.emplace_back(items, run.Position());
    EXPECT_TRUE(run.Menu()->isVisible());
    // 0 is not a command id of these menus and stands for closing the menu without a choice.
    if (choice == 0) {
      run.Cancel();
    } else {
      EXPECT_TRUE(run.Choose(choice));
    }
  });
  // The save dialogs are told apart by their initial name, so the file name in the log shows which
  // format asked.
  const platform::ScopedFileDialogHook files(
      [&](platform::CFileDialog& d) { d.Answer(dir_.filePath(d.InitialName() == QStringLiteral("*.csv") ? QStringLiteral("a.csv") : QStringLiteral("a.vxk"))); });
  struct Case {
    int button, choice;
    Calls calls;
  };
  const Case cases[] = {
      {1, CMainFrame::kSaveVxk, {"FileExperiment 0 a.vxk 1 2"}},
      {1, CMainFrame::kSaveCsv, {"FileExperiment 2 a.csv 1 1"}},
      {1, 0, {}},
      {3, CMainFrame::kOption, {"ConnectDevice 1"}},
      {3, CMainFrame::kCamera, {"CameraManager"}},
      {3, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << " " << c.choice);
    opened.clear();
    // Set before the click, because the menu opens and the hook answers it while the click is
    // still being delivered.
    choice = c.choice;
    // Pressed off the centre: the menu opens at the press point, in screen pixels.
    const QPoint at = Centre(c.button) + QPoint(3, 2);
    Click(at);
    // An assertion, since the lines below read the first entry.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].second, View().ClientToScreen(at));
    const QStringList expected = c.button == 1 ? QStringList{QStringLiteral("32774 VXK Format..."),
                                                             QStringLiteral("32775 CSV Format...")}
                                               : QStringList{QStringLiteral("32771 Option"),
                                                             QStringLiteral("32772 Excel Automation"),
                                                             QStringLiteral("32773 Camera Manager")};
    EXPECT_EQ(opened[0].first, expected);
    EXPECT_EQ(library_.Take(), c.calls);
    // Menu 1 is the save menu and menu 0 the options menu; each must be hidden again once its run
    // is over.
    EXPECT_FALSE(frame_.PopupMenu(c.button == 1 ? 1 : 0)->isVisible());
  }
  // The save menu needs data, the options menu a current experiment.
  opened.clear();
  SetData(0);
  Click(Centre(1));
  EXPECT_TRUE(opened.empty());
  Click(Centre(3));
  EXPECT_EQ(opened.size(), 1u);
  // The count stays at 1 from the click before: without a current experiment the options menu does
  // not open a second time.
  global_.Buffer.CurrentExperiment = -1;
  Click(Centre(3));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(library_.Take().empty());
  // Ids outside the menus are not commands of the view.
  for (int id : {0, 32770, 32776}) EXPECT_FALSE(View().OnMenuCommand(id));
}

}  // namespace
}  // namespace quillet_test
