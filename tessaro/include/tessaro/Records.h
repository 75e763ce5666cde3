#pragma once
// The records that the host, the library, its receive threads and its dialogs share in
// memory. Fields keep their order and their 32-bit widths; texts are fixed arrays of
// UTF-16 code units with a terminating zero; lists are vectors of pointers, indexed in
// place by the host. Words that several threads touch are read and written through
// platform/SharedWord.h.
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/MyFormulaDLL.h"

namespace tessaro {

constexpr int kSampleArrayLength = 65536;
constexpr int kDeviceSlotCount = 7;
constexpr int kLiveDeviceCount = 4;
constexpr int kLiveChannelCount = 16;
constexpr int kExperimentArrayCount = 8;

enum DeviceKind : int {
  kSerialInterface = 0,
  kUsbSensors = 1,
  kNetworkLogger = 2,
  kGps = 3,
  kVirtualInput = 4,
};

enum DeviceSlot : int {
  kInterfaceSlot0 = 0,
  kInterfaceSlot1 = 1,
  kUsbSlot = 2,
  kLoggerSlot0 = 3,
  kLoggerSlot1 = 4,
  kGpsSlot = 5,
  kVirtualInputSlot = 6,
};

// Library event codes in LibraryBuffer::EventCode.
enum LibraryEvent : int {
  kEventInterfaceChanged = 1,
  kEventUsbIdentified = 2,
  kEventDeviceEndedRun = 5,
  kEventMemoryStep = 6,
  kEventGpsOrExperiment = 7,
  kEventDataManager = 8,
};

// Host event codes in LibraryBuffer::HostEventCode.
enum HostEvent : int {
  kHostRefresh = 1,
  kHostMemoryStep = 2,
  kHostDeviceEndedRun = 3,
  kHostSettingsApplied = 4,
  kHostScopeMemoryStep = 5,
};

// A COLORREF: 0x00BBGGRR.
using ColorRef = std::uint32_t;
constexpr ColorRef Rgb(int r, int g, int b) {
  return static_cast<ColorRef>(r & 0xFF) | (static_cast<ColorRef>(g & 0xFF) << 8) |
         (static_cast<ColorRef>(b & 0xFF) << 16);
}

struct SampleRecord {
  std::uint8_t Valid;
  std::int32_t Index;
  float Value;
  float Reserved1[2];
  std::int32_t Reserved2;
};

// The settings block of a device, 35 words, copied whole into ExperimentInfo::Settings.
struct ExperimentSettings {
  std::int32_t Kind = 0;
  float Interval = 0.2f;
  std::int32_t Time = 20;
  std::int32_t StopCount = 101;
  std::int32_t Words5[4] = {0, 0, 0, 0};
  std::int32_t MemoryCode = 0;
  std::int32_t OldMode = 0;
  std::int32_t GateSet = 0;
  std::int32_t GateCount = 1;
  float OldModeValue = 2.5f;
  std::int32_t TriggerOn = 0;
  std::int32_t TriggerChannel = 1;
  float TriggerLow = -2.5f;
  float TriggerHigh = 2.5f;
  std::int32_t TriggerType = 0;
  std::int32_t ScopeOn = 1;
  std::int32_t ScopeCount = 200;
  std::int32_t ScopeStep = 0;
  // Pairs of the scope fields: channel set 0 first, then channel set 1.
  std::int32_t ScopeGain[2] = {0, 0};
  std::int32_t ScopeSlope[2] = {0, 0};
  std::int32_t ScopeIntervalIndex = 8;
  std::int32_t ScopeIntervalIndexSet1 = 8;
  std::int32_t ScopeScale[2] = {4, 4};
  std::int32_t ScopeTriggerLevel[2] = {50, 50};
  std::int32_t Words32[4] = {0, 0, 0, 0};
};
static_assert(sizeof(ExperimentSettings) == 35 * 4, "the settings block is 35 words");

struct ExperimentInfo {
  std::int32_t Index = 0;
  std::int32_t DeviceType = 0;
  std::int32_t DeviceSlot = 0;
  ExperimentSettings Settings;
};

// One channel description: a device channel or a live channel.
struct ChannelInfo {
  std::int32_t DeviceType = 0;
  std::int32_t DeviceSlot = 0;
  std::int32_t ChannelIndex = 0;
  std::int32_t SensorId = 0;
  std::int32_t IsVirtual = 0;
  char16_t Label[128] = {};
  char16_t SensorName[32] = {};
  char16_t Unit[16] = {};
  std::int32_t ConversionKind = 0;
  std::int32_t Decimals = 0;
  std::int32_t RangeIndex = -1;
  float Ranges[4][2] = {{-10, 10}, {-10, 10}, {-10, 10}, {-10, 10}};
  std::int32_t SampleCount = 0;
  std::int32_t CalibrationCode = 0;
  std::int32_t CalibrationOn = 0;
  float CalibrationFactor = 1.0f;
  float Parameter = 0.2f;
  float ConversionA = 0.0f;
  float ConversionB = 0.0f;
  std::int32_t Words[4] = {0, 0, 0, 0};
  float CurrentValue = 0.0f;
  std::int32_t InUse = 1;
  std::int32_t Reserved[4] = {0, 0, 0, 0};

