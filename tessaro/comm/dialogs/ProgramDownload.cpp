#include "tessaro/comm/dialogs/ProgramDownload.h"

#include <QTime>

#include <chrono>
#include <thread>

#include "platform/windows/ListBox.h"
#include "platform/windows/ProgressCtrl.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CProgramDownload::kTemplate{
    129,
    "",
    {0, 0, 344, 69},
    WS_POPUP | WS_BORDER,
    {
        {IDC_PICTURE, K::Frame, {4, 4, 56, 61}},
        {IDC_PROGRESS, K::ProgressBar, {66, 6, 210, 11}},
        {IDC_ELAPSED, K::Label, {282, 7, 56, 9}, "00:00sec", SS_CENTER},
        {IDC_STATUS, K::ListBox, {66, 22, 272, 43}, "", WS_VSCROLL | WS_BORDER},
    }};

namespace {

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

QString ElapsedText(int seconds) {
  return QStringLiteral("%1:%2sec")
      .arg(seconds / 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

CProgramDownload::CProgramDownload(CWnd* parent) : CDialog(kTemplate, parent) {}

CProgramDownload::~CProgramDownload() { worker_.Stop(); }

QString CProgramDownload::Caption() const {
  return TheApp().GetResourceString(1, 0, 4, QStringLiteral("Tessaro"));
}

bool CProgramDownload::OnInitDialog() {
  CDialog::OnInitDialog();
  picture_.SubclassDlgItem(IDC_PICTURE, this);
  StartRun();
  return true;
}

void CProgramDownload::StartRun() {
  worker_.LatchFlag = LatchFlag;
  worker_.PortName = PortName;
  worker_.FirmwareFile = FirmwareFile;
  worker_.PatchFile = PatchFile;
  preparationsShown_ = worker_.Preparations();
  position_ = 0;
  worker_.Start();
  SetTimer(kTimer, 100);
  auto* progress = GetDlgItem<CProgressCtrl>(IDC_PROGRESS);
  progress->SetRange(0, 100);
  progress->SetPos(0);
}

void CProgramDownload::TakeStatusLines() {
  auto* list = GetDlgItem<CListBox>(IDC_STATUS);
  for (const QString& line : worker_.TakeStatusLines()) list->AddString(line);
}

void CProgramDownload::OnTimer(int id) {
  if (id != kTimer) return;
  auto* progress = GetDlgItem<CProgressCtrl>(IDC_PROGRESS);
  // Each file prepared sets its own range and starts the bar over.
  if (const int prepared = worker_.Preparations(); prepared != preparationsShown_) {
    preparationsShown_ = prepared;
    progress->SetRange(0, static_cast<short>(worker_.LineCount()));
    position_ = 0;
  }
  if (worker_.LoaderExists()) position_ = worker_.LoaderLines();
  progress->SetPos(position_);

  const int second = QTime::currentTime().second();
  if (second != lastSecond_) {
    lastSecond_ = second;
    ++elapsed_;
    SetDlgItemText(IDC_ELAPSED, ElapsedText(elapsed_));
  }

  // The result is published after the run's last status line: read it first, and every
  // line it covers is in the queue.
  const int result = worker_.Result();
  TakeStatusLines();
  if (result != ProgramDownloadWorker::kRunning) Finish(result);
}

void CProgramDownload::Finish(int result) {
  // The time stands still while a box is shown.
  KillTimer(kTimer);
  worker_.Stop();
  TakeStatusLines();
  Wait(300);
  if (result == ProgramDownloadWorker::kCompleted) {
    if (LatchFlag == 0) MessageBox(ProgramDownloadWorker::StatusText(12), Caption(), MB_OK);
    EndDialog(1);
    return;
  }
  if (result == ProgramDownloadWorker::kSwitchError && LatchFlag == 0) {
    if (MessageBox(ProgramDownloadWorker::StatusText(3), Caption(), MB_RETRYCANCEL) == IDRETRY) {
      elapsed_ = 0;
      lastSecond_ = -1;
      SetDlgItemText(IDC_ELAPSED, ElapsedText(0));
      GetDlgItem<CListBox>(IDC_STATUS)->ResetContent();
      StartRun();
      return;
    }
    EndDialog(2);
    return;
  }
  if (result == ProgramDownloadWorker::kFailed && LatchFlag == 0) {
    MessageBox(ProgramDownloadWorker::StatusText(11), Caption(), MB_OK);
  }
  EndDialog(2);
}

}  // namespace tessaro
