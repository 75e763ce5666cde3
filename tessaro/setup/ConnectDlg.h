#pragma once
// The device connection dialog: the user picks a device kind and its port; the caller
// opens what was chosen. Four kind pages, one shown at a time below the kind list.
#include <QString>

#include <array>

#include "platform/windows/Dialog.h"

namespace tessaro {

class CDevPage1;
class CDevPage2;
class CDevPage3;
class CDevPage4;

class CConnectDlg : public platform::CDialog {
 public:
  enum : int {
    IDD = 1000,
    IDC_KIND_LIST = 1000,
    IDC_KIND_GROUP = 1042,
    IDC_SETTING_GROUP = 1205,
    IDC_PAGE_FRAME = 1054,
  };
  static const platform::DialogTemplate kTemplate;

  explicit CConnectDlg(platform::CWnd* parent = nullptr);

  // The kind pages in kind order: 0 Interface, 1 USB Sensor, 2 Logger, 3 GPS. Null
  // until OnInitDialog and again once OK or Cancel has destroyed them.
  CDevPage1* Page1 = nullptr;
  CDevPage2* Page2 = nullptr;
  CDevPage3* Page3 = nullptr;
  CDevPage4* Page4 = nullptr;

  // In: Kind (the mode: 0 normal, 3 GPS only). Out after IDOK: all of them.
  int Kind = 0;
  int Port = 0;
  int LoggerKind = 0;
  int AutoConnection = 0;  // no control sets it
  QString Address = QStringLiteral("127.0.0.1");
  int TcpPort = 1000;
  int Baud = 9600;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  template <class Page>
  Page* MakePage(Page* page);
  std::array<platform::CWnd*, 4> Pages() const;
  void OnSelectKind();
  void DestroyPages();
};

}  // namespace tessaro
