/*
 * Works out which USB sensor module feeds which live channel. AskChannelOrder passes the question
 * to the callback in the shared slot behind Question() if one is set; otherwise it runs the dialog
 * and, on IDOK only, has OrderByPlace turn its places by sensor into sensors by place.
 * ChannelOrderClicks keeps the places during the clicking, and Finish fills in those left open.
 */
#include "tessaro/setup/ChannelOrder.h"

#include <algorithm>

#include "platform/windows/WinDefs.h"
#include "tessaro/setup/USBSensorDlg.h"

namespace tessaro {

namespace {

ChannelOrderQuestion& Question() {
  static ChannelOrderQuestion question;
  return question;
}

int ClampedCount(int count) { return std::clamp(count, 0, ChannelOrderClicks::kMaxSensors); }

}  // namespace

int AskChannelOrder(int moduleCount, int (&order)[4]) {
  if (const ChannelOrderQuestion& question = Question()) return question(moduleCount, order);
  CUSBSensorDlg dialog;
  dialog.SensorCount = moduleCount;
  const int result = dialog.DoModal();
  if (result == platform::IDOK) OrderByPlace(dialog.Position, ClampedCount(moduleCount), order);
  return result;
}

// Scopes nest if they end in reverse order, as each one puts back what it found.
ScopedChannelOrderQuestion::ScopedChannelOrderQuestion(ChannelOrderQuestion question)
    : previous_(std::move(Question())) {
  Question() = std::move(question);
}

ScopedChannelOrderQuestion::~ScopedChannelOrderQuestion() { Question() = std::move(previous_); }

ChannelOrderClicks::ChannelOrderClicks(int sensorCount) : count_(ClampedCount(sensorCount)) {}

int ChannelOrderClicks::PlaceOf(int sensor) const {
  return sensor >= 0 && sensor < kMaxSensors ? place_[sensor] : -1;
}

int ChannelOrderClicks::Click(int sensor) {
  if (sensor < 0 || sensor >= count_ || place_[sensor] != -1) return -1;
  place_[sensor] = clicks_++;
  return place_[sensor];
}

void ChannelOrderClicks::Reset() {
  std::fill(std::begin(place_), std::end(place_), -1);
  clicks_ = 0;
}

void ChannelOrderClicks::Finish(int (&position)[kMaxSensors]) const {
  // With three sensors and only sensor 2 clicked, next starts at 1 and the places become {1, 2, 0,
  // -1}; OrderByPlace turns them into {2, 0, 1, 3}.
  int next = clicks_;
  for (int i = 0; i < kMaxSensors; ++i) {
    if (i >= count_) {
      position[i] = -1;
    } else {
      position[i] = place_[i] != -1 ? place_[i] : next++;
    }
  }
}

void OrderByPlace(const int (&position)[4], int count, int (&order)[4]) {
  constexpr int kModuleOrder[4] = {0, 1, 2, 3};
  count = ClampedCount(count);
  // Filled apart from order, so a bad place found halfway leaves no partial result.
  int byPlace[4] = {0, 1, 2, 3};
  bool taken[4] = {};
  for (int i = 0; i < count; ++i) {
    const int p = position[i];
    if (p < 0 || p >= count || taken[p]) {
      std::copy(std::begin(kModuleOrder), std::end(kModuleOrder), order);
      return;
    }
    taken[p] = true;
    byPlace[p] = i;
  }
  std::copy(std::begin(byPlace), std::end(byPlace), order);
}

}  // namespace tessaro
