#include "ardenwick/LibusbBackend.h"

#include <libusb.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/Numbers.h"

namespace ardenwick {

namespace {

constexpr std::uint8_t kStandardIn = 0x80;
constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint8_t kDeviceDescriptorType = 1;
constexpr std::uint8_t kConfigDescriptorType = 2;

// Shared by the backend and every device opened through it, so that libusb ends only after
// the last of them has closed.
struct Context {
  libusb_context* ctx = nullptr;
  ~Context() {
    if (ctx != nullptr) libusb_exit(ctx);
  }
};

class DeviceList {
 public:
  explicit DeviceList(libusb_context* ctx) {
    const ssize_t n = libusb_get_device_list(ctx, &list_);
    count_ = n < 0 ? 0 : static_cast<std::size_t>(n);
    if (n < 0) list_ = nullptr;
  }
  ~DeviceList() {
    if (list_ != nullptr) libusb_free_device_list(list_, 1);
  }
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;
  std::span<libusb_device*> Devices() const { return {list_, count_}; }

 private:
  libusb_device** list_ = nullptr;
  std::size_t count_ = 0;
};

struct Located {
  std::vector<int> order;  // bus, then the ports from the root
  std::string path;        // "1-2.4"
  libusb_device* device = nullptr;
};

Located LocationOf(libusb_device* d) {
  Located l;
  l.device = d;
  const int bus = libusb_get_bus_number(d);
  l.order.push_back(bus);
  l.path = platform::FormatAscii("%d-", bus);
  std::uint8_t ports[8] = {};
  const int depth = libusb_get_port_numbers(d, ports, static_cast<int>(sizeof ports));
  if (depth > 0) {
    for (int k = 0; k < depth; ++k) {
      l.order.push_back(ports[k]);
      l.path += platform::FormatAscii(k == 0 ? "%d" : ".%d", static_cast<int>(ports[k]));
    }
  } else {
    l.order.push_back(-1);
    l.order.push_back(libusb_get_device_address(d));
    l.path += platform::FormatAscii("a%d", static_cast<int>(libusb_get_device_address(d)));
  }
  return l;
}

// The present devices of the class, ordered by where they are plugged in.
std::vector<Located> Locate(const DeviceList& list) {
  std::vector<Located> found;
  for (libusb_device* d : list.Devices()) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(d, &descriptor) != 0 || descriptor.idVendor != kClassVendorId) continue;
    found.push_back(LocationOf(d));
  }
  std::sort(found.begin(), found.end(), [](const Located& a, const Located& b) { return a.order < b.order; });
  return found;
}

