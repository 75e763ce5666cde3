/*
 * Edits the map page as plain text and returns the edited copy; the page passed in is not changed.
 * The position and marker functions each build a whole section and let ReplaceSection put it
 * between two comment markers, while PlaceTileSettings replaces the values of single script
 * variables through PlaceSetting. When the text they look for is missing, the page comes back as
 * it was, with no other sign to the caller.
 */
#include "tessaro/dialogs/MapPage.h"

#include "platform/Numbers.h"

namespace tessaro {

namespace {

using platform::Format;

const QString kLatLngStart = QStringLiteral("<!--LatLng Start-->");
const QString kLatLngEnd = QStringLiteral("<!--LatLng End-->");
const QString kMarkerStart = QStringLiteral("<!--Marker Start-->");
const QString kMarkerEnd = QStringLiteral("<!--Marker End-->");
const QString kCrLf = QStringLiteral("\r\n");

QString Tabs(int count) { return QString(count, QLatin1Char('\t')); }

// Replaces what lies from the start marker to the end marker with `section`; an end
// before the start would copy the text between them twice, so such a page stays as it is.
QString ReplaceSection(const QString& page, const QString& start, const QString& end, const QString& section) {
  const qsizetype from = page.indexOf(start);
  const qsizetype to = page.indexOf(end);
  if (from <= 0 || to <= 0 || to < from) return page;
  // The new section brings its own start marker and mid(to) keeps the old end marker, so both
  // survive and the page can be rewritten again. With S and E as markers, pSoldEq and the section
  // Snew give pSnewEq.
  return page.left(from) + section + page.mid(to);
}

}  // namespace

QString RewritePositionSection(const QString& page, float latitude, float longitude) {
  // The format prints six decimals, so 0.5 becomes var myLatitude=0.500000;
  const QString section = kLatLngStart + kCrLf + Tabs(14) + Format(u"var myLatitude=%f;", latitude) + kCrLf +
                          Tabs(15) + Format(u"var myLongitude=%f;", longitude) + kCrLf;
  return ReplaceSection(page, kLatLngStart, kLatLngEnd, section);
}

QString RewriteMarkerSection(const QString& page, const std::vector<GpsMarker>& markers) {
  QString section = kMarkerStart + kCrLf;
  if (!markers.empty()) {
    const QString declIndent = Tabs(11) + QStringLiteral("  ");
    section += QStringLiteral("var myLati;") + kCrLf + declIndent + QStringLiteral("var myLongi;") + kCrLf +
               declIndent + QStringLiteral("var myLatLong;") + kCrLf;
    const QString indent = Tabs(12) + QStringLiteral("  ");
    int number = 0;
    // The numbers in the calls come from the counter and begin at 1; the marker's own Number is
    // not read.
    for (const GpsMarker& m : markers) {
      // The call shares the GLatLng line, as the page has always had it.
      section += Format(u"myLati=%f;", m.Latitude) + kCrLf + indent + Format(u"myLongi=%f;", m.Longitude) + kCrLf +
                 indent + QStringLiteral("myLatLong = new GLatLng(myLati,myLongi);") + indent +
                 Format(u"map.addOverlay(createMarker(myLatLong,%d));", ++number) + kCrLf;
    }
  }
  return ReplaceSection(page, kMarkerStart, kMarkerEnd, section);
}

QString ScriptString(const QString& text) {
  QString out = QStringLiteral("\"");
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'"' || u == u'\\') {
      out += QLatin1Char('\\');
      out += c;
    } else if (u < 0x20 || u >= 0x7F || u == u'<' || u == u'>' || u == u'&' || u == u'\'') {
      out += Format(u"\\u%04x", static_cast<unsigned>(u));
    } else {
      out += c;
    }
  }
  out += QLatin1Char('"');
  return out;
}

namespace {

QString PlaceSetting(const QString& page, const QString& name, const QString& value) {
  const QString head = QStringLiteral("var ") + name + QStringLiteral(" = ");
  const qsizetype at = page.indexOf(head);
  if (at < 0) return page;
  const qsizetype from = at + head.size();
  // The value ends at the first semicolon followed by CR LF, so the page needs those line ends.
  // ScriptString escapes CR and LF, so a value once placed can be found whole and replaced again.
  const qsizetype to = page.indexOf(QStringLiteral(";\r\n"), from);
  if (to < 0) return page;
  return page.left(from) + ScriptString(value) + page.mid(to);
}

}  // namespace

QString PlaceTileSettings(const QString& page, const QString& tileAddress, const QString& attribution) {
  // The two settings are independent: a page with just one of the lines still gets that one set.
  return PlaceSetting(PlaceSetting(page, QStringLiteral("tileAddress"), tileAddress), QStringLiteral("tileAttribution"),
                      attribution);
}

}  // namespace tessaro
