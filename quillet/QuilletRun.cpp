// The view's side of a run: Start with the save choice and the compare series, Stop, the
// stopped look, the 100 ms view timer with its elapsed-time text, progress dial and
// blinking Start button, the experiment files, and the Clear button.
#include "quillet/QuilletRun.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>

#include "platform/SharedWord.h"
#include "platform/windows/FileDialog.h"
#include "platform/windows/MessageBox.h"
#include "quillet/MainFrame.h"
#include "quillet/MyGlobal.h"
#include "quillet/MyGlobalProc.h"
#include "quillet/QuilletView.h"
#include "tessaro/BusyFlag.h"

namespace quillet {

namespace {

using namespace std::chrono_literals;

// The wait between raising the busy flag and the save choice or the clearing.
constexpr std::chrono::milliseconds kStartSettle = 100ms;

const QString kVxkName = QStringLiteral("*.vxk");
const QString kVxkFilter = QStringLiteral("VXK Files(*.vxk)|*.vxk|All Files(*.*)|*.*||");
constexpr unsigned kFileFlags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;

QString LoggerCaption(CMyGlobal& global) {
  return global.MyGetResourceString(1, 5, 0, QStringLiteral("Veltrin Quillet"));
}

QString LibraryCaption(CMyGlobal& global) { return global.MyGetResourceString(1, 0, 4, QStringLiteral("Tessaro")); }

int Ask(CQuilletView& view, const QString& text, const QString& caption) {
  return platform::MessageBox(&view, text, caption, platform::MB_YESNO);
}

void Inform(CQuilletView& view, const QString& text, const QString& caption) {
  platform::MessageBox(&view, text, caption, platform::MB_OK | platform::MB_ICONINFORMATION);
}

// A compare run index one further; an index read from a file may be anything, and one
// out of range stays out of range (it stores nothing) without overflowing.
int NextRun(int run) { return run == INT_MAX ? run : run + 1; }

enum class SaveResult { kWritten, kNothingToSave, kCancelled, kFailed };

// Only a written file or an empty store lets the data go as saved.
bool Saved(SaveResult result) { return result == SaveResult::kWritten || result == SaveResult::kNothingToSave; }

// The store into an experiment file chosen by the user.
SaveResult SaveStore(CQuilletView& view, CMyGlobal& global) {
  if (platform::LoadAcquire(global.Buffer.ExperimentCount) == 0) return SaveResult::kNothingToSave;
  platform::CFileDialog dialog(false, {}, kVxkName, kFileFlags, kVxkFilter, &view);
  if (dialog.DoModal() != platform::IDOK) return SaveResult::kCancelled;
  if (global.MyFileExperiment(0, dialog.GetPathName(), 1, 2) != 0) return SaveResult::kWritten;
  Inform(view, global.MyGetResourceString(1, 4, 8, QStringLiteral("Logger file saving is failed!!!")),
         LoggerCaption(global));
  return SaveResult::kFailed;
}

// The view as the Clear button leaves it: no time, the dial at rest, Replay off unless a
// logger-memory transfer keeps it.
void ShowCleared(CQuilletView& view, CMyGlobal& global) {
  const tessaro::LibraryBuffer& b = global.Buffer;
  if (b.LiveData == nullptr || platform::LoadAcquire(b.LiveData->MemoryMode) == 0) view.ButtonState[23] = 0;
  view.ButtonState[25] = 0;
  view.TimeCaption = view.TimeMode != 0 ? QStringLiteral("0.0") : QStringLiteral("0");
}

// A fresh experiment as at start-up, with the live settings and sensors that the device
// manager gave the experiments it replaced, so that Start records into it at once.
void AddFreshExperiment(CQuilletView& view, CMyGlobal& global) {
  tessaro::LibraryBuffer& b = global.Buffer;
  const int e = global.MyAddExperiment(100, global.MyGetResourceString(0, 6, 0, QStringLiteral("Experiment")));
  platform::StoreRelease(b.CurrentExperiment, e);
  ShowCleared(view, global);
  if (e < 0 || b.LiveData == nullptr) return;
  const tessaro::LiveData& live = *b.LiveData;
  const int stopCount = platform::LoadRelaxed(live.StopCount);
  const int devices = std::clamp(platform::LoadAcquire(live.ActiveDeviceCount), 0,
                                 std::min(tessaro::kLiveDeviceCount, static_cast<int>(live.Devices.size())));
  for (int d = 0; d < devices; ++d) {
    global.MyAddExperimentInfo(e);
    global.MyModifyExperimentInfo(e, d, stopCount);
  }
  if (devices == 0) return;
  // Sensor j records into sample array j: an experiment has eight.
  const int channels = std::clamp(platform::LoadAcquire(live.ActiveChannelCount), 0,
                                  std::min(tessaro::kExperimentArrayCount, static_cast<int>(live.Channels.size())));
  for (int c = 0; c < channels; ++c) {
    global.MyAddSensor(e, stopCount);
    global.MyModifySensor(e, c, stopCount);
  }
}

// Whatever a load gave, Load, Save, Start and the rest need a current experiment: a
// store that holds experiments but none current (a file that named none of its own)
// takes its last one; an empty store a fresh one.
void SettleStore(CQuilletView& view, CMyGlobal& global) {
  tessaro::LibraryBuffer& b = global.Buffer;
  const int count = platform::LoadAcquire(b.ExperimentCount);
  if (count == 0) {
    AddFreshExperiment(view, global);
    return;
  }
  const int cur = platform::LoadAcquire(b.CurrentExperiment);
  if (cur < 0 || cur >= count) platform::StoreRelease(b.CurrentExperiment, count - 1);
}

// Replaces the store by the experiments of `path`. The store is first set aside in a
// file of its own, so that a load that fails part way gives the old experiments back
// instead of leaving nothing to measure into. Where the temporary folder takes no file
// the load goes on without that copy, and a failed load then leaves the store cleared:
// the user's file is not to blame for the temporary folder. Whether the old experiments
// came back.
bool ReplaceStore(CQuilletView& view, CMyGlobal& global, const QString& path) {
  tessaro::LibraryBuffer& b = global.Buffer;
  std::optional<QTemporaryDir> aside;  // removed with its file on return
  QString asidePath;
  if (platform::LoadAcquire(b.ExperimentCount) != 0) {
    // Empty when TMPDIR names no folder; a folder made from that would land in "/".
    if (const QString temp = QDir::tempPath(); !temp.isEmpty()) {
      aside.emplace(QDir(temp).filePath(QStringLiteral("quillet-XXXXXX")));
    }
    if (aside.has_value() && aside->isValid()) {
      asidePath = aside->filePath(QStringLiteral("experiments.vxk"));
      if (global.MyFileExperiment(0, asidePath, 1, 2) == 0) asidePath.clear();
    }
    global.MyClearExperiment();
  }
  if (global.MyFileExperiment(0, path, 0, 2) != 0) return false;
  // Whatever the failed load left goes, before the old experiments come back.
  if (platform::LoadAcquire(b.ExperimentCount) != 0) global.MyClearExperiment();
  const bool restored = !asidePath.isEmpty() && global.MyFileExperiment(0, asidePath, 0, 2) != 0;
  Inform(view, global.MyGetResourceString(1, 4, 9, QStringLiteral("Logger file loading is failed!!!")),
         LoggerCaption(global));
  return restored;
}

// In logger-memory mode the worker copies whatever live samples the current experiment
// lacks, run or no run: those of an earlier transfer would go on into the experiments
// that replaced theirs. They go as with Clear; the device stores a later transfer from
// its first sample again.
void ForgetLiveSamples(CMyGlobal& global) {
  tessaro::LibraryBuffer& b = global.Buffer;
  if (b.LiveData == nullptr || platform::LoadAcquire(b.LiveData->MemoryMode) == 0) return;
  switch (platform::LoadAcquire(b.DeviceManagerState)) {
    case 2: global.MyClearExperimentBuffer(1, 0); break;
    case 1: global.MyClearExperimentBuffer(0, 0); break;
    default: break;
  }
  CMyGlobalProc::ClearLiveCounts(*b.LiveData);
}

void LoadStore(CQuilletView& view, CMyGlobal& global, const QString& path) {
  if (!ReplaceStore(view, global, path)) ForgetLiveSamples(global);
  SettleStore(view, global);
}

}  // namespace

QString CQuilletView::FormatRunTime(int mode, int interval, int count) {
  if (mode == 0) return QString::number(count);
  // 64-bit: an interval of seconds times 65,536 samples overflows 32 bits.
  const std::int64_t u = interval, dc = count;
  if (u > 2000) {
    const std::int64_t t = u * dc / 10000;
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(t / 3600),
                             static_cast<long long>(t / 60 % 60), static_cast<long long>(t % 60));
  }
  if (u > 10) {
    const std::int64_t c = u * dc / 100;
    return QString::asprintf("%02lld:%02lld.%02lld", static_cast<long long>(c / 100 / 60),
                             static_cast<long long>(c / 100 % 60), static_cast<long long>(c % 100));
  }
  const std::int64_t c = u * dc;
  return QString::asprintf("%02lld.%04lld", static_cast<long long>(c / 10000), static_cast<long long>(c % 10000));
}

