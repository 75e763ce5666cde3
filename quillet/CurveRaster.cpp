#include "quillet/CurveRaster.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <climits>
#include <cstring>
#include <cstdlib>

namespace quillet {

namespace {

// The pen of the curves, as the view strokes them.
QPen CurvePen(std::uint8_t mark) { return QPen(QColor(mark, mark, mark), 2, Qt::SolidLine); }

// 16 columns of 16 marks each, `height` apart, into 16 rows of 16.
void TransposeBlock(const std::uint8_t* first, std::size_t height, std::uint8_t (&rows)[16][16]) {
#if defined(__SSE2__)
  __m128i a[16], b[16];
  for (int k = 0; k < 16; ++k) a[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + static_cast<std::size_t>(k) * height));
  // Pairs of columns, then fours, eights and sixteens, side by side row by row.
  for (int k = 0; k < 8; ++k) {
    b[2 * k] = _mm_unpacklo_epi8(a[2 * k], a[2 * k + 1]);
    b[2 * k + 1] = _mm_unpackhi_epi8(a[2 * k], a[2 * k + 1]);
  }
  for (int m = 0; m < 4; ++m) {
    a[4 * m] = _mm_unpacklo_epi16(b[4 * m], b[4 * m + 2]);
    a[4 * m + 1] = _mm_unpackhi_epi16(b[4 * m], b[4 * m + 2]);
    a[4 * m + 2] = _mm_unpacklo_epi16(b[4 * m + 1], b[4 * m + 3]);
    a[4 * m + 3] = _mm_unpackhi_epi16(b[4 * m + 1], b[4 * m + 3]);
  }
  for (int p = 0; p < 2; ++p) {
    for (int q = 0; q < 4; ++q) {
      b[8 * p + 2 * q] = _mm_unpacklo_epi32(a[8 * p + q], a[8 * p + 4 + q]);
      b[8 * p + 2 * q + 1] = _mm_unpackhi_epi32(a[8 * p + q], a[8 * p + 4 + q]);
    }
  }
  for (int h = 0; h < 8; ++h) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[2 * h]), _mm_unpacklo_epi64(b[h], b[8 + h]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[2 * h + 1]), _mm_unpackhi_epi64(b[h], b[8 + h]));
  }
#else
  for (int k = 0; k < 16; ++k)
    for (int r = 0; r < 16; ++r) rows[r][k] = first[static_cast<std::size_t>(k) * height + static_cast<std::size_t>(r)];
#endif
}

// A bit for each of 16 marks that is not 0.
unsigned MarkedOf(const std::uint8_t* marks) {
#if defined(__SSE2__)
  const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(row, _mm_setzero_si128()))) & 0xFFFFu;
#else
  unsigned bits = 0;
  for (int k = 0; k < 16; ++k) bits |= (marks[k] != 0 ? 1u : 0u) << k;
  return bits;
#endif
}

constexpr int kPatternColumns = 6;
// The rises kept in a table, either way.
constexpr std::size_t kNearRise = 2048;
constexpr int kPatternFirstColumn = -2;

}  // namespace

void CurveRaster::Begin(const QRect& plot, QSize imageSize) {
  Clear();  // a picture that was begun and not painted, in its own plot's rows
  plot_ = plot;
  imageSize_ = imageSize;
  const std::size_t size = static_cast<std::size_t>(std::max(0, plot.width())) * static_cast<std::size_t>(std::max(0, plot.height()));
  if (columns_.size() != size) {
    columns_.assign(size, 0);
    marked_.assign(static_cast<std::size_t>(std::max(0, plot.width())), {INT_MAX, INT_MIN});
  }
  for (const QRect& r : strokeAreas_) {
    for (int y = r.top(); y <= r.bottom(); ++y) std::memset(strokes_.scanLine(y) + r.left(), 0, static_cast<std::size_t>(r.width()));
  }
  strokeAreas_.clear();
  pending_.clear();
  pendingMark_ = 0;
}

void CurveRaster::Clear() {
  const auto height = static_cast<std::size_t>(plot_.height());
  for (std::size_t c = 0; c < marked_.size(); ++c) {
    auto& [top, bottom] = marked_[c];
    if (top <= bottom) std::memset(columns_.data() + c * height + (top - plot_.top()), 0, static_cast<std::size_t>(bottom - top + 1));
    top = INT_MAX;
    bottom = INT_MIN;
  }
}

