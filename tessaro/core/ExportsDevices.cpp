// The exports of the receive threads and the device control: each runs one operation of
// the application object and lets no exception out.
#include "tessaro/Tessaro.h"

#include <utility>

#include "tessaro/core/ExportGuard.h"
#include "tessaro/core/TessaroApp.h"

using tessaro::Guarded;
using tessaro::TheApp;

TESSARO_API void MySetParentWnd(QWidget* owner) {
  Guarded([&] { TheApp().SetParentWnd(owner); });
}

TESSARO_API void MyFreeParentWnd() {
  Guarded([&] { TheApp().FreeParentWnd(); });
}

TESSARO_API int MyOpenDevice(int kind, int slot, int port, int baud, QString text1, int int1, QString text2,
                             QString text3, int int2, int int3, int int4, float value) {
  return Guarded(0, [&] {
    return TheApp().OpenDevice(kind, slot, port, baud, std::move(text1), int1, std::move(text2), std::move(text3),
                               int2, int3, int4, value);
  });
}

TESSARO_API void MyCloseDevice(int kind, int slot) {
  Guarded([&] { TheApp().CloseDevice(kind, slot); });
}

TESSARO_API int MyCloseAllDevice() {
  return Guarded(0, [&] { return TheApp().CloseAllDevice(); });
}

TESSARO_API void MyZeroSettingMode(int kind, int slot, int on) {
  Guarded([&] { TheApp().ZeroSettingMode(kind, slot, on); });
}

TESSARO_API void MySetZeroValue(int kind, int slot, int channel, int flag, float value) {
  Guarded([&] { TheApp().SetZeroValue(kind, slot, channel, flag, value); });
}

TESSARO_API void MySetZeroS(int channel, int point, float reference) {
  Guarded([&] { TheApp().SetZeroS(channel, point, reference); });
}

TESSARO_API void MySetRangeSetting(int kind, int slot, int count, int* codes) {
  Guarded([&] { TheApp().SetRangeSetting(kind, slot, count, codes); });
}

TESSARO_API void MySetDigitalControl(int kind, int slot, int bits) {
  Guarded([&] { TheApp().SetDigitalControl(kind, slot, bits); });
}

TESSARO_API void MySetDigitalMode(int kind, int slot, int value, int type) {
  Guarded([&] { TheApp().SetDigitalMode(kind, slot, value, type); });
}

TESSARO_API void MySettingDigital(int kind, int slot, int code, int count) {
  Guarded([&] { TheApp().SettingDigital(kind, slot, code, count); });
}

TESSARO_API void MySetScopeMode(int first, int slot, int on) {
  Guarded([&] { TheApp().SetScopeMode(first, slot, on); });
}

TESSARO_API void MyClearExperimentBuffer(int kind, int slot) {
  Guarded([&] { TheApp().ClearExperimentBuffer(kind, slot); });
}

TESSARO_API void MyStartDevice(int kind, int slot, int flag) {
  Guarded([&] { TheApp().StartDevice(kind, slot, flag); });
}

TESSARO_API void MyPauseDevice(int kind, int slot, int word) {
  Guarded([&] { TheApp().PauseDevice(kind, slot, word); });
}

TESSARO_API void MyStopDevice(int kind, int slot, int flag) {
  Guarded([&] { TheApp().StopDevice(kind, slot, flag); });
}

TESSARO_API void MyEventCheck(int kind, int slot) {
  Guarded([&] { TheApp().EventCheck(kind, slot); });
}

TESSARO_API void MyStartScope(int kind, int slot) {
  Guarded([&] { TheApp().StartScope(kind, slot); });
}

TESSARO_API void MyStopScope(int kind, int slot) {
  Guarded([&] { TheApp().StopScope(kind, slot); });
}

TESSARO_API void MyShowMemoryInfo(int flag, int slot, int kind) {
  Guarded([&] { TheApp().ShowMemoryInfo(flag, slot, kind); });
}

TESSARO_API void MyStopMemoryData(int flag, int slot, int kind) {
  Guarded([&] { TheApp().StopMemoryData(flag, slot, kind); });
}

TESSARO_API void MyStartAllDevice(int flag) {
  Guarded([&] { TheApp().StartAllDevice(flag); });
}

TESSARO_API void MyPauseAllDevice() {
  Guarded([&] { TheApp().PauseAllDevice(); });
}

TESSARO_API void MyStopAllDevice(int flag) {
  Guarded([&] { TheApp().StopAllDevice(flag); });
}

TESSARO_API void MyAllEventCheck() {
  Guarded([&] { TheApp().AllEventCheck(); });
}

TESSARO_API void MySetScopeInterval(int kind, int slot, int value) {
  Guarded([&] { TheApp().SetScopeInterval(kind, slot, value); });
}
