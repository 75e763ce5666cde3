/*
 * Gives the mode pages their shared access to the experiment page and the device records. The
 * instance side asks the experiment page whether it has a device and flags it as changed; the
 * static side goes through the application's library buffer. A missing buffer, store or record
 * comes back as null, so callers test the pointer first.
 */
#include "tessaro/setup/ModePage.h"

#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/ExperimentPage.h"

namespace tessaro {

CModePage::CModePage(const platform::DialogTemplate& dialogTemplate, CExperimentPage* parent)
    : CDialog(dialogTemplate, parent), page_(parent) {}

bool CModePage::Active() const { return page_->DeviceType != -1 && page_->DeviceSlot != -1; }

void CModePage::MarkChanged() const { page_->Changed = 1; }

DeviceInfo* CModePage::DeviceOf(int slot) {
  const LibraryBuffer* b = TheApp().Buffer();
  // DeviceCount and the size of Devices are checked separately, because a slot can pass one test
  // and still lie past the end of the other.
  if (b == nullptr || b->ExperimentStore == nullptr || slot < 0 || slot >= b->DeviceCount) return nullptr;
  const auto& devices = b->ExperimentStore->Devices;
  return static_cast<std::size_t>(slot) < devices.size() ? devices[static_cast<std::size_t>(slot)] : nullptr;
}

ExperimentSettings* CModePage::SettingsOf(int slot) {
  DeviceInfo* device = DeviceOf(slot);
  return device != nullptr ? &device->Settings : nullptr;
}

QString CModePage::Separator() {
  const LibraryBuffer* b = TheApp().Buffer();
  return b != nullptr ? b->DecimalSeparator : QStringLiteral(".");
}

void CModePage::Enable(int id, bool enable) const {
  if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

}  // namespace tessaro
