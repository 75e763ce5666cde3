// Modal dialogs answered through the test hook, message boxes, modeless windows and
// pages that hide on OK and Cancel and go when destroyed, and window timers.
#include <QLineEdit>
#include <QTimer>

#include <stdexcept>

#include "platform/windows/Button.h"
#include "platform/windows/Edit.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/tests/WindowsFixture.h"

namespace windows_test {
namespace {

using K = ControlKind;

// The second id is one higher, 1002. The same two ids place the controls in the template and find
// them again in the tests.
enum Id { kName = 1001, kMore };

// There is no WS_VISIBLE here, yet the modal tests find the dialog visible inside the hook, so
// DoModal itself must show it before the hook runs.
const DialogTemplate kAsk{
    900,
    "Ask",
    {0, 0, 160, 60},
    WS_POPUP | WS_CAPTION,
    {
        {kName, K::Edit, {5, 5, 100, 12}},
        {kMore, K::PushButton, {5, 25, 40, 14}, "More"},
        {IDOK, K::DefPushButton, {60, 40, 45, 14}, "OK"},
        {IDCANCEL, K::PushButton, {110, 40, 45, 14}, "Cancel"},
    }};

// Lacking WS_VISIBLE, the window stays hidden after Create until ShowWindow is called.
const DialogTemplate kWindow{901, "Window", {0, 0, 160, 60}, WS_POPUP | WS_CAPTION,
                             {{IDOK, K::DefPushButton, {60, 40, 45, 14}, "OK"},
                              {IDCANCEL, K::PushButton, {110, 40, 45, 14}, "Cancel"}}};

// WS_CHILD means it needs a parent window to be created in, and WS_VISIBLE leaves it shown without
// a ShowWindow call.
const DialogTemplate kPageTemplate{902, "", {0, 0, 50, 20}, WS_CHILD | WS_VISIBLE, {}};

// A dialog in the manner of the system's: fields in, fields out on OK only.
class AskDlg : public CDialog {
 public:
  explicit AskDlg(CWnd* parent = nullptr) : CDialog(kAsk, parent) {}

