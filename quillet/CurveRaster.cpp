#include "quillet/CurveRaster.h"

#include <sys/mman.h>

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <immintrin.h>
#endif
#include <climits>
#include <cstring>
#include <cstdint>
#include <cstdlib>

namespace quillet {

namespace {

// The pen of the curves, as the view strokes them.
QPen CurvePen(std::uint8_t mark) { return QPen(QColor(mark, mark, mark), 2, Qt::SolidLine); }

// 16 columns of 16 marks each, `height` apart, into 16 rows of 16; the marks read are
// left 0.
void TakeBlock(std::uint8_t* first, std::size_t height, std::uint8_t (&rows)[16][16]) {
#if defined(__SSE2__)
  __m128i a[16], b[16];
  for (int k = 0; k < 16; ++k) {
    auto* column = reinterpret_cast<__m128i*>(first + static_cast<std::size_t>(k) * height);
    a[k] = _mm_loadu_si128(column);
    _mm_storeu_si128(column, _mm_setzero_si128());
  }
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
  for (int k = 0; k < 16; ++k) {
    for (int r = 0; r < 16; ++r) {
      std::uint8_t& at = first[static_cast<std::size_t>(k) * height + static_cast<std::size_t>(r)];
      rows[r][k] = at;
      at = 0;
    }
  }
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

#if defined(__SSE2__)
// Rows 0 .. count - 1 of a block's marks, all below 16, into the image's lines from
// `first` on, `stride` bytes apart, all 16 columns inside the image: each row in two
// steps of eight pixels, their colours picked from `table` in registers and the pixels
// of mark 0 kept. The rows `ahead` further down are asked for on the way. With marks of 8
// at most (the graph's eight curves), their colours are one register, picked by mark - 1.
template <bool kEight>
__attribute__((target("avx2"))) void ColourRowsFromTable(const std::uint8_t (*rows)[16], int count, uchar* first,
                                                         qsizetype stride, int ahead, const QRgb* table) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + 8));
  const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + 1));
  const __m256i seven = _mm256_set1_epi32(7), one = _mm256_set1_epi32(1);
  for (int r = 0; r < count; ++r) {
    uchar* line = first + r * stride;
    if (r + 8 < ahead) __builtin_prefetch(line + 8 * stride, 1);
    const __m128i marks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(marks, _mm_setzero_si128())) == 0xFFFF) continue;
    auto* pixels = reinterpret_cast<__m256i*>(line);
    for (int h = 0; h < 2; ++h) {
      const __m256i index = _mm256_cvtepu8_epi32(h == 0 ? marks : _mm_srli_si128(marks, 8));
      const __m256i colour =
          kEight ? _mm256_permutevar8x32_epi32(eight, _mm256_sub_epi32(index, one))
                 : _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, index), _mm256_permutevar8x32_epi32(high, index),
                                      _mm256_cmpgt_epi32(index, seven));
      const __m256i kept = _mm256_loadu_si256(pixels + h);
      _mm256_storeu_si256(pixels + h,
                          _mm256_blendv_epi8(colour, kept, _mm256_cmpeq_epi32(index, _mm256_setzero_si256())));
    }
  }
}
#endif

constexpr int kPatternColumns = 6;
// The rises kept in a table, either way.
constexpr std::size_t kNearRise = 2048;
constexpr int kPatternFirstColumn = -2;

// Marks of the image's size in pages mapped zeroed from the system: only the rows that
// strokes reach take memory, as the graph strokes few of its segments (those the patterns
// cannot take) and most of the plot is never written.
QImage ZeroedMarks(QSize size) {
  const qsizetype stride = (static_cast<qsizetype>(size.width()) + 3) & ~qsizetype{3};
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height());
  void* p = bytes > 0 ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) : MAP_FAILED;
  if (p == MAP_FAILED) {
    QImage marks(size, QImage::Format_Grayscale8);
    marks.fill(0);
    return marks;
  }
  struct Mapping {
    void* Start;
    std::size_t Bytes;
  };
  return QImage(static_cast<uchar*>(p), size.width(), size.height(), stride, QImage::Format_Grayscale8,
                [](void* info) {
                  const auto* m = static_cast<Mapping*>(info);
                  ::munmap(m->Start, m->Bytes);
                  delete m;
                },
                new Mapping{p, bytes});
}

}  // namespace

