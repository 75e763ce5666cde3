#include "tessaro/dialogs/AVIViewDlg.h"

#include <algorithm>

#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CAVIViewDlg::kTemplate{
    CAVIViewDlg::IDD,
    "AVI Viewer",
    {0, 0, 179, 130},
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    {
        {IDC_PICTURE, K::Frame, {0, 0, 179, 116}},
        {IDC_PLAY, K::PushButton, {2, 117, 28, 12}, ">"},
        {IDC_STOP, K::PushButton, {32, 117, 28, 12}, "[]"},
        {IDC_BACK, K::PushButton, {62, 117, 28, 12}, "<<"},
        {IDC_ON, K::PushButton, {92, 117, 28, 12}, ">>"},
        {IDCANCEL, K::PushButton, {135, 117, 42, 12}, "Exit"},
    }};

CAVIViewDlg::CAVIViewDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CAVIViewDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  capture_.SubclassDlgItem(IDC_PICTURE, this);
  const CTessaroApp& app = TheApp();
  SetWindowText(app.GetResourceString(3, 38, 0, QStringLiteral("AVI Viewer")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 38, 1, QStringLiteral("Exit")));
  On(IDC_PLAY, BN_CLICKED, [this] { OnBnClickedPlay(); });
  On(IDC_STOP, BN_CLICKED, [this] { OnBnClickedStop(); });
  On(IDC_BACK, BN_CLICKED, [this] { OnBnClickedBack(); });
  On(IDC_ON, BN_CLICKED, [this] { OnBnClickedOn(); });
  return true;
}

void CAVIViewDlg::OnBnClickedPlay() {
  FrameIndex = 0;
  capture_.OpenAviFile(FileName);
  capture_.PlayAvi();
  SetTimer(kFrameTimer, kFrameTimerMs);
}

void CAVIViewDlg::OnBnClickedStop() {
  capture_.StopAvi();
  FrameIndex = 0;
  KillTimer(kFrameTimer);
}

void CAVIViewDlg::OnBnClickedBack() {
  capture_.StopAvi();
  FrameIndex = std::max(capture_.GetCurrentFrame() - 1, 0);
  capture_.ShowFrame(FrameIndex);
}

void CAVIViewDlg::OnBnClickedOn() {
  capture_.StopAvi();
  FrameIndex = capture_.GetCurrentFrame() + 1;
  const int last = capture_.GetLastFrame();
  if (last < FrameIndex) FrameIndex = last;
  capture_.ShowFrame(FrameIndex);
}

void CAVIViewDlg::OnTimer(int id) {
  if (id != kFrameTimer) {
    CDialog::OnTimer(id);
    return;
  }
  FrameIndex = capture_.GetCurrentFrame();
}

void CAVIViewDlg::OnCancel() {
  capture_.StopAvi();
  capture_.CloseAviFile();
  CDialog::OnCancel();
}

}  // namespace tessaro
