/*
 * Edits the graph settings held in the public members. The caller fills them, OnInitDialog copies
 * them into the controls, and OnOK copies the controls back. Nothing is stored before OK, so a
 * cancel leaves the members as they were. The limit on the data count depends on the library's
 * memory mode at the moment OK is pressed, not when the dialog opens.
 */
#include "tessaro/dialogs/PropertyDlg.h"

#include <algorithm>

#include "platform/Numbers.h"
#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

// The hint beside the count has the ID -1 because no code addresses it.
const DialogTemplate CPropertyDlg::kTemplate{
    CPropertyDlg::IDD,
    "Graph Property",
    {0, 0, 220, 94},
    WS_POPUP | WS_CAPTION,
    {
        {CPropertyDlg::IDC_START_LABEL, K::Label, {7, 9, 84, 8}, "Display Start Position"},
        {CPropertyDlg::IDC_START, K::Edit, {94, 7, 56, 12}},
        {CPropertyDlg::IDC_START_HINT, K::Label, {154, 9, 60, 8}, "(0 ~ )"},
        {CPropertyDlg::IDC_COUNT_LABEL, K::Label, {7, 25, 84, 8}, "Display Data Count"},
        {CPropertyDlg::IDC_COUNT, K::Edit, {94, 23, 56, 12}},
        {-1, K::Label, {154, 25, 60, 8}, "(10 ~ 10000)"},
        {CPropertyDlg::IDC_AUTO_RANGE, K::CheckBox, {7, 41, 100, 10}, "Auto Range"},
        {CPropertyDlg::IDC_TRACER, K::CheckBox, {112, 41, 100, 10}, "Data Tracer"},
        {CPropertyDlg::IDC_BOLD, K::CheckBox, {7, 55, 100, 10}, "Bold Line"},
        {CPropertyDlg::IDC_POINTS, K::CheckBox, {112, 55, 100, 10}, "Display Data Point"},
        {CPropertyDlg::IDC_CHART, K::DropDownList, {7, 73, 90, 40}},
        {IDOK, K::DefPushButton, {112, 73, 48, 14}, "OK"},
        {IDCANCEL, K::PushButton, {165, 73, 48, 14}, "Cancel"},
    }};

CPropertyDlg::CPropertyDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

int CPropertyDlg::BoundedCount(int typed, bool memoryMode) {
  // The lower limit holds in both modes, the upper one only outside memory mode: 5 becomes 10, and
  // 20000 becomes 10000 but stays 20000 in memory mode.
  if (typed < 10) return 10;
  if (typed > 10000 && !memoryMode) return 10000;
  return typed;
}

bool CPropertyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  SetWindowText(app.GetResourceString(3, 30, 0, QStringLiteral("Graph Property")));
  SetDlgItemText(IDC_START_LABEL, app.GetResourceString(3, 30, 6, QStringLiteral("Display Start Position")));
  SetDlgItemText(IDC_COUNT_LABEL, app.GetResourceString(3, 30, 1, QStringLiteral("Display Data Count")));
  SetDlgItemText(IDC_AUTO_RANGE, app.GetResourceString(3, 30, 2, QStringLiteral("Auto Range")));
  SetDlgItemText(IDC_TRACER, app.GetResourceString(3, 30, 3, QStringLiteral("Data Tracer")));
  SetDlgItemText(IDC_BOLD, app.GetResourceString(3, 30, 4, QStringLiteral("Bold Line")));
  SetDlgItemText(IDC_POINTS, app.GetResourceString(3, 30, 5, QStringLiteral("Display Data Point")));
  SetDlgItemText(IDOK, app.GetResourceString(3, 0, 0, QStringLiteral("OK")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  auto* chart = GetDlgItem<CComboBox>(IDC_CHART);
  // The position in this list is the value of ChartKind, 0 for lines and 1 for bars, so the order
  // must not change. The texts have to be in before SetCurSel can select one.
  chart->AddString(app.GetResourceString(3, 30, 7, QStringLiteral("Line Chart")));
  chart->AddString(app.GetResourceString(3, 30, 8, QStringLiteral("Bar Chart")));
  chart->SetCurSel(ChartKind);
  SetDlgItemText(IDC_START, Format(u"%d", DisplayStart));
  SetDlgItemText(IDC_COUNT, Format(u"%d", DataCount));
  const std::pair<int, int> boxes[] = {
      {IDC_AUTO_RANGE, AutoRange}, {IDC_TRACER, DataTracer}, {IDC_BOLD, BoldLine}, {IDC_POINTS, DataPoint}};
  // Any value other than 0 shows as ticked.
  for (const auto& [id, value] : boxes) GetDlgItem<CButton>(id)->SetCheck(value != 0 ? BST_CHECKED : BST_UNCHECKED);
  CenterWindow();
  return true;
}

void CPropertyDlg::OnOK() {
  const QString start = GetDlgItemText(IDC_START);
  // A negative start is raised to 0, so -5 is stored as 0; no upper limit is applied here.
  if (!start.isEmpty()) DisplayStart = std::max(0, StrToLong(start));
  const QString count = GetDlgItemText(IDC_COUNT);
  if (!count.isEmpty()) {
    const LibraryBuffer* b = TheApp().Buffer();
    // Without a buffer or live data the count is treated as outside memory mode, so the limit of
    // 10000 applies.
    const bool memory = b != nullptr && b->LiveData != nullptr && b->LiveData->MemoryMode != 0;
    DataCount = BoundedCount(StrToLong(count), memory);
  }
  ChartKind = GetDlgItem<CComboBox>(IDC_CHART)->GetCurSel();
  // Stores exactly 1 or 0, so a member that came in as 5 goes back as 1.
  auto ticked = [this](int id) { return GetDlgItem<CButton>(id)->GetCheck() == BST_CHECKED ? 1 : 0; };
  AutoRange = ticked(IDC_AUTO_RANGE);
  DataTracer = ticked(IDC_TRACER);
  BoldLine = ticked(IDC_BOLD);
  DataPoint = ticked(IDC_POINTS);
  // Called last, so that the members are complete before the dialog ends.
  CDialog::OnOK();
}

}  // namespace tessaro
