// The interface experiment page against the emulated interface: the digital state, the
// stored kind and the Digital page's commands reach the device through the core and the
// receive thread; and the device manager's automatic choice with a real experiment page.
#include <QApplication>

#include "tessaro/setup/DeviceDlg.h"
#include "tessaro/setup/DigitalPage.h"
#include "tessaro/tests/comm/InterfaceFixture.h"
#include "tessaro/tests/setup/ModePagesFixture.h"
#include "tessaro/tests/setup/TestDevicePages.h"

namespace tessaro::test {
namespace {

using Commands = std::vector<std::string>;

// An Interface page with a real experiment page, as the device page will hold it.
class ExperimentDevicePage final : public CDevicePage, public ExperimentPageOwner {
 public:
  static inline const DialogTemplate kTemplate{
      9170, "", {0, 0, 392, 199}, WS_CHILD, {{-1, ControlKind::GroupBox, {212, 0, 179, 198}, "Experiment Setting"}}};
  explicit ExperimentDevicePage(CDeviceDlg* owner) : CDevicePage(kTemplate, owner) {}

  CExperimentPage1* Experiment = nullptr;

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    Experiment = new CExperimentPage1(this, this);
    Experiment->Create(this);
    Experiment->MoveWindow(DialogUnitsToPixelsX(214), DialogUnitsToPixelsY(9), DialogUnitsToPixelsX(174),
                           DialogUnitsToPixelsY(187));
    Experiment->ShowWindow(SW_SHOW);
    Experiment->SetMode(-1, 0, 0);
    return true;
  }
  void SelectDevice(int slot) override {
    Device = slot;
    Experiment->FillModeList();
    int kind = 0;
    if (LibraryBuffer* b = TheApp().Buffer(); b != nullptr && slot >= 0 && slot < b->DeviceCount) {
      kind = platform::LoadAcquire(b->ExperimentStore->Devices[static_cast<std::size_t>(slot)]->Settings.Kind);
    }
    Experiment->SetMode(slot, 0, kind);
  }
  void GetSettings() override {
    if (Device == -1) return;
    Owner()->Changed = 1;
    Experiment->GetSettings();
    Settings = Experiment->Settings;
    Settings.Kind = Experiment->Mode;
    Experiment->Settings.MissingSensor = 0;
    ExperimentPageChanged = 0;
  }
  ExperimentModePage* ExperimentPage() override { return Experiment; }
  bool DestroyWindow() override {
    if (Experiment != nullptr && Experiment->HasWindow()) Experiment->DestroyWindow();
    Experiment = nullptr;
    return CDevicePage::DestroyWindow();
  }
};

class ExperimentPageRun : public InterfaceFixture {
 protected:
  void TearDown() override {
    if (host_.HasWindow()) host_.DestroyWindow();
    InterfaceFixture::TearDown();
  }
  // The interface opened and identified, its channels made live, and the experiment page
  // in a host showing slot 0 in Analog.
  CExperimentPage1* Start(std::vector<int> sensors) {
    EmulatedInterface& line = Attach(Config(emulator::kTarn, std::move(sensors)));
    line_ = &line;
    EXPECT_TRUE(OpenAndIdentify(line, emulator::kTarn));
    Write(buffer_.DeviceManagerState, 1);
    EXPECT_EQ(MySetCurrentExperiment(nullptr, 0, 0), 1);
    EXPECT_TRUE(host_.Create());
    host_.Widget()->show();
    QApplication::setActiveWindow(host_.Widget());
    EXPECT_TRUE(QTest::qWaitForWindowActive(host_.Widget()));
    auto* page = new CExperimentPage1(&host_, &host_);
    EXPECT_TRUE(page->Create(&host_));
    page->ShowWindow(SW_SHOW);
    page->FillModeList();
    page->SetMode(0, kSerialInterface, 0);
    line.Device().ClearCommands();
    return page;
  }

  // The digital commands the device received (its idle queries left out).
  Commands DigitalCommands() const {
    Commands digital;
    for (const std::string& c : line_->Device().Commands()) {
      if (c.rfind("S{16,", 0) == 0) digital.push_back(c);
    }
    return digital;
  }
  bool WaitForDigital(std::size_t count) {
    return WaitFor([&] { return DigitalCommands().size() >= count; }, 5s);
  }

