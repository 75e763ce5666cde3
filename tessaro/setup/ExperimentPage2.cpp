/*
 * Supplies the USB variant of the experiment page: three mode pages, the names in the mode list
 * and the copying of page fields into Settings. It keeps the base class's empty BeforeShowing, so
 * a change of mode only shows and loads a page.
 */
#include "tessaro/setup/ExperimentPage2.h"

#include "platform/windows/ComboBox.h"
#include "tessaro/setup/USBPage1.h"
#include "tessaro/setup/USBPage2.h"
#include "tessaro/setup/USBPage3.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CExperimentPage2::kTemplate{IDD,
                                                 "",
                                                 {0, 0, 173, 187},
                                                 WS_CHILD,
                                                 {
                                                     {IDC_MODE_LIST, K::DropDownList, {0, 0, 173, 60}},
                                                     {IDC_FRAME, K::Frame, {0, 14, 173, 172}, "", WS_HIDDEN},
                                                 }};

namespace {

// Stored modes, list positions and page positions all share these numbers.
enum : int { kAnalog = 0, kDigital = 1, kEvent = 2 };

}  // namespace

CExperimentPage2::CExperimentPage2(CWnd* parent, ExperimentPageOwner* owner)
    : CExperimentPage(kTemplate, parent, owner, kUsbSensors) {}

std::vector<CModePage*> CExperimentPage2::MakeModePages() {
  return {new CUSBPage1(this), new CUSBPage2(this), new CUSBPage3(this)};
}

void CExperimentPage2::ChangeLanguage() {
  auto* list = GetDlgItem<CComboBox>(IDC_MODE_LIST);
  list->ResetContent();
  // Added in mode order, because the base class takes the list position as the mode.
  for (int i = 0; i < 3; ++i) list->AddString(ModeName(i));
  CExperimentPage::ChangeLanguage();
}

// Mode 3 has no page here: it shows the Analog page, and SetMode then records mode 0.
int CExperimentPage2::PageOfMode(int mode) const { return mode == kDigital || mode == kEvent ? mode : kAnalog; }

// Copies the values as the pages hold them, with no minimum or range applied. The members for the
// high-speed channel, the old mode and the scope are not written and keep what Settings held.
void CExperimentPage2::Collect() {
  DevicePageSettings& s = Settings;
  if (auto* analog = dynamic_cast<CAnalogPage*>(ModePage(kAnalog))) {
    s.Interval = analog->Interval;
    s.ExperimentTime = analog->ExperimentTime;
    s.TotalCount = analog->TotalCount;
  }
  if (auto* digital = dynamic_cast<CDigitalPage*>(ModePage(kDigital))) {
    s.SlitCount = digital->SlitCount;
    s.GateTiming = digital->GateTiming;
  }
  if (auto* event = dynamic_cast<CEventPage*>(ModePage(kEvent))) {
    s.TriggerMode = event->TriggerMode;
    s.TriggerChannel = event->TriggerChannel;
    s.LowerLimit = event->LowerLimit;
    s.UpperLimit = event->UpperLimit;
    s.TriggerCondition = event->TriggerCondition;
  }
}

}  // namespace tessaro
