#pragma once
// The device manager's Interface page: the sensors found on the channels of an interface
// (slot 0 or 1), the channel edits, the interface's digital outputs, and the interface's
// experiment mode page.
#include "tessaro/controls/MyImageStatic.h"
#include "tessaro/setup/DeviceChannelPage.h"
#include "tessaro/setup/ExperimentPage1.h"

namespace tessaro {

class CDevicePage1 final : public CDeviceChannelPage {
 public:
  enum : int { IDD = 170 };
  static const platform::DialogTemplate kTemplate;

  explicit CDevicePage1(CDeviceDlg* owner);

  CExperimentPage1* ExperimentPage() override { return static_cast<CExperimentPage1*>(Experiment()); }

  // 1034 shows the sum of the ticked output bits (CH[I] 1, CH[II] 2, CH[III] 4).
  void OnDigitalChannel();
  // Sends the value of 1034 to the interface's outputs and starts again at 0.
  void OnDigitalOutput();

 protected:
  void InitVariantControls() override;
  CExperimentPage* MakeExperimentPage() override;
  bool ShowsSlot(int slot) const override;
  void ShowDevice(DeviceInfo* device) override;
  void ShowChannelExtras(ChannelInfo* channel, int sensorId) override;
  int RangeCodes(DeviceInfo& device, int (&codes)[kChannels]) const override;
  int ZeroSettingTarget() const override { return Device; }
  void FillCalibration(CZeroDlg& dialog, ChannelInfo& channel) override;
  void TakeSettings(DevicePageSettings& collected) override;

 private:
  CMyImageStatic interfacePicture_;
};

}  // namespace tessaro
