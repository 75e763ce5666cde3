// The connection dialog and the device manager with the library running: the emulated
// interface, presented as a USB serial port, chosen in the dialog and opened; the device
// manager's timer turning the library's codes into the host's; the scope switch of its
// OK reaching the interface.
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "tessaro/setup/ConnectDlg.h"
#include "tessaro/setup/DevPage1.h"
#include "tessaro/setup/DevPage4.h"
#include "tessaro/setup/DeviceDlg.h"
#include "tessaro/setup/PortChoice.h"
#include "tessaro/tests/comm/InterfaceFixture.h"
#include "tessaro/tests/setup/TestDevicePages.h"
#include "tools/testsupport/TestFiles.h"

namespace tessaro::test {
namespace {

using namespace platform;

CDeviceDlg* TheDeviceManager() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = dynamic_cast<CDeviceDlg*>(CWnd::FromHandle(top))) return dialog;
  }
  return nullptr;
}

QStringList Entries(const CComboBox* box) {
  QStringList entries;
  for (int i = 0; i < box->GetCount(); ++i) entries << box->GetLBText(i);
  return entries;
}

// MySetParentWnd (in the fixture) makes the library's own windows: the device manager
// with the pages the library builds today.
class DeviceManagerRun : public InterfaceFixture {
 protected:
  Experiment& Current() {
    return *buffer_.ExperimentStore->Experiments[static_cast<std::size_t>(buffer_.CurrentExperiment)];
  }
  // The host's start: an experiment made current, then the connection dialog, in which
  // the user takes what is chosen and presses OK.
  int OpenThroughTheDialog(int mode, QStringList* listed = nullptr, int baudIndex = -1) {
    const ScopedModalHook hook([&](CDialog& d) {
      auto& dialog = dynamic_cast<CConnectDlg&>(d);
      if (listed != nullptr) {
        *listed = mode == kGps ? Entries(dialog.Page4->GetDlgItem<CComboBox>(CDevPage4::IDC_PORT_LIST))
                               : Entries(dialog.Page1->GetDlgItem<CComboBox>(CDevPage1::IDC_PORT_LIST));
      }
      if (baudIndex >= 0) {
        auto* q = qobject_cast<QComboBox*>(dialog.Page4->GetDlgItem(CDevPage4::IDC_BAUD_LIST)->Widget());
        q->setCurrentIndex(baudIndex);
        emit q->activated(baudIndex);
      }
      dialog.GetDlgItem<CButton>(IDOK)->Click();
    });
    return MyOpenDeviceManager(nullptr, mode);
  }
};

TEST_F(DeviceManagerRun, TheChosenInterfaceOpensAndTheDeviceManagerRebuildsForTheHost) {
  ASSERT_NE(TheDeviceManager(), nullptr);
  EmulatedInterface& line = Attach(Config(emulator::kTarn, {1, 0, 2, 0}));
  ASSERT_EQ(line.PortNumber(), 101);
  buffer_.CurrentExperiment = MyAddExperiment(100, QStringLiteral("Experiment"));
  QStringList listed;
  EXPECT_EQ(OpenThroughTheDialog(0, &listed), 1);
  EXPECT_EQ(listed, QStringList({"Interface-101"}));
  EXPECT_EQ(Read(buffer_.DeviceManagerState), 1);
  EXPECT_EQ(Read(buffer_.BusyFlag), 0);
  EXPECT_EQ(Read(Device(0).Port), 101);
  // The open's code 1 and the identification's code 1 reach the device manager's timer,
  // which rebuilds the live record and the current experiment and tells the host.
  ASSERT_TRUE(PumpUntil([&] {
    return Read(buffer_.HostEventCode) == kHostRefresh && Read(Live().ActiveChannelCount) == 2 &&
           Current().SensorCount == 2;
  }));
  // The device's later answers (the pages' settings) post codes too; each is taken.
  EXPECT_TRUE(PumpUntil([&] { return Read(buffer_.EventCode) == 0; }));
  EXPECT_EQ(Read(Live().ActiveDeviceCount), 1);
  EXPECT_EQ(Current().InfoCount, 1);
  EXPECT_EQ(Current().Sensors[0]->SensorId, 1);
  EXPECT_EQ(Current().Sensors[1]->SensorId, 2);
  EXPECT_EQ(Read(buffer_.BusyFlag), 0);
  EXPECT_FALSE(TheDeviceManager()->IsWindowVisible()) << "the device manager stays hidden";
  EXPECT_EQ(MyConnectDevice(1), 0);
  EXPECT_TRUE(TheDeviceManager()->IsWindowVisible());
}

