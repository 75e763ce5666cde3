#include "tools/screenshot/EscapeKey.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace veltrin {

xcb_keycode_t EscapeKeycode(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1), nullptr);
  if (map == nullptr) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  const int per = map->keysyms_per_keycode;
  const int count = xcb_get_keyboard_mapping_keysyms_length(map);
  xcb_keycode_t escape = 0;
  for (int i = 0; i < count && escape == 0 && per > 0; ++i) {
    if (syms[i] == 0xFF1B) escape = static_cast<xcb_keycode_t>(setup->min_keycode + i / per);
  }
  free(map);
  return escape;
}

void SendEscape(xcb_connection_t* c, xcb_keycode_t escape, xcb_window_t window) {
  if (escape == 0 || window == XCB_NONE) return;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  for (const std::uint8_t type : {std::uint8_t(XCB_KEY_PRESS), std::uint8_t(XCB_KEY_RELEASE)}) {
    xcb_key_press_event_t event{};
    event.response_type = type;
    event.detail = escape;
    event.time = XCB_CURRENT_TIME;
    event.root = root;
    event.event = window;
    event.child = XCB_NONE;
    event.same_screen = 1;
    xcb_send_event(c, 1, window, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                   reinterpret_cast<const char*>(&event));
  }
  xcb_flush(c);
}

}  // namespace veltrin