void CurveRaster::Begin(const QRect& plot, QSize imageSize) {
  plot_ = plot;
  imageSize_ = imageSize;
  pieces_.clear();
  runStarts_.clear();
  maxMark_ = 0;
  // Room for a read of 16 rows from the plot's last row.
  const std::size_t height = static_cast<std::size_t>(std::max(0, plot.height())) + kBlockColumns;
  if (blockHeight_ != height) {
    blockHeight_ = height;
    block_.assign(height * kBlockColumns, 0);
  }
  for (const QRect& r : strokeAreas_) {
    for (int y = r.top(); y <= r.bottom(); ++y) std::memset(strokes_.scanLine(y) + r.left(), 0, static_cast<std::size_t>(r.width()));
  }
  strokeAreas_.clear();
  pending_.clear();
  pendingMark_ = 0;
}

template <bool kWide>
__attribute__((always_inline)) inline void CurveRaster::MarkRun(int k, int top, int bottom, std::uint8_t mark) {
  std::uint8_t* run = block_.data() + static_cast<std::size_t>(k) * blockHeight_ + static_cast<std::size_t>(top - plot_.top());
  const int length = bottom - top + 1;
  if constexpr (kWide) {
    // 32 rows a store where the processor has wide vectors (a store of this type is one
    // instruction only in the function built for them).
    typedef std::uint8_t Rows32 __attribute__((vector_size(32)));
    if (length >= 32) {
      const Rows32 value = Rows32{} + mark;
      for (int i = 0; i + 32 < length; i += 32) __builtin_memcpy(run + i, &value, 32);
      __builtin_memcpy(run + length - 32, &value, 32);
      return;
    }
  }
#if defined(__SSE2__)
  // A span's tens of rows in a few stores, the last one ending at the run's end.
  if (length >= 16) {
    const __m128i value = _mm_set1_epi8(static_cast<char>(mark));
    for (int i = 0; i + 16 < length; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(run + i), value);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(run + length - 16), value);
    return;
  }
  // A segment's few rows in one step: the 16 marks from the run's start, the first
  // `length` of them replaced (the column has room for 16 past its last row).
  const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i in = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(length)), lanes);
  const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(run),
                   _mm_or_si128(_mm_and_si128(in, _mm_set1_epi8(static_cast<char>(mark))), _mm_andnot_si128(in, before)));
#else
  for (int i = 0; i < length; ++i) run[i] = mark;
#endif
}

template <bool kWide>
__attribute__((always_inline)) inline std::pair<int, int> CurveRaster::MarkBlockWith(int x0,
                                                                                     std::vector<std::size_t>& cursors) {
  const int x1 = x0 + kBlockColumns - 1;
  int low = INT_MAX, high = INT_MIN;
  for (std::size_t s = 0; s < cursors.size(); ++s) {
    const std::size_t end = s + 1 < runStarts_.size() ? runStarts_[s + 1] : pieces_.size();
    std::size_t& cursor = cursors[s];
    // A run's pieces in order, which is the order they were given in.
    for (std::size_t i = cursor; i < end && pieces_[i].X0 <= x1; ++i) {
      const Piece& p = pieces_[i];
      const int from = std::max(p.X0, x0), to = std::min(p.X1, x1);
      if (from > to) continue;
      if (!p.Segment) {
        low = std::min(low, p.Top);
        high = std::max(high, p.Bottom);
        for (int x = from; x <= to; ++x) MarkRun<kWide>(x - x0, p.Top, p.Bottom, p.Mark);
        continue;
      }
      const Pattern& pattern = PatternFor(p.Bottom);
      for (int x = from; x <= to; ++x) {
        const auto k = static_cast<std::size_t>(x - p.X0);
        if (pattern.Top[k] > pattern.Bottom[k]) continue;
        const int top = std::max(p.Top + pattern.Top[k], plot_.top());
        const int bottom = std::min(p.Top + pattern.Bottom[k], plot_.bottom());
        if (top > bottom) continue;
        low = std::min(low, top);
        high = std::max(high, bottom);
        MarkRun<kWide>(x - x0, top, bottom, p.Mark);
      }
    }
    while (cursor < end && pieces_[cursor].X1 <= x1) ++cursor;
  }
  // The stroked lines' marks join the pieces'; the later curve's mark is the greater.
  for (const QRect& r : strokeAreas_) {
    for (int x = std::max(r.left(), x0); x <= std::min(r.right(), x1); ++x) {
      std::uint8_t* column = block_.data() + static_cast<std::size_t>(x - x0) * blockHeight_;
      for (int y = r.top(); y <= r.bottom(); ++y) {
        const std::uint8_t m = strokes_.constScanLine(y)[x];
        std::uint8_t& at = column[y - plot_.top()];
        if (m <= at) continue;
        at = m;
        low = std::min(low, y);
        high = std::max(high, y);
      }
    }
  }
  return {low, high};
}

std::pair<int, int> CurveRaster::MarkBlock(int x0, std::vector<std::size_t>& cursors) {
  return MarkBlockWith<false>(x0, cursors);
}

