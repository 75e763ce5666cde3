#pragma once
// The library's exported interface: plain functions named My plus a phrase, each a thin
// entry into one operation of the application object, plus the shared records of
// Records.h that the host reads and writes in place. No exception leaves an export.
#include <QString>

#include <cstdint>

#include "tessaro/Records.h"

#define TESSARO_API extern "C" __attribute__((visibility("default")))

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

// Library start and stop, buffers, languages and resources.
TESSARO_API int MyGetLibraryVersion();
TESSARO_API void MySetLibraryBuffer(tessaro::LibraryBuffer* buffer);
TESSARO_API int MyInitialTessaro(QString baseFolder, int languageId);
TESSARO_API void MyFreeTessaro();
TESSARO_API int MyLoadResourceString(QString folder, int languageId);
TESSARO_API int MyGetResourceString(QString* out, int kind, int section, int item, QString defaultText);
TESSARO_API int MyImagePath(QString* out, int group, int index);

// Experiment files: mode 0 the binary file, 1 the Unicode text file, 2 the separated
// export; the file operation's result.
TESSARO_API int MyFileExperiment(int mode, QString path, int saveFlag, int fileKind);

// Experiments, information, sensors, analysis data, analyses; formula evaluation.
TESSARO_API int MySetCurrentExperiment(const int* channelOrder, int kind, int removeFlag);
TESSARO_API int MyModifyCurrentExperiment(int livePosition, int kind, int slot);
TESSARO_API void MyClearCurrentBuffer();
TESSARO_API int MyAddExperiment(int stopCount, QString name);
TESSARO_API void MyAddExperimentInfo(int experiment);
TESSARO_API void MyAddSensor(int experiment, int stopCount);
TESSARO_API void MyAddAnalysisData(int experiment, int sensor, int int1, int int2, int int3, float float1,
                                   float float2, float value, const char16_t* text1, const char16_t* text2);
TESSARO_API void MyAddAnalysis(int experiment, int sensor, int word, int first, int last, const char16_t* name,
                               const char16_t* formula, int coefficientCount, const float* coefficients,
                               float parameter1, float parameter2, int parameter3);
TESSARO_API void MyModifyExperiment(int experiment, int what, int position, int word, int stopCount, QString text1,
                                    QString text2, QString text3, QString text4, int word2);
TESSARO_API void MyModifyExperimentInfo(int experiment, int position, int stopCount);
TESSARO_API void MyModifySensor(int experiment, int position, int stopCount);
TESSARO_API void MyModifyAnalysisData(int experiment, int sensor, int position, int int1, int int2, int int3,
                                      float float1, float float2, float value, const char16_t* text1,
                                      const char16_t* text2);
TESSARO_API int MyRemoveExperiment(int experiment);
TESSARO_API void MyRemoveExperimentInfo(int experiment, int position);
TESSARO_API void MyRemoveSensor(int experiment, int position);
TESSARO_API void MyRemoveAnalysisData(int experiment, int sensor, int position);
TESSARO_API void MyRemoveAnalysis(int experiment, int sensor, int position);
TESSARO_API void MyClearExperiment();
TESSARO_API void MyClearExperimentInfo(int experiment);
TESSARO_API void MyClearSensor(int experiment);
TESSARO_API void MyClearAnalysisData(int experiment, int sensor);
TESSARO_API void MyClearAnalysis(int experiment, int sensor);
TESSARO_API float MyEvaldataValue(int experiment, int sensor, int analysis, float x, int mode, const float* pair,
                                  float divisor);

// Pages and view objects.
TESSARO_API int MyAddMyPage(const char16_t* name, int word1, int word2);
TESSARO_API int MyRemoveMyPage(int page);
TESSARO_API void MyClearMyPage();
TESSARO_API int MyAddViewObject(int page, int kind, int length, const std::uint8_t* block);
TESSARO_API void MyModifyViewObject(int page, int object, int kind, int length, const std::uint8_t* block, int state,
                                    int tag);
TESSARO_API void MyRemoveViewObject(int page, int object);
TESSARO_API void MyClearViewObject(int page);

// Fits, statistics and analyses.
TESSARO_API void MyModifyAnalysis(int experiment, int sensor, int analysis, int kind, int first, int last,
                                  const char16_t* name, const char16_t* formula, int coefficientCount, int reserved,
                                  float parameter1, float parameter2, float parameter3, float interval);
TESSARO_API int MyLinearSquaresFit(int first, int last, int count, float* results, const float* values);
TESSARO_API int MyPolynomialFit(int order, int first, int last, int count, float* results, const float* values);
TESSARO_API int MyDerivativeFit(int first, int last, int count, float* results, const float* values);
TESSARO_API int MyExponentialFit(int first, int last, int count, float* results, const float* values);
TESSARO_API int MyQuadraticFit(int first, int last, int count, float* results, const float* values);
TESSARO_API int MyStatisticsData(float interval, int first, int last, int count, float* results, const float* values);
TESSARO_API int MyVelocityData(int first, int last, int count, float* results, const float* values);
TESSARO_API int MyBloodPressureData(float interval, int first, int last, int count, float* results,
                                    const float* values);

