#pragma once
// Which frame of a skin picture a rendered window shows at a part's place: each frame,
// scaled as the view scales it, is compared with the window pixel for pixel. Pixels the
// frame does not cover wholly (a keyed picture's surround and blended edge) are left out,
// and so are those the view paints over the parts afterwards (captions, legend, data).
#include <QImage>
#include <QRegion>

#include <vector>

#include "quillet/QuilletView.h"
#include "quillet/SkinPictureTable.h"
#include "quillet/SkinPictures.h"

namespace quillet_test {

// What the view paints over the parts at `client` size.
inline QRegion Overdrawn(QSize client) {
  using quillet::CQuilletView;
  QRegion region = QRegion(CQuilletView::LegendArea(client)) + CQuilletView::DataArea(client);
  for (const quillet::DesignRect& r : CQuilletView::kWideCaptions) region += CQuilletView::ScaleRect(r, client);
  return region;
}

// Whether `window` shows every wholly covered pixel of `picture` placed at `at`, outside
// `overdrawn`; false when no pixel is left to compare.
inline bool ShowsPicture(const QImage& window, QPoint at, const QImage& picture, const QRegion& overdrawn) {
  if (picture.isNull()) return false;
  int compared = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb want = picture.pixel(x, y);
      const QPoint p = at + QPoint(x, y);
      if (qAlpha(want) != 255 || overdrawn.contains(p)) continue;
      if (!window.rect().contains(p) || (window.pixel(p) | 0xFF000000u) != (want | 0xFF000000u)) return false;
      ++compared;
    }
  }
  return compared > 0;
}

// The frames of picture `id` that `window` shows in `target` (design place scaled to
// the window's client of size `client`).
inline std::vector<int> FramesShown(const QImage& window, QPoint origin, int id, const QRect& target, QSize client) {
  const quillet::LoggerPicture* info = quillet::FindLoggerPicture(id);
  std::vector<int> shown;
  if (info == nullptr) return shown;
  const QRegion overdrawn = Overdrawn(client).translated(origin);
  for (int f = 0; f < info->Frames; ++f) {
    const QImage& frame = quillet::SkinPictures::Instance().Frame(id, f, info->Frames, target.size());
    if (ShowsPicture(window, origin + target.topLeft(), frame, overdrawn)) shown.push_back(f);
  }
  return shown;
}

}  // namespace quillet_test
