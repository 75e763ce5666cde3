// The one place where the logger names the library's exports.
#include "quillet/TessaroExports.h"

#include "tessaro/Tessaro.h"

namespace quillet {

// The leading :: is what reaches the library. Inside a member of the same name, an unqualified
// call would find the member itself and recurse without end. The same holds for each forwarder
// below.
void LinkedTessaroExports::MySetLibraryBuffer(tessaro::LibraryBuffer* buffer) { ::MySetLibraryBuffer(buffer); }
// The string is taken by value, so the move gives away this wrapper's own parameter and leaves a
// string the caller passed by name as it was.
int LinkedTessaroExports::MyInitialTessaro(QString baseFolder, int languageId) {
  return ::MyInitialTessaro(std::move(baseFolder), languageId);
}
void LinkedTessaroExports::MyFreeTessaro() { ::MyFreeTessaro(); }
void LinkedTessaroExports::MySetParentWnd(QWidget* owner) { ::MySetParentWnd(owner); }
void LinkedTessaroExports::MyFreeParentWnd() { ::MyFreeParentWnd(); }
// The out pointer goes on unchecked, so any rule about null is the library's. The returned int is
// likewise passed back as it came.
int LinkedTessaroExports::MyGetResourceString(QString* out, int kind, int section, int item, QString defaultText) {
  return ::MyGetResourceString(out, kind, section, item, std::move(defaultText));
}
int LinkedTessaroExports::MyFileExperiment(int mode, QString path, int saveFlag, int fileKind) {
  return ::MyFileExperiment(mode, std::move(path), saveFlag, fileKind);
}
void LinkedTessaroExports::MyCloseDevice(int kind, int slot) { ::MyCloseDevice(kind, slot); }
void LinkedTessaroExports::MyClearCurrentBuffer() { ::MyClearCurrentBuffer(); }
int LinkedTessaroExports::MyAddExperiment(int stopCount, QString name) {
  return ::MyAddExperiment(stopCount, std::move(name));
}
void LinkedTessaroExports::MyAddExperimentInfo(int experiment) { ::MyAddExperimentInfo(experiment); }
// The position sits between the experiment and the stop count, whereas MyAddExperimentInfo takes
// the experiment alone and MyAddExperiment starts with the stop count. All are plain ints, so a
// swapped pair still compiles.
void LinkedTessaroExports::MyModifyExperimentInfo(int experiment, int position, int stopCount) {
  ::MyModifyExperimentInfo(experiment, position, stopCount);
}
void LinkedTessaroExports::MyAddSensor(int experiment, int stopCount) { ::MyAddSensor(experiment, stopCount); }
void LinkedTessaroExports::MyModifySensor(int experiment, int position, int stopCount) {
  ::MyModifySensor(experiment, position, stopCount);
}
void LinkedTessaroExports::MyClearExperiment() { ::MyClearExperiment(); }
void LinkedTessaroExports::MyClearExperimentBuffer(int kind, int slot) { ::MyClearExperimentBuffer(kind, slot); }
// Slot comes before kind here and in MyStopMemoryData, but after it in MyCloseDevice and
// MyClearExperimentBuffer. Kind 1, slot 2 is thus (flag, 2, 1) here and (1, 2) there, and the
// compiler can't tell a mix-up.
void LinkedTessaroExports::MyShowMemoryInfo(int flag, int slot, int kind) { ::MyShowMemoryInfo(flag, slot, kind); }
void LinkedTessaroExports::MyStopMemoryData(int flag, int slot, int kind) { ::MyStopMemoryData(flag, slot, kind); }
void LinkedTessaroExports::MyStartAllDevice(int flag) { ::MyStartAllDevice(flag); }
void LinkedTessaroExports::MyPauseAllDevice() { ::MyPauseAllDevice(); }
void LinkedTessaroExports::MyStopAllDevice(int flag) { ::MyStopAllDevice(flag); }
void LinkedTessaroExports::MyAllEventCheck() { ::MyAllEventCheck(); }
int LinkedTessaroExports::MyChangeLanguage(QWidget* parent) { return ::MyChangeLanguage(parent); }
int LinkedTessaroExports::MyOpenDeviceManager(QWidget* parent, int kind) {
  return ::MyOpenDeviceManager(parent, kind);
}
int LinkedTessaroExports::MyConnectDevice(int tab) { return ::MyConnectDevice(tab); }
// Both float pointers are handed through, so what the library writes lands straight in the
// caller's variables; no order or range is checked on the way.
int LinkedTessaroExports::MySettingRange(QWidget* parent, int value, float* minimum, float* maximum, QString text1,
                                         QString text2) {
  return ::MySettingRange(parent, value, minimum, maximum, std::move(text1), std::move(text2));
}
int LinkedTessaroExports::MySetSaveFlag(QWidget* parent) { return ::MySetSaveFlag(parent); }
int LinkedTessaroExports::MyPrintMyPreview(QWidget* parent, QString text, QString* out) {
  return ::MyPrintMyPreview(parent, std::move(text), out);
}
void LinkedTessaroExports::MyCameraManager(QWidget* parent) { ::MyCameraManager(parent); }
void LinkedTessaroExports::MyReplayControl(QWidget* parent) { ::MyReplayControl(parent); }
void LinkedTessaroExports::MyMessageDialog(QWidget* parent, int value1, int value2, QString line1, QString line2,
                                           QString line3) {
  ::MyMessageDialog(parent, value1, value2, std::move(line1), std::move(line2), std::move(line3));
}
// Passing one string both as title and, by address, as out is fine at this layer: the title
// parameter is a separate object, made before the call, so a write through out does not change it.
int LinkedTessaroExports::MySetTitleDialog(QWidget* parent, QString* out, QString title) {
  return ::MySetTitleDialog(parent, out, std::move(title));
}

// Built on the first call and shared by every later one; the language makes that first
// construction happen once even with several threads. Callers get the TessaroExports type and need
// not name the linked one.
TessaroExports& LinkedTessaro() {
  static LinkedTessaroExports exports;
  return exports;
}

}  // namespace quillet
