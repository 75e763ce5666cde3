#include "platform/VideoCapture.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QCoreApplication>
#include <QElapsedTimer>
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

#include <glib-object.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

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

// The player (Qt 6.4 over GStreamer) seeks at the end of its opening call, while a media
// thread that has found the clip's picture stream may be adding the picture output to
// the pipeline from its "pad-added" handler: each then holds a lock that the other waits
// for. Media threads announcing a stream wait here, before any handler, while the owner
// thread is inside an opening call; the seek then finds no output to pass through.
class OpeningGate {
 public:
  // The gate, hooked into the signal once the player's types exist (after a player has
  // been made).
  static OpeningGate& Instance() {
    static OpeningGate* const gate = new OpeningGate;  // media threads may use it at exit
    gate->Hook();
    return *gate;
  }

  class Scope {
   public:
    explicit Scope(OpeningGate& gate) : gate_(gate) {
      std::lock_guard lock(gate_.mutex_);
      ++gate_.opening_;
      gate_.opener_ = std::this_thread::get_id();
    }
    ~Scope() {
      {
        std::lock_guard lock(gate_.mutex_);
        --gate_.opening_;
      }
      gate_.opened_.notify_all();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    OpeningGate& gate_;
  };

 private:
  void Hook() {
    if (hooked_) return;
    const GType element = g_type_from_name("GstElement");
    if (element == 0) return;  // another media back end
    gpointer type = g_type_class_ref(element);
    if (const guint signal = g_signal_lookup("pad-added", element); signal != 0) {
      g_signal_add_emission_hook(signal, 0, &OpeningGate::OnPadAdded, this, nullptr);
      hooked_ = true;
    }
    g_type_class_unref(type);
  }

  static gboolean OnPadAdded(GSignalInvocationHint*, guint, const GValue*, gpointer data) {
    auto* gate = static_cast<OpeningGate*>(data);
    std::unique_lock lock(gate->mutex_);
    gate->opened_.wait(lock, [gate] { return gate->opening_ == 0 || gate->opener_ == std::this_thread::get_id(); });
    return TRUE;  // stays hooked
  }

  bool hooked_ = false;  // owner thread only
  std::mutex mutex_;
  std::condition_variable opened_;
  int opening_ = 0;
  std::thread::id opener_;
};

// One opening of a clip: the sink its pictures come through and the player.
//
// While the player loads, a media thread may still be adding the picture output, so the
// player is neither seeked, nor paused or played, nor torn down until it has loaded.
//
// The player hands each picture to this thread and waits for it there. A call that waits
// for the player (a seek while a change of state is under way, a teardown while a
// picture is on its way) holds up this thread until that wait gives up: a seek follows
// the picture of the seek before it, and a player goes only when it has been left alone
// for a while.
class ClipPlayer : public QObject {
 public:
  ClipPlayer() {
    player.setVideoSink(&sink);
    changed.start();
    finishing.setInterval(kSettleMs / 4);
    connect(&finishing, &QTimer::timeout, this, [this] {
      if (Quiet()) deleteLater();
    });
  }

  bool Loading() const { return player.mediaStatus() == QMediaPlayer::LoadingMedia; }

  void Open(const QString& path) {
    const OpeningGate::Scope opening(OpeningGate::Instance());
    player.setSource(QUrl::fromLocalFile(path));
    changed.start();
  }
  void Play() {
    player.play();
    changed.start();
  }
  void Pause() {
    player.pause();
    changed.start();
  }
  void Seek(qint64 ms) {
    player.setPosition(ms);
    changed.start();
  }

  // Deletes this player now when it is quiet, else paused once it is. Those left at the
  // end go with the application.
  void Finish() {
    if (Quiet()) {
      delete this;
      return;
    }
    if (!Loading() && player.playbackState() == QMediaPlayer::PlayingState) Pause();
    setParent(QCoreApplication::instance());
    finishing.start();
  }

  QVideoSink sink;
  QMediaPlayer player;  // after the sink, which it uses

 private:
  static constexpr int kSettleMs = 500;

  bool Quiet() const {
    return !Loading() && player.playbackState() != QMediaPlayer::PlayingState && changed.hasExpired(kSettleMs);
  }

  QElapsedTimer changed;
  QTimer finishing;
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

  ClipPlayer* clip = nullptr;  // finishes by itself
  qint64 frameUs = 0;
  qint64 shownStampUs = -1;
  int clipGeneration = 0;
  bool clipSettled = false;
  // What was asked of the player and not yet done (see ClipPlayer): a play waits until it
  // has loaded, a seek also until the picture of the seek before it has come.
  bool playPending = false;
  bool seekPending = false;
  int requestedFrame = -1;  // of the last step or pause, until Play
  bool seeking = false;
  int seekTarget = 0;
  QTimer seekBound;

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

