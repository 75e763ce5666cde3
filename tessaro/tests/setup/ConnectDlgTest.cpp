// The connection dialog offscreen, answered through the modal hook, over ports presented
// through fake enumeration roots: what it lists, which page it shows, what it hands back.
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Edit.h"
#include "platform/windows/IPAddressCtrl.h"
#include "platform/windows/Static.h"
#include "tessaro/Tessaro.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/dialogs/DialogFactory.h"
#include "tessaro/setup/ConnectDlg.h"
#include "tessaro/setup/DevPage1.h"
#include "tessaro/setup/DevPage2.h"
#include "tessaro/setup/DevPage3.h"
#include "tessaro/setup/DevPage4.h"
#include "tessaro/setup/PortChoice.h"
#include "tools/testsupport/FakeSerialPort.h"
#include "tools/testsupport/TestFiles.h"

namespace tessaro::test {
namespace {

using namespace platform;
using testsupport::FakeTtyKind;

QStringList Entries(const CComboBox* box) {
  QStringList entries;
  for (int i = 0; i < box->GetCount(); ++i) entries << box->GetLBText(i);
  return entries;
}

// As the user picks an entry: the selection moves and the list notifies.
void Choose(CComboBox* box, int index) {
  // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user. It
  // is emitted by hand so that the dialog's handler runs.
  auto* q = qobject_cast<QComboBox*>(box->Widget());
  ASSERT_NE(q, nullptr);
  q->setCurrentIndex(index);
  emit q->activated(index);
}

// A null window counts as not visible, so pages can be asked about without a check first.
bool Visible(const CWnd* w) { return w != nullptr && w->IsWindowVisible(); }

// Saves a picture of the dialog when VELTRIN_SHOTS names a folder.
void Shoot(CWnd& window, const QString& name) {
  // With the variable unset or empty nothing is written. The folder must exist already, since
  // save() does not create it.
  const QString folder = qEnvironmentVariable("VELTRIN_SHOTS");
  if (folder.isEmpty()) return;
  window.Widget()->grab().save(QDir(folder).filePath(name));
}

// Starts the library for each test and hands it the real dialog factory. Tests call PresentPorts
// when they need devices and Run to open the dialog; without PresentPorts the port lists are
// empty.
class ConnectDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library is given the address of a member, which outlives TearDown. The test without
    // ports reads the device state and busy flag back from it.
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
    SetDialogFactory(&TheDialogFactory());
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the factory is withdrawn before the library is freed.
    SetDialogFactory(nullptr);
    MyFreeTessaro();
  }

  // The four ports of the machine: ttyUSB0 ftdi_sio, ttyUSB1 cp210x, a u-blox ttyACM0 and
  // a plain ttyS0.
  void PresentPorts() {
    ports_.push_back(std::make_unique<testsupport::FakeSerialPort>(roots_, FakeTtyKind::Ftdi(0)));
    ports_.push_back(std::make_unique<testsupport::FakeSerialPort>(roots_, FakeTtyKind::Cp210x(1)));
    ports_.push_back(std::make_unique<testsupport::FakeSerialPort>(roots_, FakeTtyKind::Ublox(0)));
    ports_.push_back(std::make_unique<testsupport::FakeSerialPort>(roots_, FakeTtyKind::Uart(0)));
    // The number is a base for the kind of port plus the index plus one: ttyUSB1 gives 100 + 1 + 1
    // = 102, ttyACM0 gives 201 and ttyS0 gives 1. The expectations in the tests below rest on
    // these four.
    ASSERT_EQ(ports_[0]->PortNumber(), 101);
    ASSERT_EQ(ports_[1]->PortNumber(), 102);
    ASSERT_EQ(ports_[2]->PortNumber(), 201);
    ASSERT_EQ(ports_[3]->PortNumber(), 1);
  }

  // Runs the dialog through the library's factory with `fields`; `answer` gets it shown.
  int Run(ConnectDialogFields& fields, const std::function<void(CConnectDlg&)>& answer) {
    int hooked = 0;
    // The hook is in force until Run returns, so a test can call Run again with another answer.
    // The answer has to end the dialog, or RunConnect would not come back.
    const ScopedModalHook hook([&](CDialog& d) {
      ++hooked;
      auto* dialog = dynamic_cast<CConnectDlg*>(&d);
      ASSERT_NE(dialog, nullptr);
      answer(*dialog);
    });
    const int code = TheDialogFactory().RunConnect(nullptr, fields);
    // Catches both a dialog that did not open, where the checks in the answer would be skipped
    // unnoticed, and a second one.
    EXPECT_EQ(hooked, 1);
    return code;
  }

