// The skinned view composed off screen: every part lands where the design puts it with
// its frame (the frame itself, scaled as the view scales it, is found there), the key
// colour shows the skin, the current experiment's sensors give labels and icons, and the
// cursor follows the tool and the homepage link.
#include <QDir>
#include <QFile>
#include <QTest>

#include "quillet/QuilletView.h"
#include "quillet/SkinPictureTable.h"
#include "quillet/SkinPictures.h"
#include "quillet/tests/SkinPixels.h"
#include "quillet/tests/StoreFixture.h"

namespace quillet_test {
namespace {

struct Placed {
  int id;
  int entry;  // ButtonState entry that picks the frame (-1: frame 0)
  int frameOffset;
  int x, y, w, h;
};

// Every sprite part with its design place.
const Placed kPlaced[] = {
    {132, 0, 0, 23, 9, 53, 51},   {133, 1, 0, 81, 9, 53, 51},    {134, 2, 0, 139, 9, 53, 51},
    {135, 3, 0, 197, 9, 53, 51},  {136, 4, 0, 255, 9, 53, 51},   {137, 5, 0, 313, 9, 53, 51},
    {139, 6, 0, 716, 15, 40, 37}, {150, 7, 0, 45, 140, 24, 21},  {151, 8, 0, 45, 165, 24, 21},
    {152, 9, 0, 45, 190, 24, 21}, {153, 10, 0, 45, 215, 24, 21}, {140, 11, -1, 38, 356, 30, 28},
    {141, 12, -1, 38, 386, 30, 28}, {142, 13, -1, 38, 418, 30, 28}, {143, 14, -1, 38, 450, 30, 28},
    {144, 16, 0, 73, 544, 68, 24}, {145, 17, 0, 143, 544, 68, 24}, {146, 18, 0, 213, 544, 68, 24},
    {147, 19, 0, 283, 544, 68, 24}, {149, 20, -1, 366, 558, 104, 36}, {149, 21, -1, 474, 558, 104, 36},
    {149, 22, -1, 582, 558, 104, 36}, {149, 23, -1, 690, 558, 104, 36}, {138, 24, 0, 2, 480, 71, 118},
    {154, 25, 0, 26, 68, 56, 56},
};

QRect Target(const Placed& p, QSize client) { return CQuilletView::ScalePart(p.x, p.y, p.w, p.h, client); }

std::vector<int> Shown(const QImage& image, const Placed& p, QSize client) {
  return FramesShown(image, QPoint(0, 0), p.id, Target(p, client), client);
}

// Whether the skin, scaled to the client, shows at the part's place.
bool SkinAt(const QImage& image, const Placed& p, QSize client) {
  const QRect target = Target(p, client);
  const QImage skin = SkinPictures::Instance().Frame(131, 0, 1, client).copy(target);
  return ShowsPicture(image, target.topLeft(), skin, Overdrawn(client));
}

// A frame shown at its own size is read from its picture in place (the skin at the design
// size is the picture itself); a frame at another size is the frame smoothly scaled; the
// icon sheet's cells are those of the sheet as it is built in.
TEST(SkinPicturesTest, FramesAtTheirOwnSizeAreReadInPlaceAndCellsCutFromTheSheet) {
  SkinPictures& pictures = SkinPictures::Instance();
  const QImage& skin = pictures.Picture(131);
  ASSERT_FALSE(skin.isNull());
  EXPECT_EQ(pictures.Frame(131, 0, 1, skin.size()).constBits(), skin.constBits());
  struct Strip {
    int id, frame, frames;
  };
  for (const Strip& s : {Strip{150, 0, 3}, Strip{153, 2, 3}, Strip{149, 3, 4}, Strip{154, 6, 7}}) {
    SCOPED_TRACE(testing::Message() << "picture " << s.id << " frame " << s.frame);
    const QImage& whole = pictures.Picture(s.id);
    const int width = whole.width() / s.frames;
    const QRect source(width * s.frame, 0, width, whole.height());
    const QImage& own = pictures.Frame(s.id, s.frame, s.frames, source.size());
    EXPECT_EQ(own, whole.copy(source));
    EXPECT_EQ(own.constBits(), whole.constBits() + source.x() * 4);
    const QSize larger = source.size() + QSize(3, 2);
    EXPECT_EQ(pictures.Frame(s.id, s.frame, s.frames, larger),
              whole.copy(source).scaled(larger, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  const QImage sheet = QImage(QStringLiteral(":/quillet/bitmap130.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(sheet.size(), QSize(11 * 47, 13 * 47));
  for (QPoint cell : {QPoint(0, 0), QPoint(3, 2), QPoint(10, 12), QPoint(3, 2)}) {
    SCOPED_TRACE(testing::Message() << "cell " << cell.x() << "," << cell.y());
    const QImage expected = sheet.copy(cell.x() * 47, cell.y() * 47, 47, 47);
    EXPECT_EQ(pictures.Cell(130, cell.x(), cell.y(), 47, QSize(47, 47)), expected);
    EXPECT_EQ(pictures.Cell(130, cell.x(), cell.y(), 47, QSize(50, 48)),
              expected.scaled(QSize(50, 48), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  EXPECT_TRUE(pictures.Cell(130, 11, 0, 47, QSize(50, 48)).isNull());
  EXPECT_TRUE(pictures.Cell(130, 0, 13, 47, QSize(50, 48)).isNull());
}

// Whether an image-format plugin's library is mapped into this process.
bool ImagePluginLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// The built-in pictures and cursors are read as the PNGs they are, without loading the
// library of every image plugin to ask whether it takes them.
TEST(SkinPicturesTest, BuiltInPicturesLoadNoImagePlugin) {
  if (ImagePluginLoaded()) GTEST_SKIP() << "an earlier test in this process loaded the image plugins";
  SkinPictures& pictures = SkinPictures::Instance();
  for (int id = 130; id <= 154; ++id) {
    if (id == 148) continue;  // no picture of that number
    EXPECT_FALSE(pictures.Picture(id).isNull()) << id;
  }
  for (int id : {163, 165}) EXPECT_NE(pictures.Cursor(id).shape(), Qt::ArrowCursor) << id;
  EXPECT_FALSE(ImagePluginLoaded());
}

class ViewTest : public ::testing::Test {
 protected:
  ViewTest() : global_(library_), view_(global_, nullptr) {}

  // An experiment with sensors of these ids, current, a device connected.
  void Sensors(std::initializer_list<int> ids) {
    store_.reset();
    store_ = std::make_unique<HandStore>(global_.Buffer);
    const int e = store_->Add(100, static_cast<int>(ids.size()));
    int k = 0;
    for (int id : ids) store_->Experiment(e).Sensors[k++]->SensorId = id;
    global_.Buffer.CurrentExperiment = e;
    global_.Buffer.DeviceManagerState = 1;
  }
  QRgb At(const QImage& image, QPoint p) const { return image.pixel(p) | 0xFF000000u; }

  NullExports library_;
  CMyGlobal global_;
  CQuilletView view_;
  std::unique_ptr<HandStore> store_;
};

TEST_F(ViewTest, EveryPartLandsAtItsScaledPlaceWithItsFrame) {
  for (QSize client : {QSize(799, 599), QSize(1598, 599)}) {
    SCOPED_TRACE(testing::Message() << client.width() << " x " << client.height());
    view_.ButtonState.fill(0);
    // Frames chosen apart from 0 where a strip has them, to see the frame is the entry's.
    for (int i : {0, 3, 6, 8, 17, 24}) view_.ButtonState[static_cast<std::size_t>(i)] = 1;
    for (int i : {1, 4, 9, 19}) view_.ButtonState[static_cast<std::size_t>(i)] = 2;
    view_.ButtonState[11] = 1;
    view_.ButtonState[12] = 2;
    view_.ButtonState[13] = 3;
    view_.ButtonState[14] = 1;
    view_.ButtonState[20] = 1;
    view_.ButtonState[21] = 2;
    view_.ButtonState[22] = 3;
    view_.ButtonState[23] = 4;
    view_.ButtonState[25] = 6;
    const QImage image = view_.Compose(client);
    ASSERT_EQ(image.size(), client);
    for (const Placed& p : kPlaced) {
      const int frame = p.entry < 0 ? 0 : view_.ButtonState[static_cast<std::size_t>(p.entry)] + p.frameOffset;
      EXPECT_EQ(Shown(image, p, client), std::vector<int>{frame})
          << "picture " << p.id << " entry " << p.entry << " frame " << frame;
    }
    // The skin under the logo, which no part covers.
    const QRect logo = CQuilletView::ScalePart(740, 70, 50, 44, client);
    EXPECT_TRUE(ShowsPicture(image, logo.topLeft(), SkinPictures::Instance().Frame(131, 0, 1, client).copy(logo),
                             QRegion()));
    if (client.width() == 799) {
      const QString dir = qEnvironmentVariable("QUILLET_VIEW_PNG_DIR");
      if (!dir.isEmpty()) image.save(dir + QStringLiteral("/view-799x599.png"));
    }
  }
}

// The skin fills the client at every size as its frame scaled to the client would, and is
// kept as runs: a paint at a large size holds less than the skin's image at that size.
TEST_F(ViewTest, TheSkinIsDrawnWholeFromRunsAtEverySize) {
  view_.ButtonState.fill(0);
  for (QSize client : {QSize(799, 599), QSize(640, 480), QSize(1598, 599), QSize(1920, 1080), QSize(2560, 1440)}) {
    SCOPED_TRACE(testing::Message() << client.width() << " x " << client.height());
    const QImage image = view_.Compose(client);
    QRegion covered = Overdrawn(client);
    for (const Placed& p : kPlaced) covered += Target(p, client);
    // The title, the run time and the homepage link.
    for (const DesignRect& text : {DesignRect{88, 75, 604, 111}, DesignRect{614, 83, 728, 110},
                                   DesignRect{124, 576, 324, 592}})
      covered += CQuilletView::ScaleRect(text, client);
    const auto heldAfterPaint = SkinPictures::Instance().HeldBytes();
    EXPECT_TRUE(ShowsPicture(image, QPoint(0, 0), SkinPictures::Instance().Frame(131, 0, 1, client), covered));
    if (client.width() >= 1920) {
      EXPECT_LT(heldAfterPaint, static_cast<std::size_t>(client.width()) * client.height() * 4);
    }
  }
}

// A paint holds the frames it scaled, not the strips it scaled them from: all but a few
// parts are drawn off their frames' size.
TEST_F(ViewTest, APaintHoldsLessThanTheStripsItDrawsFrom) {
  std::size_t strips = 0;
  for (const LoggerPicture& p : kLoggerPictures) {
    if (p.Id != 131) strips += static_cast<std::size_t>(p.Width) * p.Height * 4;
  }
  for (QSize client : {QSize(799, 599), QSize(640, 480)}) {
    SCOPED_TRACE(testing::Message() << client.width() << " x " << client.height());
    for (int i = 0; i < 2; ++i) {
      view_.ButtonState.fill(i);
      view_.Compose(client);
      EXPECT_LT(SkinPictures::Instance().HeldBytes(), strips);
    }
  }
}

TEST_F(ViewTest, HiddenPartsAndFramesOutsideTheirStripDrawNothing) {
  const QSize client(799, 599);
  auto shows = [&](const QImage& image, const Placed& p) { return !Shown(image, p, client).empty(); };
  view_.ButtonState.fill(0);
  view_.ButtonState[0] = 3;    // a strip of 3 frames
  view_.ButtonState[25] = 7;   // a strip of 7 frames
  view_.ButtonState[16] = -1;
  const QImage image = view_.Compose(client);
  for (const Placed& p : kPlaced) {
    const bool hidden = p.entry == 0 || p.entry == 25 || p.entry == 16 || (p.id >= 140 && p.id <= 143) || p.id == 149;
    EXPECT_EQ(shows(image, p), !hidden) << "picture " << p.id << " entry " << p.entry;
    EXPECT_EQ(SkinAt(image, p, client), hidden) << p.id;
  }
  // The graph tools only in the graph display.
  for (int mode : {1, 2, 3}) {
    view_.DisplayMode = mode;
    const QImage other = view_.Compose(client);
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(shows(other, kPlaced[7 + k])) << mode;
  }
}

TEST_F(ViewTest, KeyColourShowsTheSkin) {
  const QSize client(799, 599);
  view_.ButtonState.fill(0);
  const QImage bare = view_.Compose(client);
  view_.ButtonState[20] = 1;
  view_.ButtonState[24] = 0;
  const QImage image = view_.Compose(client);
  const QRect button = CQuilletView::ScalePart(366, 558, 104, 36, client);
  // The keyed corner shows the skin; the body does not.
  EXPECT_EQ(At(image, button.topLeft()), At(bare, button.topLeft()));
  EXPECT_NE(At(image, button.center() + QPoint(0, 8)), At(bare, button.center() + QPoint(0, 8)));
  // Around the mascot and the dial, too; and no key colour reaches the window anywhere.
  EXPECT_NE(At(image, CQuilletView::ScalePart(2, 480, 71, 118, client).topLeft()), qRgb(255, 0, 255));
  int keyed = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) keyed += At(image, QPoint(x, y)) == qRgb(255, 0, 255) ? 1 : 0;
  }
  EXPECT_EQ(keyed, 0);
}

TEST_F(ViewTest, SensorsGiveLabelsAndIcons) {
  const QSize client(799, 599);
  auto icon = [&](int k) { return CQuilletView::ScalePart(408 + 74 * k, 7, 50, 48, client); };
  auto iconCentre = [&](int k) { return icon(k).center(); };
  auto cell = [&](int id, int k) {
    return SkinPictures::Instance().Cell(130, id % 11, id / 11, 47, icon(k).size()).convertToFormat(QImage::Format_RGB32);
  };
  global_.Buffer.DeviceManagerState = -1;
  const QImage none = view_.Compose(client);
  struct Case {
    std::initializer_list<int> ids;
    std::array<bool, 4> labels;
    std::array<bool, 4> icons;
  };
  const Case cases[] = {
      {{1, 2}, {true, true, false, false}, {true, true, false, false}},
      {{0, 200, 5}, {true, true, true, false}, {false, false, true, false}},
      {{3, 4, 6, 7, 8}, {true, true, true, true}, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    Sensors(c.ids);
    const QImage image = view_.Compose(client);
    std::vector<int> ids(c.ids);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(testing::Message() << "sensor " << k);
      EXPECT_EQ(view_.ButtonState[11 + k], c.labels[k] ? 1 : 0);
      const Placed label = kPlaced[11 + k];
      EXPECT_EQ(Shown(image, label, client), c.labels[k] ? std::vector<int>{0} : std::vector<int>{});
      if (c.icons[k]) {
        EXPECT_EQ(image.copy(icon(k)), cell(ids[k], k)) << "the cell of id " << ids[k];
      } else {
        EXPECT_EQ(At(image, iconCentre(k)), At(none, iconCentre(k)));
      }
    }
  }
  // A current experiment outside the store keeps the entries, but shows no icon.
  Sensors({1, 2});
  view_.Compose(client);
  global_.Buffer.CurrentExperiment = 3;
  const QImage outside = view_.Compose(client);
  EXPECT_EQ(view_.ButtonState[11], 1);
  EXPECT_EQ(At(outside, iconCentre(0)), At(none, iconCentre(0)));
}

TEST_F(ViewTest, AnyClientSizePaints) {
  for (QSize client : {QSize(1, 1), QSize(2, 3), QSize(50, 4000), QSize(4000, 3000), QSize(799, 599)}) {
    view_.ButtonState.fill(1);
    const QImage image = view_.Compose(client);
    EXPECT_EQ(image.size(), client);
  }
}

TEST_F(ViewTest, CursorFollowsToolAndHomepageLink) {
  ASSERT_TRUE(view_.Create(nullptr, platform::CRect(0, 0, 799, 599), 1));
  QWidget* w = view_.Widget();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  const QSize client = w->size();
  const QPoint plot = CQuilletView::PlotArea(client).center();
  const QPoint link = CQuilletView::ScaleRect(CQuilletView::kHotRects[31], client).center();
  const QPoint elsewhere(5, 5);
  struct Case {
    int mode, tool;
    QPoint at;
    int cursor;
    Qt::CursorShape shape;
  };
  const Case cases[] = {
      {0, 1, plot, 165, Qt::BitmapCursor}, {0, 2, plot, 163, Qt::BitmapCursor},
      {0, 3, plot, 166, Qt::OpenHandCursor}, {0, 4, plot, 159, Qt::ClosedHandCursor},
      {0, 0, plot, 0, Qt::ArrowCursor},     {1, 3, plot, 0, Qt::ArrowCursor},
      {0, 3, link, 160, Qt::PointingHandCursor}, {2, 0, link, 160, Qt::PointingHandCursor},
      {0, 1, elsewhere, 0, Qt::ArrowCursor},
  };
  for (const Case& c : cases) {
    view_.DisplayMode = c.mode;
    view_.GraphTool = c.tool;
    QTest::mouseMove(w, c.at == elsewhere ? QPoint(6, 6) : elsewhere);
    QTest::mouseMove(w, c.at);
    QCoreApplication::processEvents();
    EXPECT_EQ(view_.ShownCursor(), c.cursor) << c.tool << " at " << c.at.x() << "," << c.at.y();
    EXPECT_EQ(w->cursor().shape(), c.shape);
  }
  view_.DestroyWindow();
}

}  // namespace
}  // namespace quillet_test
