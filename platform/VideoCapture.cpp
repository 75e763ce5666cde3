#include "platform/VideoCapture.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QFile>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

namespace platform {

namespace {

constexpr qint64 kHeaderBytes = 64 * 1024;
// How long a recorder left behind by its owner may take to finish its file.
constexpr int kFinishBoundMs = 10000;
constexpr qint64 kMax64 = std::numeric_limits<qint64>::max();

bool TagAt(QByteArrayView bytes, quint64 at, const char* tag) {
  return at + 4 <= static_cast<quint64>(bytes.size()) && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

quint64 Le32(QByteArrayView bytes, quint64 at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  return quint64(p[0]) | quint64(p[1]) << 8 | quint64(p[2]) << 16 | quint64(p[3]) << 24;
}

// One recording: the camera, the session and the recorder that writes the file, and the
// sink of the live picture. An object, so that it can outlive its owner until the
// recorder has finished the file.
class CaptureChain : public QObject {
 public:
  ~CaptureChain() override {
    session.setVideoSink(nullptr);
    session.setRecorder(nullptr);
    session.setCamera(nullptr);
  }
  QMediaCaptureSession session;
  std::unique_ptr<QCamera> camera;
  QMediaRecorder recorder;
  QVideoSink sink;
};

}  // namespace

qint64 AviFrameDuration(QByteArrayView bytes) {
  const quint64 size = static_cast<quint64>(bytes.size());
  if (!TagAt(bytes, 0, "RIFF") || !TagAt(bytes, 8, "AVI ")) return 0;
  // The top-level chunks, for the header list; then its chunks, for the main header.
  quint64 at = 12;
  while (at + 8 <= size) {
    const quint64 length = Le32(bytes, at + 4);
    const quint64 body = at + 8;
    if (TagAt(bytes, at, "LIST") && length >= 4 && TagAt(bytes, body, "hdrl")) {
      const quint64 end = std::min(body + length, size);
      quint64 sub = body + 4;
      while (sub + 8 <= end) {
        const quint64 subLength = Le32(bytes, sub + 4);
        if (TagAt(bytes, sub, "avih")) return subLength >= 4 && sub + 12 <= end ? qint64(Le32(bytes, sub + 8)) : 0;
        sub += 8 + subLength + (subLength & 1);
      }
      return 0;
    }
    at = body + length + (length & 1);
  }
  return 0;
}

qint64 ReadAviFrameDuration(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  return AviFrameDuration(file.read(kHeaderBytes));
}

int LastFrameOf(qint64 durationMs, qint64 frameUs) {
  if (frameUs <= 0 || durationMs <= 0) return 0;
  const qint64 frames = durationMs > kMax64 / 1000 ? kMax64 / frameUs : durationMs * 1000 / frameUs;
  return static_cast<int>(std::clamp<qint64>(frames - 1, 0, INT_MAX));
}

int FrameAtTime(qint64 stampUs, qint64 frameUs, int last) {
  if (frameUs <= 0 || stampUs < 0 || last <= 0) return 0;
  return static_cast<int>(std::min<qint64>(stampUs / frameUs, last));
}

qint64 FrameMiddleMs(int frame, qint64 frameUs) {
  if (frame <= 0 || frameUs <= 0) return std::max<qint64>(frameUs, 0) / 2000;
  if (frame > (kMax64 - frameUs) / frameUs) return kMax64 / 1000;
  return (frame * frameUs + frameUs / 2) / 1000;
}

struct VideoCapture::Impl {
  // Frames are handed over to this object's thread; queued calls to it go with it.
  QObject context;
  QList<QCameraDevice> devices = QMediaDevices::videoInputs();
  int device = 0;
  bool pictureShown = true;
  double rate = 0.0;
  QSize size;
  QString file;
  QString error;
  bool startFailed = false;
  int framesRecorded = 0;
  std::unique_ptr<CaptureChain> chain;

  std::unique_ptr<QVideoSink> clipSink;  // before the player, which goes first
  std::unique_ptr<QMediaPlayer> player;
  qint64 frameUs = 0;
  qint64 shownStampUs = -1;
  int clipGeneration = 0;
  bool clipSettled = false;

  std::function<void(const QImage&)> handler;

  bool HasCamera() const { return !devices.isEmpty(); }

