/*
 * Lets the user pick one of a fixed table of analysis kinds and hands back its number, name,
 * formula and coefficient count. RowOf turns a kind into a complete row of texts, and ShowKind
 * copies that row into the public fields and the labels together, so what is shown and what is
 * returned come from the same row. OnInitDialog goes through ShowKind once, and OnSelectKind does
 * so for each later choice, so the fields change before OK is pressed.
 */
#include "tessaro/dialogs/FormulaSelDlg.h"

#include "platform/Numbers.h"
#include "platform/windows/ComboBox.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CFormulaSelDlg::kTemplate{
    CFormulaSelDlg::IDD,
    "",
    {0, 0, 262, 54},
    WS_POPUP | WS_CAPTION,
    {
        {IDC_GROUP, K::GroupBox, {4, 2, 254, 32}, "Selected Analysis"},
        {IDC_NAME_LABEL, K::Label, {10, 12, 54, 8}, "Formula Name"},
        {IDC_NAME, K::Label, {68, 12, 106, 8}},
        {IDC_COUNT_LABEL, K::Label, {178, 12, 50, 8}, "Item Count"},
        {IDC_COUNT, K::Label, {230, 12, 22, 8}, "", SS_CENTER},
        {IDC_FORMULA_LABEL, K::Label, {10, 22, 54, 8}, "Formula"},
        {IDC_FORMULA, K::Label, {68, 22, 184, 8}},
        {IDC_KIND_LIST, K::DropDownList, {4, 38, 144, 120}},
        {IDOK, K::DefPushButton, {154, 37, 50, 14}, "OK"},
        {IDCANCEL, K::PushButton, {208, 37, 50, 14}, "Cancel"},
    }};

namespace {

// One kind. Its place in kKinds is both its number and its list position, so reordering the table
// changes what callers receive. The name items run from 5 to 14, which is the kind plus 5. Kinds 0
// and 1 share formula item 4096, which leaves Kind and Name to tell them apart.
struct KindText {
  int NameItem;
  const char16_t* Name;
  int FormulaItem;  // 0: the fixed formula "1"
  const char16_t* Formula;
  const char16_t* Shown;  // null: the formula itself
  int Count;
};

// Section 32 of the string table.
constexpr KindText kKinds[CFormulaSelDlg::kKindCount] = {
    {5, u"Linear Fit", 4096, u"a*x+b", nullptr, 2},
    {6, u"Derivative Fit", 4096, u"a*x+b", nullptr, 2},
    {7, u"Exponential Fit", 4097, u"a*exp(b*x)", nullptr, 2},
    {8, u"Quadratic Fit", 4098, u"a*x^2+b*x+c", nullptr, 3},
    {9, u"Polynomial Fit(3)", 4099, u"a*x^3+b*x^2+c*x+d", nullptr, 4},
    {10, u"Polynomial Fit(4)", 4100, u"a*x^4+b*x^3+c*x^2+d*x+e", nullptr, 5},
    {11, u"Polynomial Fit(5)", 4101, u"a*x^5+b*x^4+c*x^3+d*x^2+e*x+f", nullptr, 6},
    {12, u"Polynomial Fit(6)", 4102, u"a*x^6+b*x^5+c*x^4+d*x^3+e*x^2+f*x+g", nullptr, 7},
    {13, u"Velocity:Acceleration", 4098, u"a*x^2+b*x+c", u"(dR/dT):(dV/dT)", 3},
    {14, u"Blood Pressure", 0, u"1", u"(dP/dT)->(SUM)", 0},
};

constexpr int kSection = 32;

}  // namespace

CFormulaSelDlg::CFormulaSelDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

CFormulaSelDlg::KindRow CFormulaSelDlg::RowOf(int kind) {
  // The row carries the corrected number: 12 gives a row with Kind 0 and the linear fit's texts,
  // as does the -1 of a list without a selection.
  if (kind < 0 || kind >= kKindCount) kind = 0;
  const KindText& k = kKinds[kind];
  const CTessaroApp& app = TheApp();
  KindRow row;
  row.Kind = kind;
  row.Name = app.GetResourceString(3, kSection, k.NameItem, QString::fromUtf16(k.Name));
  row.Formula = k.FormulaItem != 0 ? app.GetResourceString(3, kSection, k.FormulaItem, QString::fromUtf16(k.Formula))
                                   : QString::fromUtf16(k.Formula);
  // Kind 8 shows (dR/dT):(dV/dT) but returns a*x^2+b*x+c with 3 coefficients; a kind with no text
  // of its own here shows the formula just looked up.
  row.Shown = k.Shown != nullptr ? QString::fromUtf16(k.Shown) : row.Formula;
  row.CoefficientCount = k.Count;
  return row;
}

bool CFormulaSelDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDOK, app.GetResourceString(3, 0, 0, QStringLiteral("OK")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  SetDlgItemText(IDC_GROUP, app.GetResourceString(3, kSection, 1, QStringLiteral("Selected Analysis")));
  SetDlgItemText(IDC_NAME_LABEL, app.GetResourceString(3, kSection, 2, QStringLiteral("Formula Name")));
  SetDlgItemText(IDC_FORMULA_LABEL, app.GetResourceString(3, kSection, 3, QStringLiteral("Formula")));
  SetDlgItemText(IDC_COUNT_LABEL, app.GetResourceString(3, kSection, 4, QStringLiteral("Item Count")));
  auto* kinds = GetDlgItem<CComboBox>(IDC_KIND_LIST);
  for (const KindText& k : kKinds) {
    kinds->AddString(app.GetResourceString(3, kSection, k.NameItem, QString::fromUtf16(k.Name)));
  }
  // Fills the fields before the user touches the list, so pressing OK at once returns kind 0 with
  // its 2 coefficients.
  ShowKind(0);
  kinds->SetCurSel(0);
  On(IDC_KIND_LIST, CBN_SELENDOK, [this] { OnSelectKind(); });
  return true;
}

// Runs again when the same entry is chosen again.
void CFormulaSelDlg::OnSelectKind() { ShowKind(GetDlgItem<CComboBox>(IDC_KIND_LIST)->GetCurSel()); }

void CFormulaSelDlg::ShowKind(int kind) {
  const KindRow row = RowOf(kind);
  Kind = row.Kind;
  Name = row.Name;
  Formula = row.Formula;
  CoefficientCount = row.CoefficientCount;
  SetDlgItemText(IDC_NAME, Name);
  SetDlgItemText(IDC_FORMULA, row.Shown);
  SetDlgItemText(IDC_COUNT, Format(u"%d", CoefficientCount));
}

}  // namespace tessaro
