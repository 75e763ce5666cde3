#pragma once
// Five on/off choices in a small pop-up without caption, opened with its top-left corner
// at the caller's screen point.
#include "platform/windows/Dialog.h"

namespace tessaro {

class CRecordDlg : public platform::CDialog {
 public:
  enum : int { IDD = 168, IDC_RECORD1 = 1111 };
  static const platform::DialogTemplate kTemplate;

  explicit CRecordDlg(platform::CWnd* parent = nullptr);

  int PosX = 0;
  int PosY = 0;
  int Records[5] = {0, 0, 0, 0, 0};  // in and out: 1 on, 0 off

  bool OnInitDialog() override;
  void OnOK() override;
};

}  // namespace tessaro
