// The device manager's Interface and USB Sensor pages end to end: interfaces played by the
// emulator on pseudo-terminals and sensor modules behind the fake USB backend, opened by
// the library, the pages filled by the device manager's dispatcher, and clicked as a user
// clicks them. What reached the devices is read from the emulator's command log and the
// modules' state.
#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ardenwick/UsbBackend.h"
#include "platform/Numbers.h"
#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/MessageBox.h"
#include "tessaro/comm/MyReceiveUSB.h"
#include "tessaro/controls/MyImageStatic.h"
#include "tessaro/controls/MyStatic.h"
#include "tessaro/core/TessaroApp.h"
#include "tessaro/setup/DeviceChannelPage.h"
#include "tessaro/setup/DeviceDlg.h"
#include "tessaro/setup/DevicePage1.h"
#include "tessaro/setup/DevicePage2.h"
#include "tessaro/setup/USBSensorDlg.h"
#include "tessaro/setup/UnitChangeDlg.h"
#include "tessaro/setup/ZeroDlg.h"
#include "tessaro/tests/comm/InterfaceFixture.h"
#include "tessaro/tests/setup/ModePagesFixture.h"
#include "tessaro/tests/setup/TestDevicePages.h"
#include "tools/usb-simulator/FakeUsbBackend.h"

namespace tessaro::test {
namespace {

using namespace platform;
using P = CDeviceChannelPage;
using Commands = std::vector<std::string>;

// ---- The pages' own arithmetic ----------------------------------------------------------------

TEST(DevicePageTables, PicturesOfASensorByPage) {
  struct Case {
    int id;
    int interfaceStrip;
    int usbStrip;
    int photo;
  };
  const Case cases[] = {
      {1, 1, 1, 1},     {135, 135, 135, 135}, {36, 36, 36, 0},  // a strip without a photo
      {63, 63, 0, 0},                                           // no USB strip
      {3, 0, 0, 0},     {0, 0, 0, 0},         {-5, 0, 0, 0},    {100000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SensorStripIndex(c.id, kSerialInterface), c.interfaceStrip) << c.id;
    EXPECT_EQ(SensorStripIndex(c.id, kUsbSensors), c.usbStrip) << c.id;
    EXPECT_EQ(SensorPhotoId(c.id), c.photo) << c.id;
  }
}

TEST(DevicePageTables, RangeIndexesOutsideTheirPairsReadPairZeroAndSendZero) {
  struct Case {
    int index;
    int code;
    int pair;
  };
  const Case cases[] = {{-1, 0, 0}, {0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 4, 3}, {4, 0, 0}, {-2, 0, 0}, {1 << 30, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(RangeCode(c.index), c.code) << c.index;
    EXPECT_EQ(RangePair(c.index), c.pair) << c.index;
  }
  ChannelInfo channel;
  channel.Ranges[0][0] = -10.0f;
  channel.Ranges[0][1] = 10.0f;
  channel.Ranges[1][0] = -2.5f;
  channel.Ranges[1][1] = 2.5f;
  channel.RangeIndex = 1;
  EXPECT_EQ(RangeText(channel, QStringLiteral(",")), QStringLiteral("-2,5000 ~ 2,5000"));
  channel.RangeIndex = 7;
  EXPECT_EQ(RangeText(channel, QStringLiteral(".")), QStringLiteral("-10.0000 ~ 10.0000"));
}

TEST(DevicePageTables, LiveChannelsMatchByTypeSlotAndChannelAndUsbOnesWithoutSlot) {
  struct Case {
    int type;
    int slot;
    int index;
    bool interface1Channel2;  // the Interface page showing slot 1, channel 2
    bool usbChannel2;         // the USB page showing record 2, channel 2
  };
  const Case cases[] = {
      {kSerialInterface, 1, 2, true, false}, {kSerialInterface, 0, 2, false, false},
      {kSerialInterface, 1, 1, false, false}, {kUsbSensors, 0, 2, false, true},
      {kUsbSensors, 2, 2, false, true},       {kUsbSensors, 0, 1, false, false},
      {kGps, 0, 2, false, false},
  };
  for (const Case& c : cases) {
    ChannelInfo live = ChannelInfo::Live();
    live.DeviceType = c.type;
    live.DeviceSlot = c.slot;
    live.ChannelIndex = c.index;
    EXPECT_EQ(ShowsDeviceChannel(live, kSerialInterface, 1, 2), c.interface1Channel2) << c.type << c.slot << c.index;
    EXPECT_EQ(ShowsDeviceChannel(live, kUsbSensors, kUsbSlot, 2), c.usbChannel2) << c.type << c.slot << c.index;
  }
}

// ---- Shared helpers ---------------------------------------------------------------------------

CDeviceDlg* TheDeviceManager() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = dynamic_cast<CDeviceDlg*>(CWnd::FromHandle(top))) return dialog;
  }
  return nullptr;
}

// The modal dialogs the pages open, each answered by the test's hand for its class.
class Answers {
 public:
  std::function<void(CUnitChangeDlg&)> UnitChange;
  std::function<void(CZeroDlg&)> Zero;
  std::function<void(CUSBSensorDlg&)> ChannelOrder;
  QStringList Boxes;
  int Opened = 0;

 private:
  ScopedModalHook hook_{[this](CDialog& d) {
    ++Opened;
    if (auto* box = dynamic_cast<CMessageBox*>(&d)) {
      Boxes << box->Text();
      box->Answer(IDOK);
    } else if (auto* unit = dynamic_cast<CUnitChangeDlg*>(&d); unit != nullptr && UnitChange) {
      UnitChange(*unit);
    } else if (auto* zero = dynamic_cast<CZeroDlg*>(&d); zero != nullptr && Zero) {
      Zero(*zero);
    } else if (auto* order = dynamic_cast<CUSBSensorDlg*>(&d); order != nullptr && ChannelOrder) {
      ChannelOrder(*order);
    } else {
      ADD_FAILURE() << "a dialog the test did not expect: " << d.Template().id;
      d.EndDialog(IDCANCEL);
    }
  }};
};

// With VELTRIN_SHOTS set, the device manager as it looks now is saved there as `name`.
void SaveShot(CDeviceDlg& manager, const char* name) {
  const QString folder = qEnvironmentVariable("VELTRIN_SHOTS");
  if (folder.isEmpty()) return;
  manager.ShowWindow(SW_SHOW);
  QApplication::processEvents();
  EXPECT_TRUE(manager.Widget()->grab().save(QDir(folder).filePath(QString::fromUtf8(name))));
}

void ClickOn(CWnd* control) {
  ASSERT_NE(control, nullptr);
  QTest::mouseClick(control->Widget(), Qt::LeftButton);
}
void Press(CWnd* page, int id) {
  auto* button = page->GetDlgItem<CButton>(id);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->IsWindowEnabled()) << id;
  button->Click();
}
QString TextOf(CWnd* page, int id) { return page->GetDlgItem<CMyStatic>(id)->Text(); }
bool Enabled(CWnd* page, int id) { return page->GetDlgItem(id)->IsWindowEnabled(); }
int Selected(CWnd* page, int id) { return page->GetDlgItem<CComboBox>(id)->GetCurSel(); }
bool Ticked(CWnd* page, int id) { return page->GetDlgItem<CButton>(id)->GetCheck() == BST_CHECKED; }
QString UnitOf(ChannelInfo& c) {
  const std::lock_guard<std::mutex> texts(RecordTextLock(&c));
  return GetText(c.Unit);
}

