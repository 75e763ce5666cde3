#pragma once
// How the device manager asks the user the order of the USB sensor modules' channels.
// The channel-order dialog answers; tests put an answer of their own in.
#include <functional>

namespace tessaro {

// Runs the question for `moduleCount` modules; on IDOK `order` holds, for each live
// channel position, the module channel it takes. Any other result: cancelled, `order`
// untouched.
using ChannelOrderQuestion = std::function<int(int moduleCount, int (&order)[4])>;

int AskChannelOrder(int moduleCount, int (&order)[4]);

// Replaces the question for a scope and puts the previous one back after it.
class ScopedChannelOrderQuestion {
 public:
  explicit ScopedChannelOrderQuestion(ChannelOrderQuestion question);
  ~ScopedChannelOrderQuestion();
  ScopedChannelOrderQuestion(const ScopedChannelOrderQuestion&) = delete;
  ScopedChannelOrderQuestion& operator=(const ScopedChannelOrderQuestion&) = delete;

 private:
  ChannelOrderQuestion previous_;
};

// The sensor boxes of the channel-order dialog: each sensor clicked takes the next place.
class ChannelOrderClicks {
 public:
  static constexpr int kMaxSensors = 4;

  // A count outside 0..4 is held at the nearest end.
  explicit ChannelOrderClicks(int sensorCount);

  int Count() const { return count_; }
  int Clicks() const { return clicks_; }
  // The place sensor `sensor` was given, -1 while it has none.
  int PlaceOf(int sensor) const;
  // Sensor `sensor` clicked: its place, or -1 when it is not below the count or was
  // clicked already (nothing changes then).
  int Click(int sensor);
  // Every sensor loses its place; the next click gives place 0 again.
  void Reset();
  // The places by sensor as OK hands them on: the sensors not clicked take the next
  // places in module order (so no click at all keeps the found order); -1 at and beyond
  // the count.
  void Finish(int (&position)[kMaxSensors]) const;

 private:
  int count_ = 0;
  int clicks_ = 0;
  int place_[kMaxSensors] = {-1, -1, -1, -1};
};

// The order by place that the live channels follow (entry p the sensor at place p) from
// places by sensor. Places that do not give each of the first `count` sensors its own
// place 0..count-1 give the module order. Entries at and beyond the count are their own
// index.
void OrderByPlace(const int (&position)[4], int count, int (&order)[4]);

}  // namespace tessaro
