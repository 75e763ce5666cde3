#pragma once
// How the core reaches the library's dialogs and modeless windows without Qt Widgets.
// The windows half installs a factory (tessaro/dialogs/DialogFactory.h); tests install a
// fake. Each modal operation builds its dialog with `parent` as owner, sets the fields'
// inputs, runs it modally on the GUI thread and returns its end code; the fields' outputs
// are valid only after IDOK. A dialog that is not built (yet) answers kDialogNotCreated,
// which every caller treats as cancelled.
#include <QString>
#include <QtGlobal>

#include <memory>

#include "tessaro/comm/MemoryItem.h"

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace tessaro {

inline constexpr int kDialogNotCreated = -1;

// Device connection dialog: the kind asked for in, the choice out.
struct ConnectDialogFields {
  int DeviceKind = 0;
  int Port = 0;
  int LoggerKind = 0;
  int AutoConnection = 0;
  int Baud = 9600;
  QString LoggerAddress = QStringLiteral("127.0.0.1");
  int TcpPort = 1000;
};

// Firmware upgrade wizard: every input, no output.
struct UpgradeDialogFields {
  int Model = 0;
  int ModeFlag = 0;
  int OppositeFlag = 0;
  int Port = 0;
  QString FirmwarePath;
  QString PatchPath;
  QString PortName;
};

struct LanguageDialogFields {
  int LanguageId = 1033;
};

struct AddDialogFields {
  QString ExperimentName;  // out
};

struct RangeDialogFields {
  int Value = 0;
  float Minimum = 0.0f;  // in and out
  float Maximum = 0.0f;  // in and out
  QString Text1;
  QString Text2;
};

struct RecordDialogFields {
  int X = 0;
  int Y = 0;
  int Flags[5] = {0, 0, 0, 0, 0};  // in and out
};

struct SaveDialogFields {
  int Choice = 0;  // out: 0 append, 1 erase, 2 save
};

struct PropertyDialogFields {
  int Properties[7] = {0, 0, 0, 0, 0, 0, 0};  // in and out
};

struct DragFormulaDialogFields {
  int Values[3] = {0, 0, 0};  // in; the first also out
};

struct PreviewDialogFields {
  QString Text;    // in
  QString Output;  // out
};

struct FormulaSelDialogFields {
  int Values[2] = {0, 0};  // out
  QString Texts[2];        // out
};

struct MessageDialogFields {
  int Value1 = 0;
  int Value2 = 0;
  QString Lines[3];
};

struct TitleDialogFields {
  QString Title;  // in and out
};

// Logger-memory dialogs, opened for the interface's receive thread. They work on copies:
// the port record stays with the thread, which acts on the choice back in its own pass.
// Mirel information: what the one recording is; IDOK loads it.
struct MirelLoadDialogFields {
  float Interval = 0.0f;     // s
  QString ChannelNames[3];   // channels A to C; empty without a sensor
  int PacketCount = 0;
};

enum MemoryListAction : int { kMemoryNothing = 0, kMemoryLoad, kMemoryDelete, kMemoryClear };

// Tarn memory list: the items as listed and whether the interface measures, in; the
// user's choice out (Action is set whatever the end code: delete and clear end with
// IDCANCEL). Nothing is chosen when the dialog opens.
struct TarnLoadDialogFields {
  MemoryItem Items[kTarnMemoryItems];
  int ItemCount = 0;
  int Measuring = 0;
  int Action = kMemoryNothing;  // out
  int SelectedItem = 0;         // out: the chosen item's slot number
  int FirstPacket = 0;          // out: its packets, FirstPacket up to EndPacket
  int EndPacket = 0;
};

// One of the three modeless windows (kinds 0 device manager, 1 data manager, 2 GPS
// viewer). The window may go with its owner before the library destroys it: every
// operation then acts as on no window.
class ModelessWindow {
 public:
  virtual ~ModelessWindow() = default;
  virtual bool Exists() const = 0;
  // Shows the window; whether it was visible before (0 without a window).
  virtual int Show() = 0;
  // The device manager's page: the page index := page, then its SelectPage(page).
  virtual void SelectPage(int page) { (void)page; }
  virtual void ChangeLanguage() = 0;
  // Stops the window's timer and destroys it; afterwards Exists() is false.
  virtual void Destroy() = 0;
};

enum ModelessKind : int { kDeviceManagerWindow = 0, kDataManagerWindow = 1, kGpsViewerWindow = 2 };
inline constexpr int kModelessKinds = 3;

class DialogFactory {
 public:
  virtual ~DialogFactory() = default;

  virtual int RunProjectManager(QWidget* parent) { return NotBuilt(parent); }
  virtual int RunUpgrade(QWidget* parent, UpgradeDialogFields& fields) { return NotBuilt(parent, fields); }
  virtual int RunRange(QWidget* parent, RangeDialogFields& fields) { return NotBuilt(parent, fields); }
  virtual int RunRecord(QWidget* parent, RecordDialogFields& fields) { return NotBuilt(parent, fields); }
  virtual int RunSave(QWidget* parent, SaveDialogFields& fields) { return NotBuilt(parent, fields); }
  virtual int RunProperty(QWidget* parent, PropertyDialogFields& fields) { return NotBuilt(parent, fields); }
  virtual int RunDragFormula(QWidget* parent, DragFormulaDialogFields& fields) { return NotBuilt(parent, fields); }
  virtual int RunPreview(QWidget* parent, PreviewDialogFields& fields) { return NotBuilt(parent, fields); }
  virtual int RunFormulaSel(QWidget* parent, FormulaSelDialogFields& fields) { return NotBuilt(parent, fields); }
  virtual int RunCamera(QWidget* parent) { return NotBuilt(parent); }
  virtual int RunReplay(QWidget* parent) { return NotBuilt(parent); }
  virtual int RunMessage(QWidget* parent, MessageDialogFields& fields) { return NotBuilt(parent, fields); }
  virtual int RunTitle(QWidget* parent, TitleDialogFields& fields) { return NotBuilt(parent, fields); }
  virtual int RunLanguage(QWidget* parent, LanguageDialogFields& fields) { return NotBuilt(parent, fields); }
  virtual int RunAdd(QWidget* parent, AddDialogFields& fields) { return NotBuilt(parent, fields); }
  virtual int RunConnect(QWidget* parent, ConnectDialogFields& fields) { return NotBuilt(parent, fields); }
  virtual int RunMirelLoad(QWidget* parent, MirelLoadDialogFields& fields) { return NotBuilt(parent, fields); }
  virtual int RunTarnLoad(QWidget* parent, TarnLoadDialogFields& fields) { return NotBuilt(parent, fields); }

  // A modeless window of `kind`, created hidden, owned by `owner`; null when it is not built.
  virtual std::unique_ptr<ModelessWindow> CreateModeless(int kind, QWidget* owner) {
    (void)kind;
    (void)owner;
    return nullptr;
  }

 private:
  template <typename... Args>
  static int NotBuilt(Args&&...) {
    return kDialogNotCreated;
  }
};

// The installed factory, or null (then no dialog is created).
DialogFactory* InstalledDialogFactory();
// Installs a factory (not owned); nullptr removes it.
void SetDialogFactory(DialogFactory* factory);

}  // namespace tessaro
