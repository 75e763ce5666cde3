#pragma once
// Open and save dialogs: the toolkit's own (non-native) file dialog with the filters,
// initial name and flags that the callers write in the system's form:
//
//   CFileDialog dialog(false, {}, "*.vxk", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
//                      "VXK Files(*.vxk)|*.vxk|All Files(*.*)|*.*||", owner);
//   if (dialog.DoModal() == IDOK) Save(dialog.GetPathName());
//
// A filter "*.*" means every file ("*"). An initial name holding a wildcard only narrows
// what is listed; it is not offered as the name. The overwrite question is one of this
// layer's message boxes, so the modal hook answers it in tests.
//
// Test hook: while a ScopedFileDialogHook is installed, every file dialog is handed to it
// once shown, before its loop runs; the hook answers it (Answer, Cancel) or leaves it open.
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

#include "platform/DialogCodes.h"

class QFileDialog;

namespace platform {

class CWnd;

inline constexpr unsigned OFN_READONLY = 0x1;
inline constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;
inline constexpr unsigned OFN_HIDEREADONLY = 0x4;
inline constexpr unsigned OFN_PATHMUSTEXIST = 0x800;
inline constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;

class CFileDialog {
 public:
  CFileDialog(bool openFileDialog, QString defaultExt = {}, QString fileName = {},
              unsigned flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, QString filter = {}, CWnd* parent = nullptr);
  ~CFileDialog();
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // IDOK with a chosen path, IDCANCEL otherwise. GUI thread only.
  int DoModal();

  QString GetPathName() const { return path_; }
  QString GetFileName() const;
  QString GetFileExt() const;

  bool IsOpenDialog() const { return open_; }
  unsigned Flags() const { return flags_; }
  const QString& InitialName() const { return fileName_; }
  // The folder the dialog opens in (the system's initial directory); set before DoModal.
  // One that does not exist leaves the toolkit's choice.
  void SetInitialDir(QString folder) { initialDir_ = std::move(folder); }
  const QString& InitialDir() const { return initialDir_; }
  const QString& DefaultExt() const { return defaultExt_; }
  CWnd* Parent() const { return parent_; }
  // The filter in the toolkit's form, e.g. {"VXK Files(*.vxk) (*.vxk)", "All Files(*.*) (*)"};
  // the dialog lists each by its text alone ("VXK Files(*.vxk)").
  const QStringList& NameFilters() const { return nameFilters_; }
  // The dialog window while DoModal runs, else null.
  QFileDialog* Dialog() const { return dialog_; }

  // Chooses `path` as if typed and confirmed: false (and the dialog stays open) when an
  // open dialog needs an existing file and there is none. The default extension is added
  // to a name without one, and the overwrite question follows in a save dialog.
  bool Answer(const QString& path);
  void Cancel();

  // "Text|pattern|Text|pattern||" as the toolkit's filters.
  static QStringList ToNameFilters(const QString& filter);

 private:
  bool Accept(QString path);

  bool open_;
  QString defaultExt_;
  QString fileName_;
  QString initialDir_;
  unsigned flags_;
  QStringList nameFilters_;
  CWnd* parent_;
  QString path_;
  QFileDialog* dialog_ = nullptr;
  bool answered_ = false;
};

using FileDialogHook = std::function<void(CFileDialog&)>;

class ScopedFileDialogHook {
 public:
  explicit ScopedFileDialogHook(FileDialogHook hook);
  ~ScopedFileDialogHook();
  ScopedFileDialogHook(const ScopedFileDialogHook&) = delete;
  ScopedFileDialogHook& operator=(const ScopedFileDialogHook&) = delete;

 private:
  FileDialogHook previous_;
};

}  // namespace platform
