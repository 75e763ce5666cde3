#pragma once
// The logger's shared state: the library buffer that host, library, receive threads and
// dialogs exchange every flag, count and event code through, the version text, the one
// thin wrapper per export the logger calls, and the value-to-pixel helpers of the view.
// The program's object is a static that exists before the library starts and after it is
// freed (Global()); tests make their own with a scripted library.
#include <QString>

#include "quillet/CurveSummaries.h"
#include "quillet/TessaroExports.h"
#include "tessaro/Records.h"

namespace quillet {

class CMyGlobal {
 public:
  explicit CMyGlobal(TessaroExports& library = LinkedTessaro());
  CMyGlobal(const CMyGlobal&) = delete;
  CMyGlobal& operator=(const CMyGlobal&) = delete;

  // Product version and revision, as the update announcer reads them.
  const char16_t* VersionText = u"3.0|0.9";
  tessaro::LibraryBuffer Buffer;

  TessaroExports& Library() const { return library_; }

  // The graph's sample summaries; the wrappers that may rewrite or replace experiments
  // mark the store changed.
  CurveSummaries Summaries;

  // ---- The wrappers, arguments passed through unchanged.
  void MySetLibraryBuffer(tessaro::LibraryBuffer* buffer);
  int MyInitialTessaro(QString baseFolder, int languageId);
  void MyFreeTessaro();
  void MySetParentWnd(QWidget* owner);
  void MyFreeParentWnd();
  // The string, or the default when the key is absent; empty when both are.
  QString MyGetResourceString(int kind, int section, int item, QString defaultText);
  int MyFileExperiment(int mode, QString path, int saveFlag, int fileKind);
  void MyCloseDevice(int kind, int slot);
  void MyClearCurrentBuffer();
  int MyAddExperiment(int stopCount, QString name);
  void MyAddExperimentInfo(int experiment);
  void MyModifyExperimentInfo(int experiment, int position, int stopCount);
  void MyAddSensor(int experiment, int stopCount);
  void MyModifySensor(int experiment, int position, int stopCount);
  void MyClearExperiment();
  void MyClearExperimentBuffer(int kind, int slot);
  void MyShowMemoryInfo(int flag, int slot, int kind);
  void MyStopMemoryData(int flag, int slot, int kind);
  void MyStartAllDevice(int flag);
  void MyPauseAllDevice();
  void MyStopAllDevice(int flag);
  void MyAllEventCheck();
  int MyChangeLanguage(QWidget* parent);
  int MyOpenDeviceManager(QWidget* parent, int kind);
  int MyConnectDevice(int tab);
  int MySettingRange(QWidget* parent, int value, float* minimum, float* maximum, QString text1, QString text2);
  int MySetSaveFlag(QWidget* parent);
  // The report text when the preview ended with one, else empty.
  QString MyPrintMyPreview(QWidget* parent, QString path);
  void MyCameraManager(QWidget* parent);
  void MyReplayControl(QWidget* parent);
  void MyMessageDialog(QWidget* parent, int value1, int value2, QString line1, QString line2, QString line3);
  // Whatever the dialog wrote into the out text (empty when it wrote nothing).
  QString MySetTitleDialog(QWidget* parent, QString title);

  // ---- The view's helpers; they keep no state.
  // An axis label for sample `value` at `interval` tenths of a millisecond (flag 0).
  static QString FormatTimeValue(int value, float interval, int flag);
  // Equal bounds or a NaN give the low output; results are clamped to the int range.
  static int MapValueToPixel(float valueLow, float valueHigh, int pixelLow, int pixelHigh, float value);
  static float MapPixelToValue(int pixelLow, int pixelHigh, float valueLow, float valueHigh, int pixel);
  static int MapPixelToSample(int pixelLow, int pixelHigh, int sampleLow, int sampleHigh, int pixel);

 private:
  TessaroExports& library_;
};

// The program's object.
CMyGlobal& Global();

}  // namespace quillet
