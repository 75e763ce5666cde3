/*
 * Edits the trigger settings of an event driven experiment and holds them in public fields.
 * LoadSettings fills the fields from the slot's settings record, or with defaults, and brings the
 * controls in line; the handlers connected in OnInitDialog carry the user's choices back into the
 * fields and mark the page changed. Nothing here writes to the record: the experiment page reads
 * the fields when it collects. List positions are the stored values, so the order of the list
 * items is part of the data format.
 */
#include "tessaro/setup/EventPage.h"

#include "platform/windows/ComboBox.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ModePageValues.h"

namespace tessaro {

using namespace platform;
namespace mp = mode_pages;

namespace {

// Position of value triggering in the mode list and its value in TriggerMode; the two must stay
// equal.
constexpr int kValueTriggering = 1;

// Selects `index` when the list has it, else nothing.
void Select(CComboBox* list, int index) {
  // A stored value beyond the list, such as 8 in the two-item mode list, clears the selection
  // while the field keeps its number.
  if (list != nullptr) list->SetCurSel(index >= 0 && index < list->GetCount() ? index : -1);
}

}  // namespace

CEventPage::CEventPage(const DialogTemplate& dialogTemplate, CExperimentPage* parent, QString fourthCondition)
    : CModePage(dialogTemplate, parent), fourthCondition_(std::move(fourthCondition)) {}

bool CEventPage::OnInitDialog() {
  CDialog::OnInitDialog();
  On(IDC_TRIGGER_MODE, CBN_SELENDOK, [this] { OnSelectMode(); });
  On(IDC_CHANNEL, CBN_SELENDOK, [this] { OnSelectChannel(); });
  On(IDC_CONDITION, CBN_SELENDOK, [this] { OnSelectCondition(); });
  // Each edit hands over its own field by reference, so one handler serves both limits.
  On(IDC_LOWER, EN_CHANGE, [this] { OnChangeLimit(IDC_LOWER, LowerLimit); });
  On(IDC_UPPER, EN_CHANGE, [this] { OnChangeLimit(IDC_UPPER, UpperLimit); });
  ChangeLanguage();
  ShowLimits();
  return true;
}

void CEventPage::ChangeLanguage() {
  const CTessaroApp& app = TheApp();
  auto text = [&](int item, const char16_t* fallback) { return app.GetResourceString(3, 21, item, QString::fromUtf16(fallback)); };
  SetDlgItemText(IDC_CHANNEL_LABEL, text(1, u"Slelct CH"));
  SetDlgItemText(IDC_LOWER_LABEL, text(2, u"Lower Limit"));
  SetDlgItemText(IDC_UPPER_LABEL, text(3, u"Upper Limit"));
  // Emptying a list also drops its selection, so each fill selects again from the field and a
  // change of language keeps the choice on view.
  auto fill = [&](int id, std::initializer_list<QString> items, int selection) {
    auto* list = GetDlgItem<CComboBox>(id);
    list->ResetContent();
    for (const QString& item : items) list->AddString(item);
    Select(list, selection);
  };
  fill(IDC_TRIGGER_MODE, {text(8, u"User Event Mode"), text(9, u"Value Triggering Mode")}, TriggerMode);
  fill(IDC_CHANNEL, {text(10, u"All CH"), text(11, u"CH [A]"), text(12, u"CH [B]"), text(13, u"CH [C]"), text(14, u"CH [D]")},
       TriggerChannel);
  fill(IDC_CONDITION,
       {text(4, u"x < MIN"), text(5, u"x > MAX"), text(6, u"MIN < x < MAX"),
        app.GetResourceString(3, 21, 7, fourthCondition_)},
       TriggerCondition);
}

void CEventPage::ShowLimits() {
  // The texts come back through the edits' change handling, rounded to three decimals.
  const QString separator = Separator();
  // With a limit of 1.23456 the edit shows 1.235.
  SetDlgItemText(IDC_LOWER, mp::ShowNumber(u"%.3f", LowerLimit, separator));
  SetDlgItemText(IDC_UPPER, mp::ShowNumber(u"%.3f", UpperLimit, separator));
}

void CEventPage::ShowValueTriggering() {
  const bool on = TriggerMode == kValueTriggering;
  for (int id : {IDC_CHANNEL, IDC_LOWER, IDC_UPPER, IDC_CONDITION}) Enable(id, on);
  // With user events the greyed controls keep what they last showed, and the fields behind them
  // keep their values and are still collected.
  if (!on) return;
  Select(GetDlgItem<CComboBox>(IDC_TRIGGER_MODE), TriggerMode);
  Select(GetDlgItem<CComboBox>(IDC_CHANNEL), TriggerChannel);
  Select(GetDlgItem<CComboBox>(IDC_CONDITION), TriggerCondition);
  ShowLimits();
}

void CEventPage::LoadSettings(int type, int slot, int /*mode*/) {
  const ExperimentSettings* s = type == -1 ? nullptr : SettingsOf(slot);
  // No device or no record: the fields take the defaults that the header also gives them, and the
  // controls are disabled.
  if (s == nullptr) {
    TriggerMode = 0;
    TriggerChannel = 0;
    LowerLimit = -10.0f;
    UpperLimit = 10.0f;
    TriggerCondition = 0;
    for (int id : {IDC_TRIGGER_MODE, IDC_CHANNEL, IDC_LOWER, IDC_UPPER, IDC_CONDITION}) Enable(id, false);
    return;
  }
  // An earlier load without a device may have disabled the list.
  Enable(IDC_TRIGGER_MODE, true);
  TriggerMode = Get(s->TriggerOn);
  TriggerChannel = Get(s->TriggerChannel);
  TriggerCondition = Get(s->TriggerType);
  LowerLimit = Get(s->TriggerLow);
  UpperLimit = Get(s->TriggerHigh);
  // Selected here because ShowValueTriggering returns before its own selections when the mode is
  // not value triggering.
  Select(GetDlgItem<CComboBox>(IDC_TRIGGER_MODE), TriggerMode);
  ShowValueTriggering();
}

void CEventPage::OnSelectMode() {
  if (!Active()) return;
  const int selection = GetDlgItem<CComboBox>(IDC_TRIGGER_MODE)->GetCurSel();
  // An empty selection is -1. Choosing the current entry again must not mark the page changed.
  if (selection < 0 || selection == TriggerMode) return;
  MarkChanged();
  TriggerMode = selection;
  ShowValueTriggering();
}

void CEventPage::OnSelectChannel() {
  if (!Active()) return;
  const int selection = GetDlgItem<CComboBox>(IDC_CHANNEL)->GetCurSel();
  if (selection < 0 || selection == TriggerChannel) return;
  MarkChanged();
  // The position is stored as it is: 0 stands for all channels, 2 for CH [B].
  TriggerChannel = selection;
}

void CEventPage::OnSelectCondition() {
  if (!Active()) return;
  const int selection = GetDlgItem<CComboBox>(IDC_CONDITION)->GetCurSel();
  if (selection < 0 || selection == TriggerCondition) return;
  MarkChanged();
  TriggerCondition = selection;
}

// Runs at each edit of the text: clearing a limit of -10 leaves -10 in force, typing 2 makes it 2,
// and a following 5 makes it 25.
void CEventPage::OnChangeLimit(int id, float& limit) {
  if (!Active()) return;
  const QString text = GetDlgItemText(id);
  if (text.isEmpty()) return;
  // Any number is a limit, 0 included; a text without one leaves the limit in force.
  const std::optional<float> value = mp::ReadNumber(text, Separator());
  if (!value) return;
  MarkChanged();
  limit = *value;
}

}  // namespace tessaro