int CQuilletView::DialFrame(int frame, int count, int stopCount) {
  const int q = stopCount / 7;
  if (count <= 0) return 0;
  if (q <= 0) return frame;
  if (count <= q) return 1;
  if (count <= 2 * q) return frame;
  for (int k = 2; k <= 6; ++k) {
    if (count <= (k + 1) * q) return k;
  }
  return frame;
}

int CQuilletView::CurrentDataCount() const {
  const tessaro::Experiment* e = CurrentExperiment();
  return e == nullptr ? 0 : ExperimentSamples(*e);
}

QString CQuilletView::StartCaption() {
  return global_.MyGetResourceString(1, 5, 3, QStringLiteral("Start"));
}

int CQuilletView::StopTableRow(int back) const {
  const int n = CurrentDataCount();
  return n > 13 ? n - back : 0;
}

int CQuilletView::StopExperiment() {
  tessaro::LibraryBuffer& b = global_.Buffer;
  global_.MyStopAllDevice(0);
  if (b.LiveData != nullptr) platform::StoreRelease(b.LiveData->Running, 0);
  platform::StoreRelease(b.RunState, 0);
  tessaro::Experiment* e = CurrentExperiment();
  if (e == nullptr || platform::LoadAcquire(e->DataCount) == 0) return 0;
  tessaro::LiveData* live = b.LiveData;
  if (live != nullptr && platform::LoadRelaxed(live->CompareMode) != 0) {
    // A loaded file's run index is unchecked: one outside the five counts stores nothing.
    const int n = platform::LoadAcquire(e->DataCount);
    const int index = platform::LoadRelaxed(live->CompareIndex);
    if (index >= 0 && index < 5) live->CompareCounts[index] = n;
    if (e->CompareRun >= 0 && e->CompareRun < 5) e->RunDataCounts[e->CompareRun] = n;
    platform::StoreRelease(e->DataCount, *std::max_element(std::begin(e->RunDataCounts), std::end(e->RunDataCounts)));
  }
  const int sensors = std::min(e->SensorCount, static_cast<int>(e->Sensors.size()));
  for (int s = 0; s < sensors; ++s) {
    tessaro::ExperimentSensor* sensor = e->Sensors[static_cast<std::size_t>(s)];
    if (sensor == nullptr || live == nullptr || static_cast<std::size_t>(s) >= live->Channels.size() ||
        live->Channels[static_cast<std::size_t>(s)] == nullptr)
      continue;
    sensor->BaseMin = live->Channels[static_cast<std::size_t>(s)]->Ranges[0][0];
    sensor->BaseMax = live->Channels[static_cast<std::size_t>(s)]->Ranges[0][1];
  }
  DefaultWindowStart = WindowStart;
  DefaultWindowCount = WindowCount;
  return 0;
}

