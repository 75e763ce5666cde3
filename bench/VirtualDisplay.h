#pragma once
// A virtual X server of the benchmark's own (Xvfb on a free display number) and a watch
// on it that sees each top-level window that a program maps, when it is mapped.
#include <xcb/xcb.h>

#include <optional>
#include <string>

#include "bench/Descendants.h"
#include "tools/testsupport/ChildProcess.h"

namespace bench {

// The path of a program on PATH, empty when there is none.
std::string FindProgram(const std::string& name);

class VirtualDisplay {
 public:
  // Starts the server and waits until it takes connections; Name() is empty on failure.
  explicit VirtualDisplay(std::chrono::seconds limit = std::chrono::seconds(20));
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  const std::string& Name() const { return name_; }
  pid_t Pid() const { return server_.Pid(); }

 private:
  testsupport::ChildProcess server_;
  std::string name_;
};

class WindowWatch {
 public:
  explicit WindowWatch(const std::string& display);
  ~WindowWatch();
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;
  bool Ok() const { return connection_ != nullptr; }

  struct Map {
    xcb_window_t Window = 0;
    Clock::time_point When;
  };
  // The next top-level window of process `pid` (by its _NET_WM_PID) mapped before
  // `deadline`; the time is when the server's notice arrived.
  std::optional<Map> NextMap(pid_t pid, Clock::time_point deadline);
  // Forgets the notices received so far.
  void Drain();
  std::string Title(xcb_window_t window);
  // Presses and releases Escape in `window`, as a person answering a dialog would.
  void PressEscape(xcb_window_t window);

 private:
  std::optional<pid_t> PidOf(xcb_window_t window);

  xcb_connection_t* connection_ = nullptr;
  xcb_atom_t pidAtom_ = 0;
  xcb_atom_t nameAtom_ = 0;
  xcb_atom_t utf8Atom_ = 0;
  xcb_keycode_t escape_ = 0;
};

}  // namespace bench
