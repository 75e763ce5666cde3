/*
 * Edits a channel's display unit and the formula, with coefficients A and B, that goes with it.
 * OnInitDialog copies the public FormulaKind, A and B into kind_, a_ and b_, and the handlers
 * change these copies and the controls. The pending unit lives in the text of the IDC_UNIT label.
 * OnOK alone writes back to the public members, so Cancel leaves them as the caller set them.
 */
#include "tessaro/setup/UnitChangeDlg.h"

#include <optional>

#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ModePageValues.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

namespace {

// The longest unit the channel record takes from the dialog; a longer one is left out.
constexpr int kUnitLimit = 14;
// Must equal the number of entries in the template's formula list, since kinds are checked against
// it before they are used as list indexes.
constexpr int kFormulaCount = 10;

// The fields are written and read back with the same separator; with "," the value 1.5 is shown as
// "1,5000" and read as 1.5 again.
QString Separator() {
  const LibraryBuffer* b = TheApp().Buffer();
  return b != nullptr ? b->DecimalSeparator : QStringLiteral(".");
}

// An empty unit is refused as well, so neither the label nor Unit can be blanked through the
// dialog. A text of 14 characters passes, one of 15 does not.
bool Takes(const QString& unit) { return !unit.isEmpty() && unit.size() <= kUnitLimit; }

}  // namespace

// The position of a formula in the list is its kind, so reordering the entries would change the
// meaning of the FormulaKind values callers pass in.
const DialogTemplate CUnitChangeDlg::kTemplate{
    CUnitChangeDlg::IDD,
    "Unit Change",
    {0, 0, 186, 113},
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    {
        {CUnitChangeDlg::IDC_FORMULA,
         K::DropDownList,
         {7, 7, 172, 120},
         "",
         0,
         {"f(x)=x", "f(x) = Ax + B", "f(x) = A/x + B", "f(x) = A/(x + B)", "f(x) = 1/(Ax + B)", "f(x) = x/(A + Bx)",
          "f(x) = A ln(x) + B", "f(x) = A*exp(Bx)", "f(x) = A*x^B", "f(x) = (Ax + B)^(-2)"}},
        {CUnitChangeDlg::IDC_UNIT, K::Label, {7, 25, 64, 13}, "", SS_CENTER | SS_SUNKEN},
        {CUnitChangeDlg::IDC_TAKE_UNIT, K::PushButton, {75, 25, 24, 13}, "<<"},
        {CUnitChangeDlg::IDC_UNIT_ENTRY, K::Edit, {103, 25, 76, 13}},
        {CUnitChangeDlg::IDC_SELECT, K::CheckBox, {103, 41, 36, 10}, "Select", WS_HIDDEN},
        {CUnitChangeDlg::IDC_UNIT_LIST, K::DropDownList, {141, 40, 38, 60}, "", WS_HIDDEN | WS_DISABLED},
        {CUnitChangeDlg::IDC_ITEM_GROUP, K::GroupBox, {7, 43, 172, 47}, "Item Setting"},
        {-1, K::Label, {15, 58, 16, 8}, "[A]"},
        {CUnitChangeDlg::IDC_A, K::Edit, {35, 56, 128, 13}},
        {CUnitChangeDlg::IDC_A_SPIN, K::SpinButton, {163, 56, 9, 13}, "", WS_HIDDEN},
        {-1, K::Label, {15, 74, 16, 8}, "[B]"},
        {CUnitChangeDlg::IDC_B, K::Edit, {35, 72, 128, 13}},
        {CUnitChangeDlg::IDC_B_SPIN, K::SpinButton, {163, 72, 9, 13}, "", WS_HIDDEN},
        {IDOK, K::DefPushButton, {75, 94, 50, 14}, "OK"},
        {IDCANCEL, K::PushButton, {129, 94, 50, 14}, "Cancel"},
    }};