TEST_F(DeviceManagerRun, AnotherPrefixInTheLanguageTableStillOpensTheRightPort) {
  Attach(Config(emulator::kTarn, {1, 0, 0, 0}), testsupport::FakeTtyKind::Ftdi(0));
  EmulatedInterface& second = Attach(Config(emulator::kTarn, {2, 0, 0, 0}), testsupport::FakeTtyKind::Cp210x(1));
  QTemporaryDir folder;
  testsupport::WriteUtf16File(folder.filePath(QStringLiteral("1033.ymq")),
                              QStringLiteral("\uFEFFTest\r\n030A0006=\"Port 9 of 3-\"\r\n"));
  ASSERT_EQ(TheApp().LoadResourceString(folder.path(), 1033), 1);
  QStringList listed;
  EXPECT_EQ(OpenThroughTheDialog(0, &listed), 1);
  EXPECT_EQ(listed, QStringList({"Port 9 of 3-101", "Port 9 of 3-102"}));
  EXPECT_EQ(Read(Device(0).Port), second.PortNumber());
  EXPECT_EQ(Read(Device(0).Connected), 1);
}

TEST_F(DeviceManagerRun, GpsRatesWithoutALineSpeedFailTheOpen) {
  testsupport::FakeSerialPort gps(roots_, testsupport::FakeTtyKind::Ublox());
  ASSERT_EQ(gps.PortNumber(), 201);
  struct {
    int index;
    int result;
  } const cases[] = {{2, 1}, {7, 1}, {3, -1}, {8, -1}, {9, -1}};
  for (const auto& c : cases) {
    QStringList listed;
    EXPECT_EQ(OpenThroughTheDialog(kGps, &listed, c.index), c.result) << c.index;
    EXPECT_EQ(listed, QStringList({"GPS-201"}));
    EXPECT_EQ(Read(buffer_.DeviceManagerState), -1) << "mode 3 leaves the state";
    if (c.result == 1) {
      EXPECT_EQ(Read(Device(kGpsSlot).Baud), GpsBaudOfIndex(c.index));
      MyCloseDevice(kGps, 0);
    }
  }
}

// The device manager made with test pages, so that its OK has a device to write.
class DeviceManagerScope : public DeviceManagerRun {
 protected:
  TestPages pages_;  // made before SetUp makes the windows
};

TEST_F(DeviceManagerScope, EnteringAndLeavingScopeReachesTheInterface) {
  EmulatedInterface& line = Attach(Config(emulator::kMirel, {39, 0, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kMirel));
  CDeviceDlg* manager = TheDeviceManager();
  ASSERT_NE(manager, nullptr);
  manager->PageIndex = 0;
  pages_[0].Device = 0;
  line.Device().ClearCommands();

  pages_[0].Experiment.Mode = 3;
  manager->OnBnClickedOk();
  EXPECT_TRUE(line.Device().WaitForCommand("S{11,3}", 5s));
  EXPECT_EQ(Read(Live().ScopeMode), 1);
  EXPECT_EQ(Read(Live().StopCount), 250);
  EXPECT_EQ(Read(Device(0).Settings.Kind), 3);

  // Left for Digital (kind 1): the normal mode command goes out all the same.
  line.Device().ClearCommands();
  pages_[0].Experiment.Mode = 1;
  manager->OnBnClickedOk();
  EXPECT_TRUE(line.Device().WaitForCommand("S{11,1}", 5s));
  EXPECT_EQ(Read(Live().ScopeMode), 0);
  EXPECT_EQ(Read(Device(0).Settings.Kind), 1);

  // The export takes the kind as given too, for the interface slots only.
  line.Device().ClearCommands();
  MySetScopeMode(3, 0, 1);
  MySetScopeMode(2, 0, 0);
  MySetScopeMode(3, 2, 1);
  ASSERT_TRUE(line.Device().WaitForCommandCount(2, 5s));
  EXPECT_EQ(line.Device().Commands(), (std::vector<std::string>{"S{11,3}", "S{11,1}"}));
  EXPECT_EQ(Read(Device(0).Settings.Kind), 2);
}

}  // namespace
}  // namespace tessaro::test
