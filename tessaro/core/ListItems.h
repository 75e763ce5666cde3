#pragma once
// Records of the configuration lists that the application object reads at start.
#include <QImage>
#include <QString>

namespace tessaro {

struct ResourceStringItem {
  int Kind = 0;
  int Section = 0;
  int Item = 0;
  QString Text;
};

struct ResourceListItem {
  int Index = 0;
  int LanguageId = 0;
  int Values[8] = {};
  QString Name;
  QString SecondName;
};

struct SensorListItem {
  int FirstCode = 0;
  int SecondCode = 0;
  int TextKind = 0;
  int TextSection = 0;
  int LongNameItem = 0;
  int NameItem = 0;
  QString Unit;
  float Ranges[3][2] = {};
  int Decimals = 0;
  float Parameter = 0.0f;
  int RangeIndex = 0;
  int Setting = 0;
  int Calibrated = 0;
};

struct ImageListItem {
  int Number = 0;
  int Group = 0;
  int Index = 0;
  QString Path;
  // Decoded at its first use: a start decodes none of the pictures.
  QImage Bitmap;
  enum class State { kNotDecoded, kDecoded, kUndecodable } Decoding = State::kNotDecoded;
};

struct ProjectListItem {
  int Index = 0;
  int Kind = 0;
  int Section = 0;
  int Item = 0;
  int Group = 0;
  QString Path;
  QString Title;
  int Flag = 0;
};

}  // namespace tessaro
