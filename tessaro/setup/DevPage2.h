#pragma once
// The connection dialog's USB Sensor page: nothing to choose, the modules are found.
#include "platform/windows/Dialog.h"

namespace tessaro {

class CConnectDlg;

class CDevPage2 : public platform::CDialog {
 public:
  enum : int { IDD = 1013 };
  static const platform::DialogTemplate kTemplate;

  explicit CDevPage2(CConnectDlg* dialog);

 protected:
  void PostNcDestroy() override { delete this; }

 private:
  CConnectDlg* dialog_;
};

}  // namespace tessaro