void CurveRaster::Mark(int x, int top, int bottom, std::uint8_t mark) {
  if (x < plot_.left() || x > plot_.right()) return;
  top = std::max(top, plot_.top());
  bottom = std::min(bottom, plot_.bottom());
  if (top > bottom) return;
  auto& marked = marked_[static_cast<std::size_t>(x - plot_.left())];
  marked.first = std::min(marked.first, top);
  marked.second = std::max(marked.second, bottom);
  std::uint8_t* column = columns_.data() + static_cast<std::size_t>(x - plot_.left()) * static_cast<std::size_t>(plot_.height());
  std::uint8_t* run = column + (top - plot_.top());
  const auto length = static_cast<std::size_t>(bottom - top + 1);
  // Most runs are a segment's few rows: stored in place, without a call.
  if (length <= 8) {
    for (std::size_t k = 0; k < length; ++k) run[k] = mark;
  } else {
    std::memset(run, mark, length);
  }
}

void CurveRaster::Fill(const QRect& r, std::uint8_t mark) {
  for (int x = r.left(); x <= r.right(); ++x) Mark(x, r.top(), r.bottom(), mark);
}

const CurveRaster::Pattern& CurveRaster::PatternFor(int dy) {
  // Looked up for most segments: the near ones by index.
  const std::size_t index = static_cast<std::size_t>(dy) + kNearRise;
  if (index < 2 * kNearRise + 1) {
    if (nearPatterns_.empty()) nearPatterns_.resize(2 * kNearRise + 1);
    Pattern& p = nearPatterns_[index];
    if (!p.Known) p = Draw(dy);
    return p;
  }
  const auto found = farPatterns_.find(dy);
  if (found != farPatterns_.end()) return found->second;
  return farPatterns_.emplace(dy, Draw(dy)).first->second;
}

CurveRaster::Pattern CurveRaster::Draw(int dy) const {
  // Drawn with room around it, so that neither the image's edge nor a clip touches it.
  const int margin = 4;
  const int start = margin + std::max(0, -dy);
  QImage image(kPatternColumns + 2 * margin, std::abs(dy) + 2 * margin + 1, QImage::Format_Grayscale8);
  image.fill(0);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(CurvePen(255));
    const int x0 = margin - kPatternFirstColumn;
    const QLine line(x0, start, x0 + 1, start + dy);
    painter.drawLines(&line, 1);
  }
  Pattern p;
  p.Known = true;
  p.Valid = true;
  p.Top.fill(1);
  p.Bottom.fill(0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.constScanLine(y)[x] == 0) continue;
      const int column = x - margin;
      // Pixels beyond the columns kept, or beside the margin, would be lost: Qt then draws it.
      if (column < 0 || column >= kPatternColumns || y == 0 || y == image.height() - 1) {
        p.Valid = false;
        continue;
      }
      auto& top = p.Top[static_cast<std::size_t>(column)];
      auto& bottom = p.Bottom[static_cast<std::size_t>(column)];
      const auto row = static_cast<std::int16_t>(y - start);
      if (top > bottom) {
        top = bottom = row;
      } else if (row == bottom + 1) {
        bottom = row;
      } else {
        p.Valid = false;  // not one run
      }
    }
  }
  return p;
}

void CurveRaster::Line(const QLine& line, std::uint8_t mark) {
  const QLine& l = line;
  // One column to the right, and with its pen's cap inside the plot, where nothing clips
  // it before it is filled: its pattern.
  const QRect inside = plot_.adjusted(2, 2, -2, -2);
  if (l.x2() == l.x1() + 1 && inside.contains(l.p1()) && inside.contains(l.p2())) {
    const Pattern& p = PatternFor(l.y2() - l.y1());
    if (p.Valid) {
      for (int k = 0; k < kPatternColumns; ++k) {
        if (p.Top[static_cast<std::size_t>(k)] <= p.Bottom[static_cast<std::size_t>(k)]) {
          Mark(l.x1() + kPatternFirstColumn + k, l.y1() + p.Top[static_cast<std::size_t>(k)],
               l.y1() + p.Bottom[static_cast<std::size_t>(k)], mark);
        }
      }
      return;
    }
  }
  Stroke(line, mark);
}

void CurveRaster::Stroke(const QLine& line, std::uint8_t mark) {
  if (pendingMark_ != mark) FlushStrokes();
  pendingMark_ = mark;
  pending_.push_back(line);
}

