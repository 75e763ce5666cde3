/*
 * Shows Title in an edit field and takes the text back only if it passes the checks in OnOK. A
 * refused text returns before the base class's OnOK, which is what keeps the dialog open.
 */
#include "tessaro/dialogs/TitleDlg.h"

#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CTitleDlg::kTemplate{
    CTitleDlg::IDD,
    "Title Change",
    {0, 0, 282, 49},
    WS_POPUP | WS_CAPTION,
    {
        {IDC_TITLE, K::Edit, {7, 8, 268, 13}},
        {IDOK, K::DefPushButton, {169, 29, 50, 14}, "OK"},
        {IDCANCEL, K::PushButton, {225, 29, 50, 14}, "Cancel"},
    }};

CTitleDlg::CTitleDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CTitleDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  SetWindowText(app.GetResourceString(3, 34, 0, QStringLiteral("Title Change")));
  SetDlgItemText(IDOK, app.GetResourceString(3, 0, 0, QStringLiteral("OK")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  SetDlgItemText(IDC_TITLE, Title);
  return true;
}

void CTitleDlg::OnOK() {
  const QString text = GetDlgItemText(IDC_TITLE);
  if (text.isEmpty()) return;
  // QString counts UTF-16 units: 31 pass and 32 are refused, and a character outside the basic
  // plane counts as two.
  if (text.size() >= kTitleLimit) {
    const CTessaroApp& app = TheApp();
    MessageBox(app.GetResourceString(1, 1, 10,
                                     QStringLiteral("The length of experiment title is too long. \r\nPlease set the "
                                                    "length of character 32 below.")),
               app.GetResourceString(1, 0, 4, QStringLiteral("Tessaro")), MB_OK);
    return;
  }
  // Stored only after both checks, so a refused text never replaces the caller's title.
  Title = text;
  CDialog::OnOK();
}

}  // namespace tessaro