  CaptureChain& Chain() {
    if (chain) return *chain;
    chain = std::make_unique<CaptureChain>();
    CaptureChain& c = *chain;
    if (HasCamera()) {
      c.camera = std::make_unique<QCamera>(devices[device]);
      c.session.setCamera(c.camera.get());
      QObject::connect(c.camera.get(), &QCamera::errorOccurred, &context,
                       [this](QCamera::Error, const QString& text) { error = text; });
    }
    c.session.setRecorder(&c.recorder);
    c.session.setVideoSink(&c.sink);
    QObject::connect(&c.recorder, &QMediaRecorder::errorOccurred, &context,
                     [this](QMediaRecorder::Error, const QString& text) {
                       error = text;
                       startFailed = true;
                     });
    QObject::connect(&c.sink, &QVideoSink::videoFrameChanged, &context,
                     [this](const QVideoFrame& frame) { OnLiveFrame(frame); }, Qt::QueuedConnection);
    ApplyFormat();
    return c;
  }

  // The camera format of the chosen size that allows the rate, or of the size alone.
  void ApplyFormat() {
    if (!chain || !chain->camera || !size.isValid()) return;
    const QList<QCameraFormat> formats = devices[device].videoFormats();
    const QCameraFormat* sized = nullptr;
    for (const QCameraFormat& f : formats) {
      if (f.resolution() != size) continue;
      if (rate <= 0.0 || (f.minFrameRate() <= rate && rate <= f.maxFrameRate())) {
        chain->camera->setCameraFormat(f);
        return;
      }
      if (sized == nullptr) sized = &f;
    }
    if (sized != nullptr) chain->camera->setCameraFormat(*sized);
  }

  // A new player for each clip: a player used before sometimes reported the end of a
  // reloaded clip at once, without playing it.
  QMediaPlayer& NewPlayer() {
    if (player) player->stop();
    player.reset();
    clipSink = std::make_unique<QVideoSink>();
    player = std::make_unique<QMediaPlayer>();
    player->setVideoSink(clipSink.get());
    const int generation = ++clipGeneration;
    // Frames of an earlier player still on their way are not this clip's.
    QObject::connect(clipSink.get(), &QVideoSink::videoFrameChanged, &context,
                     [this, generation](const QVideoFrame& frame) {
                       if (generation == clipGeneration) OnClipFrame(frame);
                     }, Qt::QueuedConnection);
    QObject::connect(player.get(), &QMediaPlayer::mediaStatusChanged, &context, [this](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia) clipSettled = true;
    });
    QObject::connect(player.get(), &QMediaPlayer::errorOccurred, &context,
                     [this](QMediaPlayer::Error, const QString& text) {
                       error = text;
                       clipSettled = true;
                     });
    return *player;
  }

  bool HasClip() const { return player && !player->source().isEmpty(); }

  void OnLiveFrame(const QVideoFrame& frame) {
    if (!frame.isValid()) return;
    if (chain && chain->recorder.recorderState() == QMediaRecorder::RecordingState) ++framesRecorded;
    Show(frame);
  }

  void OnClipFrame(const QVideoFrame& frame) {
    if (!frame.isValid()) return;  // the player's end: the last picture stays
    if (frame.startTime() >= 0) shownStampUs = frame.startTime();
    Show(frame);
  }

