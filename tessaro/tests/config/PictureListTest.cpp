// The authored picture list and the generated pictures: every line loads, every picture
// the dialogs ask for is there, and each has the shape its control cuts it into.
#include <QFile>

#include <gtest/gtest.h>

#include "platform/windows/DialogTemplate.h"
#include "tessaro/controls/MyMsgDlg.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/tests/config/ConfigFiles.h"

namespace configtest {
namespace {

// Sensor ids whose strip and photo the device pages show; other ids show entry 0.
constexpr int kStripIds[] = {1,  2,  5,  7,  8,  9,  10, 13, 14, 16, 17, 20, 22, 23, 25, 29, 30, 31, 32, 33,
                             34, 35, 36, 37, 39, 40, 42, 44, 47, 50, 56, 59, 60, 61, 62, 63, 65, 66, 67, 68,
                             69, 72, 74, 75, 76, 77, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 135};
constexpr int kPhotoIds[] = {1,  2,  5,  7,  8,  9,  10, 13, 14, 16, 17, 20, 22, 23, 25, 29,
                             30, 31, 32, 33, 34, 35, 37, 39, 40, 42, 44, 47, 50, 69, 72, 75,
                             76, 77, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 135};
constexpr int kPhotoBase = 4096;
constexpr int kIconSheet = 9999;
constexpr int kSensorCount = 136;

class AuthoredPictureList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RecordedMessages messages;
    buffer_ = new tessaro::LibraryBuffer();
    buffer_->MultiMediaFolder = ConfigFolder() + QStringLiteral("/MultiMedia");
    app_ = new tessaro::CTessaroApp();
    app_->SetLibraryBuffer(buffer_);
    result_ = app_->MyImageLoad(ConfigFolder() + QStringLiteral("/Lang/Image.wkd"));
    messagesShown_ = static_cast<int>(messages.shown.size());
  }
  static void TearDownTestSuite() {
    delete app_;
    delete buffer_;
    app_ = nullptr;
    buffer_ = nullptr;
  }

  static const QImage* Picture(int group, int index) { return app_->GetImageBitmap(group, index); }

  static inline tessaro::LibraryBuffer* buffer_ = nullptr;
  static inline tessaro::CTessaroApp* app_ = nullptr;
  static inline int result_ = 0;
  static inline int messagesShown_ = 0;
};

TEST_F(AuthoredPictureList, EveryLineLoadsItsPicture) {
  EXPECT_EQ(result_, 1);
  EXPECT_EQ(messagesShown_, 0);
  // A line whose picture does not load is dropped silently, so count them.
  const std::vector<QStringList> lines = ReadListLines(ConfigFolder() + QStringLiteral("/Lang/Image.wkd"));
  EXPECT_EQ(app_->ImageList().size(), lines.size());
  for (const auto& item : app_->ImageList()) EXPECT_TRUE(QFile::exists(item->Path)) << item->Path.toStdString();
}

TEST_F(AuthoredPictureList, HoldsEveryPictureTheDialogsAskFor) {
  std::vector<std::pair<int, int>> keys = {{0, 39}, {0, 5}, {2, kIconSheet}, {2, 0}, {2, kPhotoBase}};
  for (int model = 0; model <= 5; ++model) keys.push_back({1, model});
  for (int id : kStripIds) keys.push_back({2, id});
  for (int id : kPhotoIds) keys.push_back({2, kPhotoBase + id});
  for (const auto& [group, index] : keys) EXPECT_NE(Picture(group, index), nullptr) << group << ", " << index;
}

