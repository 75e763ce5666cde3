/*
 * Shows five on/off values as check boxes and stores them again on OK. Box i has the ID
 * IDC_RECORD1 + i and belongs to Records[i], so the template's five IDs must stay consecutive.
 * Cancel leaves Records as the caller set it.
 */
#include "tessaro/dialogs/RecordDlg.h"

#include <QWidget>

#include "platform/windows/Button.h"
#include "platform/windows/ScreenPlacement.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CRecordDlg::kTemplate{
    CRecordDlg::IDD,
    "",
    {0, 0, 85, 90},
    WS_POPUP | WS_BORDER,
    {
        {CRecordDlg::IDC_RECORD1, K::CheckBox, {7, 5, 71, 10}, "Record1"},
        {CRecordDlg::IDC_RECORD1 + 1, K::CheckBox, {7, 18, 71, 10}, "Record2"},
        {CRecordDlg::IDC_RECORD1 + 2, K::CheckBox, {7, 31, 71, 10}, "Record3"},
        {CRecordDlg::IDC_RECORD1 + 3, K::CheckBox, {7, 44, 71, 10}, "Record4"},
        {CRecordDlg::IDC_RECORD1 + 4, K::CheckBox, {7, 57, 71, 10}, "Record5"},
        {IDOK, K::DefPushButton, {4, 72, 37, 14}, "OK"},
        {IDCANCEL, K::PushButton, {44, 72, 37, 14}, "Cancel"},
    }};

CRecordDlg::CRecordDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CRecordDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  for (int i = 0; i < 5; ++i) {
    // The text items count from 1 while the boxes count from 0: box 0 takes item 1 and the default
    // "Record1".
    SetDlgItemText(IDC_RECORD1 + i,
                   app.GetResourceString(3, 31, i + 1, QStringLiteral("Record%1").arg(i + 1)));
    GetDlgItem<CButton>(IDC_RECORD1 + i)->SetCheck(Records[i] != 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  SetDlgItemText(IDOK, app.GetResourceString(3, 0, 0, QStringLiteral("OK")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  // The pop-up opens at the caller's point, moved as little as keeps it on that screen.
  PlaceWindow(Widget(), QPoint(PosX, PosY), QPoint(PosX, PosY));
  return true;
}

void CRecordDlg::OnOK() {
  // The 5 must agree with the loop in OnInitDialog, the size of Records and the boxes in the
  // template.
  for (int i = 0; i < 5; ++i)
    Records[i] = GetDlgItem<CButton>(IDC_RECORD1 + i)->GetCheck() == BST_CHECKED ? 1 : 0;
  CDialog::OnOK();
}

}  // namespace tessaro
