#pragma once
// What the Interface page and the USB Sensor page of the device manager share: the
// sensor of each channel as an icon, the chosen channel's names, range, unit, decimals
// and picture, and the channel edits (decimals, range, inversion, unit, calibration)
// that act at once on the device record's channel and on the live channels that show
// it. The right half holds the device's experiment mode page.
#include <QString>

#include <array>

#include "tessaro/Records.h"
#include "tessaro/controls/MyIconStatic.h"
#include "tessaro/controls/MySensorStatic.h"
#include "tessaro/controls/MyStatic.h"
#include "tessaro/setup/DevicePage.h"
#include "tessaro/setup/ExperimentPage.h"
#include "tessaro/setup/ExperimentPageOwner.h"

namespace tessaro {

class CZeroDlg;

// Picture indexes of group 2 for a sensor id: its strip is index id and its photo index
// 4096 + id when the page has them, else strip 0 and photo 4096. The USB page has no
// strip for sensor 63.
int SensorStripIndex(int sensorId, int deviceType);
int SensorPhotoId(int sensorId);
inline constexpr int kSensorPhotoBase = 4096;
inline constexpr int kIconSheetIndex = 9999;

// The code a channel's range index is sent as: index + 1, 0 for a channel without a
// range choice (-1) and for an index that names no range.
int RangeCode(int rangeIndex);

// The pair of `Ranges` that a range index names: pair 0 for -1 and for an index outside
// the four pairs.
int RangePair(int rangeIndex);

// "min ~ max" of the channel's range, with `separator` in place of the point.
QString RangeText(ChannelInfo& channel, const QString& separator);

// Whether live channel `live` shows channel `channel` of the device (`type`, `slot`).
// USB channels are matched by their module channel alone: they and their live copies
// carry slot 0 whatever the USB record's slot.
bool ShowsDeviceChannel(ChannelInfo& live, int type, int slot, int channel);

class CDeviceChannelPage : public CDevicePage, public ExperimentPageOwner {
 public:
  enum : int {
    IDC_DEVICE_LIST = 1000,
    IDC_DEVICE_BUTTON1 = 1001,
    IDC_DEVICE_BUTTON2 = 1002,
    IDC_DIGITAL_OUTPUT = 1008,
    IDC_CH1 = 1009,
    IDC_CH2 = 1010,
    IDC_CH3 = 1011,
    IDC_INTERFACE_PICTURE = 1014,
    IDC_ICON0 = 1016,  // to 1019, channels 0-3
    IDC_ICON4 = 1020,  // to 1023, never shown
    IDC_TITLE = 1024,
    IDC_SENSOR_NAME = 1025,
    IDC_RANGE_TEXT = 1026,
    IDC_DECIMALS = 1027,
    IDC_UNIT = 1028,
    IDC_VALUE = 1029,
    IDC_RANGE = 1030,
    IDC_INVERSION = 1031,
    IDC_UNIT_CHANGE = 1032,
    IDC_CALIBRATION = 1033,
    IDC_OUTPUT_VALUE = 1034,
    IDC_SENSOR_PICTURE = 1037,
    IDC_SENSOR_GROUP = 1038,
    IDC_FRAME = 1054,
    IDC_EXPERIMENT_GROUP = 1124,
  };
  static constexpr int kChannels = 4;

  // The channel shown (0-3), -1 none.
  int Channel = -1;

  bool OnInitDialog() override;
  void ChangeLanguage() override;
  // Shows device slot `slot`; -1, or a slot this page does not show, shows none.
  void SelectDevice(int slot) override;
  // With a device shown: raises the owner's Changed, collects the experiment page and
  // takes its settings, the kind from its mode, and clears ExperimentPageChanged.
  void GetSettings() override;
  ExperimentModePage* ExperimentPage() override { return experiment_; }
  // Shows the channel `Channel` of `Device`, or nothing when either is -1.
  void ShowChannel(int rangeIndex, int calibrationOn, int calibrationIndex);
  // Destroys the experiment page's window, then its own.
  bool DestroyWindow() override;

  void OnSelectChannel(int i);
  void OnSelectDecimals();
  void OnSelectRange();
  void OnInversion();
  void OnUnitChange();
  void OnCalibration();

  int DeviceType() const { return deviceType_; }
  // The shown channel's record, null without one.
  ChannelInfo* ShownChannel() const;
  // The channel icon control of channel i (0-3) and the sensor picture.
  const CMyIconStatic& Icon(int i) const { return icons_[static_cast<std::size_t>(i)]; }
  const CMySensorStatic& SensorPicture() const { return sensorPicture_; }

 protected:
  CDeviceChannelPage(const platform::DialogTemplate& dialogTemplate, CDeviceDlg* owner, int deviceType);

  CExperimentPage* Experiment() const { return experiment_; }

  // The variant's own controls, bound before the page shows anything.
  virtual void InitVariantControls() {}
  // The variant's experiment mode page, not yet created.
  virtual CExperimentPage* MakeExperimentPage() = 0;
  // Whether `slot` is a slot this page shows.
  virtual bool ShowsSlot(int slot) const = 0;
  // What the variant shows of the device (slot -1: none) before the experiment page is
  // set to it.
  virtual void ShowDevice(DeviceInfo* device) { (void)device; }
  // The variant's controls of the shown channel (null: none).
  virtual void ShowChannelExtras(ChannelInfo* channel, int sensorId) { (void)channel, (void)sensorId; }
  // The range codes the device is sent after a range change; their count.
  virtual int RangeCodes(DeviceInfo& device, int (&codes)[kChannels]) const = 0;
  // The second argument of the zero setting switch around the calibration dialog.
  virtual int ZeroSettingTarget() const = 0;
  virtual void FillCalibration(CZeroDlg& dialog, ChannelInfo& channel) = 0;
  virtual void AfterCalibration() {}
  // Takes over the fields of the experiment page's settings that the variant writes.
  virtual void TakeSettings(DevicePageSettings& collected) = 0;

  DeviceInfo* ShownDevice() const;
  static QString Separator();
  void SetTextOf(int id, const QString& text, int fontHeight, int alignment, int breakColumn);
  void Enable(int id, bool enable);
  // Runs `write` on the shown channel's record and on every live channel showing it.
  template <typename Write>
  void WriteChannel(Write write);

 private:
  // The channel a dialog was opened for, and the sensor it held then.
  struct ShownSensor {
    int Device;
    int Channel;
    ChannelInfo* Record;
    int SensorId;
  };
  ShownSensor Showing() const;
  // Whether the page still shows that channel with that sensor in it.
  bool StillShows(const ShownSensor& shown) const;

  int deviceType_;
  CExperimentPage* experiment_ = nullptr;
  std::array<CMyIconStatic, kChannels> icons_;
  CMySensorStatic sensorPicture_;
  std::array<CMyStatic, 5> texts_;  // 1024, 1025, 1026, 1028, 1029
};

}  // namespace tessaro
