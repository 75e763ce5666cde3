/*
 * Offers the COM ports that pass IsInterfacePort on a child page of the connection dialog.
 * OnInitDialog fills the list once, when the page is created, and ChosenPort reads the selection
 * back when the dialog is confirmed.
 */
#include "tessaro/setup/DevPage1.h"

#include "platform/windows/ComboBox.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ConnectDlg.h"
#include "tessaro/setup/PortChoice.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CDevPage1::kTemplate{IDD,
                                          "",
                                          {0, 0, 197, 53},
                                          WS_CHILD,
                                          {
                                              {IDC_PORT_LABEL, K::Label, {2, 3, 84, 8}, "COM Port"},
                                              {IDC_PORT_LIST, K::DropDownList, {89, 1, 102, 85}},
                                          }};

CDevPage1::CDevPage1(CConnectDlg* dialog) : CDialog(kTemplate, dialog), dialog_(dialog) {}

bool CDevPage1::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDC_PORT_LABEL, app.GetResourceString(3, 10, 1, QStringLiteral("COM Port")));
  FillPortList(*GetDlgItem<CComboBox>(IDC_PORT_LIST), &IsInterfacePort,
               app.GetResourceString(3, 10, 6, QStringLiteral("Interface-")));
  return true;
}

// Reads the combo box itself and keeps no copy, so it has to be called while the page still has
// its window; the dialog's OnOK does so before DestroyPages.
std::optional<int> CDevPage1::ChosenPort() const { return ChosenPortOf(GetDlgItem<CComboBox>(IDC_PORT_LIST)); }

}  // namespace tessaro
