/*
 * Builds sample data in memory that tests can grow, feed and reset while other code reads it
 * through a LibraryBuffer. HandStore owns the records and puts their addresses in the caller's
 * buffer, so that buffer must outlive it. Data is written first and the matching count is stored
 * afterwards with release order, so a reader that goes by the counts finds the samples in place.
 * NullExports supplies the library interface with fixed answers, so no device or dialog is needed.
 */
#pragma once
// Records built by hand as the library builds them: a live record with sixteen channels
// and arrays, and a store with experiments of eight arrays; and a library that does
// nothing, for the shared state object.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/SharedWord.h"
#include "quillet/MyGlobal.h"
#include "quillet/TessaroExports.h"
#include "tessaro/Records.h"

namespace quillet_test {

using namespace quillet;
using tessaro::SampleRecord;

class NullExports : public TessaroExports {
 public:
  void MySetLibraryBuffer(tessaro::LibraryBuffer*) override {}
  int MyInitialTessaro(QString, int) override { return 1; }
  void MyFreeTessaro() override {}
  void MySetParentWnd(QWidget*) override {}
  void MyFreeParentWnd() override {}
  // Hands back the caller's default text, with 0 for an empty text and 1 otherwise. It writes
  // through out unchecked, so out must not be null.
  int MyGetResourceString(QString* out, int, int, int, QString defaultText) override {
    *out = defaultText;
    return out->isEmpty() ? 0 : 1;
  }
  int MyFileExperiment(int, QString, int, int) override { return 1; }
  void MyCloseDevice(int, int) override {}
  void MyClearCurrentBuffer() override {}
  int MyAddExperiment(int, QString) override { return 0; }
  void MyAddExperimentInfo(int) override {}
  void MyModifyExperimentInfo(int, int, int) override {}
  void MyAddSensor(int, int) override {}
  void MyModifySensor(int, int, int) override {}
  void MyClearExperiment() override {}
  void MyClearExperimentBuffer(int, int) override {}
  void MyShowMemoryInfo(int, int, int) override {}
  void MyStopMemoryData(int, int, int) override {}
  void MyStartAllDevice(int) override {}
  void MyPauseAllDevice() override {}
  void MyStopAllDevice(int) override {}
  void MyAllEventCheck() override {}
  int MyChangeLanguage(QWidget*) override { return 0; }
  int MyOpenDeviceManager(QWidget*, int) override { return -1; }
  int MyConnectDevice(int) override { return 0; }
  int MySettingRange(QWidget*, int, float*, float*, QString, QString) override { return 0; }
  int MySetSaveFlag(QWidget*) override { return -1; }
  int MyPrintMyPreview(QWidget*, QString, QString*) override { return 0; }
  void MyCameraManager(QWidget*) override {}
  void MyReplayControl(QWidget*) override {}
  void MyMessageDialog(QWidget*, int, int, QString, QString, QString) override {}
  int MySetTitleDialog(QWidget*, QString*, QString) override { return 0; }
};

// Arrays of 65536 records, each valid with its index, as the library allocates them.
inline SampleRecord* NewArray() {
  // Numbered once and copied: tests that rebuild stores in a loop make thousands of these.
  static const std::vector<SampleRecord> numbered = [] {
    std::vector<SampleRecord> records(tessaro::kSampleArrayLength);
    for (int i = 0; i < tessaro::kSampleArrayLength; ++i) {
      records[i].Valid = 1;
      records[i].Index = i;
    }
    return records;
  }();
  // The caller owns this array and must free it with delete[], as HandStore does.
  auto* records = new SampleRecord[tessaro::kSampleArrayLength];
  std::copy(numbered.begin(), numbered.end(), records);
  return records;
}

class HandStore {
 public:
  explicit HandStore(tessaro::LibraryBuffer& buffer) : buffer_(buffer) {
    for (int c = 0; c < tessaro::kLiveChannelCount; ++c) {
      live_.Channels.push_back(new tessaro::ChannelInfo(tessaro::ChannelInfo::Live()));
      live_.SampleArrays.push_back(NewArray());
    }
    buffer_.LiveData = &live_;
    buffer_.ExperimentStore = &store_;
  }
  // Clear runs first because it still writes the experiment count to the buffer; the count is thus
  // 0 by the time the store pointer becomes null.
  ~HandStore() {
    Clear();
    for (auto* c : live_.Channels) delete c;
    for (auto* a : live_.SampleArrays) delete[] a;
    buffer_.LiveData = nullptr;
    buffer_.ExperimentStore = nullptr;
  }
  // A copy would delete the same channels and arrays a second time, and the buffer can point at
  // the members of one object only.
  HandStore(const HandStore&) = delete;
  HandStore& operator=(const HandStore&) = delete;

