#pragma once
// What a Mirel interface's logger memory holds: the interval, the sensors of channels A
// to C and the packet count of its one recording. "Loading" (IDOK) asks for it to be
// fetched; the receive thread that opened the dialog does the fetching.
#include <QString>

#include "platform/windows/Dialog.h"

namespace tessaro {

class CMirelLoadDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 9000,
    IDC_INTERVAL_LABEL = 9002,
    IDC_CHANNEL_A_LABEL = 9003,
    IDC_CHANNEL_B_LABEL = 9004,
    IDC_CHANNEL_C_LABEL = 9005,
    IDC_PACKET_LABEL = 9006,
    IDC_INTERVAL = 9007,
    IDC_CHANNEL_A = 9008,
    IDC_CHANNEL_B = 9009,
    IDC_CHANNEL_C = 9010,
    IDC_PACKET_COUNT = 9011,
  };
  static const platform::DialogTemplate kTemplate;

  explicit CMirelLoadDlg(platform::CWnd* parent = nullptr);

  // Set before DoModal.
  float Interval = 0.0f;  // s
  QString ChannelNames[3];
  int PacketCount = 0;

  bool OnInitDialog() override;

 private:
  void FitValues();
};

}  // namespace tessaro
