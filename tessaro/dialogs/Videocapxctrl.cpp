/*
 * Connects a window to a capture engine that it owns. Requests from the dialogs go straight to the
 * engine, while pictures come back through the handler set in the constructor: ShowPicture keeps
 * the latest one and asks for a repaint, and OnPaint draws it.
 */
#include "tessaro/dialogs/Videocapxctrl.h"

namespace tessaro {

CVideocapxctrl::CVideocapxctrl() : engine_(MakeCaptureEngine()) {
  // The handler captures this, so it must not outlive the control; the destructor takes it out
  // again.
  engine_->SetPictureHandler([this](const QImage& picture) { ShowPicture(picture); });
}

CVideocapxctrl::~CVideocapxctrl() {
  // Detached first, so that an engine delivering a picture while it shuts down cannot call into a
  // control that is being destroyed.
  engine_->SetPictureHandler({});
  engine_.reset();
}

bool CVideocapxctrl::Create(platform::CWnd* parent, const platform::CRect& rect, int id) {
  return CWnd::Create(parent, rect, id, platform::WS_CHILD);
}

int CVideocapxctrl::GetDeviceCount() { return engine_->DeviceCount(); }
QString CVideocapxctrl::GetDeviceName(int index) { return engine_->DeviceName(index); }
int CVideocapxctrl::GetDevice() { return engine_->Device(); }
void CVideocapxctrl::SetDevice(int index) { engine_->SetDevice(index); }

void CVideocapxctrl::SetCameraOn(bool on) { engine_->SetCameraOn(on); }
void CVideocapxctrl::SetPictureShown(bool shown) { engine_->SetPictureShown(shown); }
void CVideocapxctrl::SetStartRequest(bool on) { engine_->SetStartRequest(on); }
void CVideocapxctrl::SetOpened(bool on) { engine_->SetOpened(on); }
void CVideocapxctrl::SetFrameRate(double framesPerSecond) { engine_->SetFrameRate(framesPerSecond); }
void CVideocapxctrl::SetCaptureSize(int width, int height) { engine_->SetCaptureSize(width, height); }
void CVideocapxctrl::SetCaptureFileName(const QString& path) { engine_->SetCaptureFile(path); }
bool CVideocapxctrl::StartCapture() { return engine_->StartCapture(); }
void CVideocapxctrl::StopCapture() { engine_->StopCapture(); }
bool CVideocapxctrl::IsCapturing() { return engine_->IsCapturing(); }

int CVideocapxctrl::GetCaptureStatistics(int& v1, int& v2, int& frames, int& dropped, int& milliseconds,
                                         int& recording) {
  const CaptureStatistics s = engine_->Statistics();
  // The order of Values is fixed by position: index 2 holds the frames, 3 the dropped ones, 4 the
  // milliseconds.
  v1 = s.Values[0];
  v2 = s.Values[1];
  frames = s.Values[2];
  dropped = s.Values[3];
  milliseconds = s.Values[4];
  recording = s.Values[5];
  return 0;
}

void CVideocapxctrl::OpenAviFile(const QString& path) { engine_->OpenFile(path); }
void CVideocapxctrl::CloseAviFile() { engine_->CloseFile(); }
void CVideocapxctrl::PlayAvi() { engine_->Play(); }
// Only pauses: the file stays open until CloseAviFile.
void CVideocapxctrl::StopAvi() { engine_->Pause(); }
int CVideocapxctrl::GetCurrentFrame() { return engine_->CurrentFrame(); }
void CVideocapxctrl::ShowFrame(int frame) { engine_->ShowFrame(frame); }
int CVideocapxctrl::GetLastFrame() { return engine_->LastFrame(); }

void CVideocapxctrl::ShowPicture(const QImage& picture) {
  picture_ = picture;
  // No erase is asked for, since OnPaint covers the whole client area itself; erasing first would
  // make live pictures flicker.
  Invalidate(false);
}

void CVideocapxctrl::OnPaint(QPainter& painter) {
  const QRect client = GetClientRect().ToQRect();
  painter.fillRect(client, Qt::black);
  if (picture_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The picture is stretched to the client rectangle without keeping its proportions: 640 x 480 in
  // a 400 x 400 window comes out square.
  painter.drawImage(client, picture_);
}

}  // namespace tessaro