#if defined(__SSE2__)
__attribute__((target("avx2"))) std::pair<int, int> CurveRaster::MarkBlockWide(int x0, std::vector<std::size_t>& cursors) {
  return MarkBlockWith<true>(x0, cursors);
}
#endif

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
  // it before it is filled: its pattern, whose columns then lie inside the plot.
  const QRect inside = plot_.adjusted(2, 2, -2, -2);
  // Compared in place where the rectangle is a proper one, as it is but for a plot a few
  // pixels wide.
  auto contains = [&](QPoint p) {
    if (!inside.isValid()) return inside.contains(p);
    return p.x() >= inside.left() && p.x() <= inside.right() && p.y() >= inside.top() && p.y() <= inside.bottom();
  };
  if (l.x2() == l.x1() + 1 && contains(l.p1()) && contains(l.p2())) {
    const int dy = l.y2() - l.y1();
    if (PatternFor(dy).Valid) {
      Add(l.x1() + kPatternFirstColumn, l.x1() + kPatternFirstColumn + kPatternColumns - 1, l.y1(), dy, mark, true);
      return;
    }
  }
  Stroke(line, mark);
}

void CurveRaster::Stroke(const QLine& line, std::uint8_t mark) {
  if (pendingMark_ != mark) FlushStrokes();
  pendingMark_ = mark;
  pending_.push_back(line);
  maxMark_ = std::max(maxMark_, mark);
}

void CurveRaster::FlushStrokes() {
  if (pending_.empty()) return;
  if (strokes_.size() != imageSize_) strokes_ = ZeroedMarks(imageSize_);
  for (const QLine& l : pending_) {
    const QRect r = QRect(l.p1(), l.p2()).normalized().adjusted(-2, -2, 2, 2) & plot_ & strokes_.rect();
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
  const QRect area = plot_ & image.rect();
  if (area.isEmpty() || (pieces_.empty() && strokeAreas_.empty())) return;
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  // Blocks start where a line of the image's memory does, so that a block's row is one
  // line, which is fetched once.
  const int phase = static_cast<int>((reinterpret_cast<std::uintptr_t>(bits) & 63) / sizeof(QRgb));
  // With few curves (the graph's eight at most), a row of a block is coloured in a few
  // vector steps, from a table of their colours held in registers.
#if defined(__SSE2__)
  static const bool wide = __builtin_cpu_supports("avx2");
#else
  const bool wide = false;
#endif
  const bool fromTable = wide && maxMark_ < 16;
  QRgb table[16] = {};
  if (fromTable) {
    for (int m = 1; m <= maxMark_; ++m) table[m] = colours[m];
  }
  cursors_ = runStarts_;
  for (int x0 = area.left() - (phase + area.left()) % kBlockColumns; x0 <= area.right(); x0 += kBlockColumns) {
#if defined(__SSE2__)
    const auto [low, high] = wide ? MarkBlockWide(x0, cursors_) : MarkBlock(x0, cursors_);
#else
    const auto [low, high] = MarkBlock(x0, cursors_);
#endif
    if (low > high) continue;
    unsigned inside = 0;  // the block's columns in the image
    for (int k = 0; k < kBlockColumns; ++k) inside |= (x0 + k >= area.left() && x0 + k <= area.right() ? 1u : 0u) << k;
    const int first = std::max(low, area.top()), last = std::min(high, area.bottom());
    // 16 rows at a time, turned from columns into rows in registers; the marks are
    // cleared as they are read, for the next block.
    for (int y0 = low; y0 <= high; y0 += 16) {
      std::uint8_t rows[16][16];
      TakeBlock(block_.data() + static_cast<std::size_t>(y0 - plot_.top()), blockHeight_, rows);
      const int r0 = std::max(0, first - y0), r1 = std::min(15, last - y0);
      if (r0 > r1) continue;
#if defined(__SSE2__)
      if (fromTable && inside == 0xFFFFu) {
        uchar* at = bits + (y0 + r0) * stride + x0 * static_cast<qsizetype>(sizeof(QRgb));
        if (maxMark_ <= 8) {
          ColourRowsFromTable<true>(rows + r0, r1 - r0 + 1, at, stride, last - y0 - r0 + 1, table);
        } else {
          ColourRowsFromTable<false>(rows + r0, r1 - r0 + 1, at, stride, last - y0 - r0 + 1, table);
        }
        continue;
      }
#endif
      for (int r = r0; r <= r1; ++r) {
        const unsigned marked = MarkedOf(rows[r]) & inside;
        auto* line = reinterpret_cast<QRgb*>(bits + (y0 + r) * stride);
        for (unsigned m = marked; m != 0; m &= m - 1) {
          const int k = std::countr_zero(m);
          line[x0 + k] = colours[rows[r][k]];
        }
      }
    }
  }
}

}  // namespace quillet
