#include "bench/VirtualDisplay.h"

#include "tools/screenshot/EscapeKey.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace bench {

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  free(reply);
  return atom;
}

int MsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

VirtualDisplay::VirtualDisplay(std::chrono::seconds limit) {
  const std::string xvfb = FindProgram("Xvfb");
  int ready[2];
  if (xvfb.empty() || ::pipe2(ready, O_CLOEXEC) != 0) return;
  // The server picks a free display number and writes it once it takes connections.
  const bool started =
      server_.Start(QString::fromStdString(xvfb),
                    {QStringLiteral("-displayfd"), QString::number(ready[1]), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-noreset")},
                    {}, testsupport::ChildProcess::Streams::Quiet, ready[1]);
  ::close(ready[1]);
  std::string number;
  const auto deadline = Clock::now() + limit;
  while (started && Clock::now() < deadline) {
    pollfd p{ready[0], POLLIN, 0};
    if (::poll(&p, 1, MsUntil(deadline)) <= 0) break;
    char c = 0;
    if (::read(ready[0], &c, 1) != 1) break;
    if (c == '\n') {
      if (!number.empty()) name_ = ":" + number;
      break;
    }
    number += c;
  }
  ::close(ready[0]);
}

// Ended by its signal, the server removes its lock and socket files.
VirtualDisplay::~VirtualDisplay() { server_.Stop(std::chrono::seconds(5)); }

WindowWatch::WindowWatch(const std::string& display) {
  if (display.empty()) return;
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (c == nullptr || xcb_connection_has_error(c) != 0) {
    if (c != nullptr) xcb_disconnect(c);
    return;
  }
  connection_ = c;
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  pidAtom_ = Atom(c, "_NET_WM_PID");
  nameAtom_ = Atom(c, "_NET_WM_NAME");
  utf8Atom_ = Atom(c, "UTF8_STRING");
  escape_ = veltrin::EscapeKeycode(c);
  xcb_flush(c);
}

WindowWatch::~WindowWatch() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

std::optional<pid_t> WindowWatch::PidOf(xcb_window_t window) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
  if (reply == nullptr) return std::nullopt;
  std::optional<pid_t> pid;
  if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
    pid = static_cast<pid_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply)));
  }
  free(reply);
  return pid;
}

std::optional<WindowWatch::Map> WindowWatch::NextMap(pid_t pid, Clock::time_point deadline) {
  if (connection_ == nullptr) return std::nullopt;
  const int fd = xcb_get_file_descriptor(connection_);
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      const Clock::time_point when = Clock::now();
      const bool map = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
      const xcb_window_t window = map ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
      free(event);
      if (map && PidOf(window) == pid) return Map{window, when};
    }
    if (xcb_connection_has_error(connection_) != 0 || Clock::now() >= deadline) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, MsUntil(deadline));
  }
}

void WindowWatch::Drain() {
  if (connection_ == nullptr) return;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) free(event);
}

std::string WindowWatch::Title(xcb_window_t window) {
  if (connection_ == nullptr) return {};
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, nameAtom_, utf8Atom_, 0, 256), nullptr);
  std::string title;
  if (reply != nullptr) {
    title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                 static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    free(reply);
  }
  return title;
}

void WindowWatch::PressEscape(xcb_window_t window) {
  if (connection_ != nullptr) veltrin::SendEscape(connection_, escape_, window);
}

}  // namespace bench
