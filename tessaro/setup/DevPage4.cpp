/*
 * Offers the COM ports that pass IsGpsPort, together with a baud rate, on a child page of the
 * connection dialog. Baud carries the rate in both directions: the dialog sets it before creation,
 * OnInitDialog selects its entry, and OnSelectBaud updates it for the dialog's OnOK to read.
 */
#include "tessaro/setup/DevPage4.h"

#include "platform/windows/ComboBox.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ConnectDlg.h"
#include "tessaro/setup/PortChoice.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

// GpsBaudIndex and GpsBaudOfIndex translate between rates and positions in this baud list, so a
// rate added or moved here needs the same change there.
const DialogTemplate CDevPage4::kTemplate{
    IDD,
    "",
    {0, 0, 197, 53},
    WS_CHILD,
    {
        {IDC_PORT_LABEL, K::Label, {2, 3, 84, 8}, "COM Port"},
        {IDC_PORT_LIST, K::DropDownList, {89, 1, 102, 85}},
        {IDC_BAUD_LABEL, K::Label, {2, 17, 84, 8}, "COM Baud"},
        {IDC_BAUD_LIST,
         K::DropDownList,
         {89, 15, 102, 85},
         "",
         0,
         {"2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200", "128000", "256000"}},
    }};

CDevPage4::CDevPage4(CConnectDlg* dialog) : CDialog(kTemplate, dialog), dialog_(dialog) {}

bool CDevPage4::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDC_PORT_LABEL, app.GetResourceString(3, 10, 1, QStringLiteral("COM Port")));
  SetDlgItemText(IDC_BAUD_LABEL, app.GetResourceString(3, 10, 9, QStringLiteral("COM Baud")));
  FillPortList(*GetDlgItem<CComboBox>(IDC_PORT_LIST), &IsGpsPort,
               app.GetResourceString(3, 10, 10, QStringLiteral("GPS-")));
  GetDlgItem<CComboBox>(IDC_BAUD_LIST)->SetCurSel(GpsBaudIndex(Baud));
  On(IDC_BAUD_LIST, CBN_SELENDOK, [this] { OnSelectBaud(); });
  return true;
}

// Runs on a user's pick only; without one, Baud keeps the value it was given.
void CDevPage4::OnSelectBaud() { Baud = GpsBaudOfIndex(GetDlgItem<CComboBox>(IDC_BAUD_LIST)->GetCurSel()); }

std::optional<int> CDevPage4::ChosenPort() const { return ChosenPortOf(GetDlgItem<CComboBox>(IDC_PORT_LIST)); }

}  // namespace tessaro
