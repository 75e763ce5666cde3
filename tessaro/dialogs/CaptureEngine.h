#pragma once
// What the capture control drives: a camera recorded into an AVI file and an AVI file
// played back. The real engine is Qt Multimedia's (platform/VideoCapture); tests put
// their own in place for a scope with ScopedCaptureEngineFactory.
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace tessaro {

// A recording's counts as the control hands them out: six values, of which the dialog
// reads the third (frames), fourth (dropped), fifth (ms) and sixth (not 0 while
// recording).
struct CaptureStatistics {
  int Values[6] = {0, 0, 0, 0, 0, 0};
};

class CaptureEngine {
 public:
  virtual ~CaptureEngine() = default;

  // ---- Devices, listed when the engine is made.
  virtual int DeviceCount() = 0;
  virtual QString DeviceName(int index) = 0;
  virtual int Device() = 0;
  virtual void SetDevice(int index) = 0;

  // ---- Live picture and recording.
  virtual void SetCameraOn(bool on) = 0;
  virtual void SetPictureShown(bool shown) = 0;
  // Accepted; the camera has no such switches.
  virtual void SetStartRequest(bool on) = 0;
  virtual void SetOpened(bool on) = 0;
  virtual void SetFrameRate(double framesPerSecond) = 0;
  virtual void SetCaptureSize(int width, int height) = 0;
  virtual void SetCaptureFile(const QString& path) = 0;
  // False when the recording did not start.
  virtual bool StartCapture() = 0;
  virtual void StopCapture() = 0;
  virtual bool IsCapturing() = 0;
  virtual CaptureStatistics Statistics() = 0;

  // ---- Playing an AVI file.
  virtual void OpenFile(const QString& path) = 0;
  virtual void CloseFile() = 0;
  virtual void Play() = 0;
  // Pauses; the picture and the position stay.
  virtual void Pause() = 0;
  // The frame of the last ShowFrame or Pause, also before its picture has come; after
  // Play the frame shown.
  virtual int CurrentFrame() = 0;
  // The frame whose picture is shown.
  virtual int ShownFrame() = 0;
  virtual void ShowFrame(int frame) = 0;
  virtual int LastFrame() = 0;

  // The picture to show, called on the GUI thread; a null image clears it.
  virtual void SetPictureHandler(std::function<void(const QImage&)> handler) = 0;
};

using CaptureEngineFactory = std::function<std::unique_ptr<CaptureEngine>()>;

// An engine from the factory in place, or the real one.
std::unique_ptr<CaptureEngine> MakeCaptureEngine();
// The real engine over Qt Multimedia.
std::unique_ptr<CaptureEngine> MakeMultimediaCaptureEngine();

// Puts `factory` in place for a scope and restores the previous one after it. GUI
// thread only.
class ScopedCaptureEngineFactory {
 public:
  explicit ScopedCaptureEngineFactory(CaptureEngineFactory factory);
  ~ScopedCaptureEngineFactory();
  ScopedCaptureEngineFactory(const ScopedCaptureEngineFactory&) = delete;
  ScopedCaptureEngineFactory& operator=(const ScopedCaptureEngineFactory&) = delete;

 private:
  CaptureEngineFactory previous_;
};

}  // namespace tessaro
