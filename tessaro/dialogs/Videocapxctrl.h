#pragma once
// The capture control of the camera and video dialogs: a window that shows the current
// picture scaled to its client area and passes the dialogs' requests to a capture
// engine. It takes the place of the templates' placeholder (SubclassDlgItem) or is made
// with Create.
#include <QImage>

#include <memory>

#include "platform/windows/Wnd.h"
#include "tessaro/dialogs/CaptureEngine.h"

namespace tessaro {

class CVideocapxctrl : public platform::CWnd {
 public:
  // The engine comes from the factory in place now; its devices are listed now.
  CVideocapxctrl();
  ~CVideocapxctrl() override;

  bool Create(platform::CWnd* parent, const platform::CRect& rect, int id);

  // ---- Devices.
  int GetDeviceCount();
  QString GetDeviceName(int index);
  int GetDevice();
  void SetDevice(int index);

  // ---- Live picture and recording.
  void SetCameraOn(bool on);
  void SetPictureShown(bool shown);
  void SetStartRequest(bool on);
  void SetOpened(bool on);
  void SetFrameRate(double framesPerSecond);
  void SetCaptureSize(int width, int height);
  void SetCaptureFileName(const QString& path);
  // False when the recording did not start.
  bool StartCapture();
  void StopCapture();
  bool IsCapturing();
  // Fills the six values; the result means nothing.
  int GetCaptureStatistics(int& v1, int& v2, int& frames, int& dropped, int& milliseconds, int& recording);

  // ---- Playing an AVI file.
  void OpenAviFile(const QString& path);
  void CloseAviFile();
  void PlayAvi();
  void StopAvi();
  int GetCurrentFrame();
  void ShowFrame(int frame);
  int GetLastFrame();

  // The picture shown now (null when none).
  const QImage& Picture() const { return picture_; }
  CaptureEngine& Engine() { return *engine_; }

  void OnPaint(QPainter& painter) override;
  bool OnEraseBkgnd(QPainter&) override { return false; }

 private:
  void ShowPicture(const QImage& picture);

  QImage picture_;
  // After the picture: the engine goes first, so that no picture arrives afterwards.
  std::unique_ptr<CaptureEngine> engine_;
};

}  // namespace tessaro
