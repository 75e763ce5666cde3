// The logger's window closed by the window manager on an X server (run under xvfb-run):
// the close arrives as a window manager sends it, a WM_DELETE_WINDOW client message from
// another client, while a dialog of the logger is open. The dialog is answered by a key
// sent after it through the same server, so the close is surely read while the dialog is
// open; the close then runs the shut-down sequence once the dialog has ended.
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "platform/SharedWord.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/MessageBox.h"
#include "quillet/QuilletView.h"
#include "quillet/tests/LoggerFixture.h"

namespace quillet_test {
namespace {

using Calls = std::vector<std::string>;

class WindowManagerCloseTest : public LoggerFixture {
 protected:
  void SetUp() override {
    LoggerFixture::SetUp();
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
      GTEST_SKIP() << "needs an X server: the test runs under xvfb-run (install-deps.sh installs it)";
    }
    x_ = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(x_), 0);
  }
  void TearDown() override {
    LoggerFixture::TearDown();
    if (x_ != nullptr) xcb_disconnect(x_);
  }

  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        x_, xcb_intern_atom(x_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }
  xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root; }

  // What a window manager sends when the user closes `window` by its frame or Alt+F4.
  void SendClose(QWidget* window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window->winId());
    event.type = Atom("WM_PROTOCOLS");
    event.data.data32[0] = Atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x_, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(x_);
  }

  // A key pressed and released in `window` (which has the keyboard focus).
  void SendKey(QWidget* window, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(x_);
    const int first = setup->min_keycode;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        x_, xcb_get_keyboard_mapping(x_, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1), nullptr);
    ASSERT_NE(map, nullptr);
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    const int count = xcb_get_keyboard_mapping_keysyms_length(map);
    xcb_keycode_t code = 0;
    for (int i = 0; i < count && code == 0; ++i) {
      if (syms[i] == keysym) code = static_cast<xcb_keycode_t>(first + i / map->keysyms_per_keycode);
    }
    std::free(map);
    ASSERT_NE(code, 0);
    const auto target = static_cast<xcb_window_t>(window->winId());
    for (const std::uint8_t type : {std::uint8_t(XCB_KEY_PRESS), std::uint8_t(XCB_KEY_RELEASE)}) {
      xcb_key_press_event_t event{};
      event.response_type = type;
      event.detail = code;
      event.time = XCB_CURRENT_TIME;
      event.root = Root();
      event.event = target;
      event.same_screen = 1;
      xcb_send_event(x_, 1, target, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                     reinterpret_cast<const char*>(&event));
    }
    xcb_flush(x_);
  }

  xcb_connection_t* x_ = nullptr;
};

// Start with data in the experiment offers the save choice. The window manager's close
// comes while it is open; the user then takes Append, and the run starts. The close is
// not lost: once the choice has ended, the shut-down asks to save the new run, stops it,
// clears the experiments and releases the library's windows.
TEST_F(WindowManagerCloseTest, ACloseDuringTheSaveChoiceRunsTheShutDownOnceItIsAnswered) {
  CMainFrame& frame = Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.Widget()));
  platform::StoreRelease(B().ExperimentStore->Experiments[0]->DataCount, 5);
  int choices = 0;
  const platform::ScopedModalHook answer([&](platform::CDialog& d) {
    if (auto* box = dynamic_cast<platform::CMessageBox*>(&d)) {
      library_.Log(QStringLiteral("box ") + box->Text());
      box->Answer(box->Buttons().size() == 1 ? platform::IDOK : platform::IDNO);
      return;
    }
    ++choices;
    if (!WaitFor([&] { return QGuiApplication::focusWindow() == d.Widget()->windowHandle(); }, 10s)) {
      ADD_FAILURE() << "the save choice did not take the keyboard";
      d.EndDialog(platform::IDCANCEL);
      return;
    }
    d.GetDlgItem(platform::IDOK)->SetFocus();  // Append
    SendClose(frame.Widget());
    SendKey(d.Widget(), 0xFF0D);  // Return
  });
  library_.Take();
  const QPoint start = CQuilletView::ScaleRect(CQuilletView::kHotRects[20], frame.View()->Widget()->size()).center();
  QTest::mouseClick(frame.Widget()->windowHandle(), Qt::LeftButton, {}, start);
  EXPECT_EQ(choices, 1);
  const bool closed = WaitFor([&] { return frame.Destroyed(); }, 10s);
  if (!closed) frame.UnsavedData = 0;  // the fixture's end then asks nothing unanswered
  ASSERT_TRUE(closed) << "the close was lost";
  EXPECT_EQ(library_.Take(), (Calls{"box It saves a data?", "StopAllDevice 0", "ClearExperiment", "FreeParentWnd"}));
  EXPECT_EQ(B().ExperimentCount, 0);
}

}  // namespace
}  // namespace quillet_test
