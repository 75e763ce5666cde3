#pragma once
// The replay manager: Start hides the current experiment's samples and lets the host's
// worker reveal them again one a step; Stop and Exit give them all back at once. The bar
// picks the step. Only Exit ends the dialog.
#include "platform/windows/Dialog.h"
#include "tessaro/Records.h"

namespace tessaro {

// Milliseconds between two revealed samples, by bar position.
inline constexpr int ReplayStepTable[14] = {2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 30000, 60000};
inline constexpr int kReplayLastPosition = 13;

// The bar position a scroll request leads to from position `p` (thumb: the thumb's
// position), always within 0 to 13.
int ReplayScrollPosition(int code, int p, int thumb);

class CReplayDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 137,
    IDC_STEP = 1002,
    IDC_START = 1003,
    IDC_STOP = 1004,
  };
  static const platform::DialogTemplate kTemplate;

  explicit CReplayDlg(platform::CWnd* parent = nullptr);
  // A replay still running when the dialog goes without Exit is stopped.
  ~CReplayDlg() override;

  bool OnInitDialog() override;
  void OnHScroll(int code, int pos, platform::CWnd* bar) override;
  void OnBnClickedStart();
  void OnBnClickedStop();
  // Exit (and Enter): stops a running replay, then ends the dialog.
  void OnOK() override;
  // Escape and the close box do nothing.
  void OnCancel() override {}
};

}  // namespace tessaro
