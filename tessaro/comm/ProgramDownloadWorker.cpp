#include "tessaro/comm/ProgramDownloadWorker.h"

#include <QFile>

#include <chrono>

#include "tessaro/comm/MyMSP.h"
#include "tessaro/comm/TiTxtReader.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

namespace {

using namespace std::chrono_literals;

constexpr int kByteTimeoutMs = 300;
constexpr int kReplyFactor = 4;
constexpr int kMassErases = 20;
constexpr std::uint32_t kVersionAddress = 0x0FFA;
constexpr int kPatchedVersionsUpTo = 0x0110;
constexpr std::uint32_t kLoaderRestart = 0x0C22;

enum Step : int {
  kOpen = 0,
  kEraseStep = 1,
  kPasswordStep = 2,
  kVersionStep = 3,
  kPatchEntryStep = 4,
  kPatchStep = 6,
  kFirmwareStep = 8,
  kFinishStep = 9,
  kIdle = 10,
  kFailStep = 99,
  kFailedIdle = 100,
};

void Wait(std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }

}  // namespace

ProgramDownloadWorker::ProgramDownloadWorker() = default;

ProgramDownloadWorker::~ProgramDownloadWorker() { Stop(); }

QString ProgramDownloadWorker::StatusText(int item) {
  static const char* const kDefaults[] = {
      "",
      "Interface upgrade start...",
      "COM port error!!!",
      "Set the switch download mode and try again",
      "Download switch error!!!",
      "Program download file preparing",
      "Program pathch downloading",
      "Program memory deleting",
      "Program downloading...",
      "Program verifing",
      "Program download completed",
      "Program download failed!!!",
      "Set the switch normal mode.",
  };
  if (item < 1 || item > 12) return {};
  return TheApp().GetResourceString(1, 2, item, QString::fromLatin1(kDefaults[item]));
}

void ProgramDownloadWorker::Start() {
  Stop();
  step_.store(0, std::memory_order_relaxed);
  result_.store(kRunning, std::memory_order_release);
  loaderLines_.store(0, std::memory_order_relaxed);
  {
    std::lock_guard lock(linesMutex_);
    lines_.clear();
  }
  run_.store(true);
  thread_ = std::thread(&ProgramDownloadWorker::Run, this);
}

void ProgramDownloadWorker::Stop() {
  run_.store(false);
  if (thread_.joinable()) thread_.join();
}

QStringList ProgramDownloadWorker::TakeStatusLines() {
  std::lock_guard lock(linesMutex_);
  QStringList taken;
  taken.swap(lines_);
  return taken;
}

void ProgramDownloadWorker::AddStatus(int item) {
  std::lock_guard lock(linesMutex_);
  lines_.append(StatusText(item));
}

void ProgramDownloadWorker::PrepareFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  lineCount_.store(CountTiTxtLines(file.read(4 * 1024 * 1024)), std::memory_order_relaxed);
  preparations_.fetch_add(1, std::memory_order_release);
}

void ProgramDownloadWorker::DeleteLoader() {
  loaderExists_.store(false, std::memory_order_release);
  loader_.reset();
}

void ProgramDownloadWorker::Run() {
  loader_ = std::make_unique<CMyMSP>();
  loader_->SetLatchFlag(LatchFlag);
  loader_->SetLineCountWord(&loaderLines_);
  loaderExists_.store(true, std::memory_order_release);
  switchError_ = false;
  patchNeeded_ = false;
  AddStatus(1);
  step_.store(kOpen, std::memory_order_relaxed);
  while (run_.load()) {
    Wait(5ms);
    Perform(step_.load(std::memory_order_relaxed));
  }
  // Stopped in the middle of a run: the port goes without a reset.
  DeleteLoader();
}

void ProgramDownloadWorker::Perform(int step) {
  auto next = [this](int s) { step_.store(s, std::memory_order_relaxed); };
  switch (step) {
    case kOpen:
      next(kEraseStep);
      if (loader_->OpenPort(PortName, kByteTimeoutMs, kReplyFactor) != kBslOk) {
        AddStatus(2);
        next(kFailStep);
      }
      break;
    case kEraseStep:
      next(kPasswordStep);
      loader_->InvokeBSL(1);
      for (int k = 0; k < kMassErases; ++k) {
        if (loader_->Command(kBslMassErase, kBslMassEraseAddress, kBslMassEraseLength, nullptr, nullptr) != kBslOk) {
          AddStatus(3);
          AddStatus(4);
          switchError_ = true;
          next(kFailStep);
          break;
        }
      }
      break;
    case kPasswordStep:
      next(kVersionStep);
      if (loader_->TxPassword() != kBslOk) next(kFailStep);
      break;
    case kVersionStep: {
      next(kPatchEntryStep);
      std::uint8_t reply[kBslMaxReplyData] = {};
      if (loader_->Command(kBslReadBlock, kVersionAddress, 2, nullptr, reply) == kBslOk) {
        const int version = reply[0] * 256 + reply[1];
        patchNeeded_ = version <= kPatchedVersionsUpTo;
      }
      break;
    }
    case kPatchEntryStep:
      next(5);
      if (patchNeeded_) {
        if (loader_->Command(kBslLoadPc, kLoaderRestart, 0, nullptr, nullptr) != kBslOk ||
            loader_->TxPassword() != kBslOk) {
          next(kFailStep);
        }
      } else {
        AddStatus(5);
      }
      break;
    case 5:
      next(kPatchStep);
      break;
    case kPatchStep:
      next(7);
      Wait(100ms);
      AddStatus(6);
      if (patchNeeded_) {
        PrepareFile(PatchFile);
        if (loader_->ProgramFile(PatchFile, CMyMSP::kProgram | CMyMSP::kVerify) != kBslOk) {
          next(kFailStep);
        } else {
          loader_->SetPatchLoaded(true);
        }
      }
      break;
    case 7:
      next(kFirmwareStep);
      break;
    case kFirmwareStep:
      next(kFinishStep);
      AddStatus(7);
      AddStatus(8);
      PrepareFile(FirmwareFile);
      if (loader_->ProgramFile(FirmwareFile, CMyMSP::kProgram) != kBslOk) {
        next(kFailStep);
      } else {
        AddStatus(9);
      }
      break;
    case kFinishStep:
      loader_->Finish();
      Wait(500ms);
      DeleteLoader();
      AddStatus(10);
      Wait(1000ms);
      result_.store(kCompleted, std::memory_order_release);
      next(kIdle);
      break;
    case kFailStep:
      AddStatus(11);
      next(kFailedIdle);
      if (loader_) loader_->ClosePort();
      DeleteLoader();
      result_.store(switchError_ ? kSwitchError : kFailed, std::memory_order_release);
      switchError_ = false;
      break;
    default:  // kIdle, kFailedIdle
      Wait(10ms);
      break;
  }
}

}  // namespace tessaro