UsbStatus StatusOf(int error) {
  switch (error) {
    case LIBUSB_SUCCESS: return UsbStatus::kOk;
    case LIBUSB_ERROR_TIMEOUT: return UsbStatus::kTimedOut;
    case LIBUSB_ERROR_PIPE: return UsbStatus::kStalled;
    case LIBUSB_ERROR_NO_DEVICE: return UsbStatus::kNoDevice;
    default: return UsbStatus::kFailed;
  }
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutExtra(std::vector<std::uint8_t>& out, const unsigned char* extra, int length) {
  if (extra != nullptr && length > 0) out.insert(out.end(), extra, extra + length);
}

std::vector<std::uint8_t> SerializeDeviceDescriptor(const libusb_device_descriptor& d) {
  std::vector<std::uint8_t> out;
  out.push_back(LIBUSB_DT_DEVICE_SIZE);
  out.push_back(LIBUSB_DT_DEVICE);
  Put16(out, d.bcdUSB);
  out.push_back(d.bDeviceClass);
  out.push_back(d.bDeviceSubClass);
  out.push_back(d.bDeviceProtocol);
  out.push_back(d.bMaxPacketSize0);
  Put16(out, d.idVendor);
  Put16(out, d.idProduct);
  Put16(out, d.bcdDevice);
  out.push_back(d.iManufacturer);
  out.push_back(d.iProduct);
  out.push_back(d.iSerialNumber);
  out.push_back(d.bNumConfigurations);
  return out;
}

class LibusbDevice : public UsbBackendDevice {
 public:
  LibusbDevice(std::shared_ptr<Context> context, libusb_device_handle* handle)
      : context_(std::move(context)), handle_(handle) {}
  ~LibusbDevice() override { Close(); }

  int ControlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                std::uint8_t* data, std::uint16_t length, unsigned timeoutMs) override {
    if (handle_ == nullptr || data == nullptr) return -1;
    const auto type = static_cast<std::uint8_t>(value >> 8);
    // The device and configuration descriptors come from libusb's copy, read by the
    // kernel when the device arrived: asking the device again would give the same.
    if (requestType == kStandardIn && request == kGetDescriptor &&
        (type == kDeviceDescriptorType || type == kConfigDescriptorType)) {
      std::vector<std::uint8_t> bytes;
      libusb_device* device = libusb_get_device(handle_);
      if (type == kDeviceDescriptorType) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(device, &d) != 0) return -1;
        bytes = SerializeDeviceDescriptor(d);
      } else {
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_config_descriptor(device, static_cast<std::uint8_t>(value & 0xFF), &config) != 0) return -1;
        bytes = SerializeConfigDescriptor(*config);
        libusb_free_config_descriptor(config);
      }
      const std::size_t n = std::min<std::size_t>(bytes.size(), length);
      std::memcpy(data, bytes.data(), n);
      return static_cast<int>(n);
    }
    const int got = libusb_control_transfer(handle_, requestType, request, value, index, data, length, timeoutMs);
    return got < 0 ? -1 : got;
  }

  int ControlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                 const std::uint8_t* data, std::uint16_t length, unsigned timeoutMs) override {
    if (handle_ == nullptr || (length > 0 && data == nullptr)) return -1;
    // libusb takes a writable buffer in both directions; it does not write an OUT one.
    std::vector<std::uint8_t> bytes(data, data + length);
    const int sent = libusb_control_transfer(handle_, requestType, request, value, index, bytes.data(), length,
                                             timeoutMs);
    return sent < 0 ? -1 : sent;
  }

  UsbTransferResult Transfer(std::uint8_t endpoint, std::uint8_t attributes, std::uint8_t* data, int length,
                             unsigned timeoutMs) override {
    UsbTransferResult result;
    if (handle_ == nullptr || !Claim(endpoint)) return result;
    int moved = 0;
    const int error = (attributes & 3) == LIBUSB_TRANSFER_TYPE_INTERRUPT
                          ? libusb_interrupt_transfer(handle_, endpoint, data, length, &moved, timeoutMs)
                          : libusb_bulk_transfer(handle_, endpoint, data, length, &moved, timeoutMs);
    result.Status = StatusOf(error);
    result.Transferred = moved;
    return result;
  }

  std::uint8_t Address() override {
    return handle_ == nullptr ? 0 : libusb_get_device_address(libusb_get_device(handle_));
  }

  bool Reset() override { return handle_ != nullptr && libusb_reset_device(handle_) == 0; }

  bool Close() override {
    if (handle_ == nullptr) return true;
    for (int number : claimed_) libusb_release_interface(handle_, number);
    claimed_.clear();
    libusb_close(handle_);
    handle_ = nullptr;
    return true;
  }

 private:
  // Claimed at the first transfer, not at open: every device of the class is opened to
  // read its descriptors, and one that is no sensor module stays free for its own program.
  bool Claim(std::uint8_t endpoint) {
    std::lock_guard lock(claimMutex_);
    int number = 0;
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(libusb_get_device(handle_), &config) == 0) {
      for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& interface = config->interface[i];
        for (int a = 0; a < interface.num_altsetting; ++a) {
          const libusb_interface_descriptor& setting = interface.altsetting[a];
          for (int e = 0; e < setting.bNumEndpoints; ++e) {
            if (setting.endpoint[e].bEndpointAddress == endpoint) number = setting.bInterfaceNumber;
          }
        }
      }
      libusb_free_config_descriptor(config);
    }
    if (claimed_.count(number) != 0) return true;
    if (libusb_claim_interface(handle_, number) != 0) return false;
    claimed_.insert(number);
    return true;
  }

  std::shared_ptr<Context> context_;
  libusb_device_handle* handle_;
  std::mutex claimMutex_;
  std::set<int> claimed_;
};

