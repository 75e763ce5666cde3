#pragma once
// The Escape key as a person presses it, for the tools that answer a program's dialogs on
// a virtual X server.
#include <xcb/xcb.h>

namespace veltrin {

// The server's key code of Escape; 0 when its keyboard has none.
xcb_keycode_t EscapeKeycode(xcb_connection_t* c);

// Sends a press and a release of `escape` to `window` and flushes them.
void SendEscape(xcb_connection_t* c, xcb_keycode_t escape, xcb_window_t window);

}  // namespace veltrin
