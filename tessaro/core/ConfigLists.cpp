// The sensor, image and project lists.
#include <QFileInfo>
#include <QImageReader>
#include <QStringView>

#include <cmath>

#include "platform/Numbers.h"
#include "tessaro/core/ListLoading.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

namespace {

// Pictures are read by the format their suffix names first. A reader left to find the
// format asks every image plugin whether it takes the file, and so loads each plugin's
// library during the library's start, before the logger's first window (a third of the
// start's time on a cold start), for pictures that are all in a built-in format. A file
// that its suffix misnames is still read, by the plugins' answer.
bool CanReadPicture(const QString& path) {
  QImageReader bySuffix(path, QFileInfo(path).suffix().toLatin1());
  bySuffix.setAutoDetectImageFormat(false);
  return bySuffix.canRead() || QImageReader(path).canRead();
}

bool ReadPicture(const QString& path, QImage& picture) {
  QImageReader bySuffix(path, QFileInfo(path).suffix().toLatin1());
  bySuffix.setAutoDetectImageFormat(false);
  return bySuffix.read(&picture) || picture.load(path);
}

}  // namespace

float CTessaroApp::ScaleByDecimals(int value, int decimals) {
  if (decimals < 1 || decimals > 9) return static_cast<float>(value);
  return static_cast<float>(static_cast<double>(value) / std::pow(10.0, decimals));
}

int CTessaroApp::LoadSensorList(QString path) {
  return RunLoader("LoadSensorList", 0, [&] {
    const std::optional<QString> text = ReadListFile(path);
    if (!text) return 0;
    platform::ForEachDataLine(*text, [&](QStringView line) {
      // Twenty fields are asked for whatever the line holds: a line of 19 takes 0 for
      // the last, a shorter one asks past the end and fails the load.
      platform::ListTokenizer fields(line, u",");
      QStringView f[20];
      for (QStringView& field : f) field = fields.Next();
      auto dec = [&](int n) { return platform::StrToLong(f[n - 1]); };
      auto hex = [&](int n) { return platform::HexStringToInteger(f[n - 1]); };
      auto item = std::make_unique<SensorListItem>();
      item->FirstCode = hex(1);
      item->SecondCode = hex(2);
      item->TextKind = hex(3);
      item->TextSection = hex(4);
      item->LongNameItem = hex(5);
      item->NameItem = hex(6);
      item->Unit = f[6].toString();
      const int rangeDecimals = dec(8);
      for (int r = 0; r < 3; ++r) {
        item->Ranges[r][0] = ScaleByDecimals(dec(9 + 2 * r), rangeDecimals);
        item->Ranges[r][1] = ScaleByDecimals(dec(10 + 2 * r), rangeDecimals);
      }
      item->Decimals = dec(15);
      item->Parameter = ScaleByDecimals(dec(17), dec(16));
      item->RangeIndex = dec(18);
      item->Setting = dec(19);
      item->Calibrated = dec(20);
      sensors_.push_back(std::move(item));
      return true;
    });
    return 1;
  });
}

void CTessaroApp::ReleaseSensorList() { sensors_.clear(); }

const SensorListItem* CTessaroApp::Sensor(int sensorId) const {
  if (sensorId < 0 || static_cast<std::size_t>(sensorId) >= sensors_.size()) return nullptr;
  return sensors_[static_cast<std::size_t>(sensorId)].get();
}

int CTessaroApp::MyImageLoad(QString path) {
  const QString folder = buffer_ != nullptr ? buffer_->MultiMediaFolder : QString();
  return RunLoader("MyImageLoad", 0, [&] {
    const std::optional<QString> text = ReadListFile(path);
    if (!text) return 0;
    platform::ForEachDataLine(*text, [&](QStringView line) {
      platform::ListTokenizer fields(line, u",");
      auto item = std::make_unique<ImageListItem>();
      item->Number = platform::StrToLong(fields.Next());
      // The relative path begins with a separator and is appended to the folder as it is.
      item->Path = folder + platform::NativeSeparators(fields.Next().toString());
      // A picture is decoded when it is first shown; one whose file is not a picture is
      // dropped here without a message.
      if (!CanReadPicture(item->Path)) return true;
      item->Group = platform::HexStringToInteger(fields.Next());
      item->Index = platform::HexStringToInteger(fields.Next());
      images_.push_back(std::move(item));
      return true;
    });
    return 1;
  });
}

const QImage* CTessaroApp::GetImageBitmap(int group, int index) const {
  std::lock_guard lock(imagesMutex_);
  for (const auto& it : images_) {
    if (it->Group != group || it->Index != index) continue;
    if (it->Decoding == ImageListItem::State::kNotDecoded) {
      it->Decoding = ReadPicture(it->Path, it->Bitmap) ? ImageListItem::State::kDecoded : ImageListItem::State::kUndecodable;
    }
    // A picture that does not decode counts as dropped, as at the load.
    if (it->Decoding == ImageListItem::State::kDecoded) return &it->Bitmap;
  }
  return nullptr;
}

QString CTessaroApp::GetImagePath(int group, int index) const {
  for (const auto& it : images_) {
    if (it->Group == group && it->Index == index) return it->Path;
  }
  return {};
}

void CTessaroApp::ReleaseImageList() {
  std::lock_guard lock(imagesMutex_);
  images_.clear();
}

int CTessaroApp::LoadProjectList(QString folder, int languageId) {
  projects_.clear();
  // An exception keeps the entries read so far and still reports success.
  return RunLoader("LoadProjectList", 1, [&] {
    const std::optional<QString> text =
        ReadListFile(folder + QLatin1Char('/') + QString::number(languageId) + QStringLiteral(".prl"), folder + QStringLiteral("/1033.prl"));
    if (!text) return 0;
    int index = 0;
    platform::ForEachDataLine(*text, [&](QStringView line) {
      platform::ListTokenizer fields(line, u",");
      const platform::ListKey key = platform::SplitListKey(fields.Next());
      auto item = std::make_unique<ProjectListItem>();
      item->Index = index++;
      item->Kind = key.Kind;
      item->Section = key.Section;
      item->Item = key.Item;
      item->Group = platform::StrToLong(fields.Next());
      projects_.push_back(std::move(item));
      return true;
    });
    return 1;
  });
}

void CTessaroApp::ReleaseProjectList() { projects_.clear(); }

}  // namespace tessaro
