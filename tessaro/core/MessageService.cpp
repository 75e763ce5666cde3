#include "tessaro/core/MessageService.h"

#include "platform/DialogCodes.h"

#include <atomic>
#include <cstdio>

namespace tessaro {
namespace {

class StandardErrorMessages final : public MessageService {
 public:
  int ShowMessage(const QString& text, const QString& caption, unsigned style) override {
    std::fprintf(stderr, "[%s] %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    switch (style & platform::MB_TYPEMASK) {
      case platform::MB_YESNO:
      case platform::MB_YESNOCANCEL: return platform::IDYES;
      case platform::MB_ABORTRETRYIGNORE: return platform::IDABORT;
      case platform::MB_RETRYCANCEL: return platform::IDRETRY;
      default: return platform::IDOK;
    }
  }
};

StandardErrorMessages g_default;
std::atomic<MessageService*> g_service{nullptr};

}  // namespace

MessageService& Messages() {
  MessageService* s = g_service.load(std::memory_order_acquire);
  return s != nullptr ? *s : g_default;
}

void SetMessageService(MessageService* service) { g_service.store(service, std::memory_order_release); }

MessageService* InstalledMessageService() { return g_service.load(std::memory_order_acquire); }

}  // namespace tessaro
