/*
 * Edits the logger kind, address and port on a child page of the connection dialog. OnInitDialog
 * copies the dialog's current values into the controls; nothing is written back from here, as the
 * dialog's OnOK reads the controls directly before it destroys the page. The address and port
 * controls appear or vanish with the chosen kind.
 */
#include "tessaro/setup/DevPage3.h"

#include "platform/Numbers.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/IPAddressCtrl.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ConnectDlg.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CDevPage3::kTemplate{IDD,
                                          "",
                                          {0, 0, 197, 53},
                                          WS_CHILD,
                                          {
                                              {IDC_KIND_LABEL, K::Label, {1, 3, 86, 8}, "Logger Kind"},
                                              {IDC_KIND_LIST, K::DropDownList, {90, 1, 102, 85}},
                                              {IDC_ADDRESS_LABEL, K::Label, {1, 17, 86, 8}, "Connection Address"},
                                              {IDC_ADDRESS, K::IpAddress, {90, 15, 102, 14}},
                                              {IDC_PORT_LABEL, K::Label, {1, 31, 86, 8}, "Connection Port"},
                                              {IDC_PORT, K::Edit, {90, 29, 30, 13}},
                                              {IDC_TEST, K::PushButton, {121, 29, 72, 14}, "Test"},
                                          }};

CDevPage3::CDevPage3(CConnectDlg* dialog) : CDialog(kTemplate, dialog), dialog_(dialog) {}

bool CDevPage3::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDC_KIND_LABEL, app.GetResourceString(3, 10, 2, QStringLiteral("Logger Kind")));
  SetDlgItemText(IDC_ADDRESS_LABEL, app.GetResourceString(3, 10, 3, QStringLiteral("Connection Address")));
  SetDlgItemText(IDC_PORT_LABEL, app.GetResourceString(3, 10, 4, QStringLiteral("Connection Port")));
  SetDlgItemText(IDC_TEST, app.GetResourceString(3, 10, 5, QStringLiteral("Test")));
  auto* kinds = GetDlgItem<CComboBox>(IDC_KIND_LIST);
  // The entry's position is the LoggerKind value, both for the selection below and when OnOK reads
  // it back, so the order of these two must stay.
  kinds->AddString(app.GetResourceString(3, 10, 7, QStringLiteral("Pellam")));
  kinds->AddString(app.GetResourceString(3, 10, 8, QStringLiteral("Kessor")));
  kinds->SetCurSel(dialog_->LoggerKind);
  // Filled even though the controls start hidden: OnOK reads address and port whatever kind is
  // chosen, and gets these values back if the user never sees them.
  GetDlgItem<CIPAddressCtrl>(IDC_ADDRESS)->SetWindowText(dialog_->Address);
  SetDlgItemText(IDC_PORT, Format(u"%d", dialog_->TcpPort));
  ShowConnectionControls(false);
  On(IDC_KIND_LIST, CBN_SELCHANGE, [this] { OnSelectLoggerKind(); });
  // The Test button has no action.
  return true;
}

void CDevPage3::OnSelectLoggerKind() {
  // Index 1 is the second entry; the first entry, or no selection (-1), hides the controls.
  ShowConnectionControls(GetDlgItem<CComboBox>(IDC_KIND_LIST)->GetCurSel() == 1);
}

void CDevPage3::ShowConnectionControls(bool show) {
  for (const int id : {IDC_ADDRESS_LABEL, IDC_ADDRESS, IDC_PORT_LABEL, IDC_PORT, IDC_TEST}) {
    GetDlgItem(id)->ShowWindow(show ? SW_SHOW : SW_HIDE);
  }
}

}  // namespace tessaro
