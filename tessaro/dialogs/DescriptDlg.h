#pragma once
// Experiment Description: the user's name, the experiment's object and its result. The
// caller fills the three texts before it runs and reads them after IDOK. The edits take
// no more than the experiment's fields hold, so nothing typed is lost on OK.
#include <QString>

#include "platform/windows/Dialog.h"

namespace tessaro {

class CDescriptDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 1006,
    IDC_USER_NAME = 1030,
    IDC_OBJECT = 1031,
    IDC_RESULT = 1032,
    IDC_USER_GROUP = 1033,
    IDC_OBJECT_GROUP = 1034,
    IDC_RESULT_GROUP = 1035,
  };
  // Code units each field holds, its terminator left out.
  static constexpr int kUserNameLimit = 31;
  static constexpr int kTextLimit = 4095;
  static const platform::DialogTemplate kTemplate;

  explicit CDescriptDlg(platform::CWnd* parent = nullptr);

  // In and out.
  QString UserName;
  QString ObjectText;
  QString ResultText;

  bool OnInitDialog() override;
  void OnBnClickedOk();
  void OnOK() override { OnBnClickedOk(); }
};

}  // namespace tessaro
