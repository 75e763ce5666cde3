/*
 * Runs a small dialog in which the user picks one sensor of the current experiment for a range of
 * samples. The caller sets the two positions before the dialog runs; OnInitDialog writes them into
 * labels, fills the channel list from the application object and preselects the first entry. From
 * then on OnSelectChannel keeps ChannelIndex equal to the chosen list position, and OnOK reads
 * that field to decide whether the dialog may close. The positions are for display and come back
 * unchanged.
 */
#include "tessaro/dialogs/DragFormulaDlg.h"

#include "platform/Numbers.h"
#include "platform/windows/ComboBox.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

// The hidden controls share space with the visible ones: the Formula Check button at x 95 to 141,
// y 34 to 48 lies over the channel list, which starts at x 40 and is 101 wide. Showing one of them
// needs a new layout.
const DialogTemplate CDragFormulaDlg::kTemplate{
    CDragFormulaDlg::IDD,
    "Drag Formula",
    {0, 0, 145, 52},
    WS_POPUP | WS_CAPTION,
    {
        {IDC_START_LABEL, K::Label, {4, 6, 62, 8}, "Start Position : "},
        {IDC_START, K::Label, {66, 6, 26, 8}, "", SS_RIGHT},
        {IDC_END_LABEL, K::Label, {4, 20, 62, 8}, "End Position : "},
        {IDC_END, K::Label, {66, 20, 26, 8}, "", SS_RIGHT},
        {IDC_CHANNEL_LABEL, K::Label, {4, 37, 34, 8}, "Channel"},
        {IDC_CHANNEL_LIST, K::DropDownList, {40, 35, 101, 80}},
        {IDOK, K::DefPushButton, {95, 3, 46, 14}, "OK"},
        {IDCANCEL, K::PushButton, {95, 18, 46, 14}, "Cancel"},
        // Never shown; their texts are set all the same.
        {IDC_FORMULA_LABEL, K::Label, {4, 4, 40, 8}, "Formula : ", WS_HIDDEN},
        {IDC_FORMULA, K::Edit, {44, 2, 50, 12}, "", WS_HIDDEN},
        {IDC_HELP_TEXT, K::Label, {4, 16, 90, 16}, "", WS_HIDDEN},
        {IDC_LEVEL_LABEL, K::Label, {4, 36, 40, 8}, "Check Level", WS_HIDDEN},
        {IDC_LEVEL, K::Edit, {44, 34, 30, 12}, "", WS_HIDDEN},
        {IDC_DIGITAL, K::CheckBox, {78, 36, 40, 10}, "Digital", WS_HIDDEN},
        {IDC_CHECK, K::PushButton, {95, 34, 46, 14}, "Formula Check", WS_HIDDEN},
        {IDC_CHECK_RESULT, K::Label, {4, 44, 90, 8}, "", WS_HIDDEN},
    }};

CDragFormulaDlg::CDragFormulaDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CDragFormulaDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CTessaroApp& app = TheApp();
  constexpr int kSection = 29;
  SetWindowText(app.GetResourceString(3, kSection, 0, QStringLiteral("Drag Formula")));
  SetDlgItemText(IDC_FORMULA_LABEL, app.GetResourceString(3, kSection, 1, QStringLiteral("Formula : ")));
  SetDlgItemText(IDC_START_LABEL, app.GetResourceString(3, kSection, 2, QStringLiteral("Start Position : ")));
  SetDlgItemText(IDC_END_LABEL, app.GetResourceString(3, kSection, 3, QStringLiteral("End Position : ")));
  SetDlgItemText(IDC_DIGITAL, app.GetResourceString(3, kSection, 4, QStringLiteral("Digital")));
  SetDlgItemText(IDC_LEVEL_LABEL, app.GetResourceString(3, kSection, 5, QStringLiteral("Check Level")));
  SetDlgItemText(IDC_CHANNEL_LABEL, app.GetResourceString(3, kSection, 6, QStringLiteral("Channel")));
  SetDlgItemText(IDC_CHECK, app.GetResourceString(3, kSection, 7, QStringLiteral("Formula Check")));
  SetDlgItemText(IDC_HELP_TEXT,
                 app.GetResourceString(3, kSection, 8,
                                       QStringLiteral("Use a variable like Sensor1 as [A], Sensor2 as [B], Sensor3 as "
                                                      "[C], Sensor4 as [D]|ex) [A]^2+2*[A]-32")));
  SetDlgItemText(IDOK, app.GetResourceString(3, 0, 0, QStringLiteral("OK")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));
  SetDlgItemText(IDC_START, Format(u"%d", StartPosition));
  SetDlgItemText(IDC_END, Format(u"%d", EndPosition));

  // Only an experiment that exists and has a sensor gives a list; otherwise the caller's
  // index stays, so OK never hands back a channel that is not there.
  const LibraryBuffer* b = app.Buffer();
  const int current = b != nullptr ? b->CurrentExperiment : -1;
  const Experiment* experiment = app.ExperimentAt(current);
  if (experiment != nullptr && app.SensorAt(current, 0) != nullptr) {
    auto* channels = GetDlgItem<CComboBox>(IDC_CHANNEL_LIST);
    // The loop ends at the first null sensor, so a list position equals a sensor index; three
    // sensors take the positions 0, 1 and 2. Skipping or sorting entries would make ChannelIndex
    // name the wrong sensor.
    for (int s = 0; const ExperimentSensor* sensor = app.SensorAt(current, s); ++s) {
      channels->AddString(Format(u"%s", GetText(sensor->SensorName)));
    }
    channels->SetCurSel(0);
    // Set by hand to match the preselected entry, so OK works without a choice by the user; it
    // replaces whatever index the caller passed in.
    ChannelIndex = 0;
  }
  On(IDC_CHANNEL_LIST, CBN_SELENDOK, [this] { OnSelectChannel(); });
  return true;
}

void CDragFormulaDlg::OnSelectChannel() {
  const int selected = GetDlgItem<CComboBox>(IDC_CHANNEL_LIST)->GetCurSel();
  // A negative position means no selection; the last index is then kept.
  if (selected >= 0) ChannelIndex = selected;
}

void CDragFormulaDlg::OnOK() {
  // -1 is the field's default and survives OnInitDialog when no list was filled; Cancel is then
  // the way out.
  if (ChannelIndex == -1) return;  // refused silently
  CDialog::OnOK();
}

}  // namespace tessaro
