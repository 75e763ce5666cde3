#pragma once
// The order of the connected USB sensor modules: the user clicks the sensors one after
// another, the first clicked gets place 0.
#include "platform/windows/Dialog.h"
#include "tessaro/setup/ChannelOrder.h"

namespace tessaro {

class CUSBSensorDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 195,
    IDC_SENSOR_GROUP = 1037,
    IDC_INDEX_GROUP = 1173,
    IDC_SENSOR0 = 1174,  // to 1177
    IDC_POSITION0 = 1178,  // to 1181
    IDC_RESET = 9002,
  };
  static const platform::DialogTemplate kTemplate;

  explicit CUSBSensorDlg(platform::CWnd* parent = nullptr);

  int SensorCount = 0;                 // in: the USB record's module count, clamped 0..4
  int Position[4] = {-1, -1, -1, -1};  // out on IDOK

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnSensor(int i);
  void OnReset();

  ChannelOrderClicks clicks_{0};
};

}  // namespace tessaro
