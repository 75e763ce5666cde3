#pragma once
// What to do with the current experiment's data before a new run: a row of four buttons
// without caption. Save and Erase set the choice and end with IDOK; Append (the default
// button) ends with IDOK and keeps 0.
#include "platform/windows/Dialog.h"

namespace tessaro {

class CSaveDlg : public platform::CDialog {
 public:
  enum : int { IDD = 147, IDC_SAVE = 1108, IDC_ERASE = 1109 };
  static const platform::DialogTemplate kTemplate;

  explicit CSaveDlg(platform::CWnd* parent = nullptr);

  // Out: 2 Save, 1 Erase, 0 Append.
  int Choice = 0;

  bool OnInitDialog() override;
  void OnBnClickedSave();
  void OnBnClickedErase();
};

}  // namespace tessaro