  QString Name = "before";
  bool initialised = false;
  // Makes OnInitDialog end the dialog with IDABORT, before DoModal would reach the hook.
  bool endInInit = false;
  int innerResult = 0;

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    initialised = true;
    GetDlgItem<CEdit>(kName)->SetWindowText(Name);
    // The inner dialog runs its whole modal life inside this click handler, so innerResult is set
    // by the time Click() returns to the caller.
    On(kMore, BN_CLICKED, [this] {
      AskDlg inner(this);
      innerResult = inner.DoModal();
    });
    if (endInInit) EndDialog(IDABORT);
    return true;
  }
  // The field is read before the base class ends the dialog, because the window and its controls
  // go with the modal run. Cancel has no such override, which is why it leaves Name alone.
  void OnOK() override {
    Name = GetDlgItemText(kName);
    CDialog::OnOK();
  }
};

TEST(ModalDialog, HookReceivesTheInitialisedDialogAndItsAnswerComesBack) {
  AskDlg dialog;
  dialog.Name = "start";
  bool sawInitialised = false;
  // The hook has to be in scope before DoModal, which calls it from inside the modal run. What it
  // learns goes into locals captured by reference and is checked after DoModal returns.
  ScopedModalHook hook([&](CDialog& d) {
    auto& ask = dynamic_cast<AskDlg&>(d);
    sawInitialised = ask.initialised && ask.IsWindowVisible() && ask.IsModal();
    EXPECT_EQ(ask.GetDlgItemText(kName), "start");
    auto* edit = dynamic_cast<QLineEdit*>(ask.GetDlgItem(kName)->Widget());
    // Selecting everything makes the typed keys replace "start"; otherwise they would be added to
    // it and Name could not come back as "typed".
    edit->selectAll();
    QTest::keyClicks(edit, "typed");
    // Return in the edit presses the default button, so the answer passes through OnOK, which
    // copies the field into Name.
    QTest::keyClick(edit, Qt::Key_Return);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(sawInitialised);
  EXPECT_EQ(dialog.Name, "typed");
  EXPECT_FALSE(dialog.HasWindow());  // the window goes with the modal run
}

TEST(ModalDialog, CancelLeavesTheFieldsAsTheyWere) {
  AskDlg dialog;
  ScopedModalHook hook([](CDialog& d) {
    d.SetDlgItemText(kName, "changed");
    // The key goes to the edit, not the dialog, so Escape also has to find its way up from a
    // control that holds text.
    QTest::keyClick(d.GetDlgItem(kName)->Widget(), Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.Name, "before");
}

TEST(ModalDialog, HookMayLeaveTheDialogToItsLoop) {
  AskDlg dialog;
  ScopedModalHook hook([](CDialog& d) {
    // A zero timer fires only once an event loop runs, so the hook returns with the dialog still
    // open and DoModal must enter its loop to get IDRETRY. The widget as context drops the
    // callback if the window is gone first.
    QTimer::singleShot(0, d.Widget(), [&d] { d.EndDialog(IDRETRY); });
  });
  EXPECT_EQ(dialog.DoModal(), IDRETRY);
}

TEST(ModalDialog, EndDialogDuringInitialisationReturnsAtOnceWithoutTheHook) {
  AskDlg dialog;
  dialog.endInInit = true;
  int hooked = 0;
  // The hook is installed only to count calls: a dialog that ended during initialisation must not
  // be handed to it.
  ScopedModalHook hook([&](CDialog&) { ++hooked; });
  EXPECT_EQ(dialog.DoModal(), IDABORT);
  EXPECT_EQ(hooked, 0);
}

// The same hook serves both dialogs by re-entering itself. The first call clicks More, the inner
// DoModal calls the hook a second time and gets IDCANCEL, and only then does the first call go on
// to end the outer dialog with IDOK.
TEST(ModalDialog, NestedModalDialogsEachReachTheHook) {
  AskDlg outer;
  std::vector<CDialog*> seen;
  ScopedModalHook hook([&](CDialog& d) {
    // Recorded before the size is tested, so the outer dialog sees 1 and the inner one 2. The
    // inner dialog is a local of the click handler, so its pointer is stale afterwards and only
    // seen[0] is compared.
    seen.push_back(&d);
    if (seen.size() == 1) {
      d.GetDlgItem<CButton>(kMore)->Click();  // opens the inner dialog; its hook call ends it
      d.EndDialog(IDOK);
    } else {
      d.EndDialog(IDCANCEL);
    }
  });
  EXPECT_EQ(outer.DoModal(), IDOK);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], &outer);
  EXPECT_EQ(outer.innerResult, IDCANCEL);
}

// With no result ever given, -1 keeps this ending apart from every button id.
TEST(ModalDialog, DestroyedWithoutEndDialogReturnsMinusOne) {
  AskDlg dialog;
  ScopedModalHook hook([](CDialog& d) { d.DestroyWindow(); });
  EXPECT_EQ(dialog.DoModal(), -1);
}

struct BoxCase {
  const char* name;
  unsigned style;
  std::vector<int> buttons;
  int escape;  // what Escape answers; 0 when it does nothing
};

class MessageBoxes : public ::testing::TestWithParam<BoxCase> {};

// Each style is tried with Escape first. Where Escape answers, the box is finished; where it does
// nothing, the box must still be visible, and Return then ends it so that MessageBox can return.
TEST_P(MessageBoxes, ButtonsEnterAndEscape) {
  const BoxCase& c = GetParam();
  std::vector<int> buttons;
  bool escapeIgnored = false;
  ScopedModalHook hook([&](CDialog& d) {
    auto& box = dynamic_cast<CMessageBox&>(d);
    buttons = box.Buttons();
    QTest::keyClick(box.Widget(), Qt::Key_Escape);
    if (c.escape == 0) {
      escapeIgnored = box.IsWindowVisible();
      QTest::keyClick(box.Widget(), Qt::Key_Return);  // the first button
    }
  });
  const int answer = MessageBox(nullptr, "Text", "Caption", c.style);
  EXPECT_EQ(buttons, c.buttons);
  // With an escape of 0 the answer is that of the first button: YesNo gives IDYES and
  // AbortRetryIgnore gives IDABORT. The other styles give the id listed for Escape, which for a
  // lone OK is IDOK.
  EXPECT_EQ(answer, c.escape != 0 ? c.escape : c.buttons.front());
  EXPECT_EQ(escapeIgnored, c.escape == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxes,
    ::testing::Values(BoxCase{"Ok", MB_OK, {IDOK}, IDOK}, BoxCase{"OkCancel", MB_OKCANCEL, {IDOK, IDCANCEL}, IDCANCEL},
                      BoxCase{"YesNo", MB_YESNO, {IDYES, IDNO}, 0},
                      BoxCase{"YesNoCancel", MB_YESNOCANCEL | MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
                      BoxCase{"RetryCancel", MB_RETRYCANCEL | MB_ICONWARNING, {IDRETRY, IDCANCEL}, IDCANCEL},
                      BoxCase{"AbortRetryIgnore", MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, 0}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(MessageBox, HookReadsTheBoxAndAnswersIt) {
  CMessageBox* seen = nullptr;
  QString text;
  ScopedModalHook hook([&](CDialog& d) {
    seen = dynamic_cast<CMessageBox*>(&d);
    // A fatal assertion in a lambda leaves only the lambda, not the test.
    ASSERT_NE(seen, nullptr);
    // Copied into a local of the test, because the box is read only while the hook runs.
    text = seen->Text();
    EXPECT_EQ(seen->Caption(), "Tessaro");
    EXPECT_EQ(seen->Style(), MB_YESNO | MB_ICONINFORMATION);
    // A refused answer must leave the box open, or the IDNO that follows could not be accepted.
    EXPECT_FALSE(seen->Answer(IDOK));  // not one of its buttons
    EXPECT_TRUE(seen->Answer(IDNO));
  });
  EXPECT_EQ(MessageBox(nullptr, "Line one\r\nLine two", "Tessaro", MB_YESNO | MB_ICONINFORMATION), IDNO);
  EXPECT_EQ(text, "Line one\r\nLine two");
}

// A page that deletes itself when its window goes, as the system's pages do.
class SelfDeletingPage : public CDialog {
 public:
  // The counter is held by reference, so it must outlive the page.
  SelfDeletingPage(CWnd* parent, int& deleted) : CDialog(kPageTemplate, parent), deleted_(deleted) {}
  ~SelfDeletingPage() override { ++deleted_; }

 protected:
  // Only an object made with new may use this class, and nobody may touch it once its window has
  // gone.
  void PostNcDestroy() override { delete this; }

 private:
  int& deleted_;
};

TEST(ModelessWindow, OkAndCancelHideItAndDestroyTakesItAndItsPagesAway) {
  RecordingDialog window(kWindow);
  ASSERT_TRUE(window.Create());
  EXPECT_TRUE(window.Widget()->isHidden());  // created hidden
  int deleted = 0;
  auto* page = new SelfDeletingPage(&window, deleted);
  ASSERT_TRUE(page->Create());
  // isHidden() tells whether the widget itself was hidden, so it is false here although the parent
  // window is not yet shown.
  EXPECT_FALSE(page->Widget()->isHidden());

  window.ShowWindow(SW_SHOW);
  ShowAndActivate(window);
  // OK is counted and hides the window but does not destroy it, so it can be shown again for the
  // Escape half of the test.
  window.GetDlgItem<CButton>(IDOK)->Click();
  EXPECT_EQ(window.okCount, 1);
  EXPECT_TRUE(window.Widget()->isHidden());
  EXPECT_TRUE(window.HasWindow());

  window.ShowWindow(SW_SHOW);
  ShowAndActivate(window);
  QTest::keyClick(window.Widget(), Qt::Key_Escape);
  EXPECT_EQ(window.cancelCount, 1);
  EXPECT_TRUE(window.Widget()->isHidden());
  EXPECT_EQ(deleted, 0);

  EXPECT_TRUE(window.DestroyWindow());
  EXPECT_FALSE(window.HasWindow());
  EXPECT_EQ(deleted, 1);  // the page went with its parent window and deleted itself
  // A second destruction finds no window and reports false.
  EXPECT_FALSE(window.DestroyWindow());
}

TEST(ModelessWindow, PageEndDialogHidesThePageOnly) {
  RecordingDialog window(kWindow);
  ASSERT_TRUE(window.Create());
  RecordingDialog page(kPageTemplate);
  ASSERT_TRUE(page.Create(&window));
  // Outside a modal run there is no loop to end, so EndDialog hides the page and keeps its window;
  // the parent is not affected.
  page.EndDialog(IDOK);
  EXPECT_TRUE(page.Widget()->isHidden());
  EXPECT_TRUE(page.HasWindow());
  EXPECT_TRUE(window.HasWindow());
}

TEST(ModelessWindow, DestroyingOnePageLeavesTheOthers) {
  RecordingDialog window(kWindow);
  ASSERT_TRUE(window.Create());
  int deleted = 0;
  auto* first = new SelfDeletingPage(&window, deleted);
  auto* second = new SelfDeletingPage(&window, deleted);
  ASSERT_TRUE(first->Create());
  ASSERT_TRUE(second->Create());
  // The pointer is dangling after this call, as the page has deleted itself; the test goes on with
  // the counter and the second page only.
  first->DestroyWindow();
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(second->HasWindow());
  window.DestroyWindow();
  EXPECT_EQ(deleted, 2);
}

// A window that deletes itself when it goes, and runs its handlers through the layer so
// that a destruction inside one (a modal loop's close, a host tearing down) waits.
class HandledWindow : public CDialog {
 public:
  explicit HandledWindow(int& deleted) : CDialog(kWindow), deleted_(deleted) {}
  ~HandledWindow() override { ++deleted_; }
  using CWnd::InHandler;
  using CWnd::RunHandler;

 protected:
  // Deletes at once when no handler is running, and otherwise when the outermost one ends. A plain
  // delete here would free the object under the handler still using it.
  void PostNcDestroy() override { DeleteWhenIdle(); }

 private:
  int& deleted_;
};

TEST(ModelessWindow, ADestructionInsideAHandlerDeletesTheWindowWhenTheOutermostHandlerEnds) {
  struct Case {
    const char* name;
    bool nested;
    bool throws;
  };
  for (const Case c : {Case{"plain", false, false}, Case{"nested", true, false}, Case{"throwing", false, true}}) {
    SCOPED_TRACE(c.name);
    int deleted = 0;
    auto* window = new HandledWindow(deleted);
    ASSERT_TRUE(window->Create());
    // Starts at -1 so that a handler that never ran cannot pass for one that saw a count of 0.
    int deletedInside = -1;
    const auto destroy = [&] {
      window->DestroyWindow();
      deletedInside = deleted;
      EXPECT_TRUE(window->InHandler());  // the object is still there
      // Leaving by exception must end the handler just as a return does, or the window would never
      // be deleted.
      if (c.throws) throw std::runtime_error("handler failed");
    };
    try {
      window->RunHandler([&] {
        if (c.nested) {
          // Here the depth is two: the destruction happens in the inner handler, the count is
          // still 0 when that one ends, and it becomes 1 only when the outer one does.
          window->RunHandler(destroy);
          EXPECT_EQ(deleted, 0) << "an inner handler's end is not the outermost";
        } else {
          destroy();
        }
      });
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(deletedInside, 0);
    EXPECT_EQ(deleted, 1);
  }
  // Outside a handler the deletion is immediate.
  int deleted = 0;
  auto* window = new HandledWindow(deleted);
  ASSERT_TRUE(window->Create());
  window->DestroyWindow();
  EXPECT_EQ(deleted, 1);
}

class TickingWindow : public RecordingDialog {
 public:
  using RecordingDialog::RecordingDialog;
  std::vector<int> ticks;
  // Keeps the ids in the order they arrive, so the tests can tell both how many ticks came and
  // from which timer.
  void OnTimer(int id) override { ticks.push_back(id); }
};

TEST(WindowTimer, TicksReachOnTimerUntilKilled) {
  TickingWindow window(kWindow);
  ASSERT_TRUE(window.Create());
  EXPECT_TRUE(window.SetTimer(7, 5));
  EXPECT_TRUE(window.IsTimerRunning(7));
  // The macro keeps processing events while it waits, which lets the timer fire. Two ticks show
  // that it repeats.
  QTRY_VERIFY_WITH_TIMEOUT(window.ticks.size() >= 2, 5000);
  EXPECT_EQ(window.ticks.front(), 7);
  EXPECT_TRUE(window.KillTimer(7));
  EXPECT_FALSE(window.IsTimerRunning(7));
  EXPECT_FALSE(window.KillTimer(7));
}

TEST(WindowTimer, TimersNeedAWindowAndGoWithIt) {
  TickingWindow window(kWindow);
  EXPECT_FALSE(window.SetTimer(1, 10));
  ASSERT_TRUE(window.Create());
  // The interval of ten seconds is far longer than the test, so the timer is still pending when
  // the window is destroyed.
  ASSERT_TRUE(window.SetTimer(1, 10000));
  window.DestroyWindow();
  EXPECT_FALSE(window.IsTimerRunning(1));
}

}  // namespace
}  // namespace windows_test