void CQuilletView::StopRun() {
  const tessaro::LiveData* live = global_.Buffer.LiveData;
  const int memoryMode = live != nullptr ? platform::LoadAcquire(live->MemoryMode) : -1;
  ButtonCaption[0] = StartCaption();
  StartStopExperiment(0);
  KillTimer(kViewTimer);
  ButtonState[20] = 1;
  // The newest sample just below the table's last row.
  TableTopRow = StopTableRow(14);
  if (memoryMode == 0 && CurrentDataCount() != 0) ButtonState[23] = 1;
}

void CQuilletView::SetStoppedState() {
  ButtonCaption[0] = StartCaption();
  KillTimer(kViewTimer);
  ButtonState[20] = 1;
  TableTopRow = StopTableRow(14);
  if (CurrentDataCount() != 0) ButtonState[23] = 1;
  Invalidate(false);
}

void CQuilletView::OnTimer(int id) {
  if (id != kViewTimer) return;
  const tessaro::LibraryBuffer& b = global_.Buffer;
  if (TimerTicks < 5) {
    ++TimerTicks;
    if (CurrentExperiment() == nullptr) return;
    const int count = CurrentDataCount();
    TimeCaption = FormatRunTime(TimeMode, ViewInterval, count);
    const int stopCount = b.LiveData != nullptr ? platform::LoadRelaxed(b.LiveData->StopCount) : 0;
    ButtonState[25] = DialFrame(ButtonState[25], count, stopCount);
    return;
  }
  TimerTicks = 0;
  ButtonState[20] = ButtonState[20] == 4 ? 1 : 4;
  if (platform::LoadAcquire(const_cast<std::int32_t&>(b.RunState)) != 0) {
    ButtonState[23] = 0;
    return;
  }
  KillTimer(kViewTimer);
  ButtonState[20] = 1;
  ButtonCaption[0] = StartCaption();
  TableTopRow = StopTableRow(13);
  if (CurrentDataCount() != 0) ButtonState[23] = 1;
}

