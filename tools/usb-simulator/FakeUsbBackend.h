#pragma once
// The machine's USB ports for tests: simulated devices are plugged into numbered ports and
// pulled out again at any time, and the USB library reaches them through this backend
// (ardenwick::UseBackend). It also watches how the library uses its handles.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ardenwick/UsbBackend.h"
#include "tools/usb-simulator/Cp210xBridge.h"
#include "tools/usb-simulator/SensorModule.h"
#include "tools/usb-simulator/SimulatedDevice.h"

namespace usbsim {

class FakeUsbBackend : public ardenwick::UsbBackend {
 public:
  FakeUsbBackend();
  ~FakeUsbBackend() override;

  // Plugs `device` into `port`, or into the lowest free port when -1; returns the port, or
  // -1 when the port is taken. Devices are listed in port order.
  int Plug(std::shared_ptr<SimulatedDevice> device, int port = -1);
  std::shared_ptr<SensorModule> PlugModule(ModuleConfig config = {}, int port = -1);
  // Pulls the device out: handles to it fail from now on. False when the port is empty.
  bool Unplug(int port);
  void UnplugAll();

  // A CP210x USB-to-UART bridge at a USB path ("1-1", the path of a FakeSerialPort's
  // device): not of the class, so never listed, reached only by OpenAt. Null when a
  // bridge is there already.
  std::shared_ptr<Cp210xBridge> PlugBridge(const std::string& usbPath, int partNumber = 3);
  bool UnplugBridge(const std::string& usbPath);

  std::vector<std::string> PresentDevices() override;
  std::unique_ptr<ardenwick::UsbBackendDevice> Open(const std::string& path) override;
  // A bridge at the path, or a device of a port by its listed path.
  std::unique_ptr<ardenwick::UsbBackendDevice> OpenAt(const std::string& usbPath) override;

  // Handles open now, and opened in all.
  int OpenHandles() const;
  long long Opens() const;
  // Handles closed while one of their transfers ran, and transfers on a closed handle.
  int Violations() const;
  // While held, every transfer waits in the backend until released (or its device is
  // pulled out), so that a test can act while transfers are under way.
  void HoldTransfers(bool hold);
  bool WaitForHeldTransfers(int count, std::chrono::milliseconds timeout) const;

  // What handles share with the backend (they may outlive it), and one plugging of a device.
  struct Shared;
  struct Port;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace usbsim
