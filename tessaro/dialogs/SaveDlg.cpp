/*
 * Sets up a row of four buttons and tells the caller which one was pressed by two values together:
 * the dialog's result and Choice. Save and Erase get handlers here that set Choice and end the
 * dialog; Append and Cancel have none and are left to the base dialog, so Choice stays as it was.
 */
#include "tessaro/dialogs/SaveDlg.h"

#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CSaveDlg::kTemplate{
    CSaveDlg::IDD,
    "",
    {0, 0, 273, 17},
    WS_POPUP | WS_BORDER,
    {
        {CSaveDlg::IDC_SAVE, K::PushButton, {1, 1, 67, 14}, "Save"},
        {CSaveDlg::IDC_ERASE, K::PushButton, {69, 1, 67, 14}, "Erase"},
        {IDOK, K::DefPushButton, {137, 1, 67, 14}, "Append"},
        {IDCANCEL, K::PushButton, {205, 1, 67, 14}, "Cancel"},
    }};

CSaveDlg::CSaveDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CSaveDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  On(IDC_SAVE, BN_CLICKED, [this] { OnBnClickedSave(); });
  On(IDC_ERASE, BN_CLICKED, [this] { OnBnClickedErase(); });
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDC_SAVE, app.GetResourceString(3, 15, 1, QStringLiteral("Save")));
  SetDlgItemText(IDC_ERASE, app.GetResourceString(3, 15, 2, QStringLiteral("Erase")));
  SetDlgItemText(IDOK, app.GetResourceString(3, 15, 3, QStringLiteral("Append")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  CenterWindow();
  return true;
}

void CSaveDlg::OnBnClickedSave() {
  // Set before the dialog ends: IDOK alone would not tell Save from Erase or Append.
  Choice = 2;
  EndDialog(IDOK);
}

void CSaveDlg::OnBnClickedErase() {
  Choice = 1;
  EndDialog(IDOK);
}

}  // namespace tessaro
