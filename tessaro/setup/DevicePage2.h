#pragma once
// The device manager's USB Sensor page: the USB record's four module channels with the
// sensor, value and channel edits of each, and the USB experiment mode page.
#include "tessaro/setup/DeviceChannelPage.h"
#include "tessaro/setup/ExperimentPage2.h"

namespace tessaro {

class CDevicePage2 final : public CDeviceChannelPage {
 public:
  enum : int { IDD = 171 };
  static const platform::DialogTemplate kTemplate;

  explicit CDevicePage2(CDeviceDlg* owner);

  CExperimentPage2* ExperimentPage() override { return static_cast<CExperimentPage2*>(Experiment()); }

 protected:
  CExperimentPage* MakeExperimentPage() override;
  bool ShowsSlot(int slot) const override { return slot == kUsbSlot; }
  void ShowChannelExtras(ChannelInfo* channel, int sensorId) override;
  int RangeCodes(DeviceInfo& device, int (&codes)[kChannels]) const override;
  // The USB thread switches one module: the channel to calibrate.
  int ZeroSettingTarget() const override { return Channel; }
  void FillCalibration(CZeroDlg& dialog, ChannelInfo& channel) override;
  void AfterCalibration() override;
  void TakeSettings(DevicePageSettings& collected) override;

 private:
  void ShowValue(ChannelInfo& channel);
};

}  // namespace tessaro
