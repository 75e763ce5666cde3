#pragma once
// A camera shown live and recorded into an AVI file, and an AVI file played back and
// stepped frame by frame, over Qt Multimedia.
//
// Frames arrive on a media thread. They are handed to the thread that made the object
// (the GUI thread), which alone converts them and calls the picture handler. Every other
// call is made on that thread too.
//
// Frame numbers of a clip come from its AVI main header (microseconds per frame): the
// frame shown is its time stamp / frame duration, the last frame the player's duration /
// frame duration - 1, both within 0..last. A clip without a usable header has frame 0
// only.
//
// No request is lost: while the player loads a clip, a play, a pause or a step waits
// until it has loaded, and a step waits for the picture of the step before it.
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {

// Microseconds per frame from the main header of the AVI file image `bytes`; 0 when
// there is no readable header.
qint64 AviFrameDuration(QByteArrayView bytes);
// The same for the file at `path` (only its first 64 KiB are read).
qint64 ReadAviFrameDuration(const QString& path);
// The last frame of a clip lasting `durationMs` whose frames last `frameUs` each;
// 0 without a frame duration.
int LastFrameOf(qint64 durationMs, qint64 frameUs);
// The frame that a time stamp lies in, rounded down, within 0..last.
int FrameAtTime(qint64 stampUs, qint64 frameUs, int last);
// The player position (ms) of the middle of frame `frame`.
qint64 FrameMiddleMs(int frame, qint64 frameUs);

struct RecordingStatistics {
  int Frames = 0;             // frames recorded
  int Dropped = 0;            // Qt reports none
  qint64 Milliseconds = 0;    // recorded time
  bool Recording = false;
};

class VideoCapture {
 public:
  // The video inputs are listed now, in the system's order.
  VideoCapture();
  // A recording still running is stopped; the recorder is kept until it has finished
  // the file (within a bound), so that the file keeps its index.
  ~VideoCapture();
  VideoCapture(const VideoCapture&) = delete;
  VideoCapture& operator=(const VideoCapture&) = delete;

  // ---- Camera and recording.
  QStringList DeviceNames() const;
  int Device() const;
  // An index outside the list is ignored.
  void SetDevice(int index);
  void SetCameraActive(bool active);
  // While the picture is hidden the handler gets a null image once and then nothing.
  void SetPictureShown(bool shown);
  void SetFrameRate(double framesPerSecond);
  void SetCaptureSize(int width, int height);
  void SetCaptureFile(const QString& path);
  // False when the recording could not start (no camera, a folder that is missing or
  // not writable, no codec for AVI); LastError() then says why.
  bool StartRecording();
  void StopRecording();
  bool IsRecording() const;
  RecordingStatistics Statistics() const;
  QString LastError() const;

  // ---- Clip playing.
  void OpenClip(const QString& path);
  void CloseClip();
  void Play();
  // Pauses where the player is; the picture stays.
  void Pause();
  // The frame of the last ShowFrame or Pause, whether or not its picture has come yet
  // (so that quick steps each move one frame); after Play the frame shown.
  int CurrentFrame() const;
  // The frame of the picture shown.
  int ShownFrame() const;
  // Seeks to the middle of `frame` (within 0..last) while paused.
  void ShowFrame(int frame);
  int LastFrame() const;
  // The player has met the clip's end or an error (for waiting on it).
  bool ClipSettled() const;

  // Called on the owner's thread with each picture to show.
  void SetPictureHandler(std::function<void(const QImage&)> handler);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace platform
