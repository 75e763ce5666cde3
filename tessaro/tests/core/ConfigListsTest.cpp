// The sensor, image and project lists.
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

#include "tessaro/core/TessaroApp.h"
#include "tessaro/tests/core/ConfigFixture.h"
#include "tessaro/tests/core/FakeMessages.h"
#include "tools/testsupport/TestFiles.h"

namespace {

using tessaro::CTessaroApp;

class ConfigLists : public ::testing::Test {
 protected:
  ConfigLists() {
    buffer_.MultiMediaFolder = config_.root() + "/Config/MultiMedia";
    app_.SetLibraryBuffer(&buffer_);
  }
  QString Path(const char* relative) const { return config_.path(relative); }

  testsupport::MiniConfig config_;
  tessaro::LibraryBuffer buffer_;
  CTessaroApp app_;
  testsupport::FakeMessages messages_;
};

TEST(ScaleByDecimals, DividesOnlyForOneToNineDecimals) {
  const struct {
    int value, decimals;
    float expected;
  } cases[] = {
      {4000, 1, 400.0f}, {20, 2, 0.2f},  {-200, 1, -20.0f},           {7, 9, 7e-9f},
      {4000, 0, 4000.0f}, {4000, 10, 4000.0f}, {4000, -1, 4000.0f}, {123456789, 3, 123456.789f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(CTessaroApp::ScaleByDecimals(c.value, c.decimals), c.expected) << c.value << "/" << c.decimals;
  }
}

TEST_F(ConfigLists, SensorListIsIndexedByFileOrder) {
  config_.Write(testsupport::MiniConfig::kSensorList,
                u"title\r\n"
                u"; id 0\r\n"
                u"0,0,2,5,0,1,-,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
                u"A,b,2,5,10,11,kPa,1,0,4000,0,2000,0,1000,1,2,20,0,3,1\r\n"
                u"0,0,2,5,0,1,V,10,-10,10,-5,5,-1,1,2,0,7,2,0\r\n"  // 19 fields: the last is 0
                u",,ff,0,2,5,0,1,N,0,-50,50,-10,10,-5,5,3,1,25,1,0,0\r\n");
  ASSERT_EQ(app_.LoadSensorList(Path(testsupport::MiniConfig::kSensorList)), 1);
  ASSERT_EQ(app_.SensorList().size(), 4u);

  const tessaro::SensorListItem* kpa = app_.Sensor(1);
  ASSERT_NE(kpa, nullptr);
  EXPECT_EQ(kpa->FirstCode, 10);
  EXPECT_EQ(kpa->SecondCode, 11);
  EXPECT_EQ(kpa->TextKind, 2);
  EXPECT_EQ(kpa->TextSection, 5);
  EXPECT_EQ(kpa->LongNameItem, 16);
  EXPECT_EQ(kpa->NameItem, 17);
  EXPECT_EQ(kpa->Unit, "kPa");
  EXPECT_FLOAT_EQ(kpa->Ranges[0][1], 400.0f);
  EXPECT_FLOAT_EQ(kpa->Ranges[1][1], 200.0f);
  EXPECT_FLOAT_EQ(kpa->Ranges[2][1], 100.0f);
  EXPECT_EQ(kpa->Decimals, 1);
  EXPECT_FLOAT_EQ(kpa->Parameter, 0.2f);
  EXPECT_EQ(kpa->Setting, 3);
  EXPECT_EQ(kpa->Calibrated, 1);

  const tessaro::SensorListItem* volt = app_.Sensor(2);
  EXPECT_FLOAT_EQ(volt->Ranges[0][0], -10.0f);  // 10 decimals: unscaled
  EXPECT_EQ(volt->RangeIndex, 2);
  EXPECT_EQ(volt->Calibrated, 0);

  EXPECT_EQ(app_.Sensor(3)->FirstCode, 0xFF);  // leading commas are skipped
  EXPECT_EQ(app_.Sensor(4), nullptr);
  EXPECT_EQ(app_.Sensor(-1), nullptr);
  EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(ConfigLists, ASensorLineOf18FieldsFailsTheLoad) {
  config_.Write(testsupport::MiniConfig::kSensorList,
                u"title\r\n0,0,2,5,0,1,-,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n0,0,2,5,0,1,-,0,0,0,0,0,0,0,0,0,0,0\r\n"
                u"0,0,2,5,0,1,-,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
  EXPECT_EQ(app_.LoadSensorList(Path(testsupport::MiniConfig::kSensorList)), 0);
  EXPECT_EQ(app_.SensorList().size(), 1u);
  EXPECT_EQ(messages_.captions(), QStringList{"LoadSensorList"});
  EXPECT_EQ(app_.LoadSensorList(Path("Config/Lang/missing.wkd")), 0);
  EXPECT_EQ(messages_.shown().size(), 1u);
}

TEST_F(ConfigLists, ImageListKeepsPicturesThatLoad) {
  config_.WritePicture("Config/MultiMedia/a.png", 5, 4);
  config_.WritePicture("Config/MultiMedia/b.png", 7, 2);
  config_.Write(testsupport::MiniConfig::kImageList,
                u"title\r\n"
                u"1,\\missing.png,2,10\r\n"  // dropped: does not hide the next line's key
                u"2,\\a.png,2,10\r\n"
                u"3,\\b.png,2,10\r\n"       // same key: the first that loaded wins
                u"4,\\b.png,0,27\r\n"
                u"5,\\b.png,1\r\n"          // three fields: index 0
                u"6\r\n");                  // no path: the folder itself does not load
  ASSERT_EQ(app_.MyImageLoad(Path(testsupport::MiniConfig::kImageList)), 1);
  EXPECT_EQ(app_.ImageList().size(), 4u);
  const QImage* a = app_.GetImageBitmap(2, 16);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->size(), QSize(5, 4));
  EXPECT_EQ(app_.GetImagePath(2, 16), config_.root() + "/Config/MultiMedia/a.png");
  ASSERT_NE(app_.GetImageBitmap(0, 39), nullptr);
  EXPECT_EQ(app_.GetImageBitmap(0, 39)->size(), QSize(7, 2));
  EXPECT_NE(app_.GetImageBitmap(1, 0), nullptr);
  EXPECT_EQ(app_.GetImageBitmap(7, 7), nullptr);
  EXPECT_TRUE(app_.GetImagePath(7, 7).isEmpty());
  EXPECT_TRUE(messages_.shown().empty());

  app_.ReleaseImageList();
  EXPECT_EQ(app_.GetImageBitmap(2, 16), nullptr);
}

// The load only checks that each file is a picture; it is decoded when first asked for,
// and one that then does not decode counts as dropped: the next entry of its key answers.
TEST_F(ConfigLists, PicturesAreDecodedWhenFirstAskedFor) {
  config_.WritePicture("Config/MultiMedia/a.png", 5, 4);
  config_.WritePicture("Config/MultiMedia/b.png", 7, 2);
  config_.WritePicture("Config/MultiMedia/c.png", 2, 2);
  config_.Write(testsupport::MiniConfig::kImageList,
                u"title\r\n"
                u"1,\\a.png,2,10\r\n"
                u"2,\\b.png,2,11\r\n"
                u"3,\\c.png,2,11\r\n");
  ASSERT_EQ(app_.MyImageLoad(Path(testsupport::MiniConfig::kImageList)), 1);
  ASSERT_EQ(app_.ImageList().size(), 3u);
  // Changed after the load, before the first use: the picture shown is the file's now.
  config_.WritePicture("Config/MultiMedia/a.png", 9, 9);
  QFile b(Path("Config/MultiMedia/b.png"));
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  const QByteArray png = b.readAll();
  b.close();
  config_.WriteBytes("Config/MultiMedia/b.png", png.left(png.size() / 2));  // a PNG cut short
  ASSERT_NE(app_.GetImageBitmap(2, 16), nullptr);
  EXPECT_EQ(app_.GetImageBitmap(2, 16)->size(), QSize(9, 9));
  ASSERT_NE(app_.GetImageBitmap(2, 17), nullptr);
  EXPECT_EQ(app_.GetImageBitmap(2, 17)->size(), QSize(2, 2));
  // Decoded once: the same picture after the file went.
  QFile::remove(Path("Config/MultiMedia/a.png"));
  EXPECT_EQ(app_.GetImageBitmap(2, 16)->size(), QSize(9, 9));
}

// Pictures are read by the format their suffix names first; a suffix that misnames the
// format, or none, still leaves the picture known by its content.
TEST_F(ConfigLists, APictureWhoseSuffixMisnamesItsFormatIsStillListedAndDecoded) {
  QImage image(6, 3, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  ASSERT_TRUE(image.save(&buffer, "PNG"));
  config_.WriteBytes("Config/MultiMedia/a.bmp", png);
  config_.WriteBytes("Config/MultiMedia/b", png);
  config_.WriteBytes("Config/MultiMedia/c.png", QByteArray("not a picture"));
  config_.Write(testsupport::MiniConfig::kImageList,
                u"title\r\n1,\\a.bmp,2,10\r\n2,\\b,2,11\r\n3,\\c.png,2,12\r\n");
  ASSERT_EQ(app_.MyImageLoad(Path(testsupport::MiniConfig::kImageList)), 1);
  EXPECT_EQ(app_.ImageList().size(), 2u);
  for (int index : {16, 17}) {
    const QImage* picture = app_.GetImageBitmap(2, index);
    ASSERT_NE(picture, nullptr) << index;
    EXPECT_EQ(picture->size(), QSize(6, 3)) << index;
    EXPECT_EQ(picture->pixelColor(5, 2), QColor(Qt::darkCyan)) << index;
  }
  EXPECT_EQ(app_.GetImageBitmap(2, 18), nullptr);
}

TEST_F(ConfigLists, AnImageLineOfTwoFieldsWhosePictureLoadsFailsTheLoad) {
  config_.WritePicture("Config/MultiMedia/a.png", 5, 4);
  config_.Write(testsupport::MiniConfig::kImageList, u"title\r\n1,\\a.png,0,1\r\n2,\\a.png\r\n3,\\a.png,0,3\r\n");
  EXPECT_EQ(app_.MyImageLoad(Path(testsupport::MiniConfig::kImageList)), 0);
  EXPECT_EQ(app_.ImageList().size(), 1u);
  EXPECT_EQ(messages_.captions(), QStringList{"MyImageLoad"});
}

TEST_F(ConfigLists, ProjectListFallsBackAndReadsKeysAndGroups) {
  const QString folder = config_.root() + "/Config/Lang/Project";
  ASSERT_EQ(app_.LoadProjectList(folder, 1042), 1);  // no 1042.prl: the 1033 list
  const auto& list = app_.ProjectList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->Kind, 1);
  EXPECT_EQ(list[0]->Section, 3);
  EXPECT_EQ(list[0]->Item, 31);
  EXPECT_EQ(list[0]->Group, 2);
  EXPECT_EQ(list[1]->Index, 1);
  EXPECT_EQ(list[1]->Group, 0);  // no group field
  EXPECT_TRUE(list[1]->Path.isEmpty());

  // A reload empties the list first; nothing to open gives 0 and an empty list.
  EXPECT_EQ(app_.LoadProjectList(folder + "/missing", 1033), 0);
  EXPECT_TRUE(app_.ProjectList().empty());
  EXPECT_TRUE(messages_.shown().empty());
}

// A folder in place of a list file is a file that cannot be opened: each loader gives
// that result, without the message of a failed read.
TEST_F(ConfigLists, AFolderInPlaceOfAListIsAListThatCannotBeOpened) {
  using testsupport::MiniConfig;
  for (const char* list : {MiniConfig::kSensorList, MiniConfig::kImageList, MiniConfig::kLanguageList}) {
    config_.Remove(list);
    ASSERT_TRUE(QDir().mkpath(Path(list))) << list;
  }
  EXPECT_EQ(app_.LoadSensorList(Path(MiniConfig::kSensorList)), 0);
  EXPECT_EQ(app_.MyImageLoad(Path(MiniConfig::kImageList)), 0);
  EXPECT_EQ(app_.LoadLanguageList(config_.root() + "/Config/Lang", 2), 0);
  ASSERT_TRUE(QDir().mkpath(Path("Config/Lang/Project/1042.prl")));
  EXPECT_EQ(app_.LoadProjectList(config_.root() + "/Config/Lang/Project", 1042), 1);
  EXPECT_EQ(app_.ProjectList().size(), 2u);
  EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(ConfigLists, AProjectListWithoutLinesStillSucceedsAfterItsMessage) {
  config_.WriteBytes(testsupport::MiniConfig::kProjects1033, QByteArray());
  EXPECT_EQ(app_.LoadProjectList(config_.root() + "/Config/Lang/Project", 1033), 1);
  EXPECT_EQ(messages_.captions(), QStringList{"LoadProjectList"});
  EXPECT_TRUE(app_.ProjectList().empty());
}

}  // namespace
