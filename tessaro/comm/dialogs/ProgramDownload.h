#pragma once
// The download dialog (template 129): runs the firmware download's worker, shows its
// status lines, its progress and the elapsed time, and ends itself once the worker has
// a result, asking the user to act on the interface's mode switch where there is no latch.
#include "platform/windows/Dialog.h"
#include "tessaro/comm/ProgramDownloadWorker.h"
#include "tessaro/controls/MyImageStatic.h"

namespace tessaro {

class CProgramDownload : public platform::CDialog {
 public:
  enum : int {
    IDC_PICTURE = 6000,
    IDC_PROGRESS = 1007,
    IDC_ELAPSED = 1065,
    IDC_STATUS = 1008,
  };
  static constexpr int kTimer = 1;
  static const platform::DialogTemplate kTemplate;

  explicit CProgramDownload(platform::CWnd* parent = nullptr);
  // Stops the worker first.
  ~CProgramDownload() override;

  // Set before DoModal, which returns 1 (completed) or 2 (failed or given up).
  int LatchFlag = 0;
  QString PortName;
  QString FirmwareFile;
  QString PatchFile;

  bool OnInitDialog() override;
  // Enter and Escape do nothing: only the download ends the dialog.
  void OnOK() override {}
  void OnCancel() override {}
  void OnTimer(int id) override;

  const ProgramDownloadWorker& Worker() const { return worker_; }

 private:
  void StartRun();
  void TakeStatusLines();
  void Finish(int result);
  QString Caption() const;

  ProgramDownloadWorker worker_;
  CMyImageStatic picture_;
  int elapsed_ = 0;
  int lastSecond_ = -1;
  int preparationsShown_ = 0;
  int position_ = 0;
};

}  // namespace tessaro
