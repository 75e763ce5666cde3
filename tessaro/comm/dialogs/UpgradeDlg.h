#pragma once
// The firmware upgrade wizard (template 102): shows the interface model and the firmware
// file, finds out whether the bridge's latch can drive the reset and test lines, runs the
// download dialog and ends by itself. It has no buttons; Enter, Escape and closing do
// nothing.
#include <QString>

#include "platform/windows/Dialog.h"
#include "tessaro/controls/MyPictureStatic.h"
#include "tessaro/core/DialogFactory.h"

namespace tessaro {

class CUpgradeDlg : public platform::CDialog {
 public:
  enum : int {
    IDC_PICTURE = 6000,
    IDC_INFO_GROUP = 1014,
    IDC_KIND_LABEL = 6003,
    IDC_MODEL = 1073,
    IDC_FILE_LABEL = 6004,
    IDC_FILE = 6007,
    IDC_SERIAL_LABEL = 6005,
    IDC_SERIAL = 6008,
    IDC_RECOVERY = 1006,
    IDC_IC_CHECKER = 1007,
  };
  static constexpr int kStartTimer = 1;
  static constexpr int kEndTimer = 2;
  static const platform::DialogTemplate kTemplate;

  explicit CUpgradeDlg(platform::CWnd* parent = nullptr);

  // Set before DoModal.
  QString FirmwareFile;
  QString PatchFile;
  QString PortName;
  int Model = 0;
  // Set by the wizard at its start: 1 when the bridge has the GPIO latch.
  int LatchFlag = 0;

  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnTimer(int id) override;

 private:
  CMyPictureStatic picture_;
};

// Builds the wizard with `parent` as owner (null: none), runs it with the fields' model,
// files and port name and returns its end code: IDOK only after a completed download,
// IDCANCEL otherwise.
int RunUpgradeDialog(QWidget* parent, UpgradeDialogFields& fields);

}  // namespace tessaro