int CQuilletView::StartStopExperiment(int start) {
  if (start == 0) return StopExperiment();
  tessaro::LibraryBuffer& b = global_.Buffer;
  WindowStart = 0;
  // Time mode from the first interface, else the USB sensors: sample numbers for kind 4.
  if (b.ExperimentStore != nullptr) {
    for (const std::size_t slot : {std::size_t{tessaro::kInterfaceSlot0}, std::size_t{tessaro::kUsbSlot}}) {
      const auto& devices = b.ExperimentStore->Devices;
      if (slot >= devices.size() || devices[slot] == nullptr) continue;
      tessaro::DeviceInfo& d = *devices[slot];
      if (platform::LoadAcquire(d.Connected) == 0) continue;
      TimeMode = platform::LoadRelaxed(d.RequestKind) == 4 ? 0 : 1;
      break;
    }
  }
  const int cur = platform::LoadAcquire(b.CurrentExperiment);
  tessaro::Experiment* e = CurrentExperiment();
  tessaro::LiveData* live = b.LiveData;
  if (e != nullptr && live != nullptr) {
    const std::size_t sensors = std::min({static_cast<std::size_t>(std::max(e->SensorCount, 0)), e->Sensors.size(),
                                          live->Channels.size()});
    for (std::size_t s = 0; s < sensors; ++s) {
      tessaro::ExperimentSensor* sensor = e->Sensors[s];
      const tessaro::ChannelInfo* channel = live->Channels[s];
      if (sensor == nullptr || channel == nullptr) continue;
      sensor->Decimals = channel->Decimals;
      std::copy(std::begin(channel->Unit), std::end(channel->Unit), std::begin(sensor->Unit));
      sensor->Unit[std::size(sensor->Unit) - 1] = 0;
    }
  }
  const auto holdsData = [&] { return e != nullptr && platform::LoadAcquire(e->DataCount) != 0; };
  const auto run = [&] {
    if (live != nullptr) platform::StoreRelease(live->Running, 1);
    platform::StoreRelease(b.RunState, 1);
  };

  if (live != nullptr && platform::LoadRelaxed(live->CompareMode) != 0) {
    // A series of five runs: after the fifth the user may start it again or not at all.
    const bool restart = platform::LoadRelaxed(live->CompareIndex) >= 4;
    if (restart && Ask(*this,
                       global_.MyGetResourceString(1, 4, 7,
                                                   QStringLiteral("There are not run the compare experiment any "
                                                                  "more.\r\nDo you want to clear the compare index?")),
                       LoggerCaption(global_)) != platform::IDYES) {
      return 0;
    }
    {
      // The worker reads the experiment's run index on every pass: changed under the flag.
      const tessaro::BusyHold hold(e != nullptr ? &b : nullptr, kStartSettle, 0ms);
      if (restart) {
        platform::StoreRelaxed(live->CompareIndex, 0);
        if (e != nullptr) e->CompareRun = 0;
      } else if (platform::LoadRelaxed(live->CompareReserved) != 0) {
        // The first run of a fresh series keeps its run index.
        platform::StoreRelaxed(live->CompareReserved, 0);
        if (e != nullptr) e->Reserved1 = 0;
      } else {
        platform::StoreRelaxed(live->CompareIndex, NextRun(platform::LoadRelaxed(live->CompareIndex)));
        if (e != nullptr) e->CompareRun = NextRun(e->CompareRun);
      }
      if (e != nullptr) {
        if (holdsData() && frame_ != nullptr) frame_->ClearExperimentData(cur, e->CompareRun);
        run();
      }
    }
    global_.MyStartAllDevice(1);
    return 0;
  }

  int choice = 0;
  if (e != nullptr) {
    bool abandoned = false;
    {
      const tessaro::BusyHold hold(&b, kStartSettle, 0ms);
      if (holdsData()) {
        choice = global_.MySetSaveFlag(Widget());
        if (choice == 2) {
          // The start would erase what could not be saved: it is given up instead.
          abandoned = Ask(*this, global_.MyGetResourceString(1, 4, 12, QStringLiteral("It saves a data?")),
                          LibraryCaption(global_)) == platform::IDYES &&
                      !Saved(SaveStore(*this, global_));
          if (!abandoned && frame_ != nullptr) frame_->UnsavedData = 0;
        } else if (choice == 1) {
          if (frame_ != nullptr) frame_->ClearExperimentData(cur, e->CompareMode != 0 ? e->CompareRun : -1);
        } else if (choice != 0) {
          abandoned = true;
        }
      }
      if (!abandoned) {
        run();
        // The live and experiment counts go back to 0 while the worker stays out.
        global_.MyClearCurrentBuffer();
      }
    }
    if (abandoned) {
      platform::MessageBox(this, global_.MyGetResourceString(1, 4, 13, QStringLiteral("An experiment has been canceled.")),
                           LibraryCaption(global_), platform::MB_OK);
      return -1;
    }
  }
  global_.MyStartAllDevice(choice != 0 ? 1 : 0);
  return choice;
}