void CurveRaster::FlushStrokes() {
  if (pending_.empty()) return;
  if (strokes_.size() != imageSize_) {
    strokes_ = QImage(imageSize_, QImage::Format_Grayscale8);
    strokes_.fill(0);
  }
  for (const QLine& l : pending_) {
    const QRect r = QRect(l.p1(), l.p2()).normalized().adjusted(-2, -2, 2, 2) & plot_;
    if (!r.isEmpty()) strokeAreas_.push_back(r);
  }
  QPainter painter(&strokes_);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setClipRect(plot_);
  painter.setPen(CurvePen(pendingMark_));
  painter.drawLines(pending_.data(), static_cast<int>(pending_.size()));
  pending_.clear();
}

void CurveRaster::Paint(QImage& image, const QRgb* colours) {
  FlushStrokes();
  // The stroked lines' marks join the columns'; the later curve's mark is the greater.
  const uchar* strokeBits = strokes_.constBits();
  const qsizetype strokeStride = strokes_.bytesPerLine();
  for (const QRect& r : strokeAreas_) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const auto c = static_cast<std::size_t>(x - plot_.left());
      std::uint8_t* column = columns_.data() + c * static_cast<std::size_t>(plot_.height());
      for (int y = r.top(); y <= r.bottom(); ++y) {
        const std::uint8_t m = strokeBits[y * strokeStride + x];
        std::uint8_t& at = column[y - plot_.top()];
        if (m <= at) continue;
        at = m;
        marked_[c].first = std::min(marked_[c].first, y);
        marked_[c].second = std::max(marked_[c].second, y);
      }
    }
  }
  const QRect area = plot_ & image.rect();
  if (!area.isEmpty()) {
    const std::size_t height = static_cast<std::size_t>(plot_.height());
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // One pixel from the marks, for the edges of the blocks below.
    auto paint = [&](int x, int y) {
      const std::uint8_t m = columns_[static_cast<std::size_t>(x - plot_.left()) * height + static_cast<std::size_t>(y - plot_.top())];
      if (m != 0) reinterpret_cast<QRgb*>(bits + y * stride)[x] = colours[m];
    };
    // Blocks of 16 columns by 16 rows, turned from columns into rows in registers, a
    // strip of 16 rows across the plot at a time, so that the image's lines are written
    // along the rows, the order in which the processor fetches them ahead; only the rows
    // that some column of a block marked.
    struct Block {
      int X0, X1, Top, Bottom;
    };
    std::vector<Block> blocks;
    for (int x0 = area.left(); x0 <= area.right(); x0 += 16) {
      Block b{x0, std::min(area.right(), x0 + 15), INT_MAX, INT_MIN};
      for (int x = b.X0; x <= b.X1; ++x) {
        const auto c = static_cast<std::size_t>(x - plot_.left());
        b.Top = std::min(b.Top, marked_[c].first);
        b.Bottom = std::max(b.Bottom, marked_[c].second);
      }
      b.Top = std::max(b.Top, area.top());
      b.Bottom = std::min(b.Bottom, area.bottom());
      if (b.Top <= b.Bottom) blocks.push_back(b);
    }
    for (int y0 = area.top(); y0 <= area.bottom(); y0 += 16) {
      const int y1 = std::min(area.bottom(), y0 + 15);
      for (const Block& b : blocks) {
        if (b.Bottom < y0 || b.Top > y1) continue;
        if (b.X1 - b.X0 == 15 && y1 - y0 == 15) {
          std::uint8_t rows[16][16];
          TransposeBlock(columns_.data() + static_cast<std::size_t>(b.X0 - plot_.left()) * height +
                             static_cast<std::size_t>(y0 - plot_.top()),
                         height, rows);
          for (int r = std::max(0, b.Top - y0); r <= std::min(15, b.Bottom - y0); ++r) {
            auto* pixels = reinterpret_cast<QRgb*>(bits + (y0 + r) * stride) + b.X0;
            // The image's lines four blocks on are asked for now: the writes here wait on
            // memory more than on the processor.
            __builtin_prefetch(pixels + 64, 1);
            for (unsigned marked = MarkedOf(rows[r]); marked != 0; marked &= marked - 1) {
              const int k = std::countr_zero(marked);
              pixels[k] = colours[rows[r][k]];
            }
          }
          continue;
        }
        for (int y = std::max(y0, b.Top); y <= std::min(y1, b.Bottom); ++y) {
          for (int x = b.X0; x <= b.X1; ++x) paint(x, y);
        }
      }
    }
  }
  // Cleared now, while the marks are in the cache.
  Clear();
}

}  // namespace quillet
