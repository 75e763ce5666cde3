#include "tessaro/setup/ConnectDlg.h"

#include <algorithm>

#include "platform/Numbers.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/IPAddressCtrl.h"
#include "platform/windows/Static.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/DevPage1.h"
#include "tessaro/setup/DevPage2.h"
#include "tessaro/setup/DevPage3.h"
#include "tessaro/setup/DevPage4.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CConnectDlg::kTemplate{
    IDD,
    "Device Connection",
    {0, 0, 201, 102},
    WS_POPUP | WS_CAPTION,
    {
        {IDC_KIND_GROUP, K::GroupBox, {0, 0, 200, 26}, "Device Kind"},
        {IDC_KIND_LIST, K::DropDownList, {2, 10, 196, 91}},
        {IDC_SETTING_GROUP, K::GroupBox, {0, 26, 200, 60}, "Selected Device Setting"},
        {IDC_PAGE_FRAME, K::Frame, {2, 35, 195, 50}, "", WS_HIDDEN},
        {IDOK, K::DefPushButton, {93, 87, 55, 14}, "OK"},
        {IDCANCEL, K::PushButton, {151, 87, 50, 14}, "Cancel"},
    }};

namespace {

constexpr int kInterfaceKind = 0;
constexpr int kUsbKind = 1;
constexpr int kLoggerKind = 2;
constexpr int kGpsKind = 3;

}  // namespace

CConnectDlg::CConnectDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CConnectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const CTessaroApp& app = TheApp();
  SetWindowText(app.GetResourceString(3, 9, 0, QStringLiteral("Device Connection")));
  SetDlgItemText(IDC_KIND_GROUP, app.GetResourceString(3, 9, 1, QStringLiteral("Device Kind")));
  SetDlgItemText(IDC_SETTING_GROUP, app.GetResourceString(3, 9, 2, QStringLiteral("Selected Device Setting")));
  SetDlgItemText(IDOK, app.GetResourceString(3, 0, 0, QStringLiteral("OK")));
  SetDlgItemText(IDCANCEL, app.GetResourceString(3, 0, 1, QStringLiteral("Cancel")));

  // The pages are made and hidden at once, each placed below the kind box in the frame's
  // size.
  Page1 = MakePage(new CDevPage1(this));
  Page2 = MakePage(new CDevPage2(this));
  Page3 = MakePage(new CDevPage3(this));
  auto* gps = new CDevPage4(this);
  gps->Baud = Baud;
  Page4 = MakePage(gps);
  const CRect frame = GetDlgItem(IDC_PAGE_FRAME)->GetClientRect();
  int top = GetDlgItem(IDC_KIND_GROUP)->GetClientRect().Height() + 14;
  // Below the setting box's title, which the toolkit draws a little lower than the 14
  // pixels allow for: a page over it would cut its descenders.
  if (auto* setting = GetDlgItem<CStatic>(IDC_SETTING_GROUP)) {
    top = std::max(top, setting->Widget()->y() + setting->GetTitleRect().bottom);
  }
  for (CWnd* page : Pages()) {
    if (page != nullptr) page->MoveWindow(6, top, frame.Width(), frame.Height(), true);
  }

  auto* kinds = GetDlgItem<CComboBox>(IDC_KIND_LIST);
  kinds->AddString(app.GetResourceString(3, 9, 4, QStringLiteral("Interface")));
  kinds->AddString(app.GetResourceString(3, 9, 5, QStringLiteral("USB Sensor")));
  kinds->AddString(app.GetResourceString(3, 9, 6, QStringLiteral("Logger")));
  On(IDC_KIND_LIST, CBN_SELENDOK, [this] { OnSelectKind(); });

  if (Kind == kGpsKind) {
    kinds->ShowWindow(SW_HIDE);
    if (Page4 != nullptr) Page4->ShowWindow(SW_SHOW);
  } else {
    // Any other mode shows the Interface page; Kind keeps the mode until the user picks
    // an entry that differs from it.
    kinds->SetCurSel(0);
    if (Page1 != nullptr) Page1->ShowWindow(SW_SHOW);
  }
  return true;
}

template <class Page>
Page* CConnectDlg::MakePage(Page* page) {
  if (!page->Create(this)) {
    delete page;  // no window, so it cannot delete itself
    return nullptr;
  }
  page->ShowWindow(SW_HIDE);
  return page;
}

std::array<CWnd*, 4> CConnectDlg::Pages() const { return {Page1, Page2, Page3, Page4}; }

void CConnectDlg::OnSelectKind() {
  const int index = GetDlgItem<CComboBox>(IDC_KIND_LIST)->GetCurSel();
  if (index == Kind) return;
  Kind = index;
  const CWnd* shown = index == kInterfaceKind ? static_cast<CWnd*>(Page1)
                      : index == kUsbKind     ? static_cast<CWnd*>(Page2)
                      : index == kLoggerKind  ? static_cast<CWnd*>(Page3)
                                              : nullptr;
  for (CWnd* page : {static_cast<CWnd*>(Page1), static_cast<CWnd*>(Page2), static_cast<CWnd*>(Page3)}) {
    if (page != nullptr) page->ShowWindow(page == shown ? SW_SHOW : SW_HIDE);
  }
}

void CConnectDlg::OnOK() {
  // The port is the entry's own number, whatever prefix the language gives its text.
  if (Kind == kGpsKind) {
    if (const std::optional<int> port = Page4 != nullptr ? Page4->ChosenPort() : std::nullopt) {
      Port = *port;
      Baud = Page4->Baud;
    }
  } else if (const std::optional<int> port = Page1 != nullptr ? Page1->ChosenPort() : std::nullopt) {
    Port = *port;
    Baud = 115200;
  }
  if (Page3 != nullptr) {
    LoggerKind = Page3->GetDlgItem<CComboBox>(CDevPage3::IDC_KIND_LIST)->GetCurSel();
    int a = 0, b = 0, c = 0, d = 0;
    Page3->GetDlgItem<CIPAddressCtrl>(CDevPage3::IDC_ADDRESS)->GetAddress(a, b, c, d);
    Address = Format(u"%d.%d.%d.%d", a, b, c, d);
    TcpPort = StrToLong(QStringView(Page3->GetDlgItemText(CDevPage3::IDC_PORT)));
  }
  DestroyPages();
  CDialog::OnOK();
}

void CConnectDlg::OnCancel() {
  DestroyPages();
  CDialog::OnCancel();
}

void CConnectDlg::DestroyPages() {
  // Each page deletes itself once its window is gone.
  for (CWnd* page : Pages()) {
    if (page != nullptr) page->DestroyWindow();
  }
  Page1 = nullptr;
  Page2 = nullptr;
  Page3 = nullptr;
  Page4 = nullptr;
}

}  // namespace tessaro
