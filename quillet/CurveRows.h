#pragma once
// A sensor's values turned into rows of the plot: MapValueToPixel's arithmetic in double,
// its slope taken once per sensor; far values pulled in to four plot heights beyond the
// plot, so that no coordinate overflows; a NaN on the bottom row; every value on the
// middle row when the range is flat. Rows gives four values' rows at once, the same as
// Row gives each.
#include <QRect>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillet {

class CurveRows {
 public:
  CurveRows(float rangeMin, float rangeMax, const QRect& plot)
      : flat_(rangeMin == rangeMax),
        middle_((plot.top() + plot.bottom()) / 2),
        bottom_(plot.bottom()),
        min_(rangeMin),
        slope_((static_cast<double>(plot.top()) - plot.bottom()) /
               (static_cast<double>(rangeMax) - static_cast<double>(rangeMin))),
        low_(plot.top() - 4 * plot.height()),
        high_(plot.bottom() + 4 * plot.height()),
        nanRow_(std::clamp(plot.bottom(), low_, high_)) {}

  int Row(float v) const {
    if (flat_) return middle_;
    const double r = bottom_ + slope_ * (static_cast<double>(v) - min_);
    if (std::isnan(r)) return nanRow_;
    return static_cast<int>(std::clamp(r, static_cast<double>(low_), static_cast<double>(high_)));
  }

  void Rows(float a, float b, float c, float d, int (&rows)[4]) const {
#if defined(__SSE2__)
    if (flat_) {
      rows[0] = rows[1] = rows[2] = rows[3] = middle_;
      return;
    }
    const __m128 v = _mm_setr_ps(a, b, c, d);
    const __m128i ab = Two(_mm_cvtps_pd(v)), cd = Two(_mm_cvtps_pd(_mm_movehl_ps(v, v)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows), _mm_unpacklo_epi64(ab, cd));
#else
    rows[0] = Row(a), rows[1] = Row(b), rows[2] = Row(c), rows[3] = Row(d);
#endif
  }

 private:
#if defined(__SSE2__)
  // Two values' rows in the low half: the same steps as Row, a NaN replaced by its row
  // before the values are pulled in, which then leaves it as it is.
  __m128i Two(__m128d v) const {
    __m128d r = _mm_add_pd(_mm_set1_pd(bottom_), _mm_mul_pd(_mm_set1_pd(slope_), _mm_sub_pd(v, _mm_set1_pd(min_))));
    const __m128d nan = _mm_cmpunord_pd(r, r);
    r = _mm_or_pd(_mm_and_pd(nan, _mm_set1_pd(nanRow_)), _mm_andnot_pd(nan, r));
    r = _mm_min_pd(_mm_max_pd(r, _mm_set1_pd(low_)), _mm_set1_pd(high_));
    return _mm_cvttpd_epi32(r);
  }
#endif

  bool flat_;
  int middle_;
  double bottom_, min_, slope_;
  int low_, high_, nanRow_;
};

}  // namespace quillet