int CQuilletView::LoadOrSaveExperiment(int load) {
  if (load != 0) {
    platform::CFileDialog dialog(true, {}, kVxkName, kFileFlags, kVxkFilter, this);
    if (dialog.DoModal() != platform::IDOK) return 1;
    // The worker copies a run's samples into whatever experiment is current: a run still
    // going would go on into the file's experiment.
    if (platform::LoadAcquire(global_.Buffer.RunState) != 0) StopRun();
    // Likewise a logger-memory transfer under way.
    if (const tessaro::LiveData* live = global_.Buffer.LiveData;
        live != nullptr && platform::LoadAcquire(live->MemoryMode) == 2) {
      StopMemoryTransfer();
    }
    LoadStore(*this, global_, dialog.GetPathName());
    Invalidate(false);
    return 1;
  }
  // A cancelled or failed save keeps the mark, so that Exit still offers to save.
  if (Saved(SaveStore(*this, global_)) && frame_ != nullptr) frame_->UnsavedData = 0;
  return 0;
}

void ClearExperiment(CQuilletView& view, CMyGlobal& global, CMainFrame& frame) {
  tessaro::LibraryBuffer& b = global.Buffer;
  const int cur = platform::LoadAcquire(b.CurrentExperiment);
  if (platform::LoadAcquire(b.ExperimentCount) == 0 || cur < 0 || platform::LoadAcquire(b.RunState) != 0) return;
  if (frame.UnsavedData != 0) {
    const bool keep = Ask(view, global.MyGetResourceString(1, 4, 12, QStringLiteral("It saves a data?")),
                          LoggerCaption(global)) == platform::IDYES &&
                      !Saved(SaveStore(view, global));
    if (!keep) {
      frame.UnsavedData = 0;
      // The worker also copies logger-memory samples while no run goes on.
      const tessaro::BusyHold hold(&b);
      switch (platform::LoadAcquire(b.DeviceManagerState)) {
        case 2: global.MyClearExperimentBuffer(1, 0); break;
        case 1: global.MyClearExperimentBuffer(0, 0); break;
        default: break;
      }
      frame.ClearExperimentData(cur, -1);
    }
  }
  ShowCleared(view, global);
  view.Invalidate(false);
}

int LoadExperimentHeld(CQuilletView& view, CMyGlobal& global) {
  const tessaro::BusyHold hold(&global.Buffer);
  return view.LoadOrSaveExperiment(1);
}

}  // namespace quillet
