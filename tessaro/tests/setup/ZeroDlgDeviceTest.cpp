// The calibration dialog against devices: the interface played by the emulator on a
// pseudo-terminal (zero commands, the completion message, the live value) and a USB
// sensor module behind the fake USB backend (references, the registers written, a
// calibration that cannot be computed).
#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ardenwick/UsbBackend.h"
#include "platform/windows/Button.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/MessageBox.h"
#include "tessaro/comm/MyReceiveUSB.h"
#include "tessaro/controls/MyStatic.h"
#include "tessaro/setup/ZeroDlg.h"
#include "tessaro/tests/comm/InterfaceFixture.h"
#include "tools/usb-simulator/FakeUsbBackend.h"

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tessaro::test {
namespace {

using namespace platform;

// A check box's centre may lie beyond its label, so buttons are clicked as buttons.
void Click(CWnd* control) {
  ASSERT_NE(control, nullptr);
  if (auto* button = dynamic_cast<CButton*>(control)) {
    button->Click();
  } else {
    QTest::mouseClick(control->Widget(), Qt::LeftButton);
  }
}

void Type(CWnd* edit, const QString& text) {
  ASSERT_NE(edit, nullptr);
  edit->SetWindowText(QString());
  QTest::keyClicks(edit->Widget(), text);
}

// Waits for `done` running the GUI's events (the dialog's timer), at most `ms`.
bool WaitWithEvents(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// The message boxes the dialog opens, answered OK.
struct Messages {
  std::vector<QString> texts;
  std::vector<QString> captions;
  // Takes a message box; false for any other dialog.
  bool Answer(CDialog& d) {
    auto* box = dynamic_cast<CMessageBox*>(&d);
    if (box == nullptr) return false;
    texts.push_back(box->Text());
    captions.push_back(box->Caption());
    box->Answer(IDOK);
    return true;
  }
};

// ---- The interface ----------------------------------------------------------------------------

class ZeroDlgInterfaceTest : public InterfaceFixture {
 protected:
  // The zero commands the interface received, in order.
  static std::vector<std::string> ZeroCommands(EmulatedInterface& line) {
    std::vector<std::string> zero;
    for (const std::string& c : line.Device().Commands()) {
      if (c.rfind("S{22,", 0) == 0) zero.push_back(c);
    }
    return zero;
  }
  static bool WaitZeroCommands(EmulatedInterface& line, std::size_t count) {
    return WaitFor([&] { return ZeroCommands(line).size() >= count; });
  }
};

TEST_F(ZeroDlgInterfaceTest, EachPointIsOneZeroCommandThenTheSensorIsCompleted) {
  EmulatedInterface& line = Attach(Config(emulator::kMirel, {1, 0, 7, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kMirel));
  Write(Device(0).Settings.Kind, 3);  // no idle queries between the commands
  for (const int pointIndex : {0, 2}) {
    SCOPED_TRACE(pointIndex);
    line.Device().ClearCommands();
    const auto points = static_cast<std::size_t>(pointIndex + 1);
    const std::string on = "S{22,2,1}";  // the channel as the command vocabulary numbers it
    Messages messages;
    CZeroDlg dialog;
    dialog.DeviceType = kSerialInterface;
    dialog.DeviceSlot = 0;
    dialog.Channel = 2;
    dialog.PointIndex = pointIndex;
    dialog.UnitText = QStringLiteral("V");
    const ScopedModalHook hook([&](CDialog& d) {
      if (messages.Answer(d)) return;
      CWnd* set = d.GetDlgItem(CZeroDlg::IDC_SET);
      for (std::size_t i = 0; i < points; ++i) Click(set);
      ASSERT_TRUE(WaitZeroCommands(line, points));
      EXPECT_TRUE(messages.texts.empty());
      // Every further press only says the sensor is done.
      Click(set);
      Click(set);
      ASSERT_EQ(messages.texts.size(), 2u);
      EXPECT_EQ(messages.texts[0], QStringLiteral("This Sensor is completed the calibration"));
      EXPECT_EQ(messages.captions[0], QStringLiteral("Tessaro"));
      // Original turns the zero off and starts the points again.
      Click(d.GetDlgItem(CZeroDlg::IDC_ORIGINAL));
      Click(set);
      ASSERT_TRUE(WaitZeroCommands(line, points + 2));
      std::vector<std::string> expected(points, on);
      expected.push_back("S{22,2,0}");
      expected.push_back(on);
      EXPECT_EQ(ZeroCommands(line), expected);
      Click(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(messages.texts.size(), 2u);
  }
}

TEST_F(ZeroDlgInterfaceTest, OnlyExitClosesAndTheLiveValueFollowsTheDevice) {
  EmulatedInterface& line = Attach(Config(emulator::kMirel, {1, 2, 0, 0}));
  ASSERT_TRUE(OpenAndIdentify(line, emulator::kMirel));
  buffer_.DecimalSeparator = QStringLiteral(",");
  MyZeroSettingMode(kSerialInterface, 0, 1);  // as the page does around the dialog
  CZeroDlg dialog;
  dialog.DeviceType = kSerialInterface;
  dialog.DeviceSlot = 0;
  dialog.Channel = 1;
  dialog.PointIndex = 0;
  dialog.UnitText = QStringLiteral("V");
  bool stillOpen = false;
  const ScopedModalHook hook([&](CDialog& d) {
    QTest::keyClick(d.Widget(), Qt::Key_Escape);
    d.Widget()->close();
    QApplication::processEvents();
    stillOpen = d.IsWindowVisible();
    // Values of channel 1 are 20 and up, each shown with the comma.
    auto* value = d.GetDlgItem<CMyStatic>(CZeroDlg::IDC_VALUE);
    const QRegularExpression shape(QStringLiteral("^[0-9]+,[0-9]{4}$"));
    QString first;
    EXPECT_TRUE(WaitWithEvents([&] {
      first = value->Text();
      return first != QStringLiteral("0,0000");
    }));
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(WaitWithEvents([&] { return value->Text() != first; }));
    EXPECT_TRUE(shape.match(value->Text()).hasMatch()) << value->Text().toStdString();
    Click(d.GetDlgItem(IDOK));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(stillOpen);
  MyZeroSettingMode(kSerialInterface, 0, 0);
}

// ---- USB sensor modules -----------------------------------------------------------------------

class ZeroDlgUsbTest : public ::testing::Test {
 protected:
  static constexpr int kSensorId = 1;

  void SetUp() override {
    ardenwick::UseBackend(usb_);
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
    MySetParentWnd(nullptr);
    ASSERT_NE(TheApp().UsbThread(), nullptr);
    usbsim::ModuleConfig config;
    config.SensorId = kSensorId;
    config.Decimals = 3;
    config.Values = [](long long) { return 21.5; };
    module_ = usb_->PlugModule(config);
    ASSERT_EQ(MyOpenDevice(kUsbSensors, 0, 0, 0, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f), 1);
    CMyReceiveUSB& thread = *TheApp().UsbThread();
    ASSERT_TRUE(WaitFor([&] {
      return thread.IdentifyPending.load() == 0 && thread.Queried.load() == 1 && Read(Usb().ModuleCount) == 1 &&
             Read(Usb().Channels[0]->SensorId) == kSensorId;
    }));
    buffer_.DecimalSeparator = QStringLiteral(",");
  }
  void TearDown() override {
    MyCloseDevice(kUsbSensors, 0);
    MyFreeParentWnd();
    MyClearExperiment();
    MyFreeTessaro();
    ardenwick::UseBackend(nullptr);
  }

  DeviceInfo& Usb() { return *buffer_.ExperimentStore->Devices[kUsbSlot]; }
  usbsim::ModuleState Module() const { return module_->State(); }
  bool WaitWrites(int writes) {
    return module_->WaitFor([writes](const usbsim::ModuleState& s) { return s.CalibrationWrites >= writes; }, 5s);
  }

  // The USB page's dialog: two points on module 0.
  static void Prepare(CZeroDlg& dialog) {
    dialog.DeviceType = kUsbSensors;
    dialog.DeviceSlot = kUsbSlot;
    dialog.Channel = 0;
    dialog.PointIndex = 1;
    dialog.UnitText = QStringLiteral("\u2103");
  }
  // Types each reference and presses Set.
  static void SetPoints(CDialog& d, std::initializer_list<QString> references) {
    for (const QString& r : references) {
      Type(d.GetDlgItem(CZeroDlg::IDC_REFERENCE), r);
      Click(d.GetDlgItem(CZeroDlg::IDC_SET));
    }
  }

  std::shared_ptr<usbsim::FakeUsbBackend> usb_ = std::make_shared<usbsim::FakeUsbBackend>();
  std::shared_ptr<usbsim::SensorModule> module_;
  testsupport::FakeSound sound_;
  LibraryBuffer buffer_;
};

TEST_F(ZeroDlgUsbTest, TwoReferencesWriteTheModulesRegisters) {
  const std::size_t sent = Module().Packets.size();
  Messages messages;
  CZeroDlg dialog;
  Prepare(dialog);
  const ScopedModalHook hook([&](CDialog& d) {
    if (messages.Answer(d)) return;
    SetPoints(d, {QStringLiteral("25,0"), QStringLiteral("24,5")});
    ASSERT_TRUE(WaitWrites(1));
    Click(d.GetDlgItem(IDOK));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(messages.texts.empty());
  usbsim::ModuleState s = Module();
  EXPECT_EQ(s.CalibrationRegisters[19], "3");
  EXPECT_EQ(s.CalibrationRegisters[9], "0.00000");
  EXPECT_EQ(s.CalibrationRegisters[10], "1.00000");
  EXPECT_EQ(s.CalibrationRegisters[11], "0.50000");
  EXPECT_EQ(s.CalibrationRegisters.count(100), 1u);
  EXPECT_EQ(s.Packets.size(), sent + 5);
  EXPECT_EQ(s.BadPackets, 0);
}

// The first point's text: a typed 0 is a reference, anything that is not a finite
// number records none (the earlier reference 7 stays), and the press counts either way.
TEST_F(ZeroDlgUsbTest, AReferenceOfZeroIsRecordedAndUnreadableTextsAreNot) {
  struct Case {
    QString first;
    const char* register11;  // reference 0 - reference 1, with reference 1 = 24.5
  };
  const Case cases[] = {
      {QStringLiteral("0"), "-24.50000"},    {QStringLiteral("0,0"), "-24.50000"}, {QString(), "-17.50000"},
      {QStringLiteral("abc"), "-17.50000"},  {QStringLiteral("inf"), "-17.50000"}, {QStringLiteral("nan"), "-17.50000"},
      {QStringLiteral("25,5"), "1.00000"},
  };
  int writes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first.toStdString());
    MySetZeroS(0, 0, 7.0f);
    CZeroDlg dialog;
    Prepare(dialog);
    const ScopedModalHook hook([&](CDialog& d) {
      SetPoints(d, {c.first, QStringLiteral("24,5")});
      Click(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_TRUE(WaitWrites(++writes));
    EXPECT_EQ(Module().CalibrationRegisters[11], c.register11);
  }
}

TEST_F(ZeroDlgUsbTest, ACalibrationThatCannotBeComputedSendsNothingAndSaysSo) {
  const std::size_t sent = Module().Packets.size();
  Messages messages;
  CZeroDlg dialog;
  Prepare(dialog);
  const ScopedModalHook hook([&](CDialog& d) {
    if (messages.Answer(d)) return;
    // Their difference is beyond any coefficient the module takes.
    SetPoints(d, {QStringLiteral("3e38"), QStringLiteral("-3e38")});
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              QStringLiteral("The calibration could not be computed from these points.\nPlease set the points again."));
    EXPECT_EQ(messages.captions[0], QStringLiteral("Tessaro"));
    // The points start again at the first.
    SetPoints(d, {QStringLiteral("25"), QStringLiteral("24,5")});
    ASSERT_TRUE(WaitWrites(1));
    EXPECT_EQ(messages.texts.size(), 1u);
    // Original: calibration off.
    Click(d.GetDlgItem(CZeroDlg::IDC_ORIGINAL));
    ASSERT_TRUE(WaitWrites(2));
    Click(d.GetDlgItem(IDOK));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  usbsim::ModuleState s = Module();
  // Five packets of the good calibration, two of Original: none of the failed one.
  EXPECT_EQ(s.Packets.size(), sent + 7);
  EXPECT_EQ(s.CalibrationRegisters[19], "0");
  EXPECT_EQ(s.CalibrationRegisters[11], "0.50000");
}

}  // namespace
}  // namespace tessaro::test