  // The start values of a live channel.
  static ChannelInfo Live() {
    ChannelInfo c;
    c.Decimals = 1;
    for (auto& range : c.Ranges) range[0] = range[1] = 0.0f;
    c.CalibrationCode = -1;
    return c;
  }
};

struct ChannelBuffer {
  SampleRecord* Samples = nullptr;  // kSampleArrayLength records, owned by the library
  char16_t Formula[256] = {};
  std::int32_t Reserved1 = 0;
  std::uint8_t Reserved2[64] = {};
  CMyFormulaDLL FormulaObject;
};

struct DeviceInfo {
  std::int32_t Type = 0;
  char16_t Name[64] = {};
  std::int32_t Connected = 0;
  std::int32_t RunState = 0;
  std::int32_t RequestKind = 0;
  std::int32_t SampleCount = 0;
  std::int32_t Reserved1 = 100;
  std::int32_t IdleQuery = 1;
  std::int32_t TerminatorLength = 4;
  std::uint8_t Terminator[4] = {'{', '}', '\r', '\n'};
  std::int32_t Version = 20110306;
  std::int32_t Port = 0;
  std::int32_t Baud = 0;
  std::int32_t Model = 0;
  char16_t InfoText[256] = {};
  std::int32_t ModuleCount = 0;
  std::int32_t ModuleOrder[4] = {0, 0, 0, 0};
  std::uint8_t LoggerAddress[4] = {0, 0, 0, 0};
  std::int32_t LoggerPort = 0;
  // Words 0 and 1: latitude and longitude of the first fix after opening; words 4 and 5
  // those of the latest fix (floats); the others stay 0.
  float GpsFix[8] = {};
  char16_t GpsDate[16] = {};
  char16_t GpsTime[16] = {};
  ExperimentSettings Settings;
  std::int32_t ChannelCount = 0;
  std::int32_t Reserved2[4];
  std::vector<ChannelInfo*> Channels;
  std::vector<ChannelBuffer*> Buffers;
};

struct AnalysisData {
  std::int32_t Valid = 1;
  std::int32_t Ints[3] = {0, 0, 0};
  float Floats[2] = {0, 0};
  float Value = 0.0f;
  float Reciprocal = 0.0f;
  char16_t Texts[2][32] = {};
};

struct Analysis {
  std::int32_t Valid = 1;
  std::int32_t Kind = 0;
  char16_t Name[32] = {};
  char16_t Formula[256] = {};
  std::int32_t CoefficientCount = 0;
  float Coefficients[16] = {};
  float Parameter1 = 0.0f;
  float Parameter2 = 0.0f;
  std::int32_t First = 0;
  std::int32_t Last = 0;
  std::int32_t Length = 0;
  std::int32_t Parameter3 = 0;
  std::int32_t ResultCount = 0;
  char16_t ResultLines[16][32] = {};
  float Results[16] = {};
  CMyFormulaDLL FormulaObject;
};

struct ExperimentSensor {
  std::int32_t Index = 0;
  std::int32_t DeviceType = 0;
  std::int32_t DeviceSlot = 0;
  std::int32_t ChannelIndex = 0;
  std::int32_t SensorId = 0;
  char16_t Label[64] = {};
  char16_t SensorName[32] = {};
  char16_t Unit[16] = {};
  std::int32_t AutoRange = 0;
  std::int32_t Decimals = 0;
  float RangeMin = 0.0f;
  float RangeMax = 0.0f;
  float BaseMin = 0.0f;
  float BaseMax = 0.0f;
  ColorRef Colour = 0;
  std::int32_t DataCount = 0;
  std::int32_t AnalysisDataCount = 0;
  std::int32_t AnalysisCount = 0;
  std::int32_t Valid = 1;
  std::int32_t Reserved[4] = {0, 0, 0, 0};
  std::vector<AnalysisData*> AnalysisDatas;
  std::vector<Analysis*> Analyses;
};

struct Experiment {
  std::int32_t Id = 0;
  std::int32_t Valid = 1;
  char16_t Name[128] = {};
  std::int32_t InfoCount = 0;
  std::int32_t SensorCount = 0;
  std::int32_t StopCount = 0;
  std::int32_t DataCount = 0;
  std::int32_t CompareMode = 0;
  std::int32_t Reserved1 = 0;
  std::int32_t CompareRun = 0;
  std::int32_t RunDataCounts[5] = {0, 0, 0, 0, 0};
  std::int32_t SpareWords[5] = {0, 0, 0, 0, 0};
  std::int32_t ArrayCount = kExperimentArrayCount;
  char16_t UserName[32] = {};
  char16_t Object[4096] = {};
  char16_t Result[4096] = {};
  std::int32_t Reserved2 = 0;
  std::uint8_t Reserved3[576] = {};
  std::int32_t ClosingWords[4] = {1, 0, 0, 0};
  std::vector<ExperimentInfo*> Infos;
  std::vector<ExperimentSensor*> Sensors;
  std::vector<SampleRecord*> SampleArrays;
};

struct ViewObject {
  std::int32_t Id = 0;
  std::int32_t State = 1;
  std::int32_t Tag = 0;
  std::int32_t Kind = 0;
  std::int32_t PropertyLength = 0;
  std::int32_t OverflowLength = 0;
  std::uint8_t Properties[1024] = {};
  std::uint8_t* Overflow = nullptr;
};

struct MyPage {
  std::int32_t Id = 0;
  char16_t Name[32] = {};
  std::int32_t ViewObjectCount = 0;
  std::vector<ViewObject*> ViewObjects;
};

struct ExperimentStore {
  std::int32_t InterfacePortCount = 0;
  std::int32_t Reserved = 0;
  std::vector<DeviceInfo*> Devices;
  std::vector<MyPage*> Pages;
  std::vector<Experiment*> Experiments;
};

// The live-data record: allocated by the library's start with these values.
struct LiveData {
  std::int32_t Running = 0;
  std::int32_t ActiveDeviceCount = 0;
  std::int32_t ActiveChannelCount = 0;
  std::int32_t StopCount = 100;
  std::int32_t SampleCount = 0;
  std::int32_t CompareMode = 0;
  std::int32_t CompareReserved = 0;
  std::int32_t CompareIndex = 0;
  std::int32_t CompareCounts[5] = {0, 0, 0, 0, 0};
  std::int32_t CompareFlags[5] = {0, 0, 0, 0, 0};
  std::int32_t MemoryTotal = 0;
  std::int32_t MemoryDone = 0;
  std::int32_t ScopeIndex = 0;
  std::int32_t ScopeMode = 0;
  std::int32_t ExperimentTime = 20;
  float Interval = 0.2f;
  std::int32_t MemoryMode = 0;
  std::int32_t ExperimentKind = 0;
  std::int32_t Reserved[4];
  std::vector<ExperimentInfo*> Devices;
  std::vector<ChannelInfo*> Channels;
  std::vector<SampleRecord*> SampleArrays;
};

// The block of the host's memory that it hands to the library. The member initialisers
// are the host's defaults; the host constructs and destroys it, the library only assigns
// its fields and allocates the two records under its pointers.
struct LibraryBuffer {
  std::int32_t Edition = 1;
  std::int32_t InternetConnected = 0;
  std::int32_t AutoConnection = 0;
  std::int32_t HostEventCode = 0;
  std::int32_t EventCode = 0;
  std::int32_t Reserved1 = 2;
  std::int32_t PageCount = 0;
  std::int32_t DeviceCount = 0;
  std::int32_t ExperimentCount = 0;
  std::int32_t DeviceManagerState = -1;
  std::int32_t ParentWndSet = 0;
  std::int32_t CurrentExperiment = -1;
  std::int32_t RunState = 0;
  std::int32_t Reserved2 = 0;
  std::int32_t ReplayStep = 8;
  std::int32_t ReplayFlag = 0;
  std::int32_t ReplayLimit = 0;
  std::int32_t Reserved3 = 0;
  std::int32_t BusyFlag = 0;
  std::uint8_t FileVersion[4] = {1, 0, 0, 1};
  std::int32_t LibraryVersion = 20100220;
  std::int32_t LanguageId = 1033;
  std::int32_t Reserved4 = 0;
  std::int32_t DecimalPoint = 0;
  std::int32_t Reserved5 = 0;
  QString BaseFolder;
  QString DecimalSeparator = QStringLiteral(".");
  QString ListSeparator = QStringLiteral(",");
  QString MultiMediaFolder;
  QString SoundFolder;
  QString UpdateFolder;
  QString ReservedText1;
  QString ReservedText2;
  tessaro::LiveData* LiveData = nullptr;
  tessaro::ExperimentStore* ExperimentStore = nullptr;
  // Appended for the busy-flag protocol (BusyFlag.h): 1 while the host's worker is inside
  // a pass over the store, and how many holds of the busy flag are open.
  std::int32_t WorkerPass = 0;
  std::int32_t BusyHolds = 0;
};

// Fixed text fields: copies at most the field's length less one code unit and always
// ends with the terminating zero.
template <std::size_t N>
inline void SetText(char16_t (&field)[N], QStringView text) {
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), N - 1);
  for (std::size_t i = 0; i < n; ++i) field[i] = text[static_cast<qsizetype>(i)].unicode();
  for (std::size_t i = n; i < N; ++i) field[i] = 0;
}

template <std::size_t N>
inline QString GetText(const char16_t (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return QString::fromUtf16(field, static_cast<qsizetype>(n));
}

}  // namespace tessaro
