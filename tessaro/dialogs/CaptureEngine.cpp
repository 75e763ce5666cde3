/*
 * Chooses the engine behind the capture control and adapts platform::VideoCapture to the
 * CaptureEngine interface. MakeCaptureEngine asks the factory held in one shared slot first and
 * falls back to the multimedia engine. A scope object swaps that slot and puts the former factory
 * back, which affects only engines made in the meantime.
 */
#include "tessaro/dialogs/CaptureEngine.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/VideoCapture.h"

namespace tessaro {

namespace {

// Made on first use, so it is ready whichever static object asks first. An empty function means
// that no factory is in place.
CaptureEngineFactory& FactorySlot() {
  static CaptureEngineFactory factory;
  return factory;
}

class MultimediaCaptureEngine final : public CaptureEngine {
 public:
  int DeviceCount() override { return static_cast<int>(names_.size()); }
  QString DeviceName(int index) override { return index >= 0 && index < names_.size() ? names_[index] : QString(); }
  int Device() override { return video_.Device(); }
  void SetDevice(int index) override { video_.SetDevice(index); }

  void SetCameraOn(bool on) override { video_.SetCameraActive(on); }
  void SetPictureShown(bool shown) override { video_.SetPictureShown(shown); }
  void SetStartRequest(bool) override {}
  void SetOpened(bool) override {}
  void SetFrameRate(double framesPerSecond) override { video_.SetFrameRate(framesPerSecond); }
  void SetCaptureSize(int width, int height) override { video_.SetCaptureSize(width, height); }
  void SetCaptureFile(const QString& path) override { video_.SetCaptureFile(path); }
  bool StartCapture() override { return video_.StartRecording(); }
  void StopCapture() override { video_.StopRecording(); }
  bool IsCapturing() override { return video_.IsRecording(); }
  CaptureStatistics Statistics() override {
    // One snapshot fills all the values, so they belong together. Values 0 and 1 stay 0.
    const platform::RecordingStatistics s = video_.Statistics();
    CaptureStatistics out;
    out.Values[2] = s.Frames;
    out.Values[3] = s.Dropped;
    // Limited before narrowing: 3,000,000,000 ms becomes 2,147,483,647 instead of wrapping to a
    // negative time.
    out.Values[4] = static_cast<int>(std::min<qint64>(s.Milliseconds, INT_MAX));
    out.Values[5] = s.Recording ? 1 : 0;
    return out;
  }

  void OpenFile(const QString& path) override { video_.OpenClip(path); }
  void CloseFile() override { video_.CloseClip(); }
  void Play() override { video_.Play(); }
  void Pause() override { video_.Pause(); }
  int CurrentFrame() override { return video_.CurrentFrame(); }
  int ShownFrame() override { return video_.ShownFrame(); }
  void ShowFrame(int frame) override { video_.ShowFrame(frame); }
  int LastFrame() override { return video_.LastFrame(); }

  void SetPictureHandler(std::function<void(const QImage&)> handler) override {
    video_.SetPictureHandler(std::move(handler));
  }

 private:
  platform::VideoCapture video_;
  // Must stay declared after video_, as members are initialised in that order and this one calls
  // it. The list is fixed from then on, so indexes keep their meaning while the engine lives.
  const QStringList names_ = video_.DeviceNames();
};

}  // namespace

std::unique_ptr<CaptureEngine> MakeMultimediaCaptureEngine() { return std::make_unique<MultimediaCaptureEngine>(); }

std::unique_ptr<CaptureEngine> MakeCaptureEngine() {
  if (const CaptureEngineFactory& factory = FactorySlot()) {
    // A factory that returns null also leads to the multimedia engine, so callers get an engine
    // either way.
    if (std::unique_ptr<CaptureEngine> engine = factory()) return engine;
  }
  return MakeMultimediaCaptureEngine();
}

// Each scope keeps the factory it replaced, so nested scopes must end in reverse order for the
// outer one to come back.
ScopedCaptureEngineFactory::ScopedCaptureEngineFactory(CaptureEngineFactory factory)
    : previous_(std::exchange(FactorySlot(), std::move(factory))) {}

ScopedCaptureEngineFactory::~ScopedCaptureEngineFactory() { FactorySlot() = std::move(previous_); }

}  // namespace tessaro
