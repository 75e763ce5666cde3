#pragma once
// The connection dialog's Interface page: the COM ports of interface adapters.
#include <optional>

#include "platform/windows/Dialog.h"

namespace tessaro {

class CConnectDlg;

class CDevPage1 : public platform::CDialog {
 public:
  enum : int { IDD = 1012, IDC_PORT_LABEL = 1102, IDC_PORT_LIST = 1097 };
  static const platform::DialogTemplate kTemplate;

  explicit CDevPage1(CConnectDlg* dialog);

  bool OnInitDialog() override;
  // The port number of the chosen entry; nothing when no entry is chosen.
  std::optional<int> ChosenPort() const;

 protected:
  void PostNcDestroy() override { delete this; }

 private:
  CConnectDlg* dialog_;
};

}  // namespace tessaro
