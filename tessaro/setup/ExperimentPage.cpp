/*
 * Keeps one child dialog per experiment kind stacked in the same place and shows one at a time.
 * OnInitDialog creates the pages the derived class makes; from then on SetMode, called from
 * outside or by the mode list, runs the variant's hook, shows the page and loads it. Edits stay in
 * the pages until GetSettings lets the derived Collect copy them into Settings. A page's position
 * in the vector is its mode number.
 */
#include "tessaro/setup/ExperimentPage.h"

#include <array>

#include "platform/windows/ComboBox.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ModePage.h"

namespace tessaro {

using namespace platform;

CExperimentPage::CExperimentPage(const DialogTemplate& dialogTemplate, CWnd* parent, ExperimentPageOwner* owner,
                                 int deviceType)
    : CDialog(dialogTemplate, parent), owner_(owner) {
  DeviceType = deviceType;
}

// Table items start at 1, so mode 2 reads item 3. The index must be 0 to 3, the range of the
// defaults.
QString CExperimentPage::ModeName(int index) {
  static const std::array<QString, 4> defaults{QStringLiteral("Analog Input Mode"),
                                               QStringLiteral("Digital Input Mode"),
                                               QStringLiteral("Event Driven Mode"), QStringLiteral("Scope Mode")};
  return TheApp().GetResourceString(3, 18, index + 1, defaults[static_cast<std::size_t>(index)]);
}

bool CExperimentPage::OnInitDialog() {
  CDialog::OnInitDialog();
  pages_ = MakeModePages();
  // Taken by reference so that a failed page becomes null in the vector itself and the pages after
  // it keep their mode numbers.
  for (CModePage*& page : pages_) {
    // A page without a window never reaches its self-deletion.
    if (!page->Create(this)) {
      delete page;
      page = nullptr;
      continue;
    }
    page->ShowWindow(SW_HIDE);
  }
  ChangeLanguage();
  // Below the closed mode list, in the size of the frame's client area.
  const int top = GetDlgItem(IDC_MODE_LIST)->GetClientRect().Height();
  const CRect frame = GetDlgItem(IDC_FRAME)->GetClientRect();
  for (CModePage* page : pages_) {
    if (page != nullptr) page->MoveWindow(0, top, frame.Width(), frame.Height());
  }
  ShowPage(PageOfMode(Mode));
  On(IDC_MODE_LIST, CBN_SELENDOK, [this] { OnSelectMode(); });
  return true;
}

void CExperimentPage::ChangeLanguage() {
  for (CModePage* page : pages_) {
    if (page != nullptr) page->ChangeLanguage();
  }
}

CModePage* CExperimentPage::ModePage(int index) const {
  // Also covers the empty vector before OnInitDialog and during destruction.
  if (index < 0 || index >= ModePageCount()) return nullptr;
  return pages_[static_cast<std::size_t>(index)];
}

void CExperimentPage::ShowPage(int index) {
  shown_ = index;
  for (int i = 0; i < ModePageCount(); ++i) {
    if (CModePage* page = ModePage(i)) page->ShowWindow(i == index ? SW_SHOW : SW_HIDE);
  }
}

void CExperimentPage::OnSelectMode() {
  if (DeviceType == -1 || DeviceSlot == -1) return;
  const int selection = GetDlgItem<CComboBox>(IDC_MODE_LIST)->GetCurSel();
  if (selection < 0 || selection == Mode) return;
  Changed = 1;
  // Provisional: SetMode replaces it with the mode of the page it shows.
  Mode = selection;
  SetMode(DeviceSlot, DeviceType, selection);
}

void CExperimentPage::SetMode(int slot, int type, int mode) {
  if (slot == -1) return;
  DeviceSlot = slot;
  DeviceType = type;
  // A mode without a list entry clears the selection: with three entries, mode 3 gives -1 although
  // its page may be shown.
  if (auto* list = GetDlgItem<CComboBox>(IDC_MODE_LIST)) list->SetCurSel(mode >= 0 && mode < list->GetCount() ? mode : -1);
  // Receives the mode as asked for, not yet mapped to a page, and comes after DeviceSlot is set
  // because a variant may read it.
  BeforeShowing(mode);
  const int index = PageOfMode(mode);
  ShowPage(index);
  // The mode field names what is on view, so that OK writes the kind the user sees.
  Mode = index;
  if (CModePage* page = ModePage(index)) page->LoadSettings(type, slot, mode);
}

void CExperimentPage::GetSettings() {
  if (Changed == 0) return;
  if (owner_ != nullptr) owner_->ExperimentPageChanged = 1;
  Collect();
  Changed = 0;
}

bool CExperimentPage::DestroyWindow() {
  std::vector<CModePage*> pages;
  // The pages delete themselves along with their windows, so the member is emptied first and
  // ModePage returns null instead of a dead pointer meanwhile.
  pages.swap(pages_);
  for (CModePage* page : pages) {
    if (page != nullptr && page->HasWindow()) page->DestroyWindow();
  }
  return CDialog::DestroyWindow();
}

}  // namespace tessaro
