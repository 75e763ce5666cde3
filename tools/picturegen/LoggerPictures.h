#pragma once
// Draws the logger's skin pictures of quillet/SkinPictureTable.h and its two magnifier
// cursors.
#include <QImage>

#include "quillet/SkinPictureTable.h"

namespace picturegen {

using quillet::FindLoggerPicture;
using quillet::KeyColour;
using quillet::kLoggerPictures;
using quillet::kMagnifierHotSpot;
using quillet::LoggerPicture;

// The picture `id` of the table.
QImage DrawLoggerPicture(int id);
// Cursors 163 (zoom out) and 165 (zoom box): 32 x 32 with alpha.
QImage DrawMagnifierCursor(bool plus);

}  // namespace picturegen
