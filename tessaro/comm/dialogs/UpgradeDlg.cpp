#include "tessaro/comm/dialogs/UpgradeDlg.h"

#include <chrono>
#include <thread>

#include "platform/windows/Button.h"
#include "tessaro/comm/UpgradeWizardModel.h"
#include "tessaro/comm/dialogs/ProgramDownload.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/dialogs/ParentWindow.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CUpgradeDlg::kTemplate{
    102,
    "Interface Upgrade Wizard",
    {0, 0, 285, 148},
    WS_POPUP | WS_CAPTION,
    {
        {IDC_PICTURE, K::Frame, {0, 0, 285, 46}},
        {IDC_INFO_GROUP, K::GroupBox, {7, 52, 271, 89}, "Interface Infomation"},
        {IDC_KIND_LABEL, K::Label, {16, 68, 62, 8}, "Interface Kind"},
        {IDC_MODEL, K::Label, {82, 66, 188, 12}, "", SS_SUNKEN},
        {IDC_FILE_LABEL, K::Label, {16, 86, 62, 8}, "Upgrade File"},
        {IDC_FILE, K::Label, {82, 84, 188, 12}, "", SS_SUNKEN},
        {IDC_SERIAL_LABEL, K::Label, {16, 104, 62, 8}, "Serial Number", WS_HIDDEN},
        {IDC_SERIAL, K::Label, {82, 102, 188, 12}, "", SS_SUNKEN | WS_HIDDEN},
        {IDC_RECOVERY, K::CheckBox, {82, 122, 70, 10}, "Recovery", WS_DISABLED},
        {IDC_IC_CHECKER, K::CheckBox, {160, 122, 80, 10}, "IC_Checker", WS_DISABLED},
    }};

namespace {

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

CUpgradeDlg::CUpgradeDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CUpgradeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  picture_.SubclassDlgItem(IDC_PICTURE, this);
  const CTessaroApp& app = TheApp();
  SetWindowText(app.GetResourceString(3, 4, 0, QStringLiteral("Interface Upgrade  Wizard")));
  SetDlgItemText(IDC_INFO_GROUP, app.GetResourceString(3, 4, 1, QStringLiteral("Interface Infomation")));
  SetDlgItemText(IDC_KIND_LABEL, app.GetResourceString(3, 4, 2, QStringLiteral("Interface Kind")));
  SetDlgItemText(IDC_FILE_LABEL, app.GetResourceString(3, 4, 3, QStringLiteral("Upgrade File")));
  SetDlgItemText(IDC_RECOVERY, app.GetResourceString(3, 4, 5, QStringLiteral("Recovery")));
  SetDlgItemText(IDC_IC_CHECKER, app.GetResourceString(3, 4, 6, QStringLiteral("IC_Checker")));

  SetDlgItemText(IDC_MODEL, UpgradeModelName(Model));
  SetDlgItemText(IDC_FILE, UpgradeFileComponent(FirmwareFile));
  // The newest model's bridge is never asked.
  LatchFlag = Model < 5 ? ProbeBridgeLatch(PortName) : 0;
  if (LatchFlag == 1) GetDlgItem<CButton>(IDC_IC_CHECKER)->SetCheck(BST_CHECKED);
  SetTimer(kStartTimer, 300);
  return true;
}

void CUpgradeDlg::OnTimer(int id) {
  if (id == kStartTimer) {
    KillTimer(kStartTimer);
    int result = 0;
    {
      CProgramDownload download(this);
      download.LatchFlag = LatchFlag;
      download.PortName = PortName;
      download.FirmwareFile = FirmwareFile;
      download.PatchFile = PatchFile;
      result = download.DoModal();
    }
    if (result == 1) {
      Wait(500);
      SetTimer(kEndTimer, 500);
    } else {
      Wait(2000);
      // A failed download is no success for the caller.
      EndDialog(IDCANCEL);
    }
  } else if (id == kEndTimer) {
    KillTimer(kEndTimer);
    Wait(1000);
    EndDialog(IDOK);
  }
}

int RunUpgradeDialog(QWidget* parent, UpgradeDialogFields& fields) {
  const ParentWindow owner(parent);
  CUpgradeDlg wizard(owner.Get());
  wizard.Model = fields.Model;
  wizard.PatchFile = fields.PatchPath;
  wizard.FirmwareFile = fields.FirmwarePath;
  wizard.PortName = fields.PortName;
  const int result = wizard.DoModal();
  if (result == kDialogNotCreated) return result;
  return result == IDOK ? IDOK : IDCANCEL;
}

}  // namespace tessaro
