/*
 * Runs the dialogs for callers that know only plain field structures. A modal run wraps the
 * caller's widget as the owner, copies the inputs into the dialog, copies results back where there
 * are any, mostly on IDOK only, and returns the end code. CreateModeless makes the three windows
 * that stay open, with an owner wrapper they can share. An object built at load registers all this
 * with the core, which gets the services only once a QApplication exists.
 */
#include "tessaro/dialogs/DialogFactory.h"

#include <QApplication>

#include <algorithm>

#include "platform/windows/GuiThread.h"
#include "platform/windows/ToolkitLanguage.h"
#include "tessaro/comm/dialogs/MirelLoadDlg.h"
#include "tessaro/comm/dialogs/TarnLoadDlg.h"
#include "tessaro/controls/MessageBoxService.h"
#include "tessaro/controls/MyMsgDlg.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/core/WindowsHalf.h"
#include "tessaro/dialogs/CameraDlg.h"
#include "tessaro/dialogs/DragFormulaDlg.h"
#include "tessaro/dialogs/FormulaSelDlg.h"
#include "tessaro/dialogs/LanguageDlg.h"
#include "tessaro/dialogs/ProjectDlg.h"
#include "tessaro/dialogs/PropertyDlg.h"
#include "tessaro/dialogs/RangeDlg.h"
#include "tessaro/dialogs/RecordDlg.h"
#include "tessaro/dialogs/SaveDlg.h"
#include "tessaro/dialogs/AddDlg.h"
#include "tessaro/dialogs/DataDlg.h"
#include "tessaro/dialogs/ModelessDialog.h"
#include "tessaro/dialogs/PreViewDlg.h"
#include "tessaro/dialogs/ReplayDlg.h"
#include "tessaro/dialogs/TitleDlg.h"
#include "tessaro/dialogs/WebDlg.h"
#include "tessaro/setup/ConnectDlg.h"
#include "tessaro/setup/DeviceDlg.h"

