// Runs a program on the current X display and saves a picture of the whole screen once
// the logger's skin shows (a piece of the built skin picture is on the screen), then ends
// the program as a session end would (SIGTERM) and waits for it.
//
//   screengrab --out FILE [--timeout SECONDS] -- PROGRAM [ARGUMENTS...]
//
// Dialogs that the program shows before its window (the device connection dialog) are
// answered with Escape, as a person without a device would.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tools/screenshot/EscapeKey.h"
#include "tools/screenshot/FindPicture.h"

namespace {

// The sizes of the windows shown on the screen, and of their children (a window manager
// puts a program's window into a frame of its own).
std::set<std::pair<int, int>> WindowSizes(xcb_connection_t* c) {
  std::set<std::pair<int, int>> sizes;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  auto children = [&](xcb_window_t parent) {
    std::vector<xcb_window_t> list;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr)) {
      const xcb_window_t* w = xcb_query_tree_children(tree);
      list.assign(w, w + xcb_query_tree_children_length(tree));
      free(tree);
    }
    return list;
  };
  auto add = [&](xcb_window_t w) {
    if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr)) {
      sizes.emplace(g->width, g->height);
      free(g);
    }
  };
  for (xcb_window_t top : children(root)) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), nullptr);
    const bool viewable = a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    if (!viewable) continue;
    add(top);
    for (xcb_window_t w : children(top)) add(w);
  }
  return sizes;
}

// Presses and releases Escape in the window that has the keyboard focus.
void PressEscape(xcb_connection_t* c) {
  xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (focus == nullptr) return;
  const xcb_window_t target = focus->focus;
  free(focus);
  if (target == XCB_INPUT_FOCUS_POINTER_ROOT) return;
  veltrin::SendEscape(c, veltrin::EscapeKeycode(c), target);
}

}  // namespace

int main(int argc, char** argv) {
  QString out;
  int timeout = 60;
  QStringList command;
  for (int i = 1; i < argc; ++i) {
    const QByteArray a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      out = QString::fromLocal8Bit(argv[++i]);
    } else if (a == "--timeout" && i + 1 < argc) {
      timeout = QByteArray(argv[++i]).toInt();
    } else if (a == "--") {
      for (++i; i < argc; ++i) command << QString::fromLocal8Bit(argv[i]);
    }
  }
  if (out.isEmpty() || command.isEmpty()) {
    std::fprintf(stderr, "usage: screengrab --out FILE [--timeout SECONDS] -- PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const QImage skin(QStringLiteral(QUILLET_SKIN_PICTURE));
  if (skin.isNull()) {
    std::fprintf(stderr, "screengrab: cannot read the skin picture %s\n", QUILLET_SKIN_PICTURE);
    return 1;
  }
  // The piece of the skin to look for, by the size of the window it would fill.
  std::map<std::pair<int, int>, QImage> logos;
  // Started before the toolkit starts its threads: a fork of a process with threads
  // leaves ThreadSanitizer refusing every thread this process starts afterwards (the
  // image scaling's pool among them).
  qputenv("QT_QPA_PLATFORM", "xcb");
  std::vector<QByteArray> words;
  for (const QString& w : command) words.push_back(w.toLocal8Bit());
  std::vector<char*> args;
  for (QByteArray& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execvp(args[0], args.data());
    std::fprintf(stderr, "screengrab: cannot start %s\n", args[0]);
    ::_exit(127);
  }
  if (pid < 0) {
    std::fprintf(stderr, "screengrab: cannot start %s\n", args[0]);
    return 1;
  }
  int wstatus = 0;
  bool ended = false;
  const auto reap = [&](bool block) {
    if (!ended && ::waitpid(pid, &wstatus, block ? 0 : WNOHANG) == pid) ended = true;
    return ended;
  };
  QGuiApplication app(argc, argv);
  xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);

  const auto start = std::chrono::steady_clock::now();
  auto lastEscape = start;
  bool saved = false;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(timeout)) {
    QCoreApplication::processEvents();
    if (reap(false)) break;
    const QImage screen = app.primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    bool shows = false;
    for (const auto& size : WindowSizes(xcb)) {
      if (size.first < 100 || size.second < 100) continue;
      auto logo = logos.find(size);
      if (logo == logos.end()) {
        logo = logos.emplace(size, screenshot::SkinLogo(skin, QSize(size.first, size.second))).first;
      }
      if (screenshot::FindPicture(screen, logo->second).x() >= 0) {
        shows = true;
        break;
      }
    }
    if (shows) {
      // One more frame, so that what was drawn with the skin has settled.
      QThread::msleep(300);
      saved = app.primaryScreen()->grabWindow(0).toImage().save(out, "PNG");
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - lastEscape > std::chrono::seconds(2)) {
      PressEscape(xcb);
      lastEscape = now;
    }
    QThread::msleep(100);
  }
  if (!saved) std::fprintf(stderr, "screengrab: the logger's window did not show within %d s\n", timeout);
  int status = 0;
  if (!reap(false)) {
    ::kill(pid, SIGTERM);
    const auto asked = std::chrono::steady_clock::now();
    while (!reap(false) && std::chrono::steady_clock::now() - asked < std::chrono::seconds(30)) QThread::msleep(50);
    if (!ended) {
      ::kill(pid, SIGKILL);
      reap(true);
      std::fprintf(stderr, "screengrab: the program did not end after SIGTERM\n");
      status = 1;
    }
  }
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
    std::fprintf(stderr, "screengrab: the program ended with status %d\n",
                 WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1);
    status = 1;
  }
  xcb_disconnect(xcb);
  return saved ? status : 1;
}