class LibusbBackend : public UsbBackend {
 public:
  explicit LibusbBackend(std::shared_ptr<Context> context) : context_(std::move(context)) {}

  std::vector<std::string> PresentDevices() override {
    DeviceList list(context_->ctx);
    std::vector<std::string> paths;
    for (const Located& l : Locate(list)) paths.push_back(l.path);
    return paths;
  }

  std::unique_ptr<UsbBackendDevice> Open(const std::string& path) override {
    DeviceList list(context_->ctx);
    for (const Located& l : Locate(list)) {
      if (l.path != path) continue;
      libusb_device_handle* handle = nullptr;
      if (libusb_open(l.device, &handle) != 0) return nullptr;
      return std::make_unique<LibusbDevice>(context_, handle);
    }
    return nullptr;
  }

  std::unique_ptr<UsbBackendDevice> OpenAt(const std::string& usbPath) override {
    DeviceList list(context_->ctx);
    for (libusb_device* d : list.Devices()) {
      if (LocationOf(d).path != usbPath) continue;
      libusb_device_handle* handle = nullptr;
      if (libusb_open(d, &handle) != 0) return nullptr;
      return std::make_unique<LibusbDevice>(context_, handle);
    }
    return nullptr;
  }

 private:
  std::shared_ptr<Context> context_;
};

}  // namespace

std::vector<std::uint8_t> SerializeConfigDescriptor(const libusb_config_descriptor& config) {
  std::vector<std::uint8_t> out;
  out.push_back(LIBUSB_DT_CONFIG_SIZE);
  out.push_back(LIBUSB_DT_CONFIG);
  Put16(out, 0);  // the total, below
  out.push_back(config.bNumInterfaces);
  out.push_back(config.bConfigurationValue);
  out.push_back(config.iConfiguration);
  out.push_back(config.bmAttributes);
  out.push_back(config.MaxPower);
  PutExtra(out, config.extra, config.extra_length);
  for (int i = 0; i < config.bNumInterfaces; ++i) {
    const libusb_interface& interface = config.interface[i];
    for (int a = 0; a < interface.num_altsetting; ++a) {
      const libusb_interface_descriptor& s = interface.altsetting[a];
      out.push_back(LIBUSB_DT_INTERFACE_SIZE);
      out.push_back(LIBUSB_DT_INTERFACE);
      out.push_back(s.bInterfaceNumber);
      out.push_back(s.bAlternateSetting);
      out.push_back(s.bNumEndpoints);
      out.push_back(s.bInterfaceClass);
      out.push_back(s.bInterfaceSubClass);
      out.push_back(s.bInterfaceProtocol);
      out.push_back(s.iInterface);
      PutExtra(out, s.extra, s.extra_length);
      for (int e = 0; e < s.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& ep = s.endpoint[e];
        // Audio endpoints carry two bytes more.
        const bool audio = ep.bLength >= LIBUSB_DT_ENDPOINT_AUDIO_SIZE;
        out.push_back(audio ? LIBUSB_DT_ENDPOINT_AUDIO_SIZE : LIBUSB_DT_ENDPOINT_SIZE);
        out.push_back(LIBUSB_DT_ENDPOINT);
        out.push_back(ep.bEndpointAddress);
        out.push_back(ep.bmAttributes);
        Put16(out, ep.wMaxPacketSize);
        out.push_back(ep.bInterval);
        if (audio) {
          out.push_back(ep.bRefresh);
          out.push_back(ep.bSynchAddress);
        }
        PutExtra(out, ep.extra, ep.extra_length);
      }
    }
  }
  const auto total = static_cast<std::uint16_t>(std::min<std::size_t>(out.size(), 0xFFFF));
  out[2] = static_cast<std::uint8_t>(total & 0xFF);
  out[3] = static_cast<std::uint8_t>(total >> 8);
  return out;
}

std::shared_ptr<UsbBackend> MakeLibusbBackend() {
  auto context = std::make_shared<Context>();
  if (libusb_init(&context->ctx) != 0) {
    context->ctx = nullptr;
    return nullptr;
  }
  return std::make_shared<LibusbBackend>(std::move(context));
}

}  // namespace ardenwick
