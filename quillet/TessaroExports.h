/*
 * Declares an abstract class with one pure virtual method per library call, and a concrete
 * subclass that overrides each of them. Code written against the base reaches whichever binding it
 * was handed through virtual dispatch, and LinkedTessaro() hands out the program's binding by
 * reference, so its callers have nothing to delete. Neither class declares a data member. A new
 * call has to be declared in both classes and in every other concrete subclass, since one pure
 * virtual left without an override makes a class abstract and impossible to instantiate.
 */
#pragma once
// The 32 exports of the library that the logger calls, behind one small interface: the
// program binds them to the library (LinkedTessaro), tests bind a subclass that scripts
// the dialogs over the real store. Names, argument orders and results are the exports'.
#include <QString>

#include "tessaro/Records.h"

// These macros put the forward declaration into Qt's own namespace when Qt is built with one; a
// bare declaration would then name a different class. Declaring is enough here because only
// pointers to QWidget are used.
QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace quillet {

class TessaroExports {
 public:
  // Virtual, so that deleting a subclass object through a TessaroExports pointer runs the
  // subclass's destructor too.
  virtual ~TessaroExports() = default;

  virtual void MySetLibraryBuffer(tessaro::LibraryBuffer* buffer) = 0;
  // QString is implicitly shared, so passing it by value copies a reference and not the
  // characters.
  virtual int MyInitialTessaro(QString baseFolder, int languageId) = 0;
  virtual void MyFreeTessaro() = 0;
  virtual void MySetParentWnd(QWidget* owner) = 0;
  virtual void MyFreeParentWnd() = 0;
  virtual int MyGetResourceString(QString* out, int kind, int section, int item, QString defaultText) = 0;
  virtual int MyFileExperiment(int mode, QString path, int saveFlag, int fileKind) = 0;
  virtual void MyCloseDevice(int kind, int slot) = 0;
  virtual void MyClearCurrentBuffer() = 0;
  // The stop count comes first here, but last in the three calls below that also take an
  // experiment.
  virtual int MyAddExperiment(int stopCount, QString name) = 0;
  virtual void MyAddExperimentInfo(int experiment) = 0;
  virtual void MyModifyExperimentInfo(int experiment, int position, int stopCount) = 0;
  virtual void MyAddSensor(int experiment, int stopCount) = 0;
  virtual void MyModifySensor(int experiment, int position, int stopCount) = 0;
  virtual void MyClearExperiment() = 0;
  virtual void MyClearExperimentBuffer(int kind, int slot) = 0;
  // The order is flag, slot, kind, whereas MyCloseDevice and MyClearExperimentBuffer take kind
  // before slot. All are plain ints, so swapped arguments compile without a warning.
  virtual void MyShowMemoryInfo(int flag, int slot, int kind) = 0;
  virtual void MyStopMemoryData(int flag, int slot, int kind) = 0;
  virtual void MyStartAllDevice(int flag) = 0;
  virtual void MyPauseAllDevice() = 0;
  virtual void MyStopAllDevice(int flag) = 0;
  virtual void MyAllEventCheck() = 0;
  virtual int MyChangeLanguage(QWidget* parent) = 0;
  virtual int MyOpenDeviceManager(QWidget* parent, int kind) = 0;
  virtual int MyConnectDevice(int tab) = 0;
  // The two float pointers are neighbours of one type, as are the two texts, so the compiler can't
  // catch a swapped pair.
  virtual int MySettingRange(QWidget* parent, int value, float* minimum, float* maximum, QString text1,
                             QString text2) = 0;
  virtual int MySetSaveFlag(QWidget* parent) = 0;
  // The text precedes the QString pointer here; MySetTitleDialog takes them the other way round.
  virtual int MyPrintMyPreview(QWidget* parent, QString text, QString* out) = 0;
  virtual void MyCameraManager(QWidget* parent) = 0;
  virtual void MyReplayControl(QWidget* parent) = 0;
  virtual void MyMessageDialog(QWidget* parent, int value1, int value2, QString line1, QString line2,
                               QString line3) = 0;
  virtual int MySetTitleDialog(QWidget* parent, QString* out, QString title) = 0;
};

// Every call goes to the library's export of the same name.
class LinkedTessaroExports : public TessaroExports {
 public:
  // With override on each declaration, a signature changed in the base alone fails to compile
  // instead of quietly becoming a separate method.
  void MySetLibraryBuffer(tessaro::LibraryBuffer* buffer) override;
  int MyInitialTessaro(QString baseFolder, int languageId) override;
  void MyFreeTessaro() override;
  void MySetParentWnd(QWidget* owner) override;
  void MyFreeParentWnd() override;
  int MyGetResourceString(QString* out, int kind, int section, int item, QString defaultText) override;
  int MyFileExperiment(int mode, QString path, int saveFlag, int fileKind) override;
  void MyCloseDevice(int kind, int slot) override;
  void MyClearCurrentBuffer() override;
  int MyAddExperiment(int stopCount, QString name) override;
  void MyAddExperimentInfo(int experiment) override;
  void MyModifyExperimentInfo(int experiment, int position, int stopCount) override;
  void MyAddSensor(int experiment, int stopCount) override;
  void MyModifySensor(int experiment, int position, int stopCount) override;
  void MyClearExperiment() override;
  void MyClearExperimentBuffer(int kind, int slot) override;
  void MyShowMemoryInfo(int flag, int slot, int kind) override;
  void MyStopMemoryData(int flag, int slot, int kind) override;
  void MyStartAllDevice(int flag) override;
  void MyPauseAllDevice() override;
  void MyStopAllDevice(int flag) override;
  void MyAllEventCheck() override;
  int MyChangeLanguage(QWidget* parent) override;
  int MyOpenDeviceManager(QWidget* parent, int kind) override;
  int MyConnectDevice(int tab) override;
  int MySettingRange(QWidget* parent, int value, float* minimum, float* maximum, QString text1,
                     QString text2) override;
  int MySetSaveFlag(QWidget* parent) override;
  int MyPrintMyPreview(QWidget* parent, QString text, QString* out) override;
  void MyCameraManager(QWidget* parent) override;
  void MyReplayControl(QWidget* parent) override;
  void MyMessageDialog(QWidget* parent, int value1, int value2, QString line1, QString line2,
                       QString line3) override;
  int MySetTitleDialog(QWidget* parent, QString* out, QString title) override;
};

// The program's binding, one for the process.
TessaroExports& LinkedTessaro();

}  // namespace quillet
