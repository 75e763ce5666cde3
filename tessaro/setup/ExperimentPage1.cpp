/*
 * Ties the choice of an experiment kind on the interface to its effects outside the dialog. When
 * the base class is about to show a mode, BeforeShowing rewrites units in the live and experiment
 * records, looks for the sensor the mode needs and then sets the interface's digital state. In the
 * other direction, Collect copies the fields of the four pages into Settings and adjusts two of
 * them on the way. The live data may be absent; then units stay as they are and a sensor counts as
 * not found.
 */
#include "tessaro/setup/ExperimentPage1.h"

#include <algorithm>
#include <mutex>

#include "platform/windows/ComboBox.h"
#include "tessaro/comm/RecordTextLock.h"
#include "tessaro/comm/RecordWords.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/InterfacePage1.h"
#include "tessaro/setup/InterfacePage2.h"
#include "tessaro/setup/InterfacePage3.h"
#include "tessaro/setup/InterfacePage4.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

// The hidden frame is there to be measured: the base class gives the mode pages its size.
const DialogTemplate CExperimentPage1::kTemplate{IDD,
                                                 "",
                                                 {0, 0, 174, 187},
                                                 WS_CHILD,
                                                 {
                                                     {IDC_MODE_LIST, K::DropDownList, {0, 0, 174, 60}},
                                                     {IDC_FRAME, K::Frame, {0, 14, 174, 172}, "", WS_HIDDEN},
                                                 }};

namespace {

// These values are at once the stored modes and the positions of the pages in MakeModePages.
enum : int { kAnalog = 0, kDigital = 1, kEvent = 2, kScope = 3 };
constexpr int kRizizAdiz = 23;
constexpr int kScopeSensor = 39;
// Lowest total count that Collect records while the Digital mode is chosen.
constexpr int kDigitalTotalMinimum = 5000;
constexpr int kLastTriggerMode = 8;
// What SetDigitalMode's last argument asks: the request kind, the stored kind.
constexpr int kSetRequest = 0;
constexpr int kSetKind = 1;
// Request that goes with the Digital mode; the other modes send 0 in its place.
constexpr int kDigitalRequest = 3;

// Keeps loops inside the Channels array whatever the record says: a count of -1 gives 0, and one
// above the array's size gives that size.
int LiveChannelCount(LiveData& live) {
  return std::clamp(Get(live.ActiveChannelCount), 0, static_cast<int>(live.Channels.size()));
}

// The whole array is cleared first, so nothing of a longer old unit remains and the text ends in a
// zero. The text may have at most 15 characters for that zero to fit. The lock belongs to the
// record that holds the unit, so the caller passes both.
void WriteUnit(char16_t (&unit)[16], const void* record, const char16_t* text) {
  const std::lock_guard<std::mutex> texts(RecordTextLock(record));
  std::fill(std::begin(unit), std::end(unit), u'\0');
  std::char_traits<char16_t>::copy(unit, text, std::char_traits<char16_t>::length(text));
}

}  // namespace

CExperimentPage1::CExperimentPage1(CWnd* parent, ExperimentPageOwner* owner)
    : CExperimentPage(kTemplate, parent, owner, kSerialInterface) {}

std::vector<CModePage*> CExperimentPage1::MakeModePages() {
  // The order must follow the mode numbers, since the base class finds a page by its position.
  return {new CInterfacePage1(this), new CInterfacePage2(this), new CInterfacePage3(this), new CInterfacePage4(this)};
}

void CExperimentPage1::ChangeLanguage() {
  for (int i = 0; i < 4; ++i) ModeNames[i] = ModeName(i);
  CExperimentPage::ChangeLanguage();
}

// Uses the names as ChangeLanguage last stored them, so that must have run first; until then the
// entries are empty strings. The refilled list has no selection until the next SetMode.
void CExperimentPage1::FillModeList() {
  auto* list = GetDlgItem<CComboBox>(IDC_MODE_LIST);
  list->ResetContent();
  for (int i = 0; i < 3; ++i) list->AddString(ModeNames[i]);
}

int CExperimentPage1::PageOfMode(int mode) const {
  // A value without a page, such as 7, shows the Analog page.
  return mode == kDigital || mode == kEvent || mode == kScope ? mode : kAnalog;
}

bool CExperimentPage1::HasLiveSensor(int sensorId) const {
  const LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->LiveData == nullptr) return false;
  LiveData& live = *b->LiveData;
  for (int i = 0; i < LiveChannelCount(live); ++i) {
    const ChannelInfo* c = live.Channels[static_cast<std::size_t>(i)];
    if (c != nullptr && Get(c->SensorId) == sensorId) return true;
  }
  return false;
}

