#pragma once
// The graph's pixel columns for one sensor: the samples that fall on each column, their
// extent from the summary, and the two values of the segment into the next column. They
// are kept from paint to paint while the window, the plot's width and the summary stay
// the same, so that a repaint during a run works out only the columns of the new
// samples, and a change of the value range none at all.
#include <cstdint>
#include <vector>

#include "quillet/SampleSummary.h"
#include "tessaro/Records.h"

namespace quillet {

class CurveColumns {
 public:
  struct Column {
    int X;
    std::int64_t First, Last;      // the samples on this column
    SampleSummary::Extent Extent;  // of First .. Last, when Last > First
    float LastValue, NextValue;    // samples Last and Last + 1, when Last + 1 is drawn
  };

  // The columns of samples first .. last, sample n on the column trunc(left + step ×
  // (n − start)); the summary, when there is one, summarises `samples`, and is extended
  // as far as the columns use its blocks (runs of two blocks or more), never beyond
  // sample `last`.
  const std::vector<Column>& Update(std::int64_t start, double left, double step, std::int64_t first,
                                    std::int64_t last, const tessaro::SampleRecord* samples,
                                    SampleSummary* summary);
  // Room for `columns` columns, so that Update takes no memory for as many.
  void Reserve(std::size_t columns) { columns_.reserve(columns); }

 private:
  std::int64_t start_ = 0, first_ = 0, last_ = -1;
  double left_ = 0, step_ = 0;
  const tessaro::SampleRecord* samples_ = nullptr;
  const SampleSummary* summary_ = nullptr;
  unsigned stamp_ = 0;
  std::vector<Column> columns_;
};

}  // namespace quillet
