#pragma once
// The calibration dialog of one channel: its live value four times a second, Set records
// a calibration point, Original returns the channel to its uncalibrated state, Exit is
// the only way out. It acts on the sensor the channel held when it opened: once another
// sensor is in the channel, or none, it says so and leaves only Exit.
#include <QString>

#include "platform/windows/Dialog.h"
#include "tessaro/controls/MyStatic.h"

namespace tessaro {

struct ChannelInfo;

class CZeroDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 135,
    IDC_UNIT = 1028,
    IDC_VALUE = 1029,
    IDC_REFERENCE = 1039,
    IDC_POINTS = 1040,
    IDC_SET = 1041,
    IDC_ORIGINAL = 1042,
  };
  static const platform::DialogTemplate kTemplate;

  explicit CZeroDlg(platform::CWnd* parent = nullptr);

  QString UnitText;
  int PointIndex = -1;   // number of points - 1 (0..2)
  int DeviceSlot = -1;
  int Channel = -1;
  int DeviceType = 0;    // 0 interface, 1 USB sensors

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnTimer(int id) override;

 private:
  void OnSet();
  void OnOriginal();
  void ShowValue();
  // Whether the channel still holds the sensor the dialog opened with; the first time it
  // does not, the dialog says so and only Exit stays enabled.
  bool ShowsItsSensor();
  void SensorChanged(bool removed);
  void ReportNotDelivered();

  int counter_ = 0;
  float lastValue_ = 0.0f;
  ChannelInfo* watched_ = nullptr;  // the channel's record at the start; null: none to watch
  int sensorId_ = 0;
  bool sensorChanged_ = false;
  CMyStatic value_;
  CMyStatic unit_;
};

}  // namespace tessaro