// A live channel that belongs to another device, as the host's list may hold one next to
// the device's own: appended after the channels the device manager made.
ChannelInfo& AppendForeignLiveChannel(LiveData& live, int type, int slot, int index) {
  const int count = LoadAcquire(live.ActiveChannelCount);
  ChannelInfo& c = *live.Channels[static_cast<std::size_t>(count)];
  c = ChannelInfo::Live();
  c.DeviceType = type;
  c.DeviceSlot = slot;
  c.ChannelIndex = index;
  c.SensorId = 1;
  c.Decimals = 1;
  SetText(c.Unit, u"V");
  StoreRelease(live.ActiveChannelCount, count + 1);
  return c;
}

// ---- The Interface page -----------------------------------------------------------------------

class InterfacePageTest : public InterfaceFixture {
 protected:
  CDeviceDlg& Manager() { return *TheDeviceManager(); }
  CDevicePage1& Page() { return *dynamic_cast<CDevicePage1*>(Manager().Pages[CDeviceDlg::kInterfacePage]); }

  // Interfaces with these sensors opened in slots 0, 1, ...; the device manager's timer
  // rebuilds the live record and shows slot 0 on its Interface page. An open counts one
  // interface port, so the live record of two is made here as the host would.
  void Connect(int model, const std::vector<std::vector<int>>& sensors) {
    ASSERT_NE(TheDeviceManager(), nullptr);
    Write(buffer_.DeviceManagerState, 1);
    int channels = 0;
    for (std::size_t slot = 0; slot < sensors.size(); ++slot) {
      EmulatedInterface& line =
          Attach(Config(model, sensors[slot]), testsupport::FakeTtyKind::Cp210x(static_cast<int>(slot)));
      lines_.push_back(&line);
      ASSERT_TRUE(OpenAndIdentify(line, model, static_cast<int>(slot)));
      for (int id : sensors[slot]) channels += id != 0 ? 1 : 0;
    }
    if (sensors.size() > 1) {
      Write(buffer_.ExperimentStore->InterfacePortCount, static_cast<int>(sensors.size()));
      ASSERT_EQ(MySetCurrentExperiment(nullptr, kSerialInterface, 0), 1);
    }
    ASSERT_TRUE(PumpUntil([&] {
      return Read(buffer_.HostEventCode) == kHostRefresh && Read(Live().ActiveChannelCount) == channels &&
             Page().Device == 0;
    }));
    Manager().ShowWindow(SW_SHOW);
    for (EmulatedInterface* line : lines_) line->Device().ClearCommands();
  }
  // One Mirel with a sensor in its first channel, that channel chosen on the page, and no
  // host code left over.
  void ChooseTheOnlySensor() {
    Connect(emulator::kMirel, {{1, 0, 0, 0}});
    ClickOn(Page().GetDlgItem(P::IDC_ICON0));
    ASSERT_EQ(Page().Channel, 0);
    Write(buffer_.HostEventCode, 0);
  }
  // The first live channel showing channel `c` of interface `slot`.
  ChannelInfo* LiveOf(int slot, int c) {
    for (int i = 0; i < Read(Live().ActiveChannelCount); ++i) {
      ChannelInfo* live = Live().Channels[static_cast<std::size_t>(i)];
      if (live->DeviceType == kSerialInterface && live->DeviceSlot == slot && live->ChannelIndex == c) return live;
    }
    return nullptr;
  }
  Commands CommandsStartingWith(int slot, const std::string& prefix) {
    Commands found;
    for (const std::string& c : lines_[static_cast<std::size_t>(slot)]->Device().Commands()) {
      if (c.rfind(prefix, 0) == 0) found.push_back(c);
    }
    return found;
  }

  std::vector<EmulatedInterface*> lines_;
};