namespace tessaro {

// Everything goes in and nothing comes back but the end code, although fields is not const.
int CDialogFactory::RunMessage(QWidget* parent, MessageDialogFields& fields) {
  const ParentWindow owner(parent);
  CMyMsgDlg dialog(owner.Get());
  dialog.Line1 = fields.Lines[0];
  dialog.Line2 = fields.Lines[1];
  dialog.Line3 = fields.Lines[2];
  dialog.Setting1 = fields.Value1;
  dialog.Setting2 = fields.Value2;
  return dialog.DoModal();
}

int CDialogFactory::RunMirelLoad(QWidget* parent, MirelLoadDialogFields& fields) {
  const ParentWindow owner(parent);
  CMirelLoadDlg dialog(owner.Get());
  dialog.Interval = fields.Interval;
  for (int c = 0; c < 3; ++c) dialog.ChannelNames[c] = fields.ChannelNames[c];
  dialog.PacketCount = fields.PacketCount;
  return dialog.DoModal();
}

int CDialogFactory::RunTarnLoad(QWidget* parent, TarnLoadDialogFields& fields) {
  const ParentWindow owner(parent);
  CTarnLoadDlg dialog(owner.Get());
  dialog.Memory = fields;
  const int code = dialog.DoModal();
  // The choice counts whatever the end code: delete and clear end with IDCANCEL.
  fields = dialog.Memory;
  return code;
}

// Only the device kind goes in. Any end code but IDOK returns early, so a cancelled dialog leaves
// all of fields as it was.
int CDialogFactory::RunConnect(QWidget* parent, ConnectDialogFields& fields) {
  const ParentWindow owner(parent);
  CConnectDlg dialog(owner.Get());
  dialog.Kind = fields.DeviceKind;
  const int code = dialog.DoModal();
  if (code != platform::IDOK) return code;
  fields.DeviceKind = dialog.Kind;
  fields.Port = dialog.Port;
  fields.LoggerKind = dialog.LoggerKind;
  fields.AutoConnection = dialog.AutoConnection;
  fields.Baud = dialog.Baud;
  fields.LoggerAddress = dialog.Address;
  fields.TcpPort = dialog.TcpPort;
  return code;
}

int CDialogFactory::RunLanguage(QWidget* parent, LanguageDialogFields& fields) {
  const ParentWindow owner(parent);
  CLanguageDlg dialog(owner.Get());
  dialog.LanguageId = fields.LanguageId;
  const int code = dialog.DoModal();
  if (code == platform::IDOK) fields.LanguageId = dialog.LanguageId;
  return code;
}

int CDialogFactory::RunProjectManager(QWidget* parent) {
  const ParentWindow owner(parent);
  CProjectDlg dialog(owner.Get());
  return dialog.DoModal();
}

int CDialogFactory::RunFormulaSel(QWidget* parent, FormulaSelDialogFields& fields) {
  const ParentWindow owner(parent);
  CFormulaSelDlg dialog(owner.Get());
  const int code = dialog.DoModal();
  if (code != platform::IDOK) return code;
  fields.Values[0] = dialog.Kind;
  fields.Values[1] = dialog.CoefficientCount;
  fields.Texts[0] = dialog.Name;
  fields.Texts[1] = dialog.Formula;
  return code;
}

int CDialogFactory::RunSave(QWidget* parent, SaveDialogFields& fields) {
  const ParentWindow owner(parent);
  CSaveDlg dialog(owner.Get());
  const int code = dialog.DoModal();
  if (code == platform::IDOK) fields.Choice = dialog.Choice;
  return code;
}

int CDialogFactory::RunRecord(QWidget* parent, RecordDialogFields& fields) {
  const ParentWindow owner(parent);
  CRecordDlg dialog(owner.Get());
  dialog.PosX = fields.X;
  dialog.PosY = fields.Y;
  // Both arrays must hold at least five flags. The position is input only and is not copied back.
  std::copy_n(fields.Flags, 5, dialog.Records);
  const int code = dialog.DoModal();
  if (code == platform::IDOK) std::copy_n(dialog.Records, 5, fields.Flags);
  return code;
}

int CDialogFactory::RunRange(QWidget* parent, RangeDialogFields& fields) {
  const ParentWindow owner(parent);
  CRangeDlg dialog(owner.Get());
  dialog.IconIndex = fields.Value;
  dialog.Low = fields.Minimum;
  dialog.High = fields.Maximum;
  dialog.SensorName = fields.Text1;
  dialog.Unit = fields.Text2;
  const int code = dialog.DoModal();
  // Only the two limits come back; the icon, sensor name and unit are there for the dialog to use.
  if (code == platform::IDOK) {
    fields.Minimum = dialog.Low;
    fields.Maximum = dialog.High;
  }
  return code;
}

int CDialogFactory::RunProperty(QWidget* parent, PropertyDialogFields& fields) {
  const ParentWindow owner(parent);
  CPropertyDlg dialog(owner.Get());
  // display start, data count, auto range, data tracer, bold line, data point, chart kind
  int* const fieldsOf[7] = {&dialog.DisplayStart, &dialog.DataCount, &dialog.AutoRange, &dialog.DataTracer,
                         &dialog.BoldLine,     &dialog.DataPoint, &dialog.ChartKind};
  // The same pointer table serves both directions, so its order fixes the meaning of Properties:
  // Properties[4] goes into BoldLine and comes back from it.
  for (int i = 0; i < 7; ++i) *fieldsOf[i] = fields.Properties[i];
  const int code = dialog.DoModal();
  if (code == platform::IDOK) {
    for (int i = 0; i < 7; ++i) fields.Properties[i] = *fieldsOf[i];
  }
  return code;
}

int CDialogFactory::RunPreview(QWidget* parent, PreviewDialogFields& fields) {
  const ParentWindow owner(parent);
  CPreViewDlg dialog(owner.Get());
  dialog.PicturePath = fields.Text;
  const int code = dialog.DoModal();
  // The comment comes back in Output; Text, the picture's path, stays as given.
  if (code == platform::IDOK) fields.Output = dialog.Comment;
  return code;
}

int CDialogFactory::RunDragFormula(QWidget* parent, DragFormulaDialogFields& fields) {
  const ParentWindow owner(parent);
  CDragFormulaDlg dialog(owner.Get());
  dialog.ChannelIndex = fields.Values[0];
  dialog.StartPosition = fields.Values[1];
  dialog.EndPosition = fields.Values[2];
  const int code = dialog.DoModal();
  // Only the channel can change; the start and end positions stay the caller's.
  if (code == platform::IDOK) fields.Values[0] = dialog.ChannelIndex;
  return code;
}

int CDialogFactory::RunReplay(QWidget* parent) {
  const ParentWindow owner(parent);
  CReplayDlg dialog(owner.Get());
  return dialog.DoModal();
}

int CDialogFactory::RunCamera(QWidget* parent) {
  const ParentWindow owner(parent);
  CCameraDlg dialog(owner.Get());
  return dialog.DoModal();
}

int CDialogFactory::RunTitle(QWidget* parent, TitleDialogFields& fields) {
  const ParentWindow owner(parent);
  CTitleDlg dialog(owner.Get());
  dialog.Title = fields.Title;
  const int code = dialog.DoModal();
  if (code == platform::IDOK) fields.Title = dialog.Title;
  return code;
}

int CDialogFactory::RunAdd(QWidget* parent, AddDialogFields& fields) {
  const ParentWindow owner(parent);
  CAddDlg dialog(owner.Get());
  const int code = dialog.DoModal();
  if (code == platform::IDOK) fields.ExperimentName = dialog.ExperimentName;
  return code;
}

// The kind picks the dialog class; all three get their owner through OwnerWindow, so windows on
// the same widget can share one wrapper. An unknown kind gives null, which the caller must expect.
std::unique_ptr<ModelessWindow> CDialogFactory::CreateModeless(int kind, QWidget* owner) {
  // The data manager and the GPS viewer join here as they are built.
  if (kind == kDeviceManagerWindow) return ModelessDialog<CDeviceDlg>::Create(OwnerWindow(owner));
  if (kind == kDataManagerWindow) return ModelessDialog<CDataDlg>::Create(OwnerWindow(owner));
  if (kind == kGpsViewerWindow) return ModelessDialog<CWebDlg>::Create(OwnerWindow(owner));
  (void)OwnerWindow(owner);
  return nullptr;
}

// owner_ is a weak reference, so the wrapper lives only as long as somebody holds the returned
// pointer. Asking again for the same widget meanwhile gives the same wrapper. Another widget gets
// a new one, which takes its place in owner_; holders of the former keep theirs.
std::shared_ptr<ParentWindow> CDialogFactory::OwnerWindow(QWidget* owner) {
  if (std::shared_ptr<ParentWindow> current = owner_.lock(); current != nullptr && current->Widget() == owner)
    return current;
  auto made = std::make_shared<ParentWindow>(owner);
  owner_ = made;
  return made;
}

// Built on the first call and kept until the program ends, so callers can hold on to the
// reference.
CDialogFactory& TheDialogFactory() {
  static CDialogFactory factory;
  return factory;
}

namespace {

// Offered to the core when the library loads; real boxes and dialogs need a QApplication.
class WidgetsWindowsHalf final : public WindowsHalf {
 public:
  // Only the pointer is registered here, so no QApplication is needed yet. The destructor takes it
  // back, so that the core is not left with a pointer to a destroyed object.
  WidgetsWindowsHalf() { RegisterWindowsHalf(this); }
  ~WidgetsWindowsHalf() override { RegisterWindowsHalf(nullptr); }

