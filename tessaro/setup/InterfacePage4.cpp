/*
 * Edits the scope settings, kept twice in two-element arrays, one entry for each channel set.
 * SelectedSet says which entry the controls show and change; ShowSet brings the controls in line
 * with it. LoadSettings fills both sets from the interface's record, holding table positions
 * within range, and the bar, gain and slider handlers write to the selected entry, refresh its
 * text and mark the page changed. The experiment page reads both sets when it collects.
 */
#include "tessaro/setup/InterfacePage4.h"

#include <algorithm>

#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/ScrollBar.h"
#include "platform/windows/SliderCtrl.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ModePageValues.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;
namespace mp = mode_pages;

// The channel set row is hidden and shares its place with the interval label. The interval and
// scale edits are read-only, as their texts follow from the bars. The slope and trigger controls
// start disabled.
const DialogTemplate CInterfacePage4::kTemplate{
    IDD,
    "",
    {0, 0, 174, 172},
    WS_CHILD,
    {
        {IDC_CHANNEL_SET_LABEL, K::Label, {4, 6, 72, 8}, "CH Count", WS_HIDDEN},
        {IDC_CHANNEL_SET, K::DropDownList, {80, 4, 90, 40}, "", WS_HIDDEN},
        {IDC_INTERVAL_LABEL, K::Label, {4, 6, 72, 8}, "Interval(s)"},
        {IDC_INTERVAL_BAR, K::HScrollBar, {4, 18, 110, 11}},
        {IDC_INTERVAL_TEXT, K::Edit, {118, 17, 52, 13}, "", ES_READONLY | WS_DISABLED},
        {IDC_GAIN_1, K::RadioButton, {4, 38, 40, 10}, "X 1", WS_GROUP},
        {IDC_GAIN_10, K::RadioButton, {48, 38, 40, 10}, "X 10"},
        {IDC_SCALE_LABEL, K::Label, {4, 54, 72, 8}, "Scale(V)"},
        {IDC_SCALE_BAR, K::HScrollBar, {4, 66, 110, 11}},
        {IDC_SCALE_TEXT, K::Edit, {118, 65, 52, 13}, "", ES_READONLY | WS_DISABLED},
        {IDC_SLOPE_LABEL, K::Label, {4, 88, 72, 8}, "Slope", WS_DISABLED},
        {IDC_SLOPE, K::DropDownList, {80, 86, 90, 40}, "", WS_DISABLED},
        {IDC_TRIGGER_LABEL, K::Label, {4, 108, 110, 8}, "Trigging Value", WS_DISABLED},
        {IDC_TRIGGER_LEVEL, K::Slider, {4, 120, 110, 16}, "", TBS_NOTICKS | WS_DISABLED},
        {IDC_TRIGGER_TEXT, K::Label, {118, 124, 52, 8}, "", SS_RIGHT | WS_DISABLED},
    }};