// Receive threads and device control. The owner window is the host's frame window; the
// library's threads and windows live from MySetParentWnd to MyFreeParentWnd. Device kinds:
// 0 serial interface, 1 USB sensors, 2 network logger, 3 GPS, 4 virtual input.
TESSARO_API void MySetParentWnd(QWidget* owner);
TESSARO_API void MyFreeParentWnd();
TESSARO_API int MyOpenDevice(int kind, int slot, int port, int baud, QString text1, int int1, QString text2,
                             QString text3, int int2, int int3, int int4, float value);
TESSARO_API void MyCloseDevice(int kind, int slot);
TESSARO_API int MyCloseAllDevice();
TESSARO_API void MyZeroSettingMode(int kind, int slot, int on);
TESSARO_API void MySetZeroValue(int kind, int slot, int channel, int flag, float value);
TESSARO_API void MySetZeroS(int channel, int point, float reference);
TESSARO_API void MySetRangeSetting(int kind, int slot, int count, int* codes);
TESSARO_API void MySetDigitalControl(int kind, int slot, int bits);
TESSARO_API void MySetDigitalMode(int kind, int slot, int value, int type);
TESSARO_API void MySettingDigital(int kind, int slot, int code, int count);
TESSARO_API void MySetScopeMode(int first, int slot, int on);
TESSARO_API void MyClearExperimentBuffer(int kind, int slot);
TESSARO_API void MyStartDevice(int kind, int slot, int flag);
TESSARO_API void MyPauseDevice(int kind, int slot, int word);
TESSARO_API void MyStopDevice(int kind, int slot, int flag);
TESSARO_API void MyEventCheck(int kind, int slot);
TESSARO_API void MyStartScope(int kind, int slot);
TESSARO_API void MyStopScope(int kind, int slot);
// The interface's logger memory: flag 1 asks a Mirel for its recording, 0 lists a Tarn's
// memory; the transfer runs on the receive thread. MyStopMemoryData abandons it.
TESSARO_API void MyShowMemoryInfo(int flag, int slot, int kind);
TESSARO_API void MyStopMemoryData(int flag, int slot, int kind);
TESSARO_API void MyStartAllDevice(int flag);
TESSARO_API void MyPauseAllDevice();
TESSARO_API void MyStopAllDevice(int flag);
TESSARO_API void MyAllEventCheck();
TESSARO_API void MySetScopeInterval(int kind, int slot, int value);

// Dialogs and windows of the library. Each modal one runs on the host's GUI thread with
// the given window as owner (null: none) and copies its outputs back only after OK;
// the device manager, data manager and GPS viewer live from MySetParentWnd to
// MyFreeParentWnd and are only shown here.
TESSARO_API int MyChangeLanguage(QWidget* parent);
TESSARO_API int MyProjectManager(QWidget* parent);
TESSARO_API int MyAddData(QWidget* parent);
TESSARO_API int MyInterfaceUpgrade(QWidget* parent, int port, int modeFlag, QString firmwarePath, QString patchPath,
                                   int word);
TESSARO_API int MyOpenDeviceManager(QWidget* parent, int kind);
TESSARO_API int MyConnectDevice(int tab);
TESSARO_API int MyDataManager();
TESSARO_API int MySetObjectProperty(int value1, int value2, int value3);
TESSARO_API int MySettingRange(QWidget* parent, int value, float* minimum, float* maximum, QString text1,
                               QString text2);
TESSARO_API int MySetRecordDisplay(QWidget* parent, int x, int y, int* flags);
TESSARO_API int MySetSaveFlag(QWidget* parent);
TESSARO_API int MySetGraphProperty(QWidget* parent, int* properties, int word);
TESSARO_API int MySetDragFormula(QWidget* parent, int* values, int word);
TESSARO_API int MyPrintMyPreview(QWidget* parent, QString text, QString* out);
// value1 is the position 0-9 in the dialog's list of kinds (0 linear, 1 derivative,
// 2 exponential, 3 quadratic, 4-7 polynomial of order 3 to 6, 8 velocity:acceleration,
// 9 blood pressure), not an analysis kind of MyAddAnalysis; value2 the coefficient count,
// text1 the name, text2 the formula.
TESSARO_API int MySetFormulaSel(QWidget* parent, int* value1, int* value2, QString* text1, QString* text2);
TESSARO_API void MyCameraManager(QWidget* parent);
TESSARO_API void MyReplayControl(QWidget* parent);
TESSARO_API void MyMessageDialog(QWidget* parent, int value1, int value2, QString line1, QString line2,
                                 QString line3);
TESSARO_API int MySetTitleDialog(QWidget* parent, QString* out, QString title);
TESSARO_API int MyConnectGPS();