  // The test is made on each call: a caller that gets null before the QApplication exists can ask
  // again later.
  MessageService* MessageServiceForProcess() override {
    return HasApplication() ? &MessageBoxes() : nullptr;
  }
  DialogFactory* DialogFactoryForProcess() override { return HasApplication() ? &TheDialogFactory() : nullptr; }

  void LanguageLoaded(int languageId) override {
    // Without an application or on another thread nothing is changed, and the call is not passed
    // on to the GUI thread.
    if (!HasApplication() || !platform::IsGuiThread()) return;
    platform::SetToolkitLanguage(LocaleOfLanguage(languageId));
    // The table's own texts of the shared buttons stand over the toolkit's.
    platform::SetStandardButtonText(platform::IDOK, TheApp().GetResourceString(3, 0, 0, QString()));
    platform::SetStandardButtonText(platform::IDCANCEL, TheApp().GetResourceString(3, 0, 1, QString()));
  }

 private:
  // By the primary language of the id, as the language list writes it (0x0412 Korean);
  // a language without the toolkit's translations keeps its English texts.
  static QLocale LocaleOfLanguage(int languageId) {
    // The low ten bits are the primary language: 0x0412 and 0x0812 both give 0x12, so Korean,
    // while 0x0409 gives 0x09 and falls to English.
    switch (languageId & 0x3FF) {
      case 0x12: return QLocale(QLocale::Korean, QLocale::SouthKorea);
      default: return QLocale(QLocale::English, QLocale::UnitedStates);
    }
  }

  // The cast gives null when there is no instance and also when it is a plain QCoreApplication,
  // which cannot show widgets.
  static bool HasApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }
};

// Its constructor does the work, so nothing names the object again; removing it as unused would
// leave the core without these message boxes and dialogs.
const WidgetsWindowsHalf g_windowsHalf;

}  // namespace

}  // namespace tessaro
