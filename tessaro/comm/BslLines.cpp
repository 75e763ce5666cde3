#include "tessaro/comm/BslLines.h"

#include <sys/ioctl.h>

#include <mutex>

#include "ardenwick/Cp210x.h"

namespace tessaro {

namespace {

// DTR and RTS on the port itself. A pseudo-terminal has no modem lines: the results are
// ignored, as a missing line changes nothing the download could act on.
class ModemLines : public ResetTestLines {
 public:
  explicit ModemLines(int fd) : fd_(fd) {}
  void Set(BslLine line, bool on) override {
    const int bit = ModemLineBit(line);
    (void)::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
  }

 private:
  int fd_;
};

class LatchLines : public ResetTestLines {
 public:
  explicit LatchLines(std::string usbPath) : usbPath_(std::move(usbPath)) {}
  void Set(BslLine line, bool on) override {
    latch_ = LatchAfter(latch_, line, on);
    // A failed write shows later as a loader that does not answer.
    (void)ardenwick::Cp210xWriteLatch(usbPath_, kLatchMask, latch_);
  }

 private:
  std::string usbPath_;
  std::uint8_t latch_ = 0;
};

std::mutex factoryMutex;
LineDriverFactory& Factory() {
  static LineDriverFactory factory;
  return factory;
}

}  // namespace

void SetLineDriverFactory(LineDriverFactory factory) {
  std::lock_guard lock(factoryMutex);
  Factory() = std::move(factory);
}

std::unique_ptr<ResetTestLines> MakeStandardLineDriver(const LineDriverRequest& request) {
  if (request.Latch) return std::make_unique<LatchLines>(request.UsbPath.toStdString());
  return std::make_unique<ModemLines>(request.Fd);
}

std::unique_ptr<ResetTestLines> MakeLineDriver(const LineDriverRequest& request) {
  LineDriverFactory factory;
  {
    std::lock_guard lock(factoryMutex);
    factory = Factory();
  }
  return factory ? factory(request) : MakeStandardLineDriver(request);
}

int ModemLineBit(BslLine line) { return line == BslLine::kRst ? TIOCM_DTR : TIOCM_RTS; }

std::uint8_t LatchAfter(std::uint8_t latch, BslLine line, bool on) {
  const std::uint8_t bit = line == BslLine::kRst ? 0x01 : 0x02;
  return static_cast<std::uint8_t>(on ? (latch | bit) : (latch & ~bit));
}

std::vector<LineStep> InvokeBslSequence(bool entry) {
  auto set = [](BslLine line, bool on) { return LineStep{LineStep::kSet, line, on, 0}; };
  const LineStep wait{LineStep::kWait, BslLine::kRst, false, 250};
  std::vector<LineStep> steps{set(BslLine::kRst, true), set(BslLine::kTest, true), wait, set(BslLine::kRst, false)};
  if (entry) {
    for (bool on : {true, false, true, false}) steps.push_back(set(BslLine::kTest, on));
    steps.push_back(set(BslLine::kRst, true));
    steps.push_back(set(BslLine::kTest, true));
  } else {
    steps.push_back(set(BslLine::kRst, true));
  }
  steps.push_back(wait);
  return steps;
}

}  // namespace tessaro