  static void PressOk(CConnectDlg& d) { d.GetDlgItem<CButton>(IDOK)->Click(); }

  LibraryBuffer buffer_;
  // Declared before ports_ and so destroyed after the ports that were built on it.
  testsupport::FakeSerialRoots roots_;
  std::vector<std::unique_ptr<testsupport::FakeSerialPort>> ports_;
};

TEST_F(ConnectDialogTest, TheInterfacePageListsTheAdaptersAndTheLastIsChosen) {
  PresentPorts();
  ConnectDialogFields fields;
  const int code = Run(fields, [&](CConnectDlg& d) {
    EXPECT_EQ(d.GetWindowText(), "Device Connection");
    auto* kinds = d.GetDlgItem<CComboBox>(CConnectDlg::IDC_KIND_LIST);
    EXPECT_TRUE(Visible(kinds));
    EXPECT_EQ(Entries(kinds), QStringList({"Interface", "USB Sensor", "Logger"}));
    EXPECT_EQ(kinds->GetCurSel(), 0);
    EXPECT_TRUE(Visible(d.Page1));
    EXPECT_FALSE(Visible(d.Page2));
    EXPECT_FALSE(Visible(d.Page3));
    EXPECT_FALSE(Visible(d.Page4));
    auto* list = d.Page1->GetDlgItem<CComboBox>(CDevPage1::IDC_PORT_LIST);
    // COM1 (a plain UART) and COM201 (the GPS receiver) are not interfaces.
    EXPECT_EQ(Entries(list), QStringList({"Interface-101", "Interface-102"}));
    // The last entry is preselected, so plain OK gives 102 and not 101.
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(d.Page1->GetDlgItemText(CDevPage1::IDC_PORT_LABEL), "COM Port");
    Shoot(d, QStringLiteral("connect-interface.png"));
    PressOk(d);
  });
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(fields.DeviceKind, 0);
  EXPECT_EQ(fields.Port, 102);
  // The interface page sets its own rate: the fields started at 9600, as the tests without ports
  // show.
  EXPECT_EQ(fields.Baud, 115200);

  // The first entry chosen instead.
  ConnectDialogFields other;
  EXPECT_EQ(Run(other,
                [&](CConnectDlg& d) {
                  Choose(d.Page1->GetDlgItem<CComboBox>(CDevPage1::IDC_PORT_LIST), 0);
                  PressOk(d);
                }),
            IDOK);
  EXPECT_EQ(other.Port, 101);
}

TEST_F(ConnectDialogTest, GpsModeShowsOnlyTheGpsPage) {
  PresentPorts();
  ConnectDialogFields fields;
  fields.DeviceKind = kGps;
  const int code = Run(fields, [&](CConnectDlg& d) {
    // In this mode the user cannot change the kind, as the list that switches pages is hidden.
    EXPECT_FALSE(Visible(d.GetDlgItem(CConnectDlg::IDC_KIND_LIST)));
    EXPECT_TRUE(Visible(d.Page4));
    EXPECT_FALSE(Visible(d.Page1));
    EXPECT_FALSE(Visible(d.Page2));
    EXPECT_FALSE(Visible(d.Page3));
    auto* list = d.Page4->GetDlgItem<CComboBox>(CDevPage4::IDC_PORT_LIST);
    EXPECT_EQ(Entries(list), QStringList({"GPS-201"}));
    EXPECT_EQ(list->GetCurSel(), 0);
    auto* bauds = d.Page4->GetDlgItem<CComboBox>(CDevPage4::IDC_BAUD_LIST);
    EXPECT_EQ(Entries(bauds), QStringList({"2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200",
                                           "128000", "256000"}));
    // Index 2 is 9600, the rate handed back below when the user leaves the list alone.
    EXPECT_EQ(bauds->GetCurSel(), 2);
    EXPECT_EQ(d.Page4->GetDlgItemText(CDevPage4::IDC_BAUD_LABEL), "COM Baud");
    Shoot(d, QStringLiteral("connect-gps.png"));
    PressOk(d);
  });
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(fields.DeviceKind, kGps);
  EXPECT_EQ(fields.Port, 201);
  EXPECT_EQ(fields.Baud, 9600);
}