void CExperimentPage1::SetRizizAdizUnits(int mode) {
  // Scope leaves the units of the mode before it in place.
  if (mode == kScope) return;
  const LibraryBuffer* b = TheApp().Buffer();
  if (b == nullptr || b->LiveData == nullptr) return;
  const bool digital = mode == kDigital;
  const char16_t* unit = digital ? u"s" : u"V";
  const int decimals = digital ? 5 : 1;
  LiveData& live = *b->LiveData;
  const int current = Get(b->CurrentExperiment);
  // Without experiments, or with a negative current index, there is no sensor record to keep in
  // step with the live channel.
  const bool withExperiment = Get(b->ExperimentCount) != 0 && current >= 0;
  for (int i = 0; i < LiveChannelCount(live); ++i) {
    ChannelInfo* c = live.Channels[static_cast<std::size_t>(i)];
    if (c == nullptr || Get(c->SensorId) != kRizizAdiz) continue;
    WriteUnit(c->Unit, c, unit);
    Put(c->Decimals, decimals);
    if (!withExperiment) continue;
    if (ExperimentSensor* sensor = TheApp().SensorAt(current, i)) {
      WriteUnit(sensor->Unit, sensor, unit);
      Put(sensor->Decimals, decimals);
    }
  }
}

void CExperimentPage1::ReportMissing(int item, const char16_t* fallback) {
  const CTessaroApp& app = TheApp();
  MessageBox(app.GetResourceString(1, 3, item, QString::fromUtf16(fallback)),
             app.GetResourceString(1, 0, 4, QStringLiteral("Tessaro")), MB_OK);
}

// The unit change comes first and a missing sensor does not stop the switch: after the message the
// interface still gets its request and the base class still shows the page.
void CExperimentPage1::BeforeShowing(int mode) {
  CTessaroApp& app = TheApp();
  SetRizizAdizUnits(mode);
  switch (mode) {
    case kDigital:
      if (!HasLiveSensor(kRizizAdiz)) {
        ReportMissing(4, u"It is not found RizizAdiz sensor in this experiment.");
        // Goes into the record at once, without waiting for Collect.
        Settings.MissingSensor = 1;
      }
      app.SetDigitalMode(kSerialInterface, DeviceSlot, kDigitalRequest, kSetRequest);
      break;
    case kEvent:
      // Two separate calls: the first takes back a digital request, the second stores the event
      // kind.
      app.SetDigitalMode(kSerialInterface, DeviceSlot, 0, kSetRequest);
      app.SetDigitalMode(kSerialInterface, DeviceSlot, kEvent, kSetKind);
      break;
    case kScope:
      if (!HasLiveSensor(kScopeSensor)) {
        ReportMissing(5, u"It is not found Scope sensor in this experiment.");
        Settings.MissingSensor = 2;
      }
      app.SetDigitalMode(kSerialInterface, DeviceSlot, 0, kSetRequest);
      break;
    // Covers Analog and the values PageOfMode maps to it.
    default:
      app.SetDigitalMode(kSerialInterface, DeviceSlot, 0, kSetRequest);
      break;
  }
}

void CExperimentPage1::SettingDigital(int slot, int gateTiming, int slitCount) {
  TheApp().SettingDigital(kSerialInterface, slot, gateTiming, slitCount);
}

// The cast yields null for a page that could not be created, and the members of that page then
// keep their earlier values.
void CExperimentPage1::Collect() {
  DevicePageSettings& s = Settings;
  if (auto* analog = dynamic_cast<CAnalogPage*>(ModePage(kAnalog))) {
    s.Interval = analog->Interval;
    s.ExperimentTime = analog->ExperimentTime;
    s.TotalCount = analog->TotalCount;
    s.HighSpeedChannel = analog->HighSpeedChannel;
    // A total of 2000 is recorded as 5000; the Analog page's own field stays at 2000.
    if (Mode == kDigital && s.TotalCount < kDigitalTotalMinimum) s.TotalCount = kDigitalTotalMinimum;
  }
  if (auto* digital = dynamic_cast<CDigitalPage*>(ModePage(kDigital))) {
    s.SlitCount = digital->SlitCount;
    s.GateTiming = digital->GateTiming;
    s.OldModeValue = digital->OldModeValue;
  }
  if (auto* event = dynamic_cast<CEventPage*>(ModePage(kEvent))) {
    // Values 0 to 8 pass unchanged; -1 or 9 becomes 0, the user event mode.
    s.TriggerMode = event->TriggerMode < 0 || event->TriggerMode > kLastTriggerMode ? 0 : event->TriggerMode;
    s.TriggerChannel = event->TriggerChannel;
    s.LowerLimit = event->LowerLimit;
    s.UpperLimit = event->UpperLimit;
    s.TriggerCondition = event->TriggerCondition;
  }
  if (auto* scope = dynamic_cast<CInterfacePage4*>(ModePage(kScope))) {
    s.ScopeChannelCount = scope->ChannelCount;
    s.ScopeSampleCount = scope->SampleCount;
    s.ScopeIntervalStep = scope->IntervalStep;
    // Both channel sets are copied, whichever of them is on view.
    for (int i = 0; i < 2; ++i) {
      s.ScopeGain[i] = scope->Gain[i];
      s.ScopeSlope[i] = scope->Slope[i];
      s.ScopeInterval[i] = scope->IntervalIndex[i];
      s.ScopeScale[i] = scope->ScaleIndex[i];
      s.ScopeTriggerLevel[i] = scope->TriggerLevel[i];
    }
  }
}

}  // namespace tessaro
