#pragma once
// AVI clips made by gst-launch-1.0 for the tests over the real player: 20 frames of
// 100 ms, 160 x 120, in the two codecs a user meets (VP8 as the recorder writes it, and
// motion JPEG).
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <chrono>
#include <ostream>

#include "tools/testsupport/ChildProcess.h"

namespace tessaro::test {

enum class ClipCodec { Vp8, MotionJpeg };

inline const char* ClipCodecName(ClipCodec codec) { return codec == ClipCodec::Vp8 ? "Vp8" : "MotionJpeg"; }
inline void PrintTo(ClipCodec codec, std::ostream* os) { *os << ClipCodecName(codec); }

// True when the clip was written.
inline bool MakeClip(const QString& path, ClipCodec codec) {
  const QString encoder = codec == ClipCodec::Vp8 ? QStringLiteral("vp8enc") : QStringLiteral("jpegenc");
  const QStringList args = {QStringLiteral("-q"),
                            QStringLiteral("videotestsrc"),
                            QStringLiteral("num-buffers=20"),
                            QStringLiteral("!"),
                            QStringLiteral("video/x-raw,width=160,height=120,framerate=10/1"),
                            QStringLiteral("!"),
                            encoder,
                            QStringLiteral("!"),
                            QStringLiteral("avimux"),
                            QStringLiteral("!"),
                            QStringLiteral("filesink"),
                            QStringLiteral("location=") + path};
  QByteArray output;
  return testsupport::RunProgram(QStringLiteral("gst-launch-1.0"), args, std::chrono::seconds(60), &output) == 0 &&
         QFileInfo(path).size() > 0;
}

}  // namespace tessaro::test
