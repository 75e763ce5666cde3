/*
 * Edits the user name, object and result texts of an experiment in a modal dialog. OnInitDialog
 * copies the caller's three texts into the edits, and OK copies them back before the dialog ends;
 * after Cancel the caller's texts are unchanged.
 */
#include "tessaro/dialogs/DescriptDlg.h"

#include "platform/windows/Edit.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CDescriptDlg::kTemplate{
    CDescriptDlg::IDD,
    "Experiment Description",
    {0, 0, 391, 182},
    WS_POPUP | WS_CAPTION,
    {
        {IDC_USER_GROUP, K::GroupBox, {7, 4, 377, 29}, "User Name"},
        {IDC_USER_NAME, K::Edit, {14, 15, 363, 13}},
        {IDC_OBJECT_GROUP, K::GroupBox, {7, 37, 186, 121}, "Experiment Object"},
        {IDC_OBJECT, K::Edit, {14, 48, 172, 103}, "", ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL},
        {IDC_RESULT_GROUP, K::GroupBox, {198, 37, 186, 121}, "Experiment Result"},
        {IDC_RESULT, K::Edit, {205, 48, 172, 103}, "", ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL},
        {IDOK, K::DefPushButton, {278, 162, 50, 14}, "OK"},
        {IDCANCEL, K::PushButton, {334, 162, 50, 14}, "Cancel"},
    }};

CDescriptDlg::CDescriptDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CDescriptDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  SetWindowText(app.GetResourceString(3, 39, 0, QStringLiteral("Experiment Description")));
  SetDlgItemText(IDC_USER_GROUP, app.GetResourceString(3, 39, 1, QStringLiteral("User Name")));
  SetDlgItemText(IDC_OBJECT_GROUP, app.GetResourceString(3, 39, 2, QStringLiteral("Experiment Object")));
  SetDlgItemText(IDC_RESULT_GROUP, app.GetResourceString(3, 39, 3, QStringLiteral("Experiment Result")));
  SetDlgItemText(IDOK, app.GetResourceString(3, 0, 0, QStringLiteral("OK")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  // The table holds references to the members, not copies, and is used only within this call.
  const struct {
    int id;
    int limit;
    const QString& text;
  } edits[] = {{IDC_USER_NAME, kUserNameLimit, UserName},
               {IDC_OBJECT, kTextLimit, ObjectText},
               {IDC_RESULT, kTextLimit, ResultText}};
  for (const auto& edit : edits) {
    if (auto* control = GetDlgItem<CEdit>(edit.id)) {
      control->SetLimitText(edit.limit);
      control->SetWindowText(edit.text);
    }
  }
  return true;
}

// OnOK leads here, so the last line names CDialog::OnOK explicitly; a plain OnOK() would call this
// method again without end.
void CDescriptDlg::OnBnClickedOk() {
  // A text too long for its field keeps the one before; with the edits' limits only a
  // caller's own overlong text can be that long.
  const QString user = GetDlgItemText(IDC_USER_NAME);
  // A name of 31 code units is taken, one of 32 leaves UserName as it was. Each text is judged
  // alone, so one that is too long does not hold back the other two or keep the dialog open.
  if (CEdit::LimitLength(user) <= kUserNameLimit) UserName = user;
  const QString object = GetDlgItemText(IDC_OBJECT);
  if (CEdit::LimitLength(object) <= kTextLimit) ObjectText = object;
  const QString result = GetDlgItemText(IDC_RESULT);
  if (CEdit::LimitLength(result) <= kTextLimit) ResultText = result;
  CDialog::OnOK();
}

}  // namespace tessaro