// The tallest run of pixel rows with ink in the lower middle of a channel icon, where the
// sensor's number stands under its unit (the outline left out).
int NumberInkRows(const QImage& icon) {
  int best = 0;
  int run = 0;
  for (int y = icon.height() / 2; y < icon.height() * 88 / 100; ++y) {
    bool ink = false;
    for (int x = icon.width() / 5; x < icon.width() * 4 / 5; ++x) ink = ink || qGray(icon.pixel(x, y)) < 110;
    run = ink ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

TEST_F(InterfacePageTest, ChannelIconsShowTheSensorNumberLegibly) {
  // At the page's icon size a digit of single pixels shrinks to a smudge of three or four
  // rows ("1" reads as a dash); a readable one keeps most of its seven.
  Connect(emulator::kMirel, {{1, 11, 5, 0}});
  for (int channel : {0, 1, 2}) {
    const QImage icon = Page().GetDlgItem(P::IDC_ICON0 + channel)->Widget()->grab().toImage();
    EXPECT_GE(NumberInkRows(icon), 6) << "channel " << channel << " at " << icon.width() << " x " << icon.height();
  }
  const QImage empty = Page().GetDlgItem(P::IDC_ICON0 + 3)->Widget()->grab().toImage();
  EXPECT_EQ(NumberInkRows(empty), 0);
}

TEST_F(InterfacePageTest, IconsShowTheSensorsAndOnlyChannelsWithASensorCanBeChosen) {
  Connect(emulator::kMirel, {{1, 0, 5, 0}});
  CDevicePage1& page = Page();
  EXPECT_EQ(page.Icon(0).GetIndex(), 1);
  EXPECT_EQ(page.Icon(1).GetIndex(), 0);
  EXPECT_EQ(page.Icon(2).GetIndex(), 5);
  EXPECT_EQ(page.Icon(3).GetIndex(), 0);
  EXPECT_TRUE(page.Icon(0).HasPicture());
  EXPECT_EQ(page.GetDlgItem<CMyImageStatic>(P::IDC_INTERFACE_PICTURE)->GetIndex(), emulator::kMirel);
  EXPECT_EQ(page.Channel, -1);
  for (int id : {P::IDC_UNIT_CHANGE, P::IDC_DECIMALS, P::IDC_RANGE, P::IDC_CALIBRATION, P::IDC_INVERSION}) {
    EXPECT_FALSE(Enabled(&page, id)) << id;
  }
  // Three modes in the experiment page's list, Analog chosen for the device.
  EXPECT_EQ(page.ExperimentPage()->GetDlgItem<CComboBox>(CExperimentPage::IDC_MODE_LIST)->GetCount(), 3);
  EXPECT_EQ(page.ExperimentPage()->DeviceSlot, 0);

  ClickOn(page.GetDlgItem(P::IDC_ICON0 + 1));
  EXPECT_EQ(page.Channel, -1) << "no sensor on channel 1";
  ClickOn(page.GetDlgItem(P::IDC_ICON0));
  ASSERT_EQ(page.Channel, 0);
  ChannelInfo& first = Channel(0, 0);
  {
    const std::lock_guard<std::mutex> texts(RecordTextLock(&first));
    EXPECT_EQ(TextOf(&page, P::IDC_TITLE), GetText(first.Label));
    EXPECT_EQ(TextOf(&page, P::IDC_SENSOR_NAME), GetText(first.SensorName));
  }
  EXPECT_EQ(TextOf(&page, P::IDC_UNIT), QStringLiteral("V"));
  EXPECT_EQ(TextOf(&page, P::IDC_RANGE_TEXT), QStringLiteral("-10.0000 ~ 10.0000"));
  EXPECT_EQ(Selected(&page, P::IDC_DECIMALS), Read(first.Decimals));
  EXPECT_EQ(Selected(&page, P::IDC_RANGE), 0);
  for (int id : {P::IDC_UNIT_CHANGE, P::IDC_DECIMALS, P::IDC_RANGE, P::IDC_CALIBRATION, P::IDC_INVERSION}) {
    EXPECT_TRUE(Enabled(&page, id)) << id;
  }
  EXPECT_FALSE(Enabled(&page, P::IDC_DIGITAL_OUTPUT));
  SaveShot(Manager(), "device-page-interface.png");

  // The temperature sensor cannot be inverted.
  ClickOn(page.GetDlgItem(P::IDC_ICON0 + 2));
  ASSERT_EQ(page.Channel, 2);
  EXPECT_FALSE(Enabled(&page, P::IDC_INVERSION));
  EXPECT_TRUE(Enabled(&page, P::IDC_CALIBRATION));
  ClickOn(page.GetDlgItem(P::IDC_ICON0 + 3));
  EXPECT_EQ(page.Channel, 2) << "no sensor on channel 3";

  // Shown again by the device manager: the channel stays, its range, inversion and
  // calibration wait for a click on its icon.
  page.SelectDevice(0);
  EXPECT_EQ(page.Channel, 2);
  EXPECT_FALSE(Enabled(&page, P::IDC_RANGE));
  EXPECT_FALSE(Enabled(&page, P::IDC_CALIBRATION));
  EXPECT_TRUE(Enabled(&page, P::IDC_DECIMALS));
  // A slot the page does not show counts as none.
  page.SelectDevice(kUsbSlot);
  EXPECT_EQ(page.Device, -1);
  EXPECT_EQ(page.Channel, -1);
  EXPECT_EQ(page.Icon(0).GetIndex(), 0);
  EXPECT_EQ(TextOf(&page, P::IDC_TITLE), QString());
}

TEST_F(InterfacePageTest, OutputsOnlyForTheOutputSensorOnChannelThreeAndBadIndexesShowNoChoice) {
  Connect(emulator::kMirel, {{1, 0, 26, 23}});
  CDevicePage1& page = Page();
  for (int c : {2, 3}) {
    ClickOn(page.GetDlgItem(P::IDC_ICON0 + c));
    ASSERT_EQ(page.Channel, c);
    for (int id : {P::IDC_DIGITAL_OUTPUT, P::IDC_CH1, P::IDC_CH2, P::IDC_CH3}) EXPECT_FALSE(Enabled(&page, id)) << c;
  }
  // Indexes in the record that name no entry: no choice shown, the range of pair 0.
  ChannelInfo& first = Channel(0, 0);
  Write(first.Decimals, 9);
  Write(first.RangeIndex, 3);
  ClickOn(page.GetDlgItem(P::IDC_ICON0));
  EXPECT_EQ(Selected(&page, P::IDC_DECIMALS), -1);
  EXPECT_EQ(Selected(&page, P::IDC_RANGE), -1);
  EXPECT_TRUE(Enabled(&page, P::IDC_RANGE));
  Write(first.RangeIndex, 40);
  ClickOn(page.GetDlgItem(P::IDC_ICON0));
  EXPECT_EQ(TextOf(&page, P::IDC_RANGE_TEXT), QStringLiteral("-10.0000 ~ 10.0000"));
  // A bad index on another channel is sent as 0.
  Write(Channel(0, 2).RangeIndex, 9);
  ChooseEntry(&page, P::IDC_RANGE, 1);
  EXPECT_TRUE(lines_[0]->Device().WaitForCommand("S{21,2,0,0}", 5s));
}

struct RangeCase {
  int model;
  const char* detail;
  const char* accurate;
};

class RangeCodes : public InterfacePageTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeCodes, ARangeChoiceSendsThreeCodesOrFourOnModelFive) {
  const RangeCase& c = GetParam();
  // Channel 0's sensor has one range only (index -1), channel 1's three.
  Connect(c.model, {{9, 1, 0, 0}});
  CDevicePage1& page = Page();
  ClickOn(page.GetDlgItem(P::IDC_ICON0 + 1));
  ChooseEntry(&page, P::IDC_RANGE, 1);
  ASSERT_TRUE(lines_[0]->Device().WaitForCommand(c.detail, 5s));
  EXPECT_EQ(Read(Channel(0, 1).RangeIndex), 1);
  EXPECT_EQ(Read(LiveOf(0, 1)->RangeIndex), 1);
  EXPECT_EQ(TextOf(&page, P::IDC_RANGE_TEXT), QStringLiteral("-5.0000 ~ 5.0000"));
  // The same range again sends nothing; the next one its codes.
  ChooseEntry(&page, P::IDC_RANGE, 1);
  ChooseEntry(&page, P::IDC_RANGE, 2);
  ASSERT_TRUE(WaitFor([&] { return CommandsStartingWith(0, "S{21,").size() >= 2; }));
  EXPECT_EQ(CommandsStartingWith(0, "S{21,"), (Commands{c.detail, c.accurate}));
}

INSTANTIATE_TEST_SUITE_P(Models, RangeCodes,
                         ::testing::Values(RangeCase{emulator::kOstraIII, "S{21,0,2,0,0}", "S{21,0,3,0,0}"},
                                           RangeCase{emulator::kTarn, "S{21,0,2,0}", "S{21,0,3,0}"},
                                           RangeCase{emulator::kMirel, "S{21,0,2,0}", "S{21,0,3,0}"}));

TEST_F(InterfacePageTest, EditsReachTheRecordAndOnlyTheLiveChannelsShowingIt) {
  Connect(emulator::kMirel, {{1, 0, 0, 26}, {1, 0, 0, 0}});
  ChannelInfo& usb = AppendForeignLiveChannel(Live(), kUsbSensors, 0, 0);
  CDevicePage1& page = Page();
  ChannelInfo& mine = Channel(0, 0);
  ChannelInfo* live = LiveOf(0, 0);
  ChannelInfo* other = LiveOf(1, 0);
  ASSERT_NE(live, nullptr);
  ASSERT_NE(other, nullptr);
  const int otherDecimals = Read(other->Decimals);
  ClickOn(page.GetDlgItem(P::IDC_ICON0));

  ChooseEntry(&page, P::IDC_DECIMALS, 5);
  EXPECT_EQ(Read(mine.Decimals), 5);
  EXPECT_EQ(Read(live->Decimals), 5);
  EXPECT_EQ(Read(other->Decimals), otherDecimals);
  EXPECT_EQ(Read(usb.Decimals), 1);
  EXPECT_EQ(Read(Channel(1, 0).Decimals), otherDecimals);

  Press(&page, P::IDC_INVERSION);
  EXPECT_EQ(Read(mine.CalibrationFactor), -1.0f);
  EXPECT_EQ(Read(live->CalibrationFactor), -1.0f);
  EXPECT_EQ(Read(other->CalibrationFactor), 1.0f);
  EXPECT_EQ(Read(usb.CalibrationFactor), 1.0f);
  // The box follows the channel shown.
  ClickOn(page.GetDlgItem(P::IDC_ICON0 + 3));
  EXPECT_FALSE(Ticked(&page, P::IDC_INVERSION));
  ClickOn(page.GetDlgItem(P::IDC_ICON0));
  EXPECT_TRUE(Ticked(&page, P::IDC_INVERSION));
  Press(&page, P::IDC_INVERSION);
  EXPECT_EQ(Read(mine.CalibrationFactor), 1.0f);
  EXPECT_EQ(Read(live->CalibrationFactor), 1.0f);

  // The unit and a conversion: the dialog gets the channel's own and takes new ones.
  Answers answers;
  answers.UnitChange = [&](CUnitChangeDlg& d) {
    EXPECT_EQ(d.Unit, QStringLiteral("V"));
    EXPECT_EQ(d.FormulaKind, 0);
    EXPECT_EQ(d.SensorUnit, QString()) << "the channel has the sensor's unit";
    ChooseEntry(&d, CUnitChangeDlg::IDC_FORMULA, 1);
    d.SetDlgItemText(CUnitChangeDlg::IDC_A, QStringLiteral("1000"));
    d.SetDlgItemText(CUnitChangeDlg::IDC_B, QStringLiteral("0.5"));
    d.SetDlgItemText(CUnitChangeDlg::IDC_UNIT_ENTRY, QStringLiteral("mV"));
    Press(&d, CUnitChangeDlg::IDC_TAKE_UNIT);
    Press(&d, IDOK);
  };
  Press(&page, P::IDC_UNIT_CHANGE);
  EXPECT_EQ(answers.Opened, 1);
  for (ChannelInfo* c : {&mine, live}) {
    EXPECT_EQ(UnitOf(*c), QStringLiteral("mV"));
    EXPECT_EQ(Read(c->ConversionKind), 1);
    EXPECT_EQ(Read(c->ConversionA), 1000.0f);
    EXPECT_EQ(Read(c->ConversionB), 0.5f);
  }
  for (ChannelInfo* c : {other, &usb, &Channel(1, 0)}) {
    EXPECT_EQ(UnitOf(*c), QStringLiteral("V"));
    EXPECT_EQ(Read(c->ConversionKind), 0);
  }
  EXPECT_EQ(TextOf(&page, P::IDC_UNIT), QStringLiteral("mV"));

  // Kind 0 keeps the channel's coefficients and hands them on; the sensor's own unit is
  // offered now that the channel's differs. Cancel changes nothing.
  answers.UnitChange = [&](CUnitChangeDlg& d) {
    EXPECT_EQ(d.SensorUnit, QStringLiteral("V"));
    EXPECT_EQ(d.FormulaKind, 1);
    Press(&d, IDCANCEL);
  };
  Press(&page, P::IDC_UNIT_CHANGE);
  EXPECT_EQ(UnitOf(mine), QStringLiteral("mV"));
  answers.UnitChange = [&](CUnitChangeDlg& d) {
    ChooseEntry(&d, CUnitChangeDlg::IDC_FORMULA, 0);
    Press(&d, IDOK);
  };
  Press(&page, P::IDC_UNIT_CHANGE);
  for (ChannelInfo* c : {&mine, live}) {
    EXPECT_EQ(Read(c->ConversionKind), 0);
    EXPECT_EQ(Read(c->ConversionA), 1000.0f);
    EXPECT_EQ(Read(c->ConversionB), 0.5f);
  }

  // The digital outputs: only with the output sensor shown on channel 3.
  EXPECT_FALSE(Enabled(&page, P::IDC_DIGITAL_OUTPUT));
  ClickOn(page.GetDlgItem(P::IDC_ICON0 + 3));
  ASSERT_TRUE(Enabled(&page, P::IDC_DIGITAL_OUTPUT));
  Press(&page, P::IDC_CH1);
  Press(&page, P::IDC_CH3);
  EXPECT_EQ(page.GetDlgItemText(P::IDC_OUTPUT_VALUE), QStringLiteral("5"));
  Press(&page, P::IDC_DIGITAL_OUTPUT);
  ASSERT_TRUE(lines_[0]->Device().WaitForCommand("S{50,5}", 5s));
  EXPECT_EQ(page.GetDlgItemText(P::IDC_OUTPUT_VALUE), QStringLiteral("0"));
  for (int id : {P::IDC_CH1, P::IDC_CH2, P::IDC_CH3}) EXPECT_FALSE(Ticked(&page, id));
  EXPECT_TRUE(CommandsStartingWith(1, "S{50,").empty()) << "the other interface is not driven";
}

TEST_F(InterfacePageTest, CalibrationRunsTheDialogWhileTheInterfaceSetsItsZero) {
  Connect(emulator::kMirel, {{0, 1, 0, 0}});
  CDevicePage1& page = Page();
  ClickOn(page.GetDlgItem(P::IDC_ICON0 + 1));
  Write(Channel(0, 1).CalibrationCode, 7);  // bounded before the dialog gets it
  Answers answers;
  bool blinking = false;
  answers.Zero = [&](CZeroDlg& d) {
    EXPECT_EQ(d.DeviceType, kSerialInterface);
    EXPECT_EQ(d.DeviceSlot, 0);
    EXPECT_EQ(d.Channel, 1);
    EXPECT_EQ(d.PointIndex, 2);
    EXPECT_EQ(d.UnitText, QStringLiteral("V"));
    blinking = page.SensorPicture().IsBlinking();
    EXPECT_EQ(Read(Device(0).RunState), 1) << "zero setting runs the interface";
    Press(&d, CZeroDlg::IDC_SET);
    // The channel goes as it is (the command's own numbering).
    EXPECT_TRUE(lines_[0]->Device().WaitForCommand("S{22,1,1}", 5s));
    Press(&d, IDOK);
  };
  Press(&page, P::IDC_CALIBRATION);
  EXPECT_EQ(answers.Opened, 1);
  EXPECT_TRUE(blinking);
  EXPECT_FALSE(page.SensorPicture().IsBlinking());
  EXPECT_EQ(Read(Device(0).RunState), 0) << "and stops after the dialog";
  EXPECT_EQ(Read(Channel(0, 1).CalibrationFactor), 1.0f) << "a calibration changes no channel record";
}

// Counts the 250 ms timer ticks of a window (the device manager's, the calibration
// dialog's) from its construction on; each is counted after the window's own handler has run.
class WindowTicks {
 public:
  explicit WindowTicks(CWnd& window) {
    for (QTimer* timer : window.Widget()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
      if (timer->interval() == CDeviceDlg::kTimerMs) {
        connections_.push_back(QObject::connect(timer, &QTimer::timeout, [this] { ++count_; }));
      }
    }
  }
  ~WindowTicks() {
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
  }
  // Two ticks: at least one whole tick of the manager since now.
  bool AfterTwo() {
    return PumpUntil([&] { return count_ >= 2; });
  }

 private:
  int count_ = 0;
  std::vector<QMetaObject::Connection> connections_;
};

struct SwapCase {
  const char* what;
  std::vector<int> sensorsDuringDialog;
  bool unitTaken;  // channel 0 still holds the sensor the dialog was opened for
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.what; }

class SensorSwapDuringUnitChange : public InterfacePageTest, public ::testing::WithParamInterface<SwapCase> {
 protected:
  int LiveSensor(int slot, int c) {
    ChannelInfo* live = LiveOf(slot, c);
    return live != nullptr ? Read(live->SensorId) : -1;
  }
};

TEST_P(SensorSwapDuringUnitChange, TheChangeWaitsForTheDialogAndTheUnitGoesOnlyToTheSensorItWasOpenedFor) {
  const SwapCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(ChooseTheOnlySensor());
  CDevicePage1& page = Page();
  const int newFirst = c.sensorsDuringDialog[0];
  const int newSecond = c.sensorsDuringDialog[1];
  Answers answers;
  answers.UnitChange = [&](CUnitChangeDlg& d) {
    lines_[0]->Device().SetSensorIds(c.sensorsDuringDialog);
    // Identified: the code posted, or (wrongly) already taken and the live record rebuilt.
    ASSERT_TRUE(PumpUntil([&] {
      return Read(Channel(0, 0).SensorId) == newFirst && Read(Channel(0, 1).SensorId) == newSecond &&
             (Read(buffer_.EventCode) == kEventInterfaceChanged || LiveSensor(0, 0) != 1);
    }));
    WindowTicks ticks(Manager());
    ASSERT_TRUE(ticks.AfterTwo());
    EXPECT_EQ(Read(buffer_.EventCode), kEventInterfaceChanged) << "the device change waits for the dialog";
    EXPECT_EQ(LiveSensor(0, 0), 1) << "the live record is not rebuilt under the dialog";
    EXPECT_EQ(Read(buffer_.HostEventCode), 0);
    ChooseEntry(&d, CUnitChangeDlg::IDC_FORMULA, 1);
    d.SetDlgItemText(CUnitChangeDlg::IDC_A, QStringLiteral("1000"));
    d.SetDlgItemText(CUnitChangeDlg::IDC_UNIT_ENTRY, QStringLiteral("mV"));
    Press(&d, CUnitChangeDlg::IDC_TAKE_UNIT);
    Press(&d, IDOK);
  };
  Press(&page, P::IDC_UNIT_CHANGE);
  ASSERT_EQ(answers.Opened, 1);
  EXPECT_EQ(UnitOf(Channel(0, 0)) == QStringLiteral("mV"), c.unitTaken);
  EXPECT_EQ(Read(Channel(0, 0).ConversionKind), c.unitTaken ? 1 : 0);
  // The change is handled once the dialog has closed: the live record follows the device.
  ASSERT_TRUE(PumpUntil([&] { return Read(buffer_.HostEventCode) == kHostRefresh; }));
  EXPECT_EQ(LiveSensor(0, 0), newFirst != 0 ? newFirst : -1);
  if (ChannelInfo* live = LiveOf(0, 0)) {
    EXPECT_EQ(UnitOf(*live) == QStringLiteral("mV"), c.unitTaken);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, SensorSwapDuringUnitChange,
    ::testing::Values(SwapCase{"AnotherSensorInTheShownChannel", {5, 0, 0, 0}, false},
                      SwapCase{"TheShownSensorPulledOut", {0, 0, 0, 0}, false},
                      SwapCase{"ASensorPluggedIntoAnotherChannel", {1, 5, 0, 0}, true}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.what); });

struct CalibrationSwapCase {
  const char* what;
  std::vector<int> sensorsDuringDialog;
  const char* said;  // the dialog's text once it has seen the change; null: it calibrates on
};

void PrintTo(const CalibrationSwapCase& c, std::ostream* os) { *os << c.what; }

class SensorSwapDuringCalibration : public InterfacePageTest,
                                    public ::testing::WithParamInterface<CalibrationSwapCase> {};

// The interface sets its zero while the dialog is open, and is asked for its sensors all
// the same: a change in the dialog's own channel stops the calibration there, with no zero
// command for a sensor it was not opened for; a change in another channel leaves it working.
TEST_P(SensorSwapDuringCalibration, TheDialogActsOnlyOnTheSensorItWasOpenedFor) {
  const CalibrationSwapCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(ChooseTheOnlySensor());
  CDevicePage1& page = Page();
  const int newFirst = c.sensorsDuringDialog[0];
  Answers answers;
  answers.Zero = [&](CZeroDlg& d) {
    // Exit, also when a check below gives up: the test goes on to its end.
    const auto exit = qScopeGuard([&] { d.GetDlgItem<CButton>(IDOK)->Click(); });
    auto* value = d.GetDlgItem<CMyStatic>(CZeroDlg::IDC_VALUE);
    auto* unit = d.GetDlgItem<CMyStatic>(CZeroDlg::IDC_UNIT);
    ASSERT_TRUE(PumpUntil([&] { return value->Text() != QStringLiteral("0.0000"); })) << "the live value shows";
    lines_[0]->Device().SetSensorIds(c.sensorsDuringDialog);
    ASSERT_TRUE(PumpUntil([&] {
      return Read(Channel(0, 0).SensorId) == newFirst && Read(Channel(0, 1).SensorId) == c.sensorsDuringDialog[1];
    })) << "identified while the dialog is open";
    // Pressed at once, before or after the dialog's tick has seen the change.
    d.GetDlgItem<CButton>(CZeroDlg::IDC_SET)->Click();
    if (c.said == nullptr) {
      EXPECT_TRUE(lines_[0]->Device().WaitForCommand("S{22,0,1}", 5s));
      EXPECT_EQ(unit->Text(), QStringLiteral("V"));
    } else {
      EXPECT_TRUE(PumpUntil([&] { return value->Text().trimmed() == QString::fromUtf8(c.said); }))
          << value->Text().toStdString();
      EXPECT_EQ(unit->Text(), QString()) << "the old sensor's unit is not shown";
      for (int id : {int{CZeroDlg::IDC_SET}, int{CZeroDlg::IDC_ORIGINAL}, int{CZeroDlg::IDC_REFERENCE}}) {
        EXPECT_FALSE(Enabled(&d, id)) << id;
      }
      EXPECT_TRUE(Enabled(&d, IDOK));
      // Later ticks of the dialog leave the message as it is.
      WindowTicks ticks(d);
      ASSERT_TRUE(ticks.AfterTwo());
      EXPECT_EQ(value->Text().trimmed(), QString::fromUtf8(c.said));
    }
  };
  Press(&page, P::IDC_CALIBRATION);
  ASSERT_EQ(answers.Opened, 1);
  EXPECT_TRUE(answers.Boxes.isEmpty());
  // Zero setting ends with "S{10,0}": any zero command sent before it is in the log by then.
  ASSERT_TRUE(lines_[0]->Device().WaitForCommand("S{10,0}", 5s));
  EXPECT_EQ(CommandsStartingWith(0, "S{22,"), c.said == nullptr ? Commands{"S{22,0,1}"} : Commands{});
  // The change waited for the dialog; now the page shows the interface as it is.
  ASSERT_TRUE(PumpUntil([&] { return Read(buffer_.HostEventCode) == kHostRefresh; }));
  EXPECT_EQ(page.Icon(0).GetIndex(), newFirst);
  EXPECT_EQ(page.Channel, newFirst != 0 ? 0 : -1);
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, SensorSwapDuringCalibration,
    ::testing::Values(CalibrationSwapCase{"AnotherSensorInTheShownChannel", {5, 0, 0, 0},
                                          "Another sensor was put into this channel.\nThis calibration has stopped.\n"
                                          "Press Exit, then choose the channel again."},
                      CalibrationSwapCase{"TheShownSensorPulledOut", {0, 0, 0, 0},
                                          "The sensor was taken out of this channel.\nThis calibration has stopped.\n"
                                          "Press Exit."},
                      CalibrationSwapCase{"ASensorPluggedIntoAnotherChannel", {1, 5, 0, 0}, nullptr}),
    [](const ::testing::TestParamInfo<CalibrationSwapCase>& info) { return std::string(info.param.what); });

TEST_F(InterfacePageTest, ADeviceChangePostedWhileAPageDialogIsOpenIsHandledAfterIt) {
  Connect(emulator::kMirel, {{1, 0, 0, 0}});
  CDevicePage1& page = Page();
  for (const int button : {int{P::IDC_UNIT_CHANGE}, int{P::IDC_CALIBRATION}}) {
    SCOPED_TRACE(button);
    // A handled change shows the device again: its channels wait for a click.
    ClickOn(page.GetDlgItem(P::IDC_ICON0));
    Write(buffer_.HostEventCode, 0);
    int codeAtClose = -1;
    const auto during = [&](CDialog& d) {
      // A change as the receive threads and the library's own operations post it.
      Write(buffer_.EventCode, static_cast<std::int32_t>(kEventInterfaceChanged));
      WindowTicks ticks(Manager());
      ASSERT_TRUE(ticks.AfterTwo());
      codeAtClose = Read(buffer_.EventCode);
      d.EndDialog(IDCANCEL);
    };
    Answers answers;
    answers.UnitChange = during;
    answers.Zero = during;
    Press(&page, button);
    ASSERT_EQ(answers.Opened, 1);
    EXPECT_EQ(codeAtClose, kEventInterfaceChanged);
    EXPECT_TRUE(PumpUntil([&] { return Read(buffer_.HostEventCode) == kHostRefresh; }));
    EXPECT_EQ(Read(buffer_.EventCode), 0);
  }
}

TEST_F(InterfacePageTest, TheLibraryLettingGoWhileAPageDialogIsOpenEndsItAndThePageActsOnNothing) {
  Connect(emulator::kMirel, {{1, 0, 0, 0}});
  CDevicePage1& page = Page();
  ClickOn(page.GetDlgItem(P::IDC_ICON0));
  Answers answers;
  answers.UnitChange = [&](CUnitChangeDlg& d) {
    d.SetDlgItemText(CUnitChangeDlg::IDC_UNIT_ENTRY, QStringLiteral("mV"));
    Press(&d, CUnitChangeDlg::IDC_TAKE_UNIT);
    QTimer::singleShot(0, [] { MyFreeParentWnd(); });
  };
  Press(&page, P::IDC_UNIT_CHANGE);
  EXPECT_EQ(answers.Opened, 1);
  EXPECT_EQ(TheDeviceManager(), nullptr);
  EXPECT_EQ(UnitOf(Channel(0, 0)), QStringLiteral("V"));
}

TEST_F(InterfacePageTest, OkWritesTheExperimentPagesSettingsIntoTheDevice) {
  Write(Device(0).Settings.StopCount, 100);
  Connect(emulator::kMirel, {{1, 0, 0, 0}});
  CDevicePage1& page = Page();
  page.ExperimentPage()->Changed = 1;
  Press(&Manager(), IDOK);
  EXPECT_FALSE(Manager().IsWindowVisible());
  EXPECT_EQ(Read(buffer_.HostEventCode), kHostSettingsApplied);
  EXPECT_EQ(Read(Device(0).Settings.StopCount), 101);
  EXPECT_EQ(page.Settings.Kind, 0);
  EXPECT_EQ(page.ExperimentPageChanged, 0);
  EXPECT_EQ(page.ExperimentPage()->Changed, 0);
}

// ---- The USB Sensor page ----------------------------------------------------------------------

// Sensors of the modules by place, and module m's n-th value of a run.
constexpr int kUsbIds[4] = {1, 2, 5, 39};
double ModuleValue(int m, long long n) { return 100.0 * (m + 1) + 0.125 * static_cast<double>(n % 512); }

class UsbPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ardenwick::UseBackend(usb_);
    MySetLibraryBuffer(&buffer_);
    ASSERT_EQ(MyInitialTessaro(QStringLiteral(VELTRIN_ROOT_DIR), 1033), 1);
    MySetParentWnd(nullptr);
    ASSERT_NE(TheDeviceManager(), nullptr);
  }
  void TearDown() override {
    MyCloseDevice(kUsbSensors, 0);
    MyFreeParentWnd();
    MyClearExperiment();
    MyFreeTessaro();
    ardenwick::UseBackend(nullptr);
  }

  std::shared_ptr<usbsim::SensorModule> Plug(int m, usbsim::ValueGenerator values = {}) {
    usbsim::ModuleConfig config;
    config.SensorId = kUsbIds[m];
    config.Values = values ? values : [m](long long n) { return ModuleValue(m, n); };
    modules_.push_back(usb_->PlugModule(config));
    return modules_.back();
  }
  // The modules opened; the device manager's timer asks their order when there are two or
  // more (answered by `answers`), rebuilds the live record and shows the USB page.
  void Connect() {
    Write(buffer_.DeviceManagerState, 2);
    ASSERT_EQ(MyOpenDevice(kUsbSensors, 0, 0, 0, QString(), 0, QString(), QString(), 0, 0, 0, 0.0f), 1);
    const int count = static_cast<int>(modules_.size());
    ASSERT_TRUE(PumpUntil([&] {
      for (int c = 0; c < count; ++c) {
        if (Read(Usb().Channels[static_cast<std::size_t>(c)]->SensorId) != kUsbIds[c]) return false;
      }
      return Read(buffer_.HostEventCode) == kHostRefresh && Read(Live().ActiveChannelCount) == count &&
             Page().Device == kUsbSlot && Read(Usb().ModuleCount) == count;
    }));
    Manager().ShowWindow(SW_SHOW);
  }

  CDeviceDlg& Manager() { return *TheDeviceManager(); }
  CDevicePage2& Page() { return *dynamic_cast<CDevicePage2*>(Manager().Pages[CDeviceDlg::kUsbSensorPage]); }
  DeviceInfo& Usb() { return *buffer_.ExperimentStore->Devices[kUsbSlot]; }
  ChannelInfo& Channel(int c) { return *Usb().Channels[static_cast<std::size_t>(c)]; }
  LiveData& Live() { return *buffer_.LiveData; }
  float LiveValue(int j, int index) { return Live().SampleArrays[static_cast<std::size_t>(j)][index].Value; }

  std::shared_ptr<usbsim::FakeUsbBackend> usb_ = std::make_shared<usbsim::FakeUsbBackend>();
  std::vector<std::shared_ptr<usbsim::SensorModule>> modules_;
  testsupport::FakeSound sound_;
  LibraryBuffer buffer_;
};