TEST_F(AuthoredPictureList, PicturesHaveTheShapesTheirControlsCut) {
  const QImage* skin = Picture(0, 39);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->size(), QSize(530, 150));  // the message box paints it at 530 x 150

  const QImage* gate = Picture(0, 5);
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->width() % 4, 0) << "four gate timings side by side";

  const QImage* sheet = Picture(2, kIconSheet);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->width(), 11 * 47);
  EXPECT_EQ(sheet->height(), 47 * ((kSensorCount + 10) / 11)) << "one 47 x 47 cell per sensor id";

  // The sensor control shows a strip's third or the whole photo in one place.
  const QImage* firstStrip = Picture(2, 0);
  ASSERT_NE(firstStrip, nullptr);
  ASSERT_EQ(firstStrip->width() % 3, 0);
  const QSize frame(firstStrip->width() / 3, firstStrip->height());
  for (int id : kStripIds) {
    const QImage* strip = Picture(2, id);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->size(), QSize(3 * frame.width(), frame.height())) << "strip " << id;
  }
  for (int id : kPhotoIds) {
    const QImage* photo = Picture(2, kPhotoBase + id);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->size(), frame) << "photo " << id;
  }
  const QImage* noInterface = Picture(1, 0);
  ASSERT_NE(noInterface, nullptr);
  for (int model = 1; model <= 5; ++model) {
    const QImage* picture = Picture(1, model);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), noInterface->size()) << "interface " << model;
  }
}

TEST_F(AuthoredPictureList, SkinShapesTheWindowAroundItsTextLines) {
  const QImage* skin = Picture(0, 39);
  ASSERT_NE(skin, nullptr);
  const QRgb white = qRgb(255, 255, 255);
  // Pure white is cut out of the window: the corners go, the three text places stay.
  EXPECT_EQ(skin->pixel(0, 0) & 0xFFFFFF, white & 0xFFFFFF);
  EXPECT_EQ(skin->pixel(529, 149) & 0xFFFFFF, white & 0xFFFFFF);
  int whiteInText = 0;
  for (int y = 5; y < 75; ++y) {
    for (int x = 80; x < 510; ++x) whiteInText += (skin->pixel(x, y) & 0xFFFFFF) == (white & 0xFFFFFF);
  }
  EXPECT_EQ(whiteInText, 0);
}

// The box shows what lies inside its window (its template's size), its paint (530 x 150)
// and the skin's shape: the whole frame must lie there, its lower border and rounded lower
// corners as well as the upper ones.
TEST_F(AuthoredPictureList, SkinsFrameLiesWholeInTheMessageBoxsWindow) {
  const QImage* skin = Picture(0, 39);
  ASSERT_NE(skin, nullptr);
  const QRect window = platform::MapDialogRect(tessaro::CMyMsgDlg::kTemplate.rect).ToQRect();
  const QRect shown = window.intersected(QRect(0, 0, 530, 150));
  const QRegion shape = *tessaro::CMyMsgDlg::BitmapToRegion(*skin, platform::RGB(255, 255, 255),
                                                           platform::RGB(16, 16, 16));
  const QRect frame = shape.boundingRect();
  EXPECT_TRUE(shown.contains(frame)) << "frame " << frame.width() << "x" << frame.height() << ", shown "
                                     << shown.width() << "x" << shown.height();
  // Rows from the top and from the bottom are alike: the same rounded corners and the
  // same border colour across the middle.
  for (int d = 0; d < 24; ++d) {
    const int top = frame.top() + d;
    const int bottom = frame.bottom() - d;
    const QRegion topRow = shape.intersected(QRect(frame.left(), top, frame.width(), 1));
    const QRegion bottomRow = shape.intersected(QRect(frame.left(), bottom, frame.width(), 1));
    EXPECT_EQ(topRow.boundingRect().left(), bottomRow.boundingRect().left()) << "row " << d;
    EXPECT_EQ(topRow.boundingRect().right(), bottomRow.boundingRect().right()) << "row " << d;
  }
  EXPECT_FALSE(shape.contains(frame.bottomLeft()));
  EXPECT_FALSE(shape.contains(frame.bottomRight()));
  const int middle = frame.center().x();
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(skin->pixel(middle, frame.bottom() - d), skin->pixel(middle, frame.top() + d)) << "border row " << d;
  }
}

}  // namespace
}  // namespace configtest
