// Draws every picture that the configuration folder's picture list names, into that
// folder's MultiMedia tree: picturegen <Config folder>.
//
// What a line gets is decided by its key: (0, 39) the message-box skin, (0, 5) the
// gate-timing strip, (1, model) an interface, (2, 9999) the icon sheet, (2, id) a sensor's
// strip and (2, 4096 + id) its photo. The output depends only on the two lists, and a file
// whose bytes would not change is left alone, so that a rebuild touches nothing. The
// drawings use their own glyphs and no fonts, so no GUI platform is needed to run it.
//
// picturegen --logger <Config folder> <folder> draws the logger's built-in pictures
// instead: its skin bitmaps, its copy of the icon sheet and its two magnifier cursors.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/ListTokenizer.h"
#include "tools/picturegen/LoggerPictures.h"
#include "tools/picturegen/PictureList.h"
#include "tools/picturegen/Pictures.h"
#include "tools/generated/WriteIfChanged.h"

namespace {

using namespace picturegen;

constexpr int kPhotoBase = 4096;
constexpr int kIconSheetIndex = 9999;

QImage Draw(const PictureEntry& entry, const std::vector<SensorLook>& sensors) {
  auto sensor = [&](int id) -> const SensorLook& {
    if (id < 0 || id >= static_cast<int>(sensors.size())) {
      throw std::runtime_error("sensor id " + std::to_string(id) + " is not in the sensor list");
    }
    return sensors[static_cast<std::size_t>(id)];
  };
  if (entry.Group == 0 && entry.Index == 39) return DrawMessageBoxSkin();
  if (entry.Group == 0 && entry.Index == 5) return DrawGateTimingStrip();
  if (entry.Group == 1 && entry.Index >= 0 && entry.Index < kInterfaceModels) return DrawInterface(entry.Index);
  if (entry.Group == 2 && entry.Index == kIconSheetIndex) return DrawIconSheet(sensors);
  if (entry.Group == 2 && entry.Index >= 0 && entry.Index < kPhotoBase) {
    return DrawSensorStrip(entry.Index, sensor(entry.Index));
  }
  if (entry.Group == 2 && entry.Index >= kPhotoBase && entry.Index < kIconSheetIndex) {
    return DrawSensorPhoto(entry.Index - kPhotoBase, sensor(entry.Index - kPhotoBase));
  }
  throw std::runtime_error("no drawing for group " + std::to_string(entry.Group) + ", index " +
                           std::to_string(entry.Index));
}

// A picture of at most 256 colours is stored with a palette: the library loads every
// picture at start, and a palette image decodes faster and keeps a quarter of the memory.
// The palette must be exact (the skin's pure white shapes a window), so a picture with
// more colours stays true colour.
QImage Compact(const QImage& image) {
  const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
  if (indexed.colorCount() > 256 || indexed.convertToFormat(image.format()) != image) return image;
  return indexed;
}

QByteArray EncodePng(const QImage& image, bool compact = true) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(compact ? Compact(image) : image)) {
    throw std::runtime_error("cannot encode a picture: " + writer.errorString().toStdString());
  }
  return bytes;
}

// The logger's pictures, true colour: its view keys one exact colour out of them.
int DrawLoggerPictures(const QString& config, const QString& folder) {
  int written = 0;
  auto write = [&](const QString& name, const QImage& image) {
    if (generated::WriteIfChanged(folder + QLatin1Char('/') + name, EncodePng(image, false))) ++written;
  };
  for (const LoggerPicture& picture : kLoggerPictures) {
    write(QStringLiteral("bitmap%1.png").arg(picture.Id), DrawLoggerPicture(picture.Id));
  }
  write(QStringLiteral("bitmap130.png"),
        DrawIconSheet(ReadSensorList(config + QStringLiteral("/Lang/Sensor.wkd"))));
  write(QStringLiteral("cursor163.png"), DrawMagnifierCursor(false));
  write(QStringLiteral("cursor165.png"), DrawMagnifierCursor(true));
  std::printf("picturegen: logger pictures, %d written\n", written);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && QByteArray(argv[1]) == "--logger") {
    try {
      return DrawLoggerPictures(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "picturegen: %s\n", e.what());
      return 1;
    }
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: picturegen <Config folder> | --logger <Config folder> <folder>\n");
    return 2;
  }
  const QString config = QString::fromLocal8Bit(argv[1]);
  try {
    const std::vector<PictureEntry> pictures = ReadPictureList(config + QStringLiteral("/Lang/Image.wkd"));
    const std::vector<SensorLook> sensors = ReadSensorList(config + QStringLiteral("/Lang/Sensor.wkd"));
    int written = 0;
    for (const PictureEntry& entry : pictures) {
      const QString path = config + QStringLiteral("/MultiMedia") + platform::NativeSeparators(entry.RelativePath);
      if (generated::WriteIfChanged(path, EncodePng(Draw(entry, sensors)))) ++written;
    }
    std::printf("picturegen: %d pictures, %d written\n", static_cast<int>(pictures.size()), written);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picturegen: %s\n", e.what());
    return 1;
  }
  return 0;
}
