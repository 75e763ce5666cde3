// The exports of the library's dialogs and modeless windows.
#include "tessaro/Tessaro.h"

#include "tessaro/core/ExportGuard.h"
#include "tessaro/core/TessaroApp.h"

using tessaro::Guarded;
using tessaro::TheApp;

TESSARO_API int MyChangeLanguage(QWidget* parent) {
  return Guarded(0, [&] { return TheApp().ChangeLanguage(parent); });
}

TESSARO_API int MyProjectManager(QWidget* parent) {
  return Guarded(0, [&] { return TheApp().ProjectManager(parent); });
}

TESSARO_API int MyAddData(QWidget* parent) {
  return Guarded(0, [&] { return TheApp().AddData(parent); });
}

TESSARO_API int MyInterfaceUpgrade(QWidget* parent, int port, int modeFlag, QString firmwarePath, QString patchPath,
                                   int word) {
  return Guarded(0, [&] {
    return TheApp().InterfaceUpgrade(parent, port, modeFlag, std::move(firmwarePath), std::move(patchPath), word);
  });
}

TESSARO_API int MyOpenDeviceManager(QWidget* parent, int kind) {
  return Guarded(-1, [&] { return TheApp().OpenDeviceManager(parent, kind); });
}

TESSARO_API int MyConnectDevice(int tab) {
  return Guarded(0, [&] { return TheApp().ConnectDevice(tab); });
}

TESSARO_API int MyDataManager() {
  return Guarded(0, [&] { return TheApp().DataManager(); });
}

TESSARO_API int MySetObjectProperty(int value1, int value2, int value3) {
  return tessaro::CTessaroApp::SetObjectProperty(value1, value2, value3);
}

TESSARO_API int MySettingRange(QWidget* parent, int value, float* minimum, float* maximum, QString text1,
                               QString text2) {
  return Guarded(0, [&] {
    return TheApp().SettingRange(parent, value, minimum, maximum, std::move(text1), std::move(text2));
  });
}

TESSARO_API int MySetRecordDisplay(QWidget* parent, int x, int y, int* flags) {
  return Guarded(0, [&] { return TheApp().SetRecordDisplay(parent, x, y, flags); });
}

TESSARO_API int MySetSaveFlag(QWidget* parent) {
  return Guarded(-1, [&] { return TheApp().SetSaveFlag(parent); });
}

TESSARO_API int MySetGraphProperty(QWidget* parent, int* properties, int word) {
  return Guarded(0, [&] { return TheApp().SetGraphProperty(parent, properties, word); });
}

TESSARO_API int MySetDragFormula(QWidget* parent, int* values, int word) {
  return Guarded(0, [&] { return TheApp().SetDragFormula(parent, values, word); });
}

TESSARO_API int MyPrintMyPreview(QWidget* parent, QString text, QString* out) {
  return Guarded(0, [&] {
    if (out == nullptr) return 0;
    QString result = TheApp().PrintMyPreview(parent, std::move(text));
    if (result.isEmpty()) return 0;
    *out = std::move(result);
    return 1;
  });
}

TESSARO_API int MySetFormulaSel(QWidget* parent, int* value1, int* value2, QString* text1, QString* text2) {
  return Guarded(0, [&] { return TheApp().SetFormulaSel(parent, value1, value2, text1, text2); });
}

TESSARO_API void MyCameraManager(QWidget* parent) {
  Guarded([&] { TheApp().CameraManager(parent); });
}

TESSARO_API void MyReplayControl(QWidget* parent) {
  Guarded([&] { TheApp().ReplayControl(parent); });
}

TESSARO_API void MyMessageDialog(QWidget* parent, int value1, int value2, QString line1, QString line2,
                                 QString line3) {
  Guarded([&] {
    TheApp().MessageDialog(parent, value1, value2, std::move(line1), std::move(line2), std::move(line3));
  });
}

TESSARO_API int MySetTitleDialog(QWidget* parent, QString* out, QString title) {
  return Guarded(0, [&] {
    if (out == nullptr) return 0;
    QString result = TheApp().SetTitleDialog(parent, std::move(title));
    if (result.isEmpty()) return 0;
    *out = std::move(result);
    return 1;
  });
}

TESSARO_API int MyConnectGPS() {
  return Guarded(0, [&] { return TheApp().ConnectGPS(); });
}