TEST_F(ConnectDialogTest, EveryEntryOfTheBaudListGivesItsRate) {
  PresentPorts();
  // One dialog per entry, ten in all, to tie the position in the list to the same position in
  // kGpsBaudRates: entry 3 must give 14400.
  for (int i = 0; i < 10; ++i) {
    ConnectDialogFields fields;
    fields.DeviceKind = kGps;
    ASSERT_EQ(Run(fields,
                  [&](CConnectDlg& d) {
                    Choose(d.Page4->GetDlgItem<CComboBox>(CDevPage4::IDC_BAUD_LIST), i);
                    PressOk(d);
                  }),
              IDOK);
    EXPECT_EQ(fields.Baud, kGpsBaudRates[i]) << i;
  }
}

TEST_F(ConnectDialogTest, CancelLeavesPortAndBaud) {
  PresentPorts();
  // The dialog's own fields: Escape after the user chose entries.
  {
    // Built directly and not through the factory, so that its own Port and Baud can be read after
    // DoModal.
    CConnectDlg dialog;
    dialog.Kind = kGps;
    const ScopedModalHook hook([](CDialog& d) {
      auto& c = dynamic_cast<CConnectDlg&>(d);
      // Entry 7 is 115200. Baud still reads 9600 afterwards, so a choice in the list reaches the
      // field on OK and not at once.
      Choose(c.Page4->GetDlgItem<CComboBox>(CDevPage4::IDC_BAUD_LIST), 7);
      QTest::keyClick(c.Widget(), Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.Port, 0);
    EXPECT_EQ(dialog.Baud, 9600);
    EXPECT_EQ(dialog.Page4, nullptr);  // the pages went with Cancel
  }
  // Through the factory the caller's fields stay as they were.
  ConnectDialogFields fields;
  // Both values differ from the defaults 0 and 9600, so a Cancel that reset the fields would show
  // as well as one that filled them.
  fields.Port = 55;
  fields.Baud = 4800;
  EXPECT_EQ(Run(fields, [](CConnectDlg& d) { d.GetDlgItem<CButton>(IDCANCEL)->Click(); }), IDCANCEL);
  EXPECT_EQ(fields.Port, 55);
  EXPECT_EQ(fields.Baud, 4800);
}

TEST_F(ConnectDialogTest, AnotherModeShowsTheInterfaceAndKeepsTheKindUntilAnotherEntryIsPicked) {
  PresentPorts();
  ConnectDialogFields fields;
  // No entry of the kind list stands for 5. The dialog falls back to showing the interface page
  // but hands 5 back unless the user picks a kind.
  fields.DeviceKind = 5;
  ASSERT_EQ(Run(fields,
                [](CConnectDlg& d) {
                  EXPECT_EQ(d.GetDlgItem<CComboBox>(CConnectDlg::IDC_KIND_LIST)->GetWindowText(), "Interface");
                  EXPECT_TRUE(Visible(d.Page1));
                  EXPECT_FALSE(Visible(d.Page4));
                  PressOk(d);
                }),
            IDOK);
  EXPECT_EQ(fields.DeviceKind, 5);
  EXPECT_EQ(fields.Port, 102);
  EXPECT_EQ(fields.Baud, 115200);

  // Picking "USB Sensor" shows its empty page; the interface entry still gives the port.
  ConnectDialogFields usb;
  usb.DeviceKind = 5;
  ASSERT_EQ(Run(usb,
                [](CConnectDlg& d) {
                  // Kind follows the pick at once, before OK. Going to 0 and back to 1 shows that
                  // the pages swap both ways.
                  Choose(d.GetDlgItem<CComboBox>(CConnectDlg::IDC_KIND_LIST), 1);
                  EXPECT_EQ(d.Kind, 1);
                  EXPECT_TRUE(Visible(d.Page2));
                  EXPECT_FALSE(Visible(d.Page1));
                  EXPECT_FALSE(Visible(d.Page3));
                  Choose(d.GetDlgItem<CComboBox>(CConnectDlg::IDC_KIND_LIST), 0);
                  EXPECT_EQ(d.Kind, 0);
                  EXPECT_TRUE(Visible(d.Page1));
                  Choose(d.GetDlgItem<CComboBox>(CConnectDlg::IDC_KIND_LIST), 1);
                  PressOk(d);
                }),
            IDOK);
  EXPECT_EQ(usb.DeviceKind, kUsbSensors);
  EXPECT_EQ(usb.Port, 102);
  EXPECT_EQ(usb.Baud, 115200);
}

TEST_F(ConnectDialogTest, TheLoggerPageShowsItsConnectionControlsForTheSecondModel) {
  // No ports are presented here, which lets the end of the test see that port and baud are left
  // alone.
  ConnectDialogFields fields;
  const int code = Run(fields, [](CConnectDlg& d) {
    Choose(d.GetDlgItem<CComboBox>(CConnectDlg::IDC_KIND_LIST), 2);
    ASSERT_TRUE(Visible(d.Page3));
    EXPECT_FALSE(Visible(d.Page1));
    CDevPage3& page = *d.Page3;
    const int five[] = {CDevPage3::IDC_ADDRESS_LABEL, CDevPage3::IDC_ADDRESS, CDevPage3::IDC_PORT_LABEL,
                        CDevPage3::IDC_PORT, CDevPage3::IDC_TEST};
    // Counts how many of the five are visible, so that 0 and 5 mean the whole group switches
    // together.
    auto shown = [&] {
      int n = 0;
      for (const int id : five) n += Visible(page.GetDlgItem(id)) ? 1 : 0;
      return n;
    };
    auto* models = page.GetDlgItem<CComboBox>(CDevPage3::IDC_KIND_LIST);
    EXPECT_EQ(Entries(models), QStringList({"Pellam", "Kessor"}));
    EXPECT_EQ(models->GetCurSel(), 0);
    EXPECT_EQ(shown(), 0);
    // The defaults are already in the controls while these are hidden.
    EXPECT_EQ(page.GetDlgItemText(CDevPage3::IDC_ADDRESS), "127.0.0.1");
    EXPECT_EQ(page.GetDlgItemText(CDevPage3::IDC_PORT), "1000");
    Choose(models, 1);
    EXPECT_EQ(shown(), 5);
    Shoot(d, QStringLiteral("connect-logger.png"));
    // Back to the first model and forth again: the controls must hide as well as appear.
    Choose(models, 0);
    EXPECT_EQ(shown(), 0);
    Choose(models, 1);
    page.GetDlgItem<CIPAddressCtrl>(CDevPage3::IDC_ADDRESS)->SetAddress(10, 0, 0, 7);
    page.SetDlgItemText(CDevPage3::IDC_PORT, "2001");
    PressOk(d);
  });
  ASSERT_EQ(code, IDOK);
  EXPECT_EQ(fields.DeviceKind, kNetworkLogger);
  // The position in the model list, so 1 is "Kessor".
  EXPECT_EQ(fields.LoggerKind, 1);
  EXPECT_EQ(fields.LoggerAddress, "10.0.0.7");
  EXPECT_EQ(fields.TcpPort, 2001);
  // No port listed: the port and baud keep their values.
  EXPECT_EQ(fields.Port, 0);
  EXPECT_EQ(fields.Baud, 9600);
}

TEST_F(ConnectDialogTest, ATcpPortTextThatIsNotAPortReadsBounded) {
  // Leading digits count up to the first other character, no digits give 0, and a number too large
  // for an int stops at 2147483647. The logger page is hidden during this test, yet its text is
  // read on OK.
  for (const auto& [text, expected] : std::vector<std::pair<QString, int>>{
           {"80x", 80}, {"", 0}, {"abc", 0}, {"99999999999", 2147483647}}) {
    ConnectDialogFields fields;
    ASSERT_EQ(Run(fields,
                  [&](CConnectDlg& d) {
                    d.Page3->SetDlgItemText(CDevPage3::IDC_PORT, text);
                    PressOk(d);
                  }),
              IDOK);
    EXPECT_EQ(fields.TcpPort, expected) << text.toStdString();
  }
}

TEST_F(ConnectDialogTest, EveryPageStandsBelowTheKindBoxAndTheSettingTitleInTheFramesSize) {
  PresentPorts();
  ConnectDialogFields fields;
  Run(fields, [](CConnectDlg& d) {
    const CRect frame = d.GetDlgItem(CConnectDlg::IDC_PAGE_FRAME)->GetClientRect();
    // Pages start 14 pixels below the kind box's height, or at the bottom of the setting title if
    // that is lower. With a height of 40 and a title ending at 56, the top is 56 and not 54.
    int top = d.GetDlgItem(CConnectDlg::IDC_KIND_GROUP)->GetClientRect().Height() + 14;
    // Never over the setting box's title, which the toolkit may draw a pixel or two lower.
    const auto* setting = d.GetDlgItem<CStatic>(CConnectDlg::IDC_SETTING_GROUP);
    // The title rectangle is relative to the setting box, so the box's own y is added to compare
    // it with the pages.
    const int titleBottom = setting->Widget()->y() + setting->GetTitleRect().bottom;
    EXPECT_LE(titleBottom - top, 3);
    top = std::max(top, titleBottom);
    // The casts give the four page types the one pointer type that the list needs.
    for (CWnd* page : {static_cast<CWnd*>(d.Page1), static_cast<CWnd*>(d.Page2), static_cast<CWnd*>(d.Page3),
                       static_cast<CWnd*>(d.Page4)}) {
      const QRect placed = page->Widget()->geometry();
      EXPECT_EQ(placed, QRect(6, top, frame.Width(), frame.Height()));
    }
    // The pages lie inside the setting group box.
    const QRect group = d.GetDlgItem(CConnectDlg::IDC_SETTING_GROUP)->Widget()->geometry();
    // One page is enough, as the loop has shown that the four share the same rectangle.
    EXPECT_TRUE(group.contains(d.Page1->Widget()->geometry())) << "pages inside the group box";
    // Ends the modal loop so that Run can return. The fields do not matter here.
    d.EndDialog(IDCANCEL);
  });
}

TEST_F(ConnectDialogTest, NoPortOrNoReadableSysfsGivesEmptyListsAndTheDialogStillRuns) {
  MySetParentWnd(nullptr);  // the receive threads that would open a port
  // The readable pass has to come first: the variable set for the second pass is not put back
  // inside the loop.
  for (const bool readable : {true, false}) {
    if (!readable) qputenv("VELTRIN_SYSFS_ROOT", QByteArrayLiteral("/nonexistent/veltrin-sysfs"));
    for (const int kind : {0, static_cast<int>(kGps)}) {
      ConnectDialogFields fields;
      fields.DeviceKind = kind;
      ASSERT_EQ(Run(fields,
                    [&](CConnectDlg& d) {
                      CWnd* page = kind == kGps ? static_cast<CWnd*>(d.Page4) : static_cast<CWnd*>(d.Page1);
                      // The id from the first page serves both pages, so the two port lists must
                      // keep the same id.
                      auto* list = page->GetDlgItem<CComboBox>(CDevPage1::IDC_PORT_LIST);
                      EXPECT_EQ(list->GetCount(), 0);
                      // -1 means no selection. OK is still accepted and the fields keep their
                      // starting values.
                      EXPECT_EQ(list->GetCurSel(), -1);
                      PressOk(d);
                    }),
                IDOK);
      EXPECT_EQ(fields.Port, 0);
      EXPECT_EQ(fields.Baud, 9600);
    }
    // OK with nothing listed opens nothing.
    const ScopedModalHook hook([](CDialog& d) { d.GetDlgItem<CButton>(IDOK)->Click(); });
    EXPECT_EQ(MyOpenDeviceManager(nullptr, 0), -1);
    EXPECT_EQ(MyOpenDeviceManager(nullptr, kGps), -1);
    // The failed opening is also reported through the shared buffer, and the busy flag must not
    // stay set.
    EXPECT_EQ(buffer_.DeviceManagerState, -1);
    EXPECT_EQ(buffer_.BusyFlag, 0);
  }
  MyFreeParentWnd();
}

TEST_F(ConnectDialogTest, AnotherPrefixInTheLanguageTableStillGivesThePortNumber) {
  PresentPorts();
  QTemporaryDir folder;
  // The file name carries the language number passed to LoadResourceString below. Both prefixes
  // contain digits on purpose, to mislead a reader that takes the first number in an entry.
  testsupport::WriteUtf16File(folder.filePath(QStringLiteral("1033.ymq")),
                              QStringLiteral("\uFEFFTest\r\n030A0006=\"Port 9 of 3-\"\r\n030A000A=\"Gps 7 \"\r\n"));
  // Loaded before the dialog opens, because its entries are put together from the prefix and the
  // port number.
  ASSERT_EQ(TheApp().LoadResourceString(folder.path(), 1033), 1);
  ConnectDialogFields fields;
  ASSERT_EQ(Run(fields,
                [](CConnectDlg& d) {
                  EXPECT_EQ(Entries(d.Page1->GetDlgItem<CComboBox>(CDevPage1::IDC_PORT_LIST)),
                            QStringList({"Port 9 of 3-101", "Port 9 of 3-102"}));
                  PressOk(d);
                }),
            IDOK);
  // "Port 9 of 3-102" must give 102: not 9 or 3, and the dash is not a minus sign.
  EXPECT_EQ(fields.Port, 102);
  ConnectDialogFields gps;
  gps.DeviceKind = kGps;
  ASSERT_EQ(Run(gps, [](CConnectDlg& d) { PressOk(d); }), IDOK);
  // "Gps 7 " followed by 201 must likewise give 201 and not 7.
  EXPECT_EQ(gps.Port, 201);
}

}  // namespace
}  // namespace tessaro::test
