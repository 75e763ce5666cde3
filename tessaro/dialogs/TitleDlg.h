#pragma once
// Title Change: one title of fewer than 32 characters, filled by the caller before it
// runs and read back after IDOK. An empty title is refused silently, a long one with a
// message; either way the dialog stays open.
#include <QString>

#include "platform/windows/Dialog.h"

namespace tessaro {

class CTitleDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 131,
    IDC_TITLE = 1001,
  };
  // Titles hold fewer code units than this.
  static constexpr int kTitleLimit = 32;
  static const platform::DialogTemplate kTemplate;

  explicit CTitleDlg(platform::CWnd* parent = nullptr);

  // In and out.
  QString Title;

  bool OnInitDialog() override;
  void OnOK() override;
};

}  // namespace tessaro
