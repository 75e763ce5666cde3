/*
 * Tells whether the machine has a usable network interface, unless a scoped answer has been put in
 * its place.
 */
#include "tessaro/dialogs/ConnectionState.h"

#include <QNetworkInterface>

namespace tessaro {

namespace {

std::function<bool()>& Override() {
  static std::function<bool()> answer;
  return answer;
}

bool SystemConnected() {
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    const auto flags = i.flags();
    // Loopback is up even on a machine without a network, so it must not count.
    if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp) ||
        !flags.testFlag(QNetworkInterface::IsRunning))
      continue;
    // An interface that runs but has no address yet is not enough.
    if (!i.addressEntries().isEmpty()) return true;
  }
  return false;
}

}  // namespace

bool IsNetworkConnected() { return Override() ? Override()() : SystemConnected(); }

ScopedConnectionState::ScopedConnectionState(std::function<bool()> answer) : previous_(std::move(Override())) {
  Override() = std::move(answer);
}

ScopedConnectionState::~ScopedConnectionState() { Override() = std::move(previous_); }

}  // namespace tessaro
