#include "tessaro/dialogs/ReplayDlg.h"

#include <algorithm>
#include <chrono>

#include "platform/SharedWord.h"
#include "platform/windows/ScrollBar.h"
#include "tessaro/BusyFlag.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CReplayDlg::kTemplate{
    CReplayDlg::IDD,
    "Replay Manager",
    {0, 0, 152, 27},
    WS_POPUP | WS_CAPTION,
    {
        {IDC_STEP, K::HScrollBar, {3, 2, 146, 10}},
        {IDC_START, K::PushButton, {3, 14, 47, 12}, "Start"},
        {IDC_STOP, K::PushButton, {52, 14, 47, 12}, "Stop"},
        {IDOK, K::DefPushButton, {102, 14, 47, 12}, "Exit"},
    }};

namespace {

// The current experiment, only while it lies below the experiment count.
Experiment* CurrentExperiment(LibraryBuffer& b) { return TheApp().ExperimentAt(LoadAcquire(b.CurrentExperiment)); }

// Stop's words: every sample back, the replay over. Under the busy-flag handshake, so no
// worker pass can add its one more sample after the count was restored.
void StopReplay() {
  LibraryBuffer* b = TheApp().Buffer();
  // Only the worker clears the flag meanwhile; without a replay the worker is left alone.
  if (b == nullptr || LoadAcquire(b->ReplayFlag) != 1) return;
  const BusyHold hold(b, std::chrono::milliseconds(0), std::chrono::milliseconds(0));
  Experiment* e = CurrentExperiment(*b);
  if (e == nullptr || LoadAcquire(b->ReplayFlag) != 1) return;
  StoreRelease(e->DataCount, LoadRelaxed(b->ReplayLimit));
  StoreRelease(b->ReplayFlag, 0);
}

}  // namespace

int ReplayScrollPosition(int code, int p, int thumb) {
  int next = p;
  switch (code) {
    case SB_LINELEFT: next = p - 1; break;
    case SB_LINERIGHT: next = p + 1; break;
    case SB_PAGELEFT: next = p - 2; break;
    case SB_PAGERIGHT: next = p + 2; break;
    case SB_THUMBTRACK: next = thumb; break;
    default: break;
  }
  return std::clamp(next, 0, kReplayLastPosition);
}

CReplayDlg::CReplayDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

CReplayDlg::~CReplayDlg() { StopReplay(); }

bool CReplayDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* bar = GetDlgItem<CScrollBar>(IDC_STEP)) {
    bar->SetScrollRange(0, kReplayLastPosition, true);
    // The bar shows 1000 ms while the step stays what it was until the bar moves.
    bar->SetScrollPos(8, true);
  }
  const CTessaroApp& app = TheApp();
  SetWindowText(app.GetResourceString(3, 35, 0, QStringLiteral("Replay Manager")));
  SetDlgItemText(IDC_START, app.GetResourceString(3, 35, 1, QStringLiteral("Start")));
  SetDlgItemText(IDC_STOP, app.GetResourceString(3, 35, 2, QStringLiteral("Stop")));
  SetDlgItemText(IDOK, app.GetResourceString(3, 35, 3, QStringLiteral("Exit")));
  On(IDC_START, BN_CLICKED, [this] { OnBnClickedStart(); });
  On(IDC_STOP, BN_CLICKED, [this] { OnBnClickedStop(); });
  return true;
}

void CReplayDlg::OnHScroll(int code, int pos, CWnd* bar) {
  auto* step = dynamic_cast<CScrollBar*>(bar);
  if (step == nullptr || step->GetDlgCtrlID() != IDC_STEP) {
    CDialog::OnHScroll(code, pos, bar);
    return;
  }
  const int p = std::clamp(step->GetScrollPos(), 0, kReplayLastPosition);
  const int next = ReplayScrollPosition(code, p, pos);
  step->SetScrollPos(next, true);
  if (next != p) {
    if (LibraryBuffer* b = TheApp().Buffer()) StoreRelease(b->ReplayStep, ReplayStepTable[next]);
  }
  CDialog::OnHScroll(code, pos, bar);
}

void CReplayDlg::OnBnClickedStart() {
  LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || LoadAcquire(b->ReplayFlag) != 0) return;
  // Limit first, then the hidden count, the flag last; and none of it inside a pass.
  const BusyHold hold(b, std::chrono::milliseconds(0), std::chrono::milliseconds(0));
  Experiment* e = CurrentExperiment(*b);
  if (e == nullptr || LoadAcquire(b->ReplayFlag) != 0) return;
  const int count = LoadAcquire(e->DataCount);
  if (count == 0) return;
  StoreRelease(b->ReplayLimit, count);
  StoreRelease(e->DataCount, 0);
  StoreRelease(b->ReplayFlag, 1);
}

void CReplayDlg::OnBnClickedStop() { StopReplay(); }

void CReplayDlg::OnOK() {
  StopReplay();
  CDialog::OnOK();
}

}  // namespace tessaro
