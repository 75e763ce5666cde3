// The launchers of the library's dialogs and modeless windows: inputs set, the dialog run
// modally through the installed factory, outputs copied back only after OK.
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

#include "platform/DialogCodes.h"
#include "platform/SharedWord.h"
#include "tessaro/BusyFlag.h"
#include "tessaro/core/MessageService.h"
#include "tessaro/core/TessaroApp.h"

namespace tessaro {

namespace {

using std::chrono::milliseconds;

// Dialogs and windows are widgets: only the application's own thread may run or show
// them. A receive thread that needs one goes through the GUI-thread hand-over instead.
bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

DialogFactory* FactoryForThisThread() { return OnGuiThread() ? InstalledDialogFactory() : nullptr; }

// A modeless window of this kind that the calling thread may show, or null.
ModelessWindow* ShowableWindow(const CTessaroApp& app, int kind) {
  return OnGuiThread() ? app.ModelessWindowOf(kind) : nullptr;
}

// Runs one factory operation; anything but a factory that answers gives "not created".
template <typename Run>
int RunDialog(Run&& run) {
  DialogFactory* factory = FactoryForThisThread();
  return factory != nullptr ? run(*factory) : kDialogNotCreated;
}

bool Confirmed(int endCode) { return endCode == platform::IDOK; }

void Pause(milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace

int CTessaroApp::ProjectManager(QWidget* parent) {
  return Confirmed(RunDialog([&](DialogFactory& f) { return f.RunProjectManager(parent); })) ? 1 : 0;
}

int CTessaroApp::InterfaceUpgrade(QWidget* parent, int port, int modeFlag, QString firmwarePath, QString patchPath,
                                  int) {
  UpgradeDialogFields fields;
  fields.ModeFlag = modeFlag;
  fields.OppositeFlag = modeFlag == 0 ? 1 : 0;
  if (port != 0) fields.Port = port;
  fields.FirmwarePath = std::move(firmwarePath);
  fields.PatchPath = std::move(patchPath);
  fields.PortName = QStringLiteral("COM") + QString::number(port);
  return Confirmed(RunDialog([&](DialogFactory& f) { return f.RunUpgrade(parent, fields); })) ? 1 : 0;
}

int CTessaroApp::SettingRange(QWidget* parent, int value, float* minimum, float* maximum, QString text1,
                              QString text2) {
  if (minimum == nullptr || maximum == nullptr) return 0;
  RangeDialogFields fields;
  fields.Value = value;
  fields.Minimum = *minimum;
  fields.Maximum = *maximum;
  fields.Text1 = std::move(text1);
  fields.Text2 = std::move(text2);
  if (!Confirmed(RunDialog([&](DialogFactory& f) { return f.RunRange(parent, fields); }))) return 0;
  *minimum = fields.Minimum;
  *maximum = fields.Maximum;
  return 1;
}

int CTessaroApp::SetRecordDisplay(QWidget* parent, int x, int y, int* flags) {
  if (flags == nullptr) return 0;
  RecordDialogFields fields;
  fields.X = x;
  fields.Y = y;
  std::copy_n(flags, 5, fields.Flags);
  if (!Confirmed(RunDialog([&](DialogFactory& f) { return f.RunRecord(parent, fields); }))) return 0;
  std::copy_n(fields.Flags, 5, flags);
  return 1;
}

int CTessaroApp::SetSaveFlag(QWidget* parent) {
  SaveDialogFields fields;
  if (!Confirmed(RunDialog([&](DialogFactory& f) { return f.RunSave(parent, fields); }))) return -1;
  return fields.Choice;
}

int CTessaroApp::SetGraphProperty(QWidget* parent, int* properties, int) {
  if (properties == nullptr) return 0;
  PropertyDialogFields fields;
  std::copy_n(properties, 7, fields.Properties);
  if (!Confirmed(RunDialog([&](DialogFactory& f) { return f.RunProperty(parent, fields); }))) return 0;
  std::copy_n(fields.Properties, 7, properties);
  return 1;
}

int CTessaroApp::SetDragFormula(QWidget* parent, int* values, int) {
  if (values == nullptr) return 0;
  DragFormulaDialogFields fields;
  std::copy_n(values, 3, fields.Values);
  if (!Confirmed(RunDialog([&](DialogFactory& f) { return f.RunDragFormula(parent, fields); }))) return 0;
  values[0] = fields.Values[0];
  return 1;
}

QString CTessaroApp::PrintMyPreview(QWidget* parent, QString text) {
  PreviewDialogFields fields;
  fields.Text = std::move(text);
  if (!Confirmed(RunDialog([&](DialogFactory& f) { return f.RunPreview(parent, fields); }))) return {};
  return fields.Output;
}

int CTessaroApp::SetFormulaSel(QWidget* parent, int* value1, int* value2, QString* text1, QString* text2) {
  if (value1 == nullptr || value2 == nullptr || text1 == nullptr || text2 == nullptr) return 0;
  FormulaSelDialogFields fields;
  if (!Confirmed(RunDialog([&](DialogFactory& f) { return f.RunFormulaSel(parent, fields); }))) return 0;
  *value1 = fields.Values[0];
  *value2 = fields.Values[1];
  *text1 = fields.Texts[0];
  *text2 = fields.Texts[1];
  return 1;
}

void CTessaroApp::CameraManager(QWidget* parent) {
  RunDialog([&](DialogFactory& f) { return f.RunCamera(parent); });
}

void CTessaroApp::ReplayControl(QWidget* parent) {
  RunDialog([&](DialogFactory& f) { return f.RunReplay(parent); });
}

void CTessaroApp::MessageDialog(QWidget* parent, int value1, int value2, QString line1, QString line2,
                                QString line3) {
  MessageDialogFields fields;
  fields.Value1 = value1;
  fields.Value2 = value2;
  fields.Lines[0] = std::move(line1);
  fields.Lines[1] = std::move(line2);
  fields.Lines[2] = std::move(line3);
  RunDialog([&](DialogFactory& f) { return f.RunMessage(parent, fields); });
}

QString CTessaroApp::SetTitleDialog(QWidget* parent, QString title) {
  TitleDialogFields fields;
  fields.Title = std::move(title);
  if (!Confirmed(RunDialog([&](DialogFactory& f) { return f.RunTitle(parent, fields); }))) return {};
  return fields.Title;
}

int CTessaroApp::ChangeLanguage(QWidget* parent) {
  if (buffer_ == nullptr) return 0;
  LanguageDialogFields fields;
  fields.LanguageId = buffer_->LanguageId;
  if (!Confirmed(RunDialog([&](DialogFactory& f) { return f.RunLanguage(parent, fields); }))) return 0;
  const int previous = platform::LoadAcquire(buffer_->LanguageId);
  if (fields.LanguageId == previous) return 0;
  // The receive threads read the id for their sound folder.
  platform::StoreRelease(buffer_->LanguageId, fields.LanguageId);
  const QString table = buffer_->BaseFolder + QStringLiteral("/Config/Lang/Default");
  const QString projects = buffer_->BaseFolder + QStringLiteral("/Config/Lang/Project");
  if (LoadResourceString(table, fields.LanguageId) == 0 || LoadProjectList(projects, fields.LanguageId) == 0) {
    // A half-changed language (new id, an empty table, the windows in the old texts) is
    // worse than none: the previous one is put back whole.
    platform::StoreRelease(buffer_->LanguageId, previous);
    LoadResourceString(table, previous);
    LoadProjectList(projects, previous);
    return 0;
  }
  for (const int kind : {kGpsViewerWindow, kDataManagerWindow, kDeviceManagerWindow}) {
    if (ModelessWindow* window = ModelessWindowOf(kind)) window->ChangeLanguage();
  }
  return 1;
}

int CTessaroApp::AddData(QWidget* parent) {
  if (buffer_ == nullptr || buffer_->LiveData == nullptr) return 0;
  LibraryBuffer& b = *buffer_;
  if (platform::LoadAcquire(b.DeviceManagerState) == -1) {
    Messages().ShowMessage(
        GetResourceString(1, 1, 8,
                          QStringLiteral("The Device Manger is not activated.\r\nPlease open the Device Manager at first.")),
        GetResourceString(1, 0, 4, QStringLiteral("Tessaro")), platform::MB_OK | platform::MB_ICONWARNING);
    return 0;
  }
  const BusyHold hold(buffer_);
  AddDialogFields fields;
  if (!Confirmed(RunDialog([&](DialogFactory& f) { return f.RunAdd(parent, fields); }))) return 0;
  // Timers run inside the dialog's loop, and a setter that writes the flag by hand may
  // have cleared it meanwhile: the worker is shut out again before the store changes.
  const BusyHold again(buffer_, milliseconds(0), milliseconds(0));
  const int stopCount = b.LiveData->StopCount;
  int experiment = -1;
  try {
    experiment = AddExperiment(stopCount, fields.ExperimentName);
  } catch (...) {
    experiment = -1;  // as a failed add: no settings, no sensors
  }
  platform::StoreRelease(b.CurrentExperiment, experiment);
  Pause(milliseconds(25));
  if (experiment < 0 || platform::LoadAcquire(b.LiveData->ActiveDeviceCount) == 0) return 0;
  AddLiveSettingsAndSensors(experiment, stopCount);
  platform::StoreRelease(b.EventCode, 7);
  return 1;
}

int CTessaroApp::OpenDeviceManager(QWidget* parent, int kind) {
  if (buffer_ == nullptr) return -1;
  LibraryBuffer& b = *buffer_;
  ConnectDialogFields fields;
  fields.DeviceKind = kind;
  if (!Confirmed(RunDialog([&](DialogFactory& f) { return f.RunConnect(parent, fields); }))) return -1;
  if (fields.AutoConnection != 0) {
    b.AutoConnection = 1;
    OpenDevice(kUsbSensors, 0, 0, 9600, QString(), 1, QString(), QStringLiteral("V"), 0, 0, 0, 5.0f);
    platform::StoreRelease(b.DeviceManagerState, 0);
    return 0;
  }
  int result = -1;
  const BusyHold hold(buffer_, milliseconds(0), milliseconds(0));
  b.AutoConnection = 0;
  if (OpenDevice(fields.DeviceKind, 0, fields.Port, fields.Baud, fields.LoggerAddress, fields.LoggerKind, QString(),
                 QStringLiteral("V"), 0, 0, 0, 5.0f) != 0) {
    if (kind == kGps) {
      result = 1;
    } else {
      result = fields.DeviceKind + 1;
      platform::StoreRelease(b.DeviceManagerState, result);
    }
  }
  return result;
}

int CTessaroApp::ConnectDevice(int tab) {
  ModelessWindow* window = ShowableWindow(*this, kDeviceManagerWindow);
  if (window == nullptr) return 0;
  // tab - 1 in 64 bits: INT_MIN has no page below it, and any page off the list is
  // as good as another.
  if (tab != 0) window->SelectPage(static_cast<int>(std::max<std::int64_t>(std::int64_t{tab} - 1, INT_MIN)));
  return window->Show();
}

int CTessaroApp::DataManager() {
  ModelessWindow* window = ShowableWindow(*this, kDataManagerWindow);
  return window != nullptr ? window->Show() : 0;
}

int CTessaroApp::ConnectGPS() {
  ModelessWindow* window = ShowableWindow(*this, kGpsViewerWindow);
  return window != nullptr ? window->Show() : 0;
}

}  // namespace tessaro
