#pragma once
// Whether the computer has a network connection, as the GPS viewer asks before it loads
// its map page: a network interface other than loopback that is up and running and has
// an address. Tests put their own answer in its place for a scope.
#include <functional>

namespace tessaro {

bool IsNetworkConnected();

class ScopedConnectionState {
 public:
  explicit ScopedConnectionState(std::function<bool()> answer);
  ~ScopedConnectionState();
  ScopedConnectionState(const ScopedConnectionState&) = delete;
  ScopedConnectionState& operator=(const ScopedConnectionState&) = delete;

 private:
  std::function<bool()> previous_;
};

}  // namespace tessaro