  EmulatedInterface* line_ = nullptr;
  // The test plays the device page: the library's own device manager gets pages that
  // leave the device alone.
  ScopedDevicePageMaker pages_{[](int index, CDeviceDlg* owner) { return new TestDevicePage(index, owner); }};
  ModePageHost host_;
  CountedBoxes anyBoxes_;
};

TEST_F(ExperimentPageRun, DigitalWithoutRizizAdizStillSwitchesTheInterface) {
  CExperimentPage1* page = Start({1, 2, 0, 0});
  CountedBoxes boxes;
  ChooseEntry(page, CExperimentPage::IDC_MODE_LIST, 1);
  EXPECT_EQ(boxes.texts, QStringList{"It is not found RizizAdiz sensor in this experiment."});
  EXPECT_EQ(page->Settings.MissingSensor, 1);
  EXPECT_EQ(page->ShownMode(), 1);
  ASSERT_TRUE(line_->Device().WaitForCommand("S{16,0}", 5s));
  // Digital check, or already gate timing once the interface's gate-presence answer came.
  const int kind = Read(Device(0).RequestKind);
  EXPECT_TRUE(kind == 3 || kind == 4) << kind;
  // The same mode again: no load, no message, no command.
  ChooseEntry(page, CExperimentPage::IDC_MODE_LIST, 1);
  EXPECT_EQ(boxes.texts.size(), 1);
  // Back to Analog: the request kind goes back to 0 and nothing is sent.
  ChooseEntry(page, CExperimentPage::IDC_MODE_LIST, 0);
  EXPECT_EQ(Read(Device(0).RequestKind), 0);
  EXPECT_EQ(DigitalCommands(), Commands{"S{16,0}"});
}

TEST_F(ExperimentPageRun, RizizAdizOnTheSecondChannelTakesTheUnitOfTheMode) {
  CExperimentPage1* page = Start({1, 23, 0, 0});
  ASSERT_EQ(Read(Live().ActiveChannelCount), 2);
  CountedBoxes boxes;
  ChooseEntry(page, CExperimentPage::IDC_MODE_LIST, 1);
  EXPECT_TRUE(boxes.texts.isEmpty());
  EXPECT_TRUE(line_->Device().WaitForCommand("S{16,0}", 5s));
  EXPECT_EQ(QString::fromUtf16(Live().Channels[1]->Unit), QStringLiteral("s"));
  EXPECT_EQ(Read(Live().Channels[1]->Decimals), 5);
  EXPECT_NE(QString::fromUtf16(Live().Channels[0]->Unit), QStringLiteral("s"));
  ChooseEntry(page, CExperimentPage::IDC_MODE_LIST, 2);
  EXPECT_EQ(QString::fromUtf16(Live().Channels[1]->Unit), QStringLiteral("V"));
  EXPECT_EQ(Read(Live().Channels[1]->Decimals), 1);
  // Event Driven is the device's kind at once, before any OK.
  EXPECT_EQ(Read(Device(0).Settings.Kind), 2);
}

TEST_F(ExperimentPageRun, DigitalPageSendsTimingAndSlitCount) {
  using D = CDigitalPage;
  CExperimentPage1* page = Start({23, 0, 0, 0});
  ChooseEntry(page, CExperimentPage::IDC_MODE_LIST, 1);
  ASSERT_TRUE(line_->Device().WaitForCommand("S{16,0}", 5s));
  auto* digital = dynamic_cast<CDigitalPage*>(page->ModePage(1));
  ASSERT_NE(digital, nullptr);
  line_->Device().ClearCommands();
  ChooseEntry(digital, D::IDC_TIMING, 3);
  EXPECT_EQ(digital->PictureIndex(), 3);
  ASSERT_TRUE(WaitForDigital(2));
  EXPECT_EQ(DigitalCommands(), (Commands{"S{16,1,0,1,1}", "S{16,2,1}"}));
  line_->Device().ClearCommands();
  // The same timing, an empty text, 0 and 20 send nothing; 0 and 20 restore the edit.
  ChooseEntry(digital, D::IDC_TIMING, 3);
  TypeInto(digital, D::IDC_SLIT_COUNT, QString());
  EXPECT_EQ(digital->SlitCount, 1);
  for (const char* bad : {"0", "20"}) {
    TypeInto(digital, D::IDC_SLIT_COUNT, QString::fromUtf8(bad));
    EXPECT_EQ(digital->GetDlgItemText(D::IDC_SLIT_COUNT), QStringLiteral("1")) << bad;
    EXPECT_EQ(digital->SlitCount, 1);
  }
  TypeInto(digital, D::IDC_SLIT_COUNT, QStringLiteral("19"));
  ASSERT_TRUE(WaitForDigital(2));
  EXPECT_EQ(DigitalCommands(), (Commands{"S{16,1,0,1,1}", "S{16,2,19}"}));
  page->GetSettings();
  EXPECT_EQ(page->Settings.SlitCount, 19);
  EXPECT_EQ(page->Settings.GateTiming, 3);
}

// The device manager with a real experiment page on its Interface page.
class DeviceManagerWithExperimentPage : public ExperimentPageRun {
 protected:
  ScopedDevicePageMaker maker_{[](int index, CDeviceDlg* owner) -> CDevicePage* {
    if (index == CDeviceDlg::kInterfacePage) return new ExperimentDevicePage(owner);
    return new TestDevicePage(index, owner);
  }};
};

TEST_F(DeviceManagerWithExperimentPage, RizizAdizOnTheFirstChannelChoosesDigital) {
  EmulatedInterface& line = Attach(Config(emulator::kTarn, {23, 0, 0, 0}));
  Write(buffer_.DeviceManagerState, 1);
  buffer_.CurrentExperiment = MyAddExperiment(100, QStringLiteral("Experiment"));
  const CountedBoxes boxes;
  ASSERT_EQ(Open(0, line.PortNumber()), 1);
  ASSERT_TRUE(PumpUntil([&] { return Read(Device(0).Settings.Kind) == 1 && Read(buffer_.HostEventCode) == 1; }));
  EXPECT_TRUE(line.Device().WaitForCommand("S{16,0}", 5s));
  EXPECT_EQ(Read(Device(0).Settings.StopCount), 5001) << "Digital hands on at least 5000";
  EXPECT_TRUE(boxes.texts.isEmpty());
}
}  // namespace
}  // namespace tessaro::test
