/*
 * Keeps the gate timing, slit count and old-mode value of the Digital Input page in step with its
 * controls. LoadSettings copies them from the device's settings to the members and on to the
 * controls; the edit handlers go the other way, and ignore input while the page is not active. An
 * accepted edit marks the page changed, and in the interface variant a new timing or slit count is
 * also sent at once. SendToDevice reads the members, so they must be updated before it is called.
 */
#include "tessaro/setup/DigitalPage.h"

#include <algorithm>

#include "platform/Numbers.h"
#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ExperimentPage1.h"
#include "tessaro/setup/ModePageValues.h"

namespace tessaro {

using namespace platform;
namespace mp = mode_pages;

namespace {

constexpr int kTimingCount = 4;
constexpr int kMinSlits = 1;
constexpr int kMaxSlits = 19;
// Group 0, index 5 of the picture list: the four gate timings in one strip.
constexpr int kTimingPictureGroup = 0;
constexpr int kTimingPictureIndex = 5;

// Brings a timing from the record into the list's range: -1 becomes 0 and 7 becomes 3.
int TimingInRange(int timing) { return std::clamp(timing, 0, kTimingCount - 1); }

}  // namespace

CDigitalPage::CDigitalPage(const DialogTemplate& dialogTemplate, CExperimentPage* parent, bool interfaceVariant)
    : CModePage(dialogTemplate, parent), interface_(interfaceVariant) {}

bool CDigitalPage::OnInitDialog() {
  CDialog::OnInitDialog();
  picture_.SubclassDlgItem(IDC_PICTURE, this);
  On(IDC_TIMING, CBN_SELENDOK, [this] { OnSelectTiming(); });
  On(IDC_SLIT_COUNT, EN_CHANGE, [this] { OnChangeSlitCount(); });
  if (interface_) On(IDC_OLD_MODE_VALUE, EN_CHANGE, [this] { OnChangeOldModeValue(); });
  ChangeLanguage();
  GetDlgItem<CComboBox>(IDC_TIMING)->SetCurSel(TimingInRange(GateTiming));
  SetDlgItemText(IDC_SLIT_COUNT, Format(u"%d", SlitCount));
  ShowPicture(GateTiming);
  if (interface_) ShowOldModeValue();
  return true;
}

void CDigitalPage::ChangeLanguage() {
  const CTessaroApp& app = TheApp();
  SetDlgItemText(IDC_TIMING_LABEL, app.GetResourceString(3, 20, 1, QStringLiteral("Check Mode")));
  SetDlgItemText(IDC_SLIT_COUNT_LABEL, app.GetResourceString(3, 20, 2, QStringLiteral("Slit Count")));
  if (interface_) SetDlgItemText(IDC_OLD_MODE, app.GetResourceString(3, 20, 3, QStringLiteral("Old Mode")));
}

// The timing picks the part of the strip to show; the bitmap itself is the same for all four.
void CDigitalPage::ShowPicture(int timing) {
  picture_.SetImage(TimingInRange(timing), TheApp().GetImageBitmap(kTimingPictureGroup, kTimingPictureIndex));
}

void CDigitalPage::ShowOldModeValue() {
  // Always with the point: this value is not one of the separator's fields.
  SetDlgItemText(IDC_OLD_MODE_VALUE, Format(u"%.1f", OldModeValue));
}

// A `type` of -1, or a slot without settings, puts the members back to their defaults and disables
// the controls.
void CDigitalPage::LoadSettings(int type, int slot, int /*mode*/) {
  const ExperimentSettings* s = type == -1 ? nullptr : SettingsOf(slot);
  if (s == nullptr) {
    SlitCount = 1;
    GateTiming = 0;
    OldModeValue = 2.5f;
    OldMode = 0;
    for (int id : {IDC_TIMING, IDC_SLIT_COUNT, IDC_OLD_MODE, IDC_OLD_MODE_VALUE}) Enable(id, false);
    ShowPicture(0);
    return;
  }
  Enable(IDC_TIMING, true);
  Enable(IDC_SLIT_COUNT, true);
  GateTiming = TimingInRange(Get(s->GateSet));
  // Stored before the text is set below: if that raises EN_CHANGE, the handler finds an equal
  // count and neither marks a change nor sends anything.
  SlitCount = Get(s->GateCount);
  GetDlgItem<CComboBox>(IDC_TIMING)->SetCurSel(GateTiming);
  SetDlgItemText(IDC_SLIT_COUNT, Format(u"%d", SlitCount));
  ShowPicture(GateTiming);
  if (!interface_) return;
  OldModeValue = Get(s->OldModeValue);
  OldMode = Get(s->OldMode);
  ShowOldModeValue();
  // The old-mode box only displays the record's flag and can't be ticked by the user; the flag
  // decides whether the value beside it may be edited.
  Enable(IDC_OLD_MODE, false);
  GetDlgItem<CButton>(IDC_OLD_MODE)->SetCheck(OldMode != 0 ? BST_CHECKED : BST_UNCHECKED);
  Enable(IDC_OLD_MODE_VALUE, OldMode != 0);
}

// Only the interface's experiment page has this command; for any other page the cast gives null
// and nothing is sent.
void CDigitalPage::SendToDevice() {
  if (auto* page = dynamic_cast<CExperimentPage1*>(&Page())) page->SettingDigital(Page().DeviceSlot, GateTiming, SlitCount);
}

void CDigitalPage::OnSelectTiming() {
  if (!Active()) return;
  const int selection = GetDlgItem<CComboBox>(IDC_TIMING)->GetCurSel();
  // A negative index means no selection. Choosing the current timing again is no edit and sends
  // nothing.
  if (selection < 0 || selection == GateTiming) return;
  MarkChanged();
  GateTiming = selection;
  ShowPicture(GateTiming);
  if (interface_) SendToDevice();
}

void CDigitalPage::OnChangeSlitCount() {
  if (!Active()) return;
  const QString text = GetDlgItemText(IDC_SLIT_COUNT);
  // An emptied box is a normal stage of typing, so the old count stays until a digit arrives.
  if (text.isEmpty()) return;
  const int value = mp::ReadWhole(text);
  if (value == SlitCount) return;
  if (!interface_) {
    // The USB sensors take any count; nothing goes to the device.
    SlitCount = value;
    // A count of 0 is stored too, but does not mark the page as changed.
    if (value != 0) MarkChanged();
    return;
  }
  if (value < kMinSlits || value > kMaxSlits) {
    // Puts the last accepted count back. Typing 25 passes through 2, which is stored and sent; the
    // 5 then makes 25, which is over 19, so the box returns to 2. An EN_CHANGE raised by this ends
    // at the equality test above.
    SetDlgItemText(IDC_SLIT_COUNT, Format(u"%d", SlitCount));
    return;
  }
  MarkChanged();
  SlitCount = value;
  SendToDevice();
}

void CDigitalPage::OnChangeOldModeValue() {
  if (!Active()) return;
  const QString text = GetDlgItemText(IDC_OLD_MODE_VALUE);
  if (text.isEmpty()) return;
  // Reads with a point because ShowOldModeValue writes one. Unreadable text and 0 leave the stored
  // value as it was.
  const std::optional<float> value = mp::ReadNumber(text, QStringLiteral("."));
  if (!value || *value == 0.0f) return;
  MarkChanged();
  OldModeValue = *value;
}

}  // namespace tessaro