  void Show(const QVideoFrame& frame) {
    if (!pictureShown || !handler) return;
    handler(frame.toImage());
  }
};

VideoCapture::VideoCapture() : d_(std::make_unique<Impl>()) {}

VideoCapture::~VideoCapture() {
  if (d_->player) d_->player->stop();
  std::unique_ptr<CaptureChain>& chain = d_->chain;
  if (!chain || chain->recorder.recorderState() == QMediaRecorder::StoppedState) return;
  chain->recorder.stop();
  if (chain->recorder.recorderState() == QMediaRecorder::StoppedState) return;
  // Cut off now, the file would lose its index: the chain lives on until the recorder
  // reports the file finished, or the bound has passed.
  CaptureChain* finishing = chain.release();
  QObject::connect(&finishing->recorder, &QMediaRecorder::recorderStateChanged, finishing,
                   [finishing](QMediaRecorder::RecorderState state) {
                     if (state == QMediaRecorder::StoppedState) finishing->deleteLater();
                   });
  QTimer::singleShot(kFinishBoundMs, finishing, [finishing] { finishing->deleteLater(); });
}

QStringList VideoCapture::DeviceNames() const {
  QStringList names;
  for (const QCameraDevice& device : d_->devices) names << device.description();
  return names;
}

int VideoCapture::Device() const { return d_->device; }

void VideoCapture::SetDevice(int index) {
  if (index < 0 || index >= d_->devices.size()) return;
  d_->device = index;
  if (d_->chain && d_->chain->camera) {
    d_->chain->camera->setCameraDevice(d_->devices[index]);
    d_->ApplyFormat();
  }
}

void VideoCapture::SetCameraActive(bool active) {
  if (!d_->HasCamera()) return;
  d_->Chain().camera->setActive(active);
}

void VideoCapture::SetPictureShown(bool shown) {
  d_->pictureShown = shown;
  if (!shown && d_->handler) d_->handler(QImage());
}

void VideoCapture::SetFrameRate(double framesPerSecond) {
  d_->rate = framesPerSecond;
  if (d_->chain) {
    d_->chain->recorder.setVideoFrameRate(framesPerSecond);
    d_->ApplyFormat();
  }
}

void VideoCapture::SetCaptureSize(int width, int height) {
  d_->size = QSize(width, height);
  if (d_->chain) {
    d_->chain->recorder.setVideoResolution(d_->size);
    d_->ApplyFormat();
  }
}

void VideoCapture::SetCaptureFile(const QString& path) { d_->file = path; }

bool VideoCapture::StartRecording() {
  d_->error.clear();
  if (IsRecording()) return true;
  if (d_->file.isEmpty()) {
    d_->error = QStringLiteral("No capture file");
    return false;
  }
  const QFileInfo target(d_->file);
  const QFileInfo folder(target.absolutePath());
  if (!folder.isDir() || !folder.isWritable()) {
    d_->error = QStringLiteral("The capture file's folder cannot be written");
    return false;
  }
  QMediaFormat format(QMediaFormat::AVI);
  const QList<QMediaFormat::VideoCodec> codecs = format.supportedVideoCodecs(QMediaFormat::Encode);
  if (codecs.isEmpty()) {
    d_->error = QStringLiteral("No video codec for AVI files");
    return false;
  }
  format.setVideoCodec(codecs.contains(QMediaFormat::VideoCodec::VP8) ? QMediaFormat::VideoCodec::VP8 : codecs.front());
  CaptureChain& c = d_->Chain();
  c.recorder.setMediaFormat(format);
  if (d_->size.isValid()) c.recorder.setVideoResolution(d_->size);
  if (d_->rate > 0.0) c.recorder.setVideoFrameRate(d_->rate);
  c.recorder.setOutputLocation(QUrl::fromLocalFile(target.absoluteFilePath()));
  d_->framesRecorded = 0;
  d_->startFailed = false;
  c.recorder.record();
  // Without a camera the recorder reports its error at once.
  return !d_->startFailed;
}

void VideoCapture::StopRecording() {
  if (d_->chain) d_->chain->recorder.stop();
}

bool VideoCapture::IsRecording() const {
  return d_->chain && d_->chain->recorder.recorderState() == QMediaRecorder::RecordingState;
}

RecordingStatistics VideoCapture::Statistics() const {
  RecordingStatistics s;
  s.Frames = d_->framesRecorded;
  s.Milliseconds = d_->chain ? d_->chain->recorder.duration() : 0;
  s.Recording = IsRecording();
  return s;
}

QString VideoCapture::LastError() const { return d_->error; }

void VideoCapture::OpenClip(const QString& path) {
  d_->frameUs = ReadAviFrameDuration(path);
  d_->shownStampUs = -1;
  d_->clipSettled = false;
  d_->error.clear();
  d_->NewPlayer().setSource(QUrl::fromLocalFile(path));
}

void VideoCapture::CloseClip() {
  if (d_->player) d_->player->stop();
  d_->player.reset();
  d_->clipSink.reset();
  ++d_->clipGeneration;
  d_->frameUs = 0;
  d_->shownStampUs = -1;
}

void VideoCapture::Play() {
  if (d_->HasClip()) d_->player->play();
}

void VideoCapture::Pause() {
  // The player's stop would rewind to the start; a pause keeps the frame shown.
  if (d_->HasClip() && d_->player->playbackState() != QMediaPlayer::PausedState) d_->player->pause();
}

int VideoCapture::CurrentFrame() const { return FrameAtTime(d_->shownStampUs, d_->frameUs, LastFrame()); }

void VideoCapture::ShowFrame(int frame) {
  if (!d_->HasClip() || d_->frameUs <= 0) return;
  frame = std::clamp(frame, 0, LastFrame());
  Pause();
  // A header whose frames outlast the clip would seek beyond its end.
  qint64 position = FrameMiddleMs(frame, d_->frameUs);
  if (const qint64 duration = d_->player->duration(); duration > 0) position = std::min(position, duration - 1);
  d_->player->setPosition(position);
}

int VideoCapture::LastFrame() const { return d_->player ? LastFrameOf(d_->player->duration(), d_->frameUs) : 0; }

bool VideoCapture::ClipSettled() const { return d_->clipSettled; }

void VideoCapture::SetPictureHandler(std::function<void(const QImage&)> handler) { d_->handler = std::move(handler); }

}  // namespace platform