  // Appends an experiment with `sensors` sensors; returns its index.
  int Add(int stopCount, int sensors) {
    auto* e = new tessaro::Experiment;
    e->StopCount = stopCount;
    e->SensorCount = sensors;
    for (int s = 0; s < sensors; ++s) e->Sensors.push_back(new tessaro::ExperimentSensor);
    // The number of arrays is fixed and does not follow the sensors: an experiment with 0 sensors
    // still gets the full set.
    for (int a = 0; a < tessaro::kExperimentArrayCount; ++a) e->SampleArrays.push_back(NewArray());
    store_.Experiments.push_back(e);
    // Stored after the experiment is complete and in the list. The first Add on an empty store
    // makes the count 1 and returns index 0.
    platform::StoreRelease(buffer_.ExperimentCount, static_cast<std::int32_t>(store_.Experiments.size()));
    return buffer_.ExperimentCount - 1;
  }
  void Clear() {
    for (auto* e : store_.Experiments) {
      for (auto* s : e->Sensors) delete s;
      for (auto* a : e->SampleArrays) delete[] a;
      delete e;
    }
    store_.Experiments.clear();
    platform::StoreRelease(buffer_.ExperimentCount, 0);
  }
  // No experiments, and the live record as the library's start leaves it.
  void Reset() {
    Clear();
    tessaro::LiveData fresh{};
    // The swaps carry the owned pointers into the fresh record; without them the assignment below
    // would lose every channel and array. Since live_ is assigned in place, the address held by
    // the buffer stays good.
    fresh.Channels.swap(live_.Channels);
    fresh.SampleArrays.swap(live_.SampleArrays);
    live_ = std::move(fresh);
    for (std::size_t c = 0; c < live_.Channels.size(); ++c) {
      *live_.Channels[c] = tessaro::ChannelInfo::Live();
      // Only the values are zeroed; Valid and Index stay as they are.
      for (int i = 0; i < tessaro::kSampleArrayLength; ++i) live_.SampleArrays[c][i].Value = 0.0f;
    }
  }
  // A negative index becomes a huge size_t, so at() throws for it just as for one past the end.
  // The reference lasts until Clear or Reset.
  tessaro::Experiment& Experiment(int i) { return *store_.Experiments.at(static_cast<std::size_t>(i)); }
  tessaro::LiveData& Live() { return live_; }
  // Live samples 0 .. count-1 of channel c with values f(i), then the counts.
  template <typename F>
  void Feed(int channels, int count, F value) {
    // Neither argument is checked: channels must not exceed the live channels, nor count the array
    // length. Feed(2, 3, f) writes f(0, 0) to f(1, 2) and leaves the other channels, and samples
    // from index 3 on, unchanged.
    for (int c = 0; c < channels; ++c) {
      for (int i = 0; i < count; ++i) live_.SampleArrays[c][i].Value = value(c, i);
      platform::StoreRelease(live_.Channels[c]->SampleCount, count);
    }
    // The overall count goes last, so a reader that acquires it also sees the channel counts and
    // values written above.
    platform::StoreRelease(live_.SampleCount, count);
  }

 private:
  tessaro::LibraryBuffer& buffer_;
  tessaro::LiveData live_;
  tessaro::ExperimentStore store_;
};

}  // namespace quillet_test
