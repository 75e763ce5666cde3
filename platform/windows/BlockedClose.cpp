#include "platform/windows/BlockedClose.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

class XcbBlockedCloseWatch final : public BlockedCloseWatch, public QAbstractNativeEventFilter {
 public:
  XcbBlockedCloseWatch(const QWidget* window, std::function<void()> onBlockedClose, xcb_connection_t* c)
      : window_(window),
        onBlockedClose_(std::move(onBlockedClose)),
        protocols_(Atom(c, "WM_PROTOCOLS")),
        deleteWindow_(Atom(c, "WM_DELETE_WINDOW")) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~XcbBlockedCloseWatch() override {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (m->format != 32 || m->type != protocols_ || m->data.data32[0] != deleteWindow_) return false;
    if (window_ == nullptr || m->window != window_->internalWinId()) return false;
    if (QApplication::activeModalWidget() != nullptr) onBlockedClose_();
    return false;
  }

 private:
  QPointer<const QWidget> window_;
  std::function<void()> onBlockedClose_;
  xcb_atom_t protocols_;
  xcb_atom_t deleteWindow_;
};

}  // namespace

std::unique_ptr<BlockedCloseWatch> BlockedCloseWatch::Install(const QWidget* window,
                                                              std::function<void()> onBlockedClose) {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr || window == nullptr) return nullptr;
  return std::make_unique<XcbBlockedCloseWatch>(window, std::move(onBlockedClose), x11->connection());
}

}  // namespace platform