TEST_F(UsbPageTest, ModulesClickedOneTwoZeroGiveLiveChannelsInThatOrderWithTheirValues) {
  for (int m = 0; m < 3; ++m) Plug(m);
  Answers answers;
  int asked = 0;
  answers.ChannelOrder = [&](CUSBSensorDlg& d) {
    ++asked;
    EXPECT_EQ(d.SensorCount, 3);
    for (int sensor : {1, 2, 0}) Press(&d, CUSBSensorDlg::IDC_SENSOR0 + sensor);
    Press(&d, IDOK);
  };
  Connect();
  EXPECT_GE(asked, 1);
  EXPECT_EQ(Manager().PageIndex, CDeviceDlg::kUsbSensorPage);
  CDevicePage2& page = Page();
  EXPECT_TRUE(page.IsWindowVisible());
  for (int c = 0; c < 3; ++c) EXPECT_EQ(page.Icon(c).GetIndex(), kUsbIds[c]) << c;
  EXPECT_EQ(page.Icon(3).GetIndex(), 0);
  const int expected[3] = {1, 2, 0};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(Live().Channels[static_cast<std::size_t>(j)]->ChannelIndex, expected[j]) << j;
    EXPECT_EQ(Live().Channels[static_cast<std::size_t>(j)]->SensorId, kUsbIds[expected[j]]) << j;
  }

  ClickOn(page.GetDlgItem(P::IDC_ICON0 + 1));
  SaveShot(Manager(), "device-page-usb.png");

  // A run: each live channel carries its own module's values.
  Write(Usb().Settings.Interval, 0.2f);
  Write(Usb().Settings.StopCount, 8);
  Write(buffer_.CurrentExperiment, MyAddExperiment(8, QStringLiteral("Run")));
  Write(Live().Running, 1);
  MyStartDevice(kUsbSensors, 0, 1);
  ASSERT_TRUE(WaitFor([&] { return Read(Usb().SampleCount) == 8; }));
  MyStopDevice(kUsbSensors, 0, 0);
  for (int j = 0; j < 3; ++j) {
    for (int s = 0; s < 8; ++s) {
      ASSERT_EQ(LiveValue(j, s), static_cast<float>(ModuleValue(expected[j], s))) << "live " << j << " sample " << s;
    }
  }
}

