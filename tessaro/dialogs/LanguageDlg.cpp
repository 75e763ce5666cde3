/*
 * Shows the languages the application knows and records the id of the one chosen. LanguageId
 * selects the entry at the start and is overwritten by OnSelectLanguage at each new choice. A
 * second, hidden list for the decimal separator takes another path: OnSelectPoint writes to the
 * shared library buffer rather than to a field of the dialog.
 */
#include "tessaro/dialogs/LanguageDlg.h"

#include "platform/Numbers.h"
#include "platform/windows/ComboBox.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CLanguageDlg::kTemplate{
    CLanguageDlg::IDD,
    "Language Option",
    {0, 0, 228, 41},
    WS_POPUP | WS_CAPTION,
    {
        {IDC_LANGUAGE_LABEL, K::Label, {6, 8, 72, 8}, "Selected Language"},
        {IDC_LANGUAGE_LIST, K::DropDownList, {80, 6, 108, 90}},
        {IDC_LANGUAGE_ID, K::Label, {192, 8, 30, 8}, "", SS_CENTER},
        // The decimal-separator row is never shown.
        {IDC_POINT_LABEL, K::Label, {6, 26, 30, 8}, "Point", WS_HIDDEN},
        {IDC_POINT_LIST, K::DropDownList, {38, 24, 30, 40}, "", WS_HIDDEN},
        {IDOK, K::DefPushButton, {118, 23, 50, 14}, "OK"},
        {IDCANCEL, K::PushButton, {172, 23, 50, 14}, "Cancel"},
    }};

CLanguageDlg::CLanguageDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CLanguageDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDC_LANGUAGE_ID, Format(u"%d", LanguageId));
  SetWindowText(app.GetResourceString(3, 23, 0, QStringLiteral("Language Option")));
  SetDlgItemText(IDC_LANGUAGE_LABEL, app.GetResourceString(3, 23, 1, QStringLiteral("Selected Language")));
  SetDlgItemText(IDC_POINT_LABEL, app.GetResourceString(3, 23, 2, QStringLiteral("Point")));
  SetDlgItemText(IDOK, app.GetResourceString(3, 0, 0, QStringLiteral("OK")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));

  auto* languages = GetDlgItem<CComboBox>(IDC_LANGUAGE_LIST);
  // An id that no entry has leaves the first entry selected, while LanguageId and its label keep
  // the caller's value.
  int selected = 0;
  int index = 0;
  for (const auto& item : app.LanguageList()) {
    languages->AddString(Format(u"%s(%s)", item->Name, item->SecondName));
    if (item->LanguageId == LanguageId) selected = index;  // the last one of the id
    ++index;
  }
  languages->SetCurSel(selected);  // nothing with an empty list

  auto* points = GetDlgItem<CComboBox>(IDC_POINT_LIST);
  // The position in this list, 0 or 1, is the DecimalPoint value itself, so the two strings must
  // be added in this order.
  points->AddString(SeparatorString(0));
  points->AddString(SeparatorString(1));
  if (const LibraryBuffer* b = app.Buffer()) points->SetCurSel(b->DecimalPoint);

  On(IDC_LANGUAGE_LIST, CBN_SELENDOK, [this] { OnSelectLanguage(); });
  On(IDC_POINT_LIST, CBN_SELENDOK, [this] { OnSelectPoint(); });
  return true;
}

void CLanguageDlg::OnSelectLanguage() {
  const auto& list = TheApp().LanguageList();
  const int selected = GetDlgItem<CComboBox>(IDC_LANGUAGE_LIST)->GetCurSel();
  // The list is read afresh from the application, so the position is checked against its present
  // size before it serves as an index.
  if (selected < 0 || selected >= static_cast<int>(list.size())) return;
  const int id = list[static_cast<std::size_t>(selected)]->LanguageId;
  if (id == LanguageId) return;
  LanguageId = id;
  SetDlgItemText(IDC_LANGUAGE_ID, Format(u"%d", LanguageId));
}

// Acts on the library buffer at once; Cancel does not undo it.
void CLanguageDlg::OnSelectPoint() {
  LibraryBuffer* b = TheApp().Buffer();
  const int selected = GetDlgItem<CComboBox>(IDC_POINT_LIST)->GetCurSel();
  if (b == nullptr || selected < 0 || selected > 1 || selected == b->DecimalPoint) return;
  // The number and the string describe one setting and change together: choosing position 1 stores
  // 1 and SeparatorString(1).
  b->DecimalPoint = selected;
  b->DecimalSeparator = SeparatorString(selected);
}

}  // namespace tessaro
