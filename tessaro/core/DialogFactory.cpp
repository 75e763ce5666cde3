#include "tessaro/core/DialogFactory.h"

#include <atomic>

#include "tessaro/core/WindowsHalf.h"

namespace tessaro {
namespace {
std::atomic<DialogFactory*> g_factory{nullptr};
std::atomic<WindowsHalf*> g_windowsHalf{nullptr};
}  // namespace

DialogFactory* InstalledDialogFactory() { return g_factory.load(std::memory_order_acquire); }
void SetDialogFactory(DialogFactory* factory) { g_factory.store(factory, std::memory_order_release); }

void RegisterWindowsHalf(WindowsHalf* half) { g_windowsHalf.store(half, std::memory_order_release); }
WindowsHalf* RegisteredWindowsHalf() { return g_windowsHalf.load(std::memory_order_acquire); }

}  // namespace tessaro
