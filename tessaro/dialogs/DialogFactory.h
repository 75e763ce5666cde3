#pragma once
// The windows half's dialog factory: the library's real dialogs and modeless windows.
// Each dialog, once built, is run from one override here; the others answer "not
// created" through the base class.
#include <memory>

#include "tessaro/comm/dialogs/UpgradeDlg.h"
#include "tessaro/core/DialogFactory.h"
#include "tessaro/dialogs/ParentWindow.h"

namespace tessaro {

class CDialogFactory : public DialogFactory {
 public:
  int RunMessage(QWidget* parent, MessageDialogFields& fields) override;
  int RunConnect(QWidget* parent, ConnectDialogFields& fields) override;
  int RunMirelLoad(QWidget* parent, MirelLoadDialogFields& fields) override;
  int RunTarnLoad(QWidget* parent, TarnLoadDialogFields& fields) override;
  int RunReplay(QWidget* parent) override;
  int RunCamera(QWidget* parent) override;
  int RunTitle(QWidget* parent, TitleDialogFields& fields) override;
  int RunAdd(QWidget* parent, AddDialogFields& fields) override;
  int RunUpgrade(QWidget* parent, UpgradeDialogFields& fields) override { return RunUpgradeDialog(parent, fields); }
  int RunLanguage(QWidget* parent, LanguageDialogFields& fields) override;
  int RunProjectManager(QWidget* parent) override;
  int RunFormulaSel(QWidget* parent, FormulaSelDialogFields& fields) override;
  int RunDragFormula(QWidget* parent, DragFormulaDialogFields& fields) override;
  int RunSave(QWidget* parent, SaveDialogFields& fields) override;
  int RunRecord(QWidget* parent, RecordDialogFields& fields) override;
  int RunRange(QWidget* parent, RangeDialogFields& fields) override;
  int RunProperty(QWidget* parent, PropertyDialogFields& fields) override;
  int RunPreview(QWidget* parent, PreviewDialogFields& fields) override;

  std::unique_ptr<ModelessWindow> CreateModeless(int kind, QWidget* owner) override;

 protected:
  // One owner object for all the windows of one host window.
  std::shared_ptr<ParentWindow> OwnerWindow(QWidget* owner);

 private:
  std::weak_ptr<ParentWindow> owner_;
};

// The factory the library installs while the host's window is set (one per process).
CDialogFactory& TheDialogFactory();

}  // namespace tessaro
