// The map page's two rewrites as pure functions, byte for byte (tabs, CR LF, the marker
// call on the GLatLng line), under a comma-decimal C locale; the tile settings as script
// strings; and the page resource itself.
#include <QRegularExpression>

#include "tessaro/dialogs/MapPage.h"
#include "tessaro/tests/gpsviewer/ViewerFixture.h"

namespace gpsviewer_test {
namespace {

using namespace tessaro;

QString T(int n) { return QString(n, QLatin1Char('\t')); }

const QString kHead = QStringLiteral("<html><script>\r\n");
const QString kPosition = QStringLiteral("<!--LatLng Start-->\r\nvar myLatitude=1;\r\nvar myLongitude=2;\r\n<!--LatLng End-->\r\n");
const QString kMarkers = QStringLiteral("\t\t<!--Marker Start-->\r\n\t\t<!--Marker End-->\r\n");
const QString kTail = QStringLiteral("</script></html>\r\n");

class MapPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!locale_.Active()) GTEST_SKIP() << "no comma-decimal locale can be had";
  }
  CommaLocale locale_;
};

TEST_F(MapPageTest, PositionSectionHoldsBothCoordinatesInSixDecimals) {
  struct Case {
    float latitude, longitude;
    const char* lines;
  };
  const Case cases[] = {
      {37.5f, 127.25f, "var myLatitude=37.500000;|var myLongitude=127.250000;"},
      {-33.856785f, -151.215297f, "var myLatitude=-33.856785;|var myLongitude=-151.215302;"},
      {0.000001f, -0.5f, "var myLatitude=0.000001;|var myLongitude=-0.500000;"},
  };
  const QString page = kHead + kPosition + kMarkers + kTail;
  for (const Case& c : cases) {
    const QStringList lines = QString::fromLatin1(c.lines).split(QLatin1Char('|'));
    const QString want = kHead + QStringLiteral("<!--LatLng Start-->\r\n") + T(14) + lines[0] + QStringLiteral("\r\n") +
                         T(15) + lines[1] + QStringLiteral("\r\n<!--LatLng End-->\r\n") + kMarkers + kTail;
    EXPECT_EQ(RewritePositionSection(page, c.latitude, c.longitude), want) << c.lines;
  }
}

TEST_F(MapPageTest, MarkerSectionWritesEveryMarkerNumberedByItsPlace) {
  const QString page = kHead + kPosition + kMarkers + kTail;
  const QString before = kHead + kPosition + QStringLiteral("\t\t<!--Marker Start-->\r\n");
  const QString after = QStringLiteral("<!--Marker End-->\r\n") + kTail;
  const QString decl = QStringLiteral("var myLati;\r\n") + T(11) + QStringLiteral("  var myLongi;\r\n") + T(11) +
                       QStringLiteral("  var myLatLong;\r\n");
  auto entry = [](const char* lat, const char* lng, int n) {
    const QString in = T(12) + QStringLiteral("  ");
    return QStringLiteral("myLati=%1;\r\n").arg(QLatin1String(lat)) + in +
           QStringLiteral("myLongi=%1;\r\n").arg(QLatin1String(lng)) + in +
           QStringLiteral("myLatLong = new GLatLng(myLati,myLongi);") + in +
           QStringLiteral("map.addOverlay(createMarker(myLatLong,%1));\r\n").arg(n);
  };
  // Numbers come from the place in the list, not from the marker's own number.
  const std::vector<GpsMarker> two = {{7, 37.5f, 127.0f}, {0, -1.25f, -0.000001f}};
  EXPECT_EQ(RewriteMarkerSection(page, {}), before + after);
  EXPECT_EQ(RewriteMarkerSection(page, {two[0]}), before + decl + entry("37.500000", "127.000000", 1) + after);
  EXPECT_EQ(RewriteMarkerSection(page, two),
            before + decl + entry("37.500000", "127.000000", 1) + entry("-1.250000", "-0.000001", 2) + after);
  // Rewriting again replaces what was there.
  EXPECT_EQ(RewriteMarkerSection(RewriteMarkerSection(page, two), {two[1]}),
            before + decl + entry("-1.250000", "-0.000001", 1) + after);
}

TEST_F(MapPageTest, SectionsWithoutBothMarkersInOrderStayAsTheyAre) {
  const std::vector<GpsMarker> one = {{0, 1.0f, 2.0f}};
  const QString cases[] = {
      QString(),
      kHead + kTail,
      kHead + QStringLiteral("<!--LatLng Start--><!--Marker Start-->") + kTail,         // no ends
      kHead + QStringLiteral("<!--LatLng End--><!--Marker End-->") + kTail,             // no starts
      kHead + QStringLiteral("<!--LatLng End-->x<!--LatLng Start-->") +                 // ends first
          QStringLiteral("<!--Marker End-->y<!--Marker Start-->") + kTail,
      QStringLiteral("<!--LatLng Start-->a<!--LatLng End--><!--Marker Start-->") + kTail,  // starts at 0
      QStringLiteral("<!--Marker Start-->a<!--Marker End-->") + kPosition.mid(19),
  };
  for (const QString& page : cases) {
    SCOPED_TRACE(page.toStdString());
    EXPECT_EQ(RewritePositionSection(page, 3.0f, 4.0f), page);
    EXPECT_EQ(RewriteMarkerSection(page, one), page);
  }
  // A page that starts with the marker section still has its position section patched
  // only when that one is in order.
  const QString markerFirst = QStringLiteral("<!--Marker Start-->a<!--Marker End-->") + kPosition;
  EXPECT_EQ(RewriteMarkerSection(markerFirst, one), markerFirst);
  EXPECT_NE(RewritePositionSection(markerFirst, 3.0f, 4.0f), markerFirst);
}

