#pragma once
// The AVI Viewer: plays a recorded file and steps through it frame by frame.
#include <QString>

#include "platform/windows/Dialog.h"
#include "tessaro/dialogs/Videocapxctrl.h"

namespace tessaro {

class CAVIViewDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 148,
    IDC_PICTURE = 1021,
    IDC_PLAY = 1022,
    IDC_STOP = 1004,
    IDC_BACK = 1024,
    IDC_ON = 1025,
  };
  static constexpr int kFrameTimer = 1;
  static constexpr int kFrameTimerMs = 250;
  static const platform::DialogTemplate kTemplate;

  explicit CAVIViewDlg(platform::CWnd* parent = nullptr);

  QString FileName;
  int FrameIndex = 0;

  bool OnInitDialog() override;
  void OnBnClickedPlay();
  void OnBnClickedStop();
  void OnBnClickedBack();
  void OnBnClickedOn();
  void OnTimer(int id) override;
  // Enter does nothing.
  void OnOK() override {}
  void OnCancel() override;

  CVideocapxctrl& Capture() { return capture_; }

 private:
  CVideocapxctrl capture_;
};

}  // namespace tessaro
