#pragma once
// How the device manager asks the user the order of the USB sensor modules' channels.
// Until the channel-order dialog joins here the question answers as cancelled; tests
// put an answer of their own in.
#include <functional>

namespace tessaro {

// Runs the question for `moduleCount` modules; on IDOK `order` holds, for each live
// channel position, the module channel it takes. Any other result: cancelled.
using ChannelOrderQuestion = std::function<int(int moduleCount, int (&order)[4])>;

int AskChannelOrder(int moduleCount, int (&order)[4]);

// Replaces the question for a scope and puts the previous one back after it.
class ScopedChannelOrderQuestion {
 public:
  explicit ScopedChannelOrderQuestion(ChannelOrderQuestion question);
  ~ScopedChannelOrderQuestion();
  ScopedChannelOrderQuestion(const ScopedChannelOrderQuestion&) = delete;
  ScopedChannelOrderQuestion& operator=(const ScopedChannelOrderQuestion&) = delete;

 private:
  ChannelOrderQuestion previous_;
};

}  // namespace tessaro