namespace {

void Check(CButton* button, bool on) {
  if (button != nullptr) button->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace

CInterfacePage4::CInterfacePage4(CExperimentPage* parent) : CModePage(kTemplate, parent) {}

bool CInterfacePage4::OnInitDialog() {
  CDialog::OnInitDialog();
  On(IDC_CHANNEL_SET, CBN_SELENDOK, [this] { OnSelectChannelSet(); });
  On(IDC_GAIN_1, BN_CLICKED, [this] { OnGain(0); });
  On(IDC_GAIN_10, BN_CLICKED, [this] { OnGain(1); });
  ChangeLanguage();
  auto* interval = GetDlgItem<CScrollBar>(IDC_INTERVAL_BAR);
  // The range goes in before the position, which has to lie within it.
  interval->SetScrollRange(0, kLastInterval);
  // Position 8 here, 4 for the scale and 50 for the slider are the values LoadSettings uses
  // without a record.
  interval->SetScrollPos(8);
  auto* scale = GetDlgItem<CScrollBar>(IDC_SCALE_BAR);
  scale->SetScrollRange(0, kLastScale);
  scale->SetScrollPos(4);
  Check(GetDlgItem<CButton>(IDC_GAIN_1), true);
  GetDlgItem<CComboBox>(IDC_SLOPE)->SetCurSel(0);
  auto* slider = GetDlgItem<CSliderCtrl>(IDC_TRIGGER_LEVEL);
  // Same range as the one LoadSettings holds the trigger level to; false leaves out the redraw.
  slider->SetRange(0, 100, false);
  slider->SetPos(50);
  SetDlgItemText(IDC_TRIGGER_TEXT, mp::TriggerLevelText(TriggerLevel[SelectedSet]));
  return true;
}

void CInterfacePage4::ChangeLanguage() {
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDC_CHANNEL_SET_LABEL, app.GetResourceString(3, 22, 1, QStringLiteral("CH Count")));
  SetDlgItemText(IDC_INTERVAL_LABEL, app.GetResourceString(3, 22, 2, QStringLiteral("Interval(s)")));
  SetDlgItemText(IDC_SCALE_LABEL, app.GetResourceString(3, 22, 3, QStringLiteral("Scale(V)")));
  SetDlgItemText(IDC_SLOPE_LABEL, app.GetResourceString(3, 22, 4, QStringLiteral("Slope")));
  SetDlgItemText(IDC_TRIGGER_LABEL, app.GetResourceString(3, 22, 5, QStringLiteral("Trigging Value")));
  auto* slope = GetDlgItem<CComboBox>(IDC_SLOPE);
  slope->ResetContent();
  // The order gives the stored value: 0 rising, 1 falling.
  slope->AddString(app.GetResourceString(3, 22, 6, QStringLiteral("Rising Mode")));
  slope->AddString(app.GetResourceString(3, 22, 7, QStringLiteral("Falling Mode")));
  slope->SetCurSel(0);
}

void CInterfacePage4::LoadSettings(int type, int slot, int /*mode*/) {
  // Each load goes back to the first set with a single channel, so OnSelectChannelSet has nothing
  // to switch until ChannelCount is raised.
  SelectedSet = 0;
  ChannelCount = 1;
  // Another device type is treated like a slot without a record.
  const ExperimentSettings* s = type == kSerialInterface ? SettingsOf(slot) : nullptr;
  if (s == nullptr) {
    SampleCount = 250;
    IntervalStep = 0;
    for (int i = 0; i < 2; ++i) {
      Gain[i] = 0;
      Slope[i] = 0;
      IntervalIndex[i] = 8;
      ScaleIndex[i] = 4;
      TriggerLevel[i] = 50;
    }
    return;
  }
  SampleCount = Get(s->ScopeCount);
  IntervalStep = Get(s->ScopeStep);
  // Values outside the tables are held at their ends before they reach a bar or a text.
  for (int i = 0; i < 2; ++i) {
    // The gain is a choice, not a factor: 0 is X 1 and 1 is X 10, so a stored 10 is held at 1.
    Gain[i] = std::clamp(Get(s->ScopeGain[i]), 0, 1);
    Slope[i] = std::clamp(Get(s->ScopeSlope[i]), 0, 1);
    // The cast gives the bound the type int, since std::clamp needs its three arguments in one
    // type.
    ScaleIndex[i] = std::clamp(Get(s->ScopeScale[i]), 0, static_cast<int>(kLastScale));
    TriggerLevel[i] = std::clamp(Get(s->ScopeTriggerLevel[i]), 0, 100);
  }
  // The record keeps the interval positions of the two sets in separate members, not in an array
  // like the others.
  IntervalIndex[0] = std::clamp(Get(s->ScopeIntervalIndex), 0, static_cast<int>(kLastInterval));
  IntervalIndex[1] = std::clamp(Get(s->ScopeIntervalIndexSet1), 0, static_cast<int>(kLastInterval));
  ShowSet();
}

// The text depends on the gain as well as on the scale position, so a change of either has to come
// through here.
void CInterfacePage4::ShowScaleText() {
  SetDlgItemText(IDC_SCALE_TEXT, mp::ScopeScaleText(ScaleIndex[SelectedSet], Gain[SelectedSet]));
}

void CInterfacePage4::ShowSet() {
  const int s = SelectedSet;
  GetDlgItem<CScrollBar>(IDC_INTERVAL_BAR)->SetScrollPos(IntervalIndex[s]);
  SetDlgItemText(IDC_INTERVAL_TEXT, mp::ScopeIntervalText(IntervalIndex[s]));
  GetDlgItem<CScrollBar>(IDC_SCALE_BAR)->SetScrollPos(ScaleIndex[s]);
  // Both buttons are set, because checking one from code does not clear the other.
  Check(GetDlgItem<CButton>(IDC_GAIN_1), Gain[s] == 0);
  Check(GetDlgItem<CButton>(IDC_GAIN_10), Gain[s] == 1);
  ShowScaleText();
  GetDlgItem<CComboBox>(IDC_SLOPE)->SetCurSel(Slope[s]);
  // The slider gets the field's own value, so a draw notification that follows finds no difference
  // in OnNotify and does not mark the page changed.
  GetDlgItem<CSliderCtrl>(IDC_TRIGGER_LEVEL)->SetPos(TriggerLevel[s]);
  SetDlgItemText(IDC_TRIGGER_TEXT, mp::TriggerLevelText(TriggerLevel[s]));
}

void CInterfacePage4::OnHScroll(int code, int pos, CWnd* bar) {
  auto* interval = GetDlgItem<CScrollBar>(IDC_INTERVAL_BAR);
  auto* scale = GetDlgItem<CScrollBar>(IDC_SCALE_BAR);
  // The trigger slider scrolls too; only the two bars are ours.
  CScrollBar* scrolled = bar == interval ? interval : bar == scale ? scale : nullptr;
  if (scrolled != nullptr) {
    const int last = scrolled == interval ? kLastInterval : kLastScale;
    const int before = scrolled->GetScrollPos();
    int position = before;
    switch (code) {
      // A click on an arrow and one in the bar's channel both move one position. At 0 a step left
      // stays at 0, which counts as no move below.
      case SB_LINELEFT:
      case SB_PAGELEFT: position = std::max(0, before - 1); break;
      case SB_LINERIGHT:
      case SB_PAGERIGHT: position = std::min(last, before + 1); break;
      // The bar follows the thumb during the drag, so the final codes of a scroll fall to the
      // default and keep the position.
      case SB_THUMBTRACK: position = std::clamp(pos, 0, last); break;
      default: break;
    }
    scrolled->SetScrollPos(position);
    // Only a real move updates the field and marks the page; the end of a scroll or a step against
    // the stop does neither.
    if (position != before) {
      if (scrolled == interval) {
        IntervalIndex[SelectedSet] = position;
        SetDlgItemText(IDC_INTERVAL_TEXT, mp::ScopeIntervalText(position));
      } else {
        ScaleIndex[SelectedSet] = position;
        ShowScaleText();
      }
      MarkChanged();
    }
  }
  // Passed on for the bars as well as for the slider.
  CDialog::OnHScroll(code, pos, bar);
}

void CInterfacePage4::OnGain(int gain) {
  // A click on the gain already chosen changes nothing and must not mark the page.
  if (Gain[SelectedSet] == gain) return;
  Gain[SelectedSet] = gain;
  ShowScaleText();
  MarkChanged();
}

// Learns of slider moves from its drawing, since a moved slider is drawn again. The comparison is
// needed because plain repaints arrive here too: with 50 stored and the slider at 60, the first
// notification stores 60 and the following ones find no difference.
std::intptr_t CInterfacePage4::OnNotify(int id, int code, void* record) {
  if (id == IDC_TRIGGER_LEVEL && code == NM_CUSTOMDRAW) {
    const int position = GetDlgItem<CSliderCtrl>(IDC_TRIGGER_LEVEL)->GetPos();
    if (position != TriggerLevel[SelectedSet]) {
      TriggerLevel[SelectedSet] = position;
      SetDlgItemText(IDC_TRIGGER_TEXT, mp::TriggerLevelText(position));
      MarkChanged();
    }
    // Zero asks the slider for its default drawing.
    return 0;
  }
  return CDialog::OnNotify(id, code, record);
}

void CInterfacePage4::OnSelectChannelSet() {
  if (ChannelCount < 2) return;
  const int selection = GetDlgItem<CComboBox>(IDC_CHANNEL_SET)->GetCurSel();
  // The arrays have two entries, so nothing but 0 or 1 may reach SelectedSet.
  if (selection < 0 || selection > 1 || selection == SelectedSet) return;
  SelectedSet = selection;
  // Changes what is on view, not a setting, so the page is not marked changed.
  ShowSet();
}

}  // namespace tessaro