TEST_F(UsbPageTest, EditsOfModuleTwoReachItsLiveChannelAndNotAnInterfaceChannelTwo) {
  for (int m = 0; m < 3; ++m) Plug(m);
  Answers answers;
  answers.ChannelOrder = [&](CUSBSensorDlg& d) { Press(&d, IDOK); };
  Connect();
  ChannelInfo& interfaceTwo = AppendForeignLiveChannel(Live(), kSerialInterface, 0, 2);
  CDevicePage2& page = Page();
  ChannelInfo& mine = Channel(2);
  ChannelInfo& live = *Live().Channels[2];
  ASSERT_EQ(live.ChannelIndex, 2);
  ASSERT_EQ(live.DeviceSlot, 0) << "USB live channels carry slot 0";
  ClickOn(page.GetDlgItem(P::IDC_ICON0 + 2));
  ASSERT_EQ(page.Channel, 2);

  ChooseEntry(&page, P::IDC_DECIMALS, 4);
  EXPECT_EQ(Read(mine.Decimals), 4);
  EXPECT_EQ(Read(live.Decimals), 4);
  EXPECT_EQ(Read(interfaceTwo.Decimals), 1);
  EXPECT_NE(Read(Live().Channels[1]->Decimals), 4);

  // Temperature: no inversion on this sensor; a voltage module's inversion instead.
  EXPECT_FALSE(Enabled(&page, P::IDC_INVERSION));
  ClickOn(page.GetDlgItem(P::IDC_ICON0));
  Press(&page, P::IDC_INVERSION);
  EXPECT_EQ(Read(Channel(0).CalibrationFactor), -1.0f);
  EXPECT_EQ(Read(Live().Channels[0]->CalibrationFactor), -1.0f);
  EXPECT_EQ(Read(interfaceTwo.CalibrationFactor), 1.0f);
  ClickOn(page.GetDlgItem(P::IDC_ICON0 + 2));

  Answers units;
  units.UnitChange = [&](CUnitChangeDlg& d) {
    d.SetDlgItemText(CUnitChangeDlg::IDC_UNIT_ENTRY, QStringLiteral("K"));
    Press(&d, CUnitChangeDlg::IDC_TAKE_UNIT);
    ChooseEntry(&d, CUnitChangeDlg::IDC_FORMULA, 1);
    d.SetDlgItemText(CUnitChangeDlg::IDC_A, QStringLiteral("1"));
    d.SetDlgItemText(CUnitChangeDlg::IDC_B, QStringLiteral("273.15"));
    Press(&d, IDOK);
  };
  Press(&page, P::IDC_UNIT_CHANGE);
  EXPECT_EQ(UnitOf(mine), QStringLiteral("K"));
  EXPECT_EQ(UnitOf(live), QStringLiteral("K"));
  EXPECT_EQ(Read(live.ConversionKind), 1);
  EXPECT_EQ(Read(live.ConversionB), 273.15f);
  EXPECT_EQ(UnitOf(interfaceTwo), QStringLiteral("V"));
  EXPECT_EQ(Read(interfaceTwo.ConversionKind), 0);

  // A range: every module gets its own channel's code, four codes whatever the count.
  ChooseEntry(&page, P::IDC_RANGE, 1);
  ASSERT_TRUE(modules_[2]->WaitFor([](const usbsim::ModuleState& s) { return s.Range == 2; }, 5s));
  EXPECT_TRUE(modules_[0]->WaitFor([](const usbsim::ModuleState& s) { return s.Range == 1; }, 5s));
  EXPECT_TRUE(modules_[1]->WaitFor([](const usbsim::ModuleState& s) { return s.Range == 1; }, 5s));
  EXPECT_EQ(Read(live.RangeIndex), 1);
  EXPECT_EQ(Read(interfaceTwo.RangeIndex), -1);
}