  // A new player for each opening: a player used before sometimes reported the end of a
  // reloaded clip at once, without playing it.
  void Open(const QString& path) {
    Close();
    error.clear();
    clipSettled = false;
    frameUs = ReadAviFrameDuration(path);
    auto* c = new ClipPlayer;
    const int generation = clipGeneration;
    // Frames of an earlier clip still on their way are not this clip's.
    QObject::connect(&c->sink, &QVideoSink::videoFrameChanged, &context,
                     [this, generation](const QVideoFrame& frame) {
                       if (generation == clipGeneration) OnClipFrame(frame);
                     }, Qt::QueuedConnection);
    // Queued: the player is not driven from inside its own signals.
    QObject::connect(&c->player, &QMediaPlayer::mediaStatusChanged, &context,
                     [this, generation](QMediaPlayer::MediaStatus s) {
                       if (generation != clipGeneration) return;
                       if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia) clipSettled = true;
                       Apply();
                     }, Qt::QueuedConnection);
    QObject::connect(&c->player, &QMediaPlayer::errorOccurred, &context,
                     [this, generation](QMediaPlayer::Error, const QString& text) {
                       if (generation != clipGeneration) return;
                       error = text;
                       clipSettled = true;
                       Apply();
                     }, Qt::QueuedConnection);
    clip = c;
    c->Open(path);
  }

  void Close() {
    if (clip) {
      QObject::disconnect(&clip->sink, nullptr, &context, nullptr);
      QObject::disconnect(&clip->player, nullptr, &context, nullptr);
      std::exchange(clip, nullptr)->Finish();
    }
    ++clipGeneration;
    frameUs = 0;
    shownStampUs = -1;
    playPending = seekPending = seeking = false;
    requestedFrame = -1;
    seekBound.stop();
  }

  bool Playing() const { return clip && (playPending || clip->player.playbackState() == QMediaPlayer::PlayingState); }

  // Does what was asked, as far as the player may be touched now.
  void Apply() {
    if (!clip || clip->Loading()) return;
    if (std::exchange(playPending, false)) {
      seeking = false;
      seekBound.stop();
      clip->Play();
    }
    if (!seekPending || seeking) return;
    seekPending = false;
    seeking = true;
    seekTarget = requestedFrame;
    // A header whose frames outlast the clip would seek beyond its end.
    qint64 position = FrameMiddleMs(seekTarget, frameUs);
    if (const qint64 duration = clip->player.duration(); duration > 0) position = std::min(position, duration - 1);
    seekBound.start();
    clip->Seek(position);
    // Paused after the seek: a seek right after a pause would wait for its picture.
    if (clip->player.playbackState() == QMediaPlayer::PlayingState) clip->Pause();
  }

  int LastFrame() const { return clip ? LastFrameOf(clip->player.duration(), frameUs) : 0; }
  int ShownFrame() const { return FrameAtTime(shownStampUs, frameUs, LastFrame()); }

  void OnLiveFrame(const QVideoFrame& frame) {
    if (!frame.isValid()) return;
    if (chain && chain->recorder.recorderState() == QMediaRecorder::RecordingState) ++framesRecorded;
    Show(frame);
  }

  void OnClipFrame(const QVideoFrame& frame) {
    if (!frame.isValid()) return;  // the player's end: the last picture stays
    if (frame.startTime() >= 0) shownStampUs = frame.startTime();
    Show(frame);
    if (seeking && ShownFrame() == seekTarget) {
      seeking = false;
      seekBound.stop();
      Apply();
    }
  }

  void Show(const QVideoFrame& frame) {
    if (!pictureShown || !handler) return;
    handler(frame.toImage());
  }
};

VideoCapture::VideoCapture() : d_(std::make_unique<Impl>()) {
  // A seek whose picture does not come (a frame the player cannot reach) holds up the
  // next one no longer than this.
  d_->seekBound.setSingleShot(true);
  d_->seekBound.setInterval(1000);
  QObject::connect(&d_->seekBound, &QTimer::timeout, &d_->context, [this] {
    d_->seeking = false;
    d_->Apply();
  });
}

VideoCapture::~VideoCapture() {
  d_->Close();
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

void VideoCapture::OpenClip(const QString& path) { d_->Open(path); }

void VideoCapture::CloseClip() { d_->Close(); }

void VideoCapture::Play() {
  if (!d_->clip) return;
  d_->requestedFrame = -1;
  d_->playPending = true;
  d_->seekPending = false;
  d_->Apply();
}

void VideoCapture::Pause() {
  if (!d_->Playing()) return;
  if (std::exchange(d_->playPending, false)) return;  // it has not started
  // The player's stop would rewind to the start; a pause keeps the frame shown. Paused
  // through a seek to the frame shown, whose picture tells when the pause has settled.
  if (d_->frameUs > 0) {
    d_->requestedFrame = ShownFrame();
    d_->seekPending = true;
    d_->Apply();
  } else {
    d_->clip->Pause();
  }
}

int VideoCapture::CurrentFrame() const { return d_->requestedFrame >= 0 ? d_->requestedFrame : ShownFrame(); }

int VideoCapture::ShownFrame() const { return d_->ShownFrame(); }

void VideoCapture::ShowFrame(int frame) {
  if (!d_->clip || d_->frameUs <= 0) return;
  d_->requestedFrame = std::clamp(frame, 0, LastFrame());
  d_->playPending = false;
  d_->seekPending = true;
  d_->Apply();
}

int VideoCapture::LastFrame() const { return d_->LastFrame(); }

bool VideoCapture::ClipSettled() const { return d_->clipSettled; }

void VideoCapture::SetPictureHandler(std::function<void(const QImage&)> handler) { d_->handler = std::move(handler); }

}  // namespace platform
