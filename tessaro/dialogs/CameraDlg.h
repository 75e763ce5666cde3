#pragma once
// The Camera Manager: the live picture, the capture device, frame rate, size and file,
// and the recording started and stopped with a status line that counts its frames.
#include <QSize>
#include <QString>

#include "platform/windows/Dialog.h"
#include "tessaro/dialogs/Videocapxctrl.h"

namespace tessaro {

// The rate (frames per second) of an entry of the frame-rate list: entries 1 to 4 give
// 15 to 30, any other (0, none) 10.
double CameraFrameRate(int selection);
// The capture size of an entry of the size list: 1 gives 320 x 240, 2 gives 640 x 480,
// any other 160 x 120.
QSize CameraCaptureSize(int selection);
// The status line while a recording runs: "<capturing> frames (dropped <dropped text>)
// seconds", the seconds as a 32-bit float with two decimals; `notCapturing` when the
// sixth value is 0.
QString CaptureStatusText(const CaptureStatistics& s, const QString& capturing, const QString& droppedText,
                          const QString& notCapturing);

class CCameraDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 144,
    IDC_CAPTURE = 14000,
    IDC_START_CAPTURE = 1003,
    IDC_CAPTURE_FILE = 1011,
    IDC_AVI_VIEWER = 1013,
    IDC_DEVICE = 1014,
    IDC_FRAME_RATE = 1015,
    IDC_VIDEO_FORMAT = 1016,
    IDC_FILE_NAME = 1017,
    IDC_RATE_LABEL = 1018,
    IDC_FORMAT_LABEL = 1019,
    IDC_STATUS = 1020,
    IDC_CAMERA_GROUP = 1038,
  };
  static constexpr int kStatusTimer = 1;
  static constexpr int kStatusTimerMs = 250;
  static const platform::DialogTemplate kTemplate;

  explicit CCameraDlg(platform::CWnd* parent = nullptr);
  ~CCameraDlg() override;

  QString CaptureFile;

  bool OnInitDialog() override;
  void OnCbnSelendokFrameRate();
  void OnCbnSelendokVideoFormat();
  void OnCbnSelendokDevice();
  void OnBnClickedCaptureFile();
  void OnBnClickedStartCapture();
  void OnBnClickedAviViewer();
  void OnTimer(int id) override;
  void OnOK() override;
  void OnCancel() override;

  CVideocapxctrl& Capture() { return capture_; }

 private:
  // Stops a running recording and the picture before the dialog ends.
  void EndCapture();

  CVideocapxctrl capture_;
};

}  // namespace tessaro