CUnitChangeDlg::CUnitChangeDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CUnitChangeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDOK, app.GetResourceString(3, 0, 0, QStringLiteral("OK")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  SetDlgItemText(IDC_SELECT, app.GetResourceString(3, 25, 1, QStringLiteral("Select")));
  SetDlgItemText(IDC_ITEM_GROUP, app.GetResourceString(3, 25, 2, QStringLiteral("Item Setting")));
  auto* units = GetDlgItem<CComboBox>(IDC_UNIT_LIST);
  units->AddString(app.GetResourceString(3, 25, 3, QStringLiteral(u"\u2109")));
  units->AddString(app.GetResourceString(3, 25, 4, QStringLiteral(u"\u2103")));
  units->SetCurSel(0);

  // The copies must be set before ShowCoefficients, which reads a_ and b_ rather than the public
  // members.
  kind_ = FormulaKind;
  a_ = A;
  b_ = B;
  ShowCoefficients();
  // A kind without a formula of the list shows none.
  GetDlgItem<CComboBox>(IDC_FORMULA)->SetCurSel(kind_ >= 0 && kind_ < kFormulaCount ? kind_ : -1);
  SetDlgItemText(IDC_UNIT, Unit);
  SetDlgItemText(IDC_UNIT_ENTRY, SensorUnit);
  // Kind 0 is f(x)=x and has no coefficients, so its fields are locked, as they are for a kind
  // outside the list.
  EnableCoefficients(kind_ > 0 && kind_ < kFormulaCount);

  On(IDC_FORMULA, CBN_SELENDOK, [this] { OnSelectFormula(); });
  On(IDC_TAKE_UNIT, BN_CLICKED, [this] { OnTakeUnit(); });
  On(IDC_SELECT, BN_CLICKED, [this] { OnSelect(); });
  CenterWindow();
  return true;
}

void CUnitChangeDlg::EnableCoefficients(bool enable) {
  GetDlgItem(IDC_A)->EnableWindow(enable);
  GetDlgItem(IDC_B)->EnableWindow(enable);
}

void CUnitChangeDlg::ShowCoefficients() {
  const QString separator = Separator();
  SetDlgItemText(IDC_A, mode_pages::ShowNumber(u"%.4f", a_, separator));
  SetDlgItemText(IDC_B, mode_pages::ShowNumber(u"%.4f", b_, separator));
}

// Changing the formula leaves the texts of A and B alone, so values already typed carry over to
// the new formula. No selection, or the same kind again, changes nothing.
void CUnitChangeDlg::OnSelectFormula() {
  const int kind = GetDlgItem<CComboBox>(IDC_FORMULA)->GetCurSel();
  if (kind < 0 || kind == kind_) return;
  kind_ = kind;
  EnableCoefficients(kind != 0);
}

// The label takes the candidate if it is acceptable. With sensor unit "V", taking "mV" changes the
// label and keeps the formula; taking "V" also returns to f(x)=x with both coefficients shown as
// 0.0000.
void CUnitChangeDlg::OnTakeUnit() {
  const bool fromList = GetDlgItem<CButton>(IDC_SELECT)->GetCheck() == BST_CHECKED;
  const QString candidate = fromList ? GetDlgItemText(IDC_UNIT_LIST) : GetDlgItemText(IDC_UNIT_ENTRY);
  if (Takes(candidate)) SetDlgItemText(IDC_UNIT, candidate);
  if (candidate != SensorUnit) return;
  // Back to the sensor's own unit: the values are shown raw again.
  GetDlgItem<CComboBox>(IDC_FORMULA)->SetCurSel(0);
  // The kind, both coefficients, their texts and the locked fields are set together here, because
  // OnSelectFormula would leave the coefficients as they were.
  kind_ = 0;
  a_ = 0.0f;
  b_ = 0.0f;
  ShowCoefficients();
  EnableCoefficients(false);
}

// Keeps exactly one of the two unit sources enabled, the same one OnTakeUnit reads for that state
// of the box.
void CUnitChangeDlg::OnSelect() {
  const bool fromList = GetDlgItem<CButton>(IDC_SELECT)->GetCheck() == BST_CHECKED;
  GetDlgItem(IDC_UNIT_ENTRY)->EnableWindow(!fromList);
  GetDlgItem(IDC_UNIT_LIST)->EnableWindow(fromList);
}

void CUnitChangeDlg::OnOK() {
  const int kind = GetDlgItem<CComboBox>(IDC_FORMULA)->GetCurSel();
  // Without a selection the kind stays as it was loaded: a FormulaKind of 12 shows no formula and,
  // if none is chosen, goes back to the caller as 12.
  if (kind >= 0) kind_ = kind;
  // Only kinds 1 to 9 read the fields; for others a_ and b_ go back as they stand, whatever the
  // locked fields show.
  if (kind_ > 0 && kind_ < kFormulaCount) {
    // A text that is not a finite number keeps the coefficient; a typed 0 is a real one.
    const QString separator = Separator();
    if (const std::optional<float> a = mode_pages::ReadNumber(GetDlgItemText(IDC_A), separator)) a_ = *a;
    if (const std::optional<float> b = mode_pages::ReadNumber(GetDlgItemText(IDC_B), separator)) b_ = *b;
  }
  FormulaKind = kind_;
  A = a_;
  B = b_;
  const QString unit = GetDlgItemText(IDC_UNIT);
  // Checked again because the label starts with the caller's Unit, which has not passed Takes; if
  // it fails here, Unit simply keeps its value.
  if (Takes(unit)) Unit = unit;
  CDialog::OnOK();
}

}  // namespace tessaro
