#include "tools/usb-simulator/SensorModule.h"

#include <algorithm>
#include <cstring>

#include "platform/Numbers.h"

namespace usbsim {

namespace {

// Bytes without a complete packet that the firmware keeps before it drops the oldest.
constexpr std::size_t kMaxIncoming = 4096;

}  // namespace

SensorModule::SensorModule(ModuleConfig config)
    : SimulatedDevice(BulkDeviceDescription(kModuleVendor, kModuleProduct, u"Veltrin", u"USB Sensor Module",
                                            config.Serial)),
      config_(std::move(config)) {}

ModuleState SensorModule::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

bool SensorModule::WaitFor(const std::function<bool(const ModuleState&)>& done,
                           std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return done(state_); });
}

void SensorModule::SetSensorId(int id) {
  std::lock_guard lock(mutex_);
  config_.SensorId = id;
  config_.IdText.clear();
}

void SensorModule::SetIdText(std::string text) {
  std::lock_guard lock(mutex_);
  config_.IdText = std::move(text);
}

void SensorModule::SetSilent(bool silent) {
  std::lock_guard lock(mutex_);
  config_.Silent = silent;
}

void SensorModule::SetValues(ValueGenerator values) {
  std::lock_guard lock(mutex_);
  config_.Values = std::move(values);
}

void SensorModule::HoldReads(bool hold) {
  std::lock_guard lock(mutex_);
  holdReads_ = hold;
  changed_.notify_all();
}

ardenwick::UsbTransferResult SensorModule::Out(std::uint8_t endpoint, const std::uint8_t* data, int length) {
  if (endpoint != kBulkOut) return {ardenwick::UsbStatus::kStalled, 0};
  std::lock_guard lock(mutex_);
  incoming_.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(std::max(length, 0)));
  for (;;) {
    const std::size_t stx = incoming_.find(kStx);
    if (stx == std::string::npos) {
      incoming_.clear();
      break;
    }
    incoming_.erase(0, stx);
    const std::size_t etx = incoming_.find(kEtx);
    if (etx == std::string::npos) {
      if (incoming_.size() > kMaxIncoming) incoming_.erase(0, incoming_.size() - kMaxIncoming);
      break;
    }
    const std::string between = incoming_.substr(1, etx - 1);
    incoming_.erase(0, etx + 1);
    if (auto packet = ParseModulePacket(between)) {
      state_.Packets.push_back(packet->Body);
      Handle(*packet);
    } else {
      ++state_.BadPackets;
    }
  }
  changed_.notify_all();
  return {ardenwick::UsbStatus::kOk, length};
}

ardenwick::UsbTransferResult SensorModule::In(std::uint8_t endpoint, std::uint8_t* data, int length) {
  if (endpoint != kBulkIn) return {ardenwick::UsbStatus::kStalled, 0};
  std::unique_lock lock(mutex_);
  const auto canSend = [this] { return !config_.Silent && (!outgoing_.empty() || state_.Running); };
  if (!canSend() && config_.ReadTimeoutMs > 0) {
    ++state_.ReadsWaiting;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::milliseconds(config_.ReadTimeoutMs), canSend);
    --state_.ReadsWaiting;
    changed_.notify_all();
  }
  if (config_.Silent) return {ardenwick::UsbStatus::kTimedOut, 0};
  if (outgoing_.empty() && state_.Running) {
    const long long n = runValues_++;
    const double value = config_.Values ? config_.Values(n) : 20.0 + 0.125 * static_cast<double>(n);
    outgoing_ = FramePacket(ValueBody(value, config_.Decimals));
    ++state_.ValuesSent;
    changed_.notify_all();
  }
  if (outgoing_.empty()) return {ardenwick::UsbStatus::kTimedOut, 0};
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(length, 0)),
                                  static_cast<std::size_t>(std::max(config_.ReplyChunk, 1)), outgoing_.size()});
  std::memcpy(data, outgoing_.data(), n);
  outgoing_.erase(0, n);
  if (holdReads_) {
    ++state_.ReadsHeld;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !holdReads_; });
    --state_.ReadsHeld;
    changed_.notify_all();
  }
  return {ardenwick::UsbStatus::kOk, static_cast<int>(n)};
}

void SensorModule::Reset() {
  std::lock_guard lock(mutex_);
  incoming_.clear();
  outgoing_.clear();
  state_.Running = false;
  changed_.notify_all();
}

void SensorModule::Handle(const ModulePacket& packet) {
  switch (packet.Code) {
    case kIdentify:
      ++state_.Identifications;
      if (!config_.Silent) outgoing_ += FramePacket(IdentificationBody(IdText()));
      break;
    case kInputMode:
      state_.InputMode = packet.Parameter;
      break;
    case kInterval:
      state_.IntervalMs = platform::StrToLong(packet.Payload);
      break;
    case kStartStop:
      if (packet.Parameter == 1 && !state_.Running) runValues_ = 0;
      state_.Running = packet.Parameter == 1;
      break;
    case kRange:
      state_.Range = packet.Parameter;
      break;
    case kCalibration:
      state_.CalibrationRegisters[packet.Parameter] = packet.Payload;
      if (packet.Parameter == 100) ++state_.CalibrationWrites;
      break;
    case kExtended:
      state_.ExtendedRegisters[packet.Parameter] = packet.Payload;
      break;
    default:
      break;  // not a code of this firmware
  }
}

std::string SensorModule::IdText() const {
  if (!config_.IdText.empty()) return config_.IdText;
  return platform::FormatAscii("%d", 1000 + config_.SensorId);
}

std::shared_ptr<SimulatedDevice> MakeOtherClassDevice() {
  return std::make_shared<SimulatedDevice>(
      BulkDeviceDescription(kModuleVendor, kOtherProduct, u"Veltrin", u"USB Interface Cable", u"IC000001"));
}

}  // namespace usbsim
