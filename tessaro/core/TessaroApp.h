#pragma once
// The library's application object: every export works through it.
#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "tessaro/Records.h"
#include "tessaro/comm/ZeroResult.h"
#include "tessaro/core/DialogFactory.h"
#include "tessaro/core/ListItems.h"

class CMyUIThread;
QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace tessaro {

class CMyReceiveCom;
class CMyReceiveGPS;
class CMyReceiveUSB;
class MessageService;

struct ReceiveThreadEntry {
  int Type = 0;
  CMyUIThread* Thread = nullptr;  // the receive-thread object of its kind; null when it could not start
};

struct ModelessWindowEntry {
  int Kind = 0;
  std::unique_ptr<ModelessWindow> Window;  // null when the window could not be made
};

// The ten one-character texts whose first two are the decimal-separator choices.
const QString& SeparatorString(int position);
constexpr int kSeparatorStringCount = 10;

class CTessaroApp {
 public:
  static constexpr int kLibraryVersion = 20100220;

  CTessaroApp();
  ~CTessaroApp();
  CTessaroApp(const CTessaroApp&) = delete;
  CTessaroApp& operator=(const CTessaroApp&) = delete;

  int LibraryVersion() const { return kLibraryVersion; }
  void SetLibraryBuffer(LibraryBuffer* buffer) { buffer_ = buffer; }
  LibraryBuffer* Buffer() const { return buffer_; }

  // Start and stop.
  int InitialTessaro(QString baseFolder, int languageId);
  void FreeTessaro();

  // Language string table and language list.
  int LoadResourceString(QString folder, int languageId);
  void SetResourceVector(QStringView key, QStringView text, std::vector<std::unique_ptr<ResourceStringItem>>& table);
  QString GetResourceString(int kind, int section, int item, QString defaultText) const;
  void ReleaseResourceString();
  int StringTableSize() const;
  int LoadLanguageList(QString folder, int count);
  void SetResourceListVector(int index, QStringView hexId, QStringView name, QStringView secondName, int count,
                             const int* values);
  void ReleaseLanguageList();
  const std::vector<std::unique_ptr<ResourceListItem>>& LanguageList() const { return languages_; }
  static int HexStringToInteger(QStringView text);

  // Sensor, image and project lists.
  int LoadSensorList(QString path);
  static float ScaleByDecimals(int value, int decimals);
  void ReleaseSensorList();
  const std::vector<std::unique_ptr<SensorListItem>>& SensorList() const { return sensors_; }
  // The entry of a sensor id, or null when the list has none for it.
  const SensorListItem* Sensor(int sensorId) const;
  int MyImageLoad(QString path);
  const QImage* GetImageBitmap(int group, int index) const;
  QString GetImagePath(int group, int index) const;
  void ReleaseImageList();
  const std::vector<std::unique_ptr<ImageListItem>>& ImageList() const { return images_; }
  int LoadProjectList(QString folder, int languageId);
  void ReleaseProjectList();
  const std::vector<std::unique_ptr<ProjectListItem>>& ProjectList() const { return projects_; }

  // Experiment store.
  // Every position is checked against the count of its list (and the list itself):
  // out of range, nothing changes. None of these take the busy flag; their callers do.
  int SetCurrentExperiment(const int* channelOrder, int kind, int removeFlag);
  int ModifyCurrentExperiment(int livePosition, int kind, int slot);
  void ClearCurrentBuffer();
  int AddExperiment(int stopCount, QString name);
  void AddExperimentInfo(int experiment);
  void AddSensor(int experiment, int stopCount);
  void AddAnalysisData(int experiment, int sensor, int int1, int int2, int int3, float float1, float float2,
                       float value, const char16_t* text1, const char16_t* text2);
  void AddAnalysis(int experiment, int sensor, int word, int first, int last, const char16_t* name,
                   const char16_t* formula, int coefficientCount, const float* coefficients, float parameter1,
                   float parameter2, int parameter3);
  void ModifyExperiment(int experiment, int what, int position, int word, int stopCount, QString text1,
                        QString text2, QString text3, QString text4, int word2);
  void ModifyExperimentInfo(int experiment, int position, int stopCount);
  void ModifySensor(int experiment, int position, int stopCount);
  void ModifyAnalysisData(int experiment, int sensor, int position, int int1, int int2, int int3, float float1,
                          float float2, float value, const char16_t* text1, const char16_t* text2);
  int RemoveExperiment(int experiment);
  // Raised by every add, removal and clear of the experiment list (loads go through
  // those), so that a window can tell whether its rows still name the same experiments.
  int ExperimentListChanges() const { return experimentListChanges_.load(); }
  // Gives experiment `experiment` the live settings and then the live channels (at most
  // one sensor a sample array), 5 ms apart, as an experiment made from the live record.
  void AddLiveSettingsAndSensors(int experiment, int stopCount);
  void RemoveExperimentInfo(int experiment, int position);
  void RemoveSensor(int experiment, int position);
  void RemoveAnalysisData(int experiment, int sensor, int position);
  void RemoveAnalysis(int experiment, int sensor, int position);
  void ClearExperiment();
  void ClearExperimentInfo(int experiment);
  void ClearSensor(int experiment);
  void ClearAnalysisData(int experiment, int sensor);
  void ClearAnalysis(int experiment, int sensor);
  float EvaldataValue(int experiment, int sensor, int analysis, float x, int mode, const float* pair,
                      float divisor);
  int GetFreeExperimentId() const;
  // The curve colour of a sensor by its position (16 colours; black outside them).
  static ColorRef SensorColour(int position);
  // Checked lookups: null when a position is out of range or there is no store.
  Experiment* ExperimentAt(int experiment) const;
  ExperimentInfo* ExperimentInfoAt(int experiment, int position) const;
  ExperimentSensor* SensorAt(int experiment, int sensor) const;
  AnalysisData* AnalysisDataAt(int experiment, int sensor, int position) const;
  Analysis* AnalysisAt(int experiment, int sensor, int analysis) const;

  // Pages and view objects.
  int AddMyPage(const char16_t* name, int word1, int word2);
  int RemoveMyPage(int page);
  void ClearMyPage();
  int AddViewObject(int page, int kind, int length, const std::uint8_t* block);
  void ModifyViewObject(int page, int object, int kind, int length, const std::uint8_t* block, int state, int tag);
  void RemoveViewObject(int page, int object);
  void ClearViewObject(int page);
  int GetFreePageId() const;
  // -1 when the page does not exist.
  int GetFreeViewObjectId(int page) const;
  MyPage* PageAt(int page) const;
  ViewObject* ViewObjectAt(int page, int object) const;

  // Fits, statistics and analyses.
  // The fits take first + i, the sample number, as the abscissa of values[i]; each writes
  // its results and returns the number of result lines. `last` is not used. A null
  // results array, or null values with a positive count, gives 0 and writes nothing.
  static int StatisticsData(float interval, int first, int last, int count, float* results, const float* values);
  static int LinearSquaresFit(int first, int last, int count, float* results, const float* values);
  static int DerivativeFit(int first, int last, int count, float* results, const float* values);
  static int ExponentialFit(int first, int last, int count, float* results, const float* values);
  static int QuadraticFit(int first, int last, int count, float* results, const float* values);
  // Orders 0 to 14; another order gives 0 and writes nothing.
  static int PolynomialFit(int order, int first, int last, int count, float* results, const float* values);
  // Writes order + 1 coefficients, the constant first; returns 0.
  static int PolynomialLeastSquares(const float* xs, int n, const float* ys, int order, float* coefficients);
  static int VelocityData(int first, int last, int count, float* results, const float* values);
  static int BloodPressureData(float interval, int first, int last, int count, float* results, const float* values);
  // Recomputes an analysis of the store in place; positions or a sample range out of
  // range leave the store untouched.
  void ModifyAnalysis(int experimentIndex, int sensorIndex, int analysisIndex, int kind, int first, int last,
                      QString name, QString formula, int coefficientCount, int reserved, float parameter1,
                      float parameter2, int parameter3, float interval);

  // Experiment files. Mode 1 the Unicode text file, mode 2 the separated export, any
  // other the binary file; each gives 1 when it ran to its end, 0 on failure.
  int FileExperiment(int mode, QString path, int flag, int kind);
  int FileBinaryExperiment(QString path, int save, int kind);
  int FileUnicodeExperiment(QString path, int save, int kind);
  // The current experiment; kind not 0 separates by commas, 0 by tabs.
  int ExportTextExperiment(QString path, int flag, int kind);

  // ---- Receive threads and device control --------------------------------------------
  // Starts the five receive threads (once: a further call changes nothing) and has the
  // windows half create the modeless windows for `owner`.
  void SetParentWnd(QWidget* owner);
  // Destroys the modeless windows, closes the interface ports and the USB modules, and
  // stops, awaits and deletes the receive threads.
  void FreeParentWnd();
  // The receive threads by kind; null when the thread does not exist.
  CMyReceiveCom* ComThread() const;
  CMyReceiveUSB* UsbThread() const;
  CMyReceiveGPS* GpsThread() const;
  // Every receive thread's passes held off while the returned locks live.
  std::vector<std::unique_lock<std::mutex>> HoldReceivePasses() const;

  // Opening and closing devices by kind. An open reports 1 only when the device opened.
  int OpenDevice(int kind, int slot, int port, int baud, QString text1, int int1, QString text2, QString text3,
                 int int2, int int3, int int4, float value);
  int OpenInterface(int slot, int port, int baud);
  void CloseInterface(int slot);
  int OpenUSBSensor();
  void CloseUSBSensor();
  int OpenNetworkLogger(int slot, int port, QString address, int kind);
  int OpenVirtualInput(QString text1, QString text2, QString text3, int int1, int int2, int int3, float value);
  int OpenGPS(int port, int baud);
  void CloseGPS();
  void CloseDevice(int kind, int slot);
  int CloseAllDevice();
  // Interface ports present: mode 1 the GPS receivers, any other mode the interfaces.
  int CountDevicePorts(int mode);

  // Settings and measurement of one device; kind 0 (and any kind outside 1 to 4) is the
  // serial interface of `slot`.
  void ZeroSettingMode(int kind, int slot, int on);
  // What became of the command or the calibration: a USB calibration that cannot be
  // computed from its points sends nothing; one that no module took was not delivered.
  ZeroResult SetZeroValue(int kind, int slot, int channel, int flag, float value);
  // Point `point` of a USB calibration: the reference and the channel's value now.
  void SetZeroS(int channel, int point, float reference);
  void SetRangeSetting(int kind, int slot, int count, const int* codes);
  void SetDigitalControl(int kind, int slot, int bits);
  void SetDigitalMode(int kind, int slot, int value, int type);
  void SettingDigital(int kind, int slot, int code, int count);
  void SetScopeMode(int first, int slot, int on);
  void ClearExperimentBuffer(int kind, int slot);
  void StartDevice(int kind, int slot, int flag);
  void PauseDevice(int kind, int slot, int word);
  void StopDevice(int kind, int slot, int flag);
  void EventCheck(int kind, int slot);
  void StartScope(int kind, int slot);
  void StopScope(int kind, int slot);
  void SetScopeInterval(int kind, int slot, int value);
  // Logger memory of the interface of `slot` (flag set: the Mirel form); every kind but
  // 1, 2 and 3 reaches the serial interface.
  void ShowMemoryInfo(int flag, int slot, int kind);
  void StopMemoryData(int flag, int slot, int kind);
  // All devices at once; StartAllDevice gives the USB start's result when it ran.
  int StartAllDevice(int flag);
  void PauseAllDevice();
  void StopAllDevice(int flag);
  void AllEventCheck();

  // ---- Dialogs and the modeless windows -----------------------------------------------
  // Each modal launcher runs its dialog on the GUI thread through the installed dialog
  // factory; off the GUI thread, without an application object or without a factory no
  // dialog runs and the launcher gives its cancelled result. Outputs are copied back only
  // after OK; a null output pointer gives the failure result without running the dialog.
  int ProjectManager(QWidget* parent);
  int InterfaceUpgrade(QWidget* parent, int port, int modeFlag, QString firmwarePath, QString patchPath, int word);
  int SettingRange(QWidget* parent, int value, float* minimum, float* maximum, QString text1, QString text2);
  int SetRecordDisplay(QWidget* parent, int x, int y, int* flags);
  int SetSaveFlag(QWidget* parent);
  int SetGraphProperty(QWidget* parent, int* properties, int word);
  int SetDragFormula(QWidget* parent, int* values, int word);
  // The dialog's output text; empty when cancelled.
  QString PrintMyPreview(QWidget* parent, QString text);
  int SetFormulaSel(QWidget* parent, int* value1, int* value2, QString* text1, QString* text2);
  void CameraManager(QWidget* parent);
  void ReplayControl(QWidget* parent);
  void MessageDialog(QWidget* parent, int value1, int value2, QString line1, QString line2, QString line3);
  // The dialog's title text; empty when cancelled.
  QString SetTitleDialog(QWidget* parent, QString title);
  int ChangeLanguage(QWidget* parent);
  int AddData(QWidget* parent);
  int OpenDeviceManager(QWidget* parent, int kind);
  static int SetObjectProperty(int, int, int) { return -1; }
  int ConnectDevice(int tab);
  int DataManager();
  int ConnectGPS();
  // The modeless window of `kind`, or null when it does not exist (or went with its owner).
  ModelessWindow* ModelessWindowOf(int kind) const;

  std::vector<std::unique_ptr<ReceiveThreadEntry>>& ReceiveThreads() { return receiveThreads_; }
  std::vector<std::unique_ptr<ModelessWindowEntry>>& ModelessWindows() { return modelessWindows_; }

 private:
  struct StringTable;

  std::shared_ptr<const StringTable> CurrentTable() const;
  void InstallTable(std::shared_ptr<const StringTable> table);
  void BuildRecords();
  void FreeRecords();

  LibraryBuffer* buffer_ = nullptr;
  // The buffer whose records a start built, until FreeTessaro frees them.
  LibraryBuffer* started_ = nullptr;
  std::vector<std::unique_ptr<ResourceListItem>> languages_;
  // The string table is replaced whole while other threads may look texts up.
  mutable std::mutex tableMutex_;
  std::shared_ptr<const StringTable> table_;
  // Guards the pictures' decoding at their first use.
  mutable std::mutex imagesMutex_;
  std::vector<std::unique_ptr<ImageListItem>> images_;
  std::vector<std::unique_ptr<SensorListItem>> sensors_;
  std::vector<std::unique_ptr<ProjectListItem>> projects_;
  std::vector<std::unique_ptr<ReceiveThreadEntry>> receiveThreads_;
  std::vector<std::unique_ptr<ModelessWindowEntry>> modelessWindows_;
  // What the library installed itself (a test's doubles are left alone).
  MessageService* ownMessages_ = nullptr;
  DialogFactory* ownFactory_ = nullptr;
  std::atomic<int> experimentListChanges_{0};
};

// The one application object of the library.
CTessaroApp& TheApp();

}  // namespace tessaro
