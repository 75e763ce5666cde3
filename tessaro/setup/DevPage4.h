#pragma once
// The connection dialog's GPS page: the COM ports of GPS receivers and the baud rate.
#include <optional>

#include "platform/windows/Dialog.h"

namespace tessaro {

class CConnectDlg;

class CDevPage4 : public platform::CDialog {
 public:
  enum : int { IDD = 4001, IDC_PORT_LABEL = 1102, IDC_PORT_LIST = 1097, IDC_BAUD_LABEL = 1103, IDC_BAUD_LIST = 1098 };
  static const platform::DialogTemplate kTemplate;

  explicit CDevPage4(CConnectDlg* dialog);

  // The chosen rate; set before the page is created, it picks the list's entry.
  int Baud = 9600;

  bool OnInitDialog() override;
  // The port number of the chosen entry; nothing when no entry is chosen.
  std::optional<int> ChosenPort() const;

 protected:
  void PostNcDestroy() override { delete this; }

 private:
  void OnSelectBaud();

  CConnectDlg* dialog_;
};

}  // namespace tessaro