TEST_F(MapPageTest, TheResourceIsOurAsciiCrLfPageAndRewritesWithItsOwnDefaultsToItself) {
  const QString page = Resource(CWebDlg::kMapPageResource);
  ASSERT_FALSE(page.isEmpty());
  EXPECT_TRUE(page.startsWith(QLatin1String("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"")));
  for (const QChar c : page) ASSERT_LT(c.unicode(), 0x80);
  EXPECT_FALSE(page.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
  EXPECT_FALSE(page.contains(QRegularExpression(QStringLiteral("\r[^\n]"))));
  // No script comes from anywhere; the service's controls are gone.
  EXPECT_FALSE(page.contains(QLatin1String("src=")));
  EXPECT_FALSE(page.contains(QLatin1String("GLargeMapControl3D")));
  // The Part's order: meta, title, globals, position, initialize ending with the
  // marker section, body load and unload, the canvas div.
  const char* const inOrder[] = {
      "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"/>",
      "<title>My Google Map API</title>",
      "var map;", "var counter;", "var message = [\"Mark1\"", "\"Mark16\"];",
      "<!--LatLng Start-->", "var myLatitude=51.477928;", "var myLongitude=-0.001545;", "<!--LatLng End-->",
      "function initialize() {", "counter = 0;", "function createMarker(latlng, number)",
      "map.setCenter(new GLatLng(myLatitude, myLongitude), 13);", "<!--Marker Start-->", "<!--Marker End-->",
      "<body onload=\"initialize()\" onunload=\"GUnload()\">",
      "<div id=\"map_canvas\" style=\"width: 480px; height: 320px\"></div>"};
  qsizetype at = 0;
  for (const char* piece : inOrder) {
    const qsizetype found = page.indexOf(QLatin1String(piece), at);
    EXPECT_GE(found, at) << piece;
    if (found >= 0) at = found;
  }
  // The window's centre is the page's: a rewrite with it, or with no markers, gives the
  // page back.
  EXPECT_EQ(RewritePositionSection(page, kMapDefaultLatitude, kMapDefaultLongitude), page);
  EXPECT_EQ(RewriteMarkerSection(page, {}), page);
  // Built with the default settings: no tile address, no attribution.
  EXPECT_TRUE(page.contains(QLatin1String("var tileAddress = \"\";\r\n")));
  EXPECT_TRUE(page.contains(QLatin1String("var tileAttribution = \"\";\r\n")));
}

TEST_F(MapPageTest, TileSettingsEnterThePageAsEscapedAsciiStrings) {
  struct Case {
    QString text;
    const char* literal;
  };
  const Case cases[] = {
      {QString(), "\"\""},
      {QStringLiteral("https://tiles.example/{z}/{x}/{y}.png?k=1&v=2"), "\"https://tiles.example/{z}/{x}/{y}.png?k=1\\u0026v=2\""},
      {QStringLiteral("a\"b\\c"), "\"a\\\"b\\\\c\""},
      {QStringLiteral("</script><script>alert(1)</script>"), "\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""},
      {QStringLiteral("\u00a9 Kartenwerk \u6570\r\n"), "\"\\u00a9 Kartenwerk \\u6570\\u000d\\u000a\""},
      {QStringLiteral("it's"), "\"it\\u0027s\""},
  };
  const QString page = Resource(CWebDlg::kMapPageResource);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    EXPECT_EQ(ScriptString(c.text), QLatin1String(c.literal));
    const QString placed = PlaceTileSettings(page, c.text, c.text);
    EXPECT_TRUE(placed.contains(QStringLiteral("var tileAddress = %1;\r\n").arg(QLatin1String(c.literal))));
    EXPECT_TRUE(placed.contains(QStringLiteral("var tileAttribution = %1;\r\n").arg(QLatin1String(c.literal))));
    for (const QChar ch : placed) ASSERT_LT(ch.unicode(), 0x80);
    // Placing again over placed settings gives the same page as placing once.
    EXPECT_EQ(PlaceTileSettings(placed, c.text, c.text), placed);
    EXPECT_EQ(PlaceTileSettings(placed, QString(), QString()), page);
  }
  EXPECT_EQ(PlaceTileSettings(QStringLiteral("<html/>"), QStringLiteral("x"), QStringLiteral("y")), QStringLiteral("<html/>"));
}

}  // namespace
}  // namespace gpsviewer_test