TEST_F(UsbPageTest, CalibrationThroughThePageWritesTheModulesRegisters) {
  Plug(0, [](long long) { return 21.5; });
  Connect();
  CDevicePage2& page = Page();
  ClickOn(page.GetDlgItem(P::IDC_ICON0));
  ASSERT_EQ(page.Channel, 0);
  ASSERT_EQ(Read(Channel(0).CalibrationCode), 0) << "the sensor's own one-point code";
  const std::size_t sent = modules_[0]->State().Packets.size();
  Answers answers;
  bool blinking = false;
  answers.Zero = [&](CZeroDlg& d) {
    EXPECT_EQ(d.DeviceType, kUsbSensors);
    EXPECT_EQ(d.DeviceSlot, kUsbSlot);
    EXPECT_EQ(d.Channel, 0);
    EXPECT_EQ(d.PointIndex, 1) << "USB channels always calibrate with two points";
    EXPECT_EQ(d.UnitText, QStringLiteral("V"));
    blinking = page.SensorPicture().IsBlinking();
    // Zero setting runs module 0 while the dialog is open.
    EXPECT_EQ(Read(Usb().RunState), 1);
    for (const char* reference : {"25.0", "24.5"}) {
      d.SetDlgItemText(CZeroDlg::IDC_REFERENCE, QString::fromUtf8(reference));
      Press(&d, CZeroDlg::IDC_SET);
    }
    ASSERT_TRUE(modules_[0]->WaitFor([](const usbsim::ModuleState& s) { return s.CalibrationWrites >= 1; }, 5s));
    Press(&d, IDOK);
  };
  Press(&page, P::IDC_CALIBRATION);
  EXPECT_EQ(answers.Opened, 1);
  EXPECT_TRUE(answers.Boxes.isEmpty());
  EXPECT_TRUE(blinking);
  EXPECT_FALSE(page.SensorPicture().IsBlinking());
  EXPECT_EQ(Read(Usb().RunState), 0) << "zero setting ends with the dialog";
  usbsim::ModuleState s = modules_[0]->State();
  EXPECT_EQ(s.CalibrationRegisters[19], "3");
  EXPECT_EQ(s.CalibrationRegisters[9], "0.00000");
  EXPECT_EQ(s.CalibrationRegisters[10], "1.00000");
  EXPECT_EQ(s.CalibrationRegisters[11], "0.50000");
  EXPECT_EQ(s.CalibrationRegisters.count(100), 1u);
  EXPECT_EQ(s.BadPackets, 0);
  EXPECT_GE(s.Packets.size(), sent + 5);
  EXPECT_EQ(Read(Channel(0).CalibrationFactor), 1.0f) << "a calibration changes no channel record";
  EXPECT_EQ(TextOf(&page, P::IDC_VALUE), Format(u"%.4f", Read(Channel(0).CurrentValue)));
}

