#pragma once
// The connection dialog's Logger page: the network logger's model, address and port.
#include "platform/windows/Dialog.h"

namespace tessaro {

class CConnectDlg;

class CDevPage3 : public platform::CDialog {
 public:
  enum : int {
    IDD = 1014,
    IDC_KIND_LABEL = 1003,
    IDC_KIND_LIST = 1098,
    IDC_ADDRESS_LABEL = 1005,
    IDC_ADDRESS = 1004,
    IDC_PORT_LABEL = 1006,
    IDC_PORT = 1007,
    IDC_TEST = 1008,
  };
  static const platform::DialogTemplate kTemplate;

  explicit CDevPage3(CConnectDlg* dialog);

  bool OnInitDialog() override;

 protected:
  void PostNcDestroy() override { delete this; }

 private:
  void OnSelectLoggerKind();
  void ShowConnectionControls(bool show);

  CConnectDlg* dialog_;
};

}  // namespace tessaro
