#pragma once
// A capture engine for tests: devices and names as told, frames fed by the test (shown,
// and counted while recording), a start that can be told to fail, and a log of every
// call with its arguments. The engines that the controls make are listed in a
// FakeCaptureEngines for as long as they live.
#include <QImage>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

#include "tessaro/dialogs/CaptureEngine.h"

namespace tessaro::test {

class FakeCaptureEngine;

// What the test tells the engines it makes, and the engines alive.
struct FakeCaptureSetup {
  QStringList devices;
  int device = 0;
  bool failStart = false;
  int lastFrame = 0;  // of a file opened for playing
  std::vector<FakeCaptureEngine*> alive;
};

class FakeCaptureEngine final : public CaptureEngine {
 public:
  explicit FakeCaptureEngine(FakeCaptureSetup& setup) : setup_(setup), device_(setup.device) {
    setup_.alive.push_back(this);
  }
  ~FakeCaptureEngine() override { std::erase(setup_.alive, this); }

  int DeviceCount() override {
    Log(QStringLiteral("DeviceCount()"));
    return static_cast<int>(setup_.devices.size());
  }
  QString DeviceName(int index) override {
    Log(QStringLiteral("DeviceName(%1)").arg(index));
    return index >= 0 && index < setup_.devices.size() ? setup_.devices[index] : QString();
  }
  int Device() override {
    Log(QStringLiteral("Device()"));
    return device_;
  }
  void SetDevice(int index) override {
    Log(QStringLiteral("SetDevice(%1)").arg(index));
    device_ = index;
  }
  void SetCameraOn(bool on) override { Log(Call("SetCameraOn", on)); }
  void SetPictureShown(bool shown) override {
    Log(Call("SetPictureShown", shown));
    shown_ = shown;
    if (!shown && handler_) handler_(QImage());
  }
  void SetStartRequest(bool on) override { Log(Call("SetStartRequest", on)); }
  void SetOpened(bool on) override { Log(Call("SetOpened", on)); }
  void SetFrameRate(double framesPerSecond) override {
    Log(QStringLiteral("SetFrameRate(%1)").arg(framesPerSecond));
  }
  void SetCaptureSize(int width, int height) override {
    Log(QStringLiteral("SetCaptureSize(%1,%2)").arg(width).arg(height));
  }
  void SetCaptureFile(const QString& path) override { Log(QStringLiteral("SetCaptureFile(%1)").arg(path)); }
  bool StartCapture() override {
    Log(QStringLiteral("StartCapture()"));
    capturing_ = !setup_.failStart;
    frames_ = 0;
    return capturing_;
  }
  void StopCapture() override {
    Log(QStringLiteral("StopCapture()"));
    capturing_ = false;
  }
  bool IsCapturing() override {
    Log(QStringLiteral("IsCapturing()"));
    return capturing_;
  }
  CaptureStatistics Statistics() override {
    Log(QStringLiteral("Statistics()"));
    CaptureStatistics s;
    s.Values[0] = 7;  // unused values that must not show
    s.Values[1] = 8;
    s.Values[2] = frames_;
    s.Values[3] = dropped_;
    s.Values[4] = milliseconds_;
    s.Values[5] = capturing_ ? 1 : 0;
    return s;
  }

  void OpenFile(const QString& path) override {
    Log(QStringLiteral("OpenFile(%1)").arg(path));
    current_ = 0;
  }
  void CloseFile() override { Log(QStringLiteral("CloseFile()")); }
  void Play() override { Log(QStringLiteral("Play()")); }
  void Pause() override { Log(QStringLiteral("Pause()")); }
  int CurrentFrame() override {
    Log(QStringLiteral("CurrentFrame()"));
    return current_;
  }
  int ShownFrame() override {
    Log(QStringLiteral("ShownFrame()"));
    return current_;
  }
  void ShowFrame(int frame) override {
    Log(QStringLiteral("ShowFrame(%1)").arg(frame));
    current_ = frame;
  }
  int LastFrame() override {
    Log(QStringLiteral("LastFrame()"));
    return setup_.lastFrame;
  }
  void SetPictureHandler(std::function<void(const QImage&)> handler) override { handler_ = std::move(handler); }

  // ---- The test's side.
  // A frame from the camera: shown while the picture is on, counted while recording.
  void Feed(const QImage& frame) {
    if (capturing_) ++frames_;
    if (shown_ && handler_) handler_(frame);
  }
  void SetRecorded(int milliseconds, int dropped = 0) {
    milliseconds_ = milliseconds;
    dropped_ = dropped;
  }
  // The recording ends by itself (a full disk, a camera unplugged).
  void EndByItself() { capturing_ = false; }
  void SetCurrentFrame(int frame) { current_ = frame; }
  // The calls since the last Take, without the status timer's statistics reads.
  QStringList Take() {
    QStringList calls;
    for (const QString& c : log_) {
      if (c != QStringLiteral("Statistics()")) calls << c;
    }
    log_.clear();
    return calls;
  }

 private:
  static QString Call(const char* name, bool on) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name), on ? QStringLiteral("true") : QStringLiteral("false"));
  }
  void Log(const QString& call) { log_ << call; }

  FakeCaptureSetup& setup_;
  int device_;
  bool shown_ = true;  // as the real engine: the viewer never switches it
  bool capturing_ = false;
  int frames_ = 0;
  int dropped_ = 0;
  int milliseconds_ = 0;
  int current_ = 0;
  QStringList log_;
  std::function<void(const QImage&)> handler_;
};

// Puts fakes made from `setup` in place for a scope.
class ScopedFakeCapture {
 public:
  explicit ScopedFakeCapture(FakeCaptureSetup& setup)
      : scope_([&setup]() -> std::unique_ptr<CaptureEngine> { return std::make_unique<FakeCaptureEngine>(setup); }) {}

 private:
  ScopedCaptureEngineFactory scope_;
};

}  // namespace tessaro::test
