#pragma once
// The GPS viewer's map page as text: the two sections the viewer rewrites between their
// comment markers, and the tile settings placed into the page when the library is built.
// Pure functions over the page text; the viewer and the page generator call them.
#include <QString>

#include <vector>

namespace tessaro {

// One marker of the viewer: Number is the marker count before it was added.
struct GpsMarker {
  int Number = 0;
  float Latitude = 0.0f;
  float Longitude = 0.0f;
};

// The centre the page starts with, the same pair as in its position section.
inline constexpr float kMapDefaultLatitude = 51.477928f;
inline constexpr float kMapDefaultLongitude = -0.001545f;

// The position section with the two coordinates in "%f"; the text as it is when the
// section's markers are missing, at the very start, or the end comes before the start.
QString RewritePositionSection(const QString& page, float latitude, float longitude);

// The marker section with one createMarker call a marker, numbered by its place in the
// list; an empty list leaves the section empty. Same rule for missing markers.
QString RewriteMarkerSection(const QString& page, const std::vector<GpsMarker>& markers);

// `text` as a double-quoted script string that is pure ASCII and cannot end the string or
// the script element: quotes, backslash, '<', control and non-ASCII characters escaped.
QString ScriptString(const QString& text);

// The page with its tile address template ("{z}/{x}/{y}" in it) and the attribution the
// tile provider requires set on their two lines; the text as it is without those lines.
QString PlaceTileSettings(const QString& page, const QString& tileAddress, const QString& attribution);

}  // namespace tessaro
