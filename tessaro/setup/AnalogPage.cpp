/*
 * Runs a settings page on which sampling interval, rate, experiment time and total count are kept
 * consistent with one another. LoadSettings fills the fields from a device's settings block;
 * typing in an edit or moving the step bar then changes one value, derives the others, rewrites
 * their texts and recolours the band labels. EditFocus records which of the interval and rate
 * edits the user is in, so that a text written by the program is not converted back. The handlers
 * change only the page's own fields and call MarkChanged; none of them writes to the device's
 * settings block.
 */
#include "tessaro/setup/AnalogPage.h"

#include <algorithm>
#include <array>

#include "platform/Numbers.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/ScrollBar.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/controls/MyStatic.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ExperimentPage.h"

namespace tessaro {

using namespace platform;
namespace mp = mode_pages;

namespace {

// A COLORREF is 0x00BBGGRR, so 0xD42020 has blue D4 with green and red 20: the active band is
// blue, not red.
constexpr COLORREF kActiveBand = 0xD42020;
constexpr COLORREF kOtherBand = 0xD4D4D4;
constexpr int kBandFontHeight = 12;
constexpr int kRightAligned = 2;
constexpr int kExactModel = 5;
constexpr int kHighSpeedChoices = 5;  // None, CH [A]-CH [D]

// Takes items 5 to 7 only, since item - 5 indexes the three defaults. The text is looked up at
// each call, so a changed language reaches the band labels at the next ShowBands or LoadSettings,
// not in ChangeLanguage.
QString BandText(int item) {
  static const std::array<QString, 3> defaults{QStringLiteral(" ~ 0.0049(Memory Mode)"),
                                               QStringLiteral("0.005 ~ 0.049(1CH Mode)"),
                                               QStringLiteral("0.05 ~ (Normal Mode)")};
  return TheApp().GetResourceString(3, 19, item, defaults[static_cast<std::size_t>(item - 5)]);
}

}  // namespace

CAnalogPage::CAnalogPage(const DialogTemplate& dialogTemplate, CExperimentPage* parent, const Variant& variant)
    : CModePage(dialogTemplate, parent), variant_(variant) {}

bool CAnalogPage::OnInitDialog() {
  CDialog::OnInitDialog();
  // The band labels paint themselves from the text and colours they are given.
  for (int id : {IDC_MEMORY_BAND, IDC_ONE_CHANNEL_BAND, IDC_NORMAL_BAND}) {
    // A dialog template may leave out some of the band labels; ShowBandLabel likewise passes over
    // a label that is missing.
    if (GetDlgItem(id) == nullptr) continue;
    auto label = std::make_unique<CMyStatic>();
    // The page takes ownership of the wrapper only once it is attached to the control; otherwise
    // the unique_ptr destroys it here.
    if (label->SubclassDlgItem(id, this)) AdoptControl(std::move(label));
  }
  On(IDC_INTERVAL, EN_SETFOCUS, [this] {
    if (Active()) EditFocus = 1;
  });
  On(IDC_RATE, EN_SETFOCUS, [this] {
    if (Active()) EditFocus = 2;
  });
  On(IDC_INTERVAL, EN_CHANGE, [this] { OnChangeInterval(); });
  On(IDC_RATE, EN_CHANGE, [this] { OnChangeRate(); });
  On(IDC_TIME, EN_CHANGE, [this] { OnChangeTime(); });
  On(IDC_HIGH_SPEED, CBN_SELENDOK, [this] { OnSelectHighSpeedChannel(); });
  ChangeLanguage();
  auto* bar = GetDlgItem<CScrollBar>(IDC_STEPS);
  bar->SetScrollRange(0, LastPosition());
  bar->SetScrollPos(variant_.StartPosition);
  return true;
}

// Also called from OnInitDialog, where it fills the list for the first time. Resource items 5 to
// 12 are taken by the band texts and the labels, which is why CH [D] is item 13.
void CAnalogPage::ChangeLanguage() {
  const CTessaroApp& app = TheApp();
  if (auto* list = GetDlgItem<CComboBox>(IDC_HIGH_SPEED)) {
    list->ResetContent();
    list->AddString(app.GetResourceString(3, 19, 1, QStringLiteral("None")));
    list->AddString(app.GetResourceString(3, 19, 2, QStringLiteral("CH [A]")));
    list->AddString(app.GetResourceString(3, 19, 3, QStringLiteral("CH [B]")));
    list->AddString(app.GetResourceString(3, 19, 4, QStringLiteral("CH [C]")));
    list->AddString(app.GetResourceString(3, 19, 13, QStringLiteral("CH [D]")));
    // ResetContent dropped the selection, so it is set again from the field. This relies on the
    // order of the strings above: index 0 is None and 1 to 4 are CH [A] to CH [D], the same
    // numbers that HighSpeedChannel holds.
    list->SetCurSel(HighSpeedChannel);
  }
  SetDlgItemText(IDC_INTERVAL_LABEL, app.GetResourceString(3, 19, 8, QStringLiteral("Interval(s)")));
  SetDlgItemText(IDC_RATE_LABEL, app.GetResourceString(3, 19, 9, QStringLiteral("Sampling Rate(Hz)")));
  SetDlgItemText(IDC_TIME_LABEL, app.GetResourceString(3, 19, 10, QStringLiteral("Experiment Time(s)")));
  SetDlgItemText(IDC_TOTAL_LABEL, app.GetResourceString(3, 19, 11, QStringLiteral("Total Count")));
  if (GetDlgItem(IDC_HIGH_SPEED_LABEL) != nullptr) {
    SetDlgItemText(IDC_HIGH_SPEED_LABEL, app.GetResourceString(3, 19, 12, QStringLiteral("High speed CH")));
  }
}

// True only on the three-band variant with a device of model 5 in the page's slot; an empty slot
// counts as false. The answer is read afresh at each call, so it follows a change of device.
bool CAnalogPage::ExactModel() const {
  if (!variant_.ThreeBands) return false;
  DeviceInfo* device = DeviceOf(Page().DeviceSlot);
  return device != nullptr && Get(device->Model) == kExactModel;
}

// A type of -1, or a slot without settings, disables the inputs and puts the fields back to their
// defaults, leaving the edit texts as they were. Otherwise the fields are set first and the texts
// written from them. The step bar is enabled or disabled here but not moved.
void CAnalogPage::LoadSettings(int type, int slot, int /*mode*/) {
  // Texts written below are the program's: no edit converts them back.
  EditFocus = 0;
  ExperimentSettings* s = type == -1 ? nullptr : SettingsOf(slot);
  const bool withDevice = s != nullptr;
  for (int id : {IDC_STEPS, IDC_INTERVAL, IDC_RATE, IDC_TIME}) Enable(id, withDevice);
  if (!withDevice) {
    Interval = 0.2f;
    Rate = 5.0f;
    ExperimentTime = 20;
    TotalCount = 100;
    HighSpeedChannel = 0;
    Enable(IDC_HIGH_SPEED, false);
    if (variant_.ThreeBands) {
      ShowBandLabel(IDC_MEMORY_BAND, false, BandText(5));
      ShowBandLabel(IDC_ONE_CHANNEL_BAND, false, BandText(6));
    }
    ShowBandLabel(IDC_NORMAL_BAND, false, BandText(7));
    return;
  }
  Interval = Get(s->Interval);
  Rate = mp::Reciprocal(Interval, ExactModel());
  ExperimentTime = Get(s->Time);
  TotalCount = Get(s->StopCount);
  if (variant_.ThreeBands) {
    // The stored code is used as a list index, so it is held within 0 to 4: a code of 7 would
    // select entry 4.
    HighSpeedChannel = std::clamp(Get(s->MemoryCode), 0, kHighSpeedChoices - 1);
    GetDlgItem<CComboBox>(IDC_HIGH_SPEED)->SetCurSel(HighSpeedChannel);
  }
  const QString separator = Separator();
  // Six decimals keep short intervals readable: 0.000125 would appear as 0.0001 with four.
  SetDlgItemText(IDC_INTERVAL, mp::ShowNumber(ExactModel() ? u"%.6f" : u"%.4f", Interval, separator));
  SetDlgItemText(IDC_RATE, mp::ShowNumber(u"%.4f", Rate, separator));
  SetDlgItemText(IDC_TIME, Format(u"%d", ExperimentTime));
  ShowTotal();
  ShowBands();
}

// Acts only while the user is in the interval edit. Writing the rate text below can therefore not
// start a conversion back through OnChangeRate, which needs EditFocus 2.
void CAnalogPage::OnChangeInterval() {
  if (!Active() || EditFocus != 1) return;
  const QString text = GetDlgItemText(IDC_INTERVAL);
  // A text of one or two characters is not converted, so the "0." on the way to "0.25" changes
  // nothing.
  if (text.size() <= 2) return;
  const std::optional<float> value = mp::ReadNumber(text, Separator());
  // Written as a negated comparison so that a NaN is refused along with zero and negative values,
  // before the reciprocal is taken.
  if (!value || !(*value > 0.0f)) return;
  MarkChanged();
  Interval = *value;
  Rate = mp::Reciprocal(Interval, ExactModel());
  SetDlgItemText(IDC_RATE, mp::ShowNumber(ExactModel() ? u"%.6f" : u"%.4f", Rate, Separator()));
  TakeTimeAndTotal();
  ShowBands();
}

// The mirror of OnChangeInterval, active with EditFocus 2; here a single digit such as "5" is
// already converted.
void CAnalogPage::OnChangeRate() {
  if (!Active() || EditFocus != 2) return;
  const QString text = GetDlgItemText(IDC_RATE);
  if (text.isEmpty()) return;
  const std::optional<float> value = mp::ReadNumber(text, Separator());
  if (!value || !(*value > 0.0f)) return;
  MarkChanged();
  Rate = *value;
  Interval = mp::Reciprocal(Rate, ExactModel());
  SetDlgItemText(IDC_INTERVAL, mp::ShowNumber(ExactModel() ? u"%.6f" : u"%.4f", Interval, Separator()));
  TakeTimeAndTotal();
  ShowBands();
}

// Called after Rate has been set, because the total is computed from the typed time and the
// current rate. A time of 0 is stored but leaves the previous total standing.
void CAnalogPage::TakeTimeAndTotal() {
  const int time = mp::ReadWhole(GetDlgItemText(IDC_TIME));
  if (time < 0) return;  // not a time: the last one stays
  ExperimentTime = time;
  if (time == 0) return;
  TotalCount = mp::TotalCount(time, Rate);
  ShowTotal();
}

void CAnalogPage::OnChangeTime() {
  if (!Active()) return;
  // The time belongs to neither side of the interval and rate pair, so neither edit counts as the
  // one being typed in until it receives the focus again.
  EditFocus = 0;
  const QString text = GetDlgItemText(IDC_TIME);
  if (text.isEmpty()) return;
  const int time = mp::ReadWhole(text);
  if (time < 0) return;
  ExperimentTime = time;
  if (time == 0) return;
  MarkChanged();
  TotalCount = mp::TotalCount(time, Rate);
  ShowTotal();
}

// Line moves go one step and page moves two, while dragging takes the position given; other codes
// leave the position alone. The base handler is called in every case, also for other bars.
void CAnalogPage::OnHScroll(int code, int pos, CWnd* bar) {
  auto* steps = GetDlgItem<CScrollBar>(IDC_STEPS);
  if (bar == steps && steps != nullptr && Active()) {
    EditFocus = 0;
    const int before = steps->GetScrollPos();
    int position = before;
    switch (code) {
      case SB_LINELEFT: position -= 1; break;
      case SB_LINERIGHT: position += 1; break;
      case SB_PAGELEFT: position -= 2; break;
      case SB_PAGERIGHT: position += 2; break;
      case SB_THUMBTRACK: position = pos; break;
      default: break;
    }
    // Keeps the table index below in range: a page move left from position 1 gives -1 and ends at
    // 0.
    position = std::clamp(position, 0, LastPosition());
    steps->SetScrollPos(position);
    // Pushing against either end of the bar changes nothing, so the page is not marked and typed
    // values are not overwritten.
    if (position != before) {
      MarkChanged();
      // Interval and rate both come from the step table, offset by the variant's first step,
      // instead of one being computed from the other.
      const mp::IntervalStep& step = mp::StepAt(variant_.FirstStep + position);
      Interval = step.Interval;
      Rate = step.Rate;
          SetDlgItemText(IDC_INTERVAL, mp::ShowNumber(ExactModel() ? u"%.6f" : u"%.4f", Interval, Separator()));
      SetDlgItemText(IDC_RATE, mp::ShowNumber(u"%.4f", Rate, Separator()));
      TotalCount = mp::TotalCount(ExperimentTime, Rate);
      ShowTotal();
      ShowBands();
    }
  }
  CDialog::OnHScroll(code, pos, bar);
}

// The selection is accepted only if the matching channel has a sensor. None is handled before the
// device is looked up, so it can be chosen even when the slot is empty.
void CAnalogPage::OnSelectHighSpeedChannel() {
  auto* list = GetDlgItem<CComboBox>(IDC_HIGH_SPEED);
  if (!Active() || list == nullptr || Page().DeviceType != kSerialInterface) return;
  const int selection = list->GetCurSel();
  if (selection < 0 || selection >= kHighSpeedChoices) return;
  if (selection == 0) {
    // "None" takes the memory code back, so that no channel's code reaches the device.
    if (HighSpeedChannel != 0) MarkChanged();
    HighSpeedChannel = 0;
    return;
  }
  DeviceInfo* device = DeviceOf(Page().DeviceSlot);
  // List entries are one ahead of the channel vector because of None: CH [C] is selection 3 and
  // reads Channels[2].
  const auto channel = static_cast<std::size_t>(selection - 1);
  const bool hasSensor = device != nullptr && channel < device->Channels.size() &&
                         device->Channels[channel] != nullptr && Get(device->Channels[channel]->SensorId) != 0;
  if (!hasSensor) {
    const CTessaroApp& app = TheApp();
    MessageBox(app.GetResourceString(1, 3, 2, QStringLiteral("This channel is not connected a sensor.")),
               app.GetResourceString(1, 0, 4, QStringLiteral("Tessaro")), MB_OK | MB_ICONINFORMATION);
    // HighSpeedChannel has not been changed yet, so this returns the list to the last accepted
    // choice.
    list->SetCurSel(HighSpeedChannel);
    return;
  }
  MarkChanged();
  HighSpeedChannel = selection;
}

void CAnalogPage::ShowTotal() { SetDlgItemText(IDC_TOTAL, Format(u"%d", TotalCount)); }

void CAnalogPage::ShowBandLabel(int id, bool active, const QString& text) {
  if (auto* label = GetDlgItem<CMyStatic>(id)) {
    label->SetColorText(active ? kActiveBand : kOtherBand, 0, text, kBandFontHeight, kRightAligned, 0);
  }
}

// Reads Interval and the device model, so it has to run after Interval is set. On the three-band
// variant the exact model shows one single label in place of the three bands.
void CAnalogPage::ShowBands() {
  if (!variant_.ThreeBands) {
    // The USB sensors know the normal band only; a shorter interval leaves the label.
    if (Interval >= 0.05f) ShowBandLabel(IDC_NORMAL_BAND, true, BandText(7));
    return;
  }
  const bool single = ExactModel();
  for (int id : {IDC_MEMORY_BAND, IDC_ONE_CHANNEL_BAND, IDC_NORMAL_BAND}) {
    if (CWnd* label = GetDlgItem(id)) label->ShowWindow(single ? SW_HIDE : SW_SHOW);
  }
  if (CWnd* label = GetDlgItem(IDC_SINGLE_BAND)) label->ShowWindow(single ? SW_SHOW : SW_HIDE);
  if (single) {
    Enable(IDC_HIGH_SPEED, false);
    return;
  }
  const mp::Band band = mp::BandOf(Interval);
  ShowBandLabel(IDC_MEMORY_BAND, band == mp::Band::Memory, BandText(5));
  ShowBandLabel(IDC_ONE_CHANNEL_BAND, band == mp::Band::OneChannel, BandText(6));
  ShowBandLabel(IDC_NORMAL_BAND, band == mp::Band::Normal, BandText(7));
  // The high speed channel can be chosen only in the memory band; leaving that band disables the
  // list but keeps HighSpeedChannel as it is.
  Enable(IDC_HIGH_SPEED, band == mp::Band::Memory);
}

}  // namespace tessaro