struct ModuleChangeCase {
  const char* what;
  int replacement;  // the sensor of the module plugged into its port; 0: none
};

void PrintTo(const ModuleChangeCase& c, std::ostream* os) { *os << c.what; }

class ModuleChangeDuringCalibration : public UsbPageTest, public ::testing::WithParamInterface<ModuleChangeCase> {};

// The module goes while the dialog is open (zero setting leaves the plug check for later):
// the calibration its Set computes reaches no module, which the dialog says; afterwards
// the modules are looked for again and the page shows what is plugged in now.
TEST_P(ModuleChangeDuringCalibration, ASetThatReachesNoModuleIsReported) {
  const ModuleChangeCase& c = GetParam();
  Plug(0, [](long long) { return 21.5; });
  Connect();
  CDevicePage2& page = Page();
  ClickOn(page.GetDlgItem(P::IDC_ICON0));
  ASSERT_EQ(page.Channel, 0);
  Write(buffer_.HostEventCode, 0);
  std::shared_ptr<usbsim::SensorModule> replacement;
  Answers answers;
  answers.Zero = [&](CZeroDlg& d) {
    const auto exit = qScopeGuard([&] { d.GetDlgItem<CButton>(IDOK)->Click(); });
    ASSERT_TRUE(usb_->Unplug(1));
    if (c.replacement != 0) {
      usbsim::ModuleConfig config;
      config.SensorId = c.replacement;
      replacement = usb_->PlugModule(config, 1);
      ASSERT_NE(replacement, nullptr);
    }
    for (const char* reference : {"25.0", "24.5"}) {
      d.SetDlgItemText(CZeroDlg::IDC_REFERENCE, QString::fromUtf8(reference));
      Press(&d, CZeroDlg::IDC_SET);
    }
    EXPECT_EQ(answers.Boxes.size(), 1) << "said at the Set that computed the calibration";
  };
  Press(&page, P::IDC_CALIBRATION);
  ASSERT_EQ(answers.Opened, 2);
  EXPECT_EQ(answers.Boxes, QStringList{QStringLiteral("The calibration did not reach the sensor module.\n"
                                                      "Check that the module is plugged in, then open Calibration again.")});
  EXPECT_EQ(modules_[0]->State().CalibrationWrites, 0);
  if (replacement != nullptr) {
    EXPECT_EQ(replacement->State().CalibrationWrites, 0) << "nothing meant for the old module reaches the new one";
  }
  // Afterwards the modules are looked for again, and the device manager hears of it: a
  // new module's sensor is shown (a pulled one's channel keeps its sensor until modules
  // are identified again).
  const int modules = c.replacement != 0 ? 1 : 0;
  CMyReceiveUSB& thread = *TheApp().UsbThread();
  EXPECT_TRUE(PumpUntil([&] {
    return Read(buffer_.HostEventCode) == kHostRefresh && thread.ModuleCount.load() == modules &&
           (modules == 0 || page.Icon(0).GetIndex() == c.replacement);
  })) << "modules " << thread.ModuleCount.load() << ", the page shows sensor " << page.Icon(0).GetIndex();
}

INSTANTIATE_TEST_SUITE_P(Swaps, ModuleChangeDuringCalibration,
                         ::testing::Values(ModuleChangeCase{"AnotherModuleInItsPort", kUsbIds[2]},
                                           ModuleChangeCase{"TheModulePulledOut", 0}),
                         [](const ::testing::TestParamInfo<ModuleChangeCase>& info) {
                           return std::string(info.param.what);
                         });

// Where dark ink lies in a text control as painted: its leftmost and rightmost columns.
std::pair<int, int> InkColumns(CWnd& control) {
  const QImage painted = control.Widget()->grab().toImage();
  int left = -1, right = -1;
  for (int y = 0; y < painted.height(); ++y) {
    for (int x = 0; x < painted.width(); ++x) {
      if (qGray(painted.pixel(x, y)) > 64) continue;
      if (left < 0 || x < left) left = x;
      right = std::max(right, x);
    }
  }
  return {left, right};
}

// A large reading is drawn whole, on the page and in its calibration dialog: in a smaller
// font where it would not fit the value box in its own, no digit and no sign cut at the
// box's edges. (The modules send no values outside a run: the reading is the record's.)
TEST_F(UsbPageTest, ALargeReadingIsShownWholeOnThePageAndInItsCalibration) {
  Plug(0);
  Connect();
  CDevicePage2& page = Page();
  ClickOn(page.GetDlgItem(P::IDC_ICON0));
  ASSERT_EQ(page.Channel, 0);
  auto wholeIn = [](CMyStatic& value, const QString& expected) {
    EXPECT_EQ(value.Text(), expected);
    const auto [left, right] = InkColumns(value);
    EXPECT_GE(left, 2) << expected.toStdString();
    EXPECT_LE(right, value.Widget()->width() - 3) << expected.toStdString();
  };
  for (const double reading : {-41841.0, 99999.5}) {
    const QString expected = QString::asprintf("%.4f", reading);
    Write(Channel(0).CurrentValue, static_cast<float>(reading));
    Answers answers;
    answers.Zero = [&](CZeroDlg& d) {
      auto* value = d.GetDlgItem<CMyStatic>(CZeroDlg::IDC_VALUE);
      EXPECT_TRUE(PumpUntil([&] { return value->Text() == expected; })) << "shown on the dialog's timer";
      wholeIn(*value, expected);
      Press(&d, IDOK);
    };
    Press(&page, P::IDC_CALIBRATION);
    ASSERT_EQ(answers.Opened, 1);
    wholeIn(*page.GetDlgItem<CMyStatic>(P::IDC_VALUE), expected);
    if (reading < 0) SaveShot(Manager(), "device-page-usb-large.png");
  }
}

TEST_F(UsbPageTest, WithoutModulesNothingCanBeChosen) {
  CDevicePage2& page = Page();
  page.SelectDevice(kUsbSlot);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(page.Icon(c).GetIndex(), 0);
    ClickOn(page.GetDlgItem(P::IDC_ICON0 + c));
  }
  EXPECT_EQ(page.Channel, -1);
  EXPECT_EQ(TextOf(&page, P::IDC_VALUE), QString());
  EXPECT_FALSE(Enabled(&page, P::IDC_CALIBRATION));
}

}  // namespace
}  // namespace tessaro::test
