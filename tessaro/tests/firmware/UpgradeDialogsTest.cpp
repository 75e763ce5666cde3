// The download dialog and the upgrade wizard offscreen, against the emulated loader; the
// boxes are answered through the modal hook.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

#include "BslFixture.h"
#include "FirmwareFiles.h"
#include "platform/windows/Button.h"
#include "platform/windows/ListBox.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/ProgressCtrl.h"
#include "tessaro/comm/BslFrames.h"
#include "tessaro/comm/TiTxtReader.h"
#include "tessaro/comm/UpgradeWizardModel.h"
#include "tessaro/comm/dialogs/ProgramDownload.h"
#include "tessaro/comm/dialogs/UpgradeDlg.h"
#include "tessaro/dialogs/DialogFactory.h"
#include "tessaro/Tessaro.h"

namespace {

using namespace tessaro;
using namespace std::chrono_literals;
using platform::CDialog;
using platform::CMessageBox;
using platform::BST_CHECKED;
using platform::IDCANCEL;
using platform::IDOK;
using platform::IDRETRY;

// Compared for equality with the list lines and box texts, so each must match what the dialog
// shows letter for letter.
const QString kStart = QStringLiteral("Interface upgrade start...");
const QString kPortError = QStringLiteral("COM port error!!!");
const QString kSetDownload = QStringLiteral("Set the switch download mode and try again");
const QString kSwitchError = QStringLiteral("Download switch error!!!");
const QString kFailed = QStringLiteral("Program download failed!!!");
const QString kCompleted = QStringLiteral("Program download completed");
const QString kSetNormal = QStringLiteral("Set the switch normal mode.");
// The order of the lines is checked too. This is the full list for a device that does not need the
// patch; the latch test takes out the second line for one that does.
const QStringList kSuccessLines{kStart,
                                QStringLiteral("Program download file preparing"),
                                QStringLiteral("Program pathch downloading"),
                                QStringLiteral("Program memory deleting"),
                                QStringLiteral("Program downloading..."),
                                QStringLiteral("Program verifing"),
                                kCompleted};

// Reads the live list control, so the dialog's window must still exist. Callers copy the lines
// while a box is up or during a timer tick, not after DoModal has returned.
QStringList ListLines(const CDialog& download) {
  QStringList lines;
  auto* list = download.GetDlgItem<platform::CListBox>(CProgramDownload::IDC_STATUS);
  for (int i = 0; i < list->GetCount(); ++i) lines << list->GetText(i);
  return lines;
}

// Everything is held by value, because the box and the download dialog are gone by the time a test
// looks at it.
struct Box {
  QString text;
  QString caption;
  std::vector<int> buttons;
  QStringList lines;  // of the download dialog when the box came
};

// Answers the boxes in turn and keeps what the windows showed.
class Windows {
 public:
  // With no answers given, each box gets its own first button. For a Retry/Cancel box that is
  // Retry, so a test that means to give up has to pass IDCANCEL.
  explicit Windows(std::deque<int> answers = {}) : answers_(std::move(answers)) {}

  // Called by the modal hook for each dialog that comes up, and sorted by dynamic type. The
  // download dialog is seen before the boxes it raises, which is how a box can be stored together
  // with the list lines behind it.
  void operator()(CDialog& d) {
    if (auto* box = dynamic_cast<CMessageBox*>(&d)) {
      boxes.push_back({box->Text(), box->Caption(), box->Buttons(),
                       download != nullptr ? ListLines(*download) : QStringList()});
      if (!snapshot.isEmpty() && download != nullptr) {
        Save(*download, snapshot + QStringLiteral("-download.png"));
        Save(d, snapshot + QStringLiteral("-box.png"));
      }
      // Answers are used up in order, then the first button takes over: with {IDRETRY}, the first
      // box is retried and a following "Set the switch normal mode." box gets OK.
      const int answer = answers_.empty() ? box->Buttons().front() : answers_.front();
      if (!answers_.empty()) answers_.pop_front();
      if (answer == IDRETRY && download != nullptr) {
        // Seen once the retry has started over.
        CProgramDownload* again = download;
        // A zero timer fires only when control is back in an event loop, so after Answer below has
        // let the box go. It holds plain pointers: the dialog and this object must both be alive
        // when it runs.
        QTimer::singleShot(0, [this, again] {
          afterRetryLines = ListLines(*again);
          afterRetryElapsed = again->GetDlgItemText(CProgramDownload::IDC_ELAPSED);
        });
      }
      box->Answer(answer);
      return;
    }
    // The pointer is not owned and is good only while the dialog lives. The keys are sent as the
    // dialog comes up; if either closed it, the download would be cut short and the expected
    // result and lines would not come.
    if (auto* dl = dynamic_cast<CProgramDownload*>(&d)) {
      download = dl;
      // Enter and Escape do nothing.
      QTest::keyClick(d.Widget(), Qt::Key_Escape);
      QTest::keyClick(d.Widget(), Qt::Key_Return);
      return;
    }
    // The fields are copied here since the wizard's controls cannot be read after it has closed.
    // The keys come after the copying, and must not end the wizard before its download has run.
    if (auto* w = dynamic_cast<CUpgradeDlg*>(&d)) {
      wizard = w;
      latchShown = w->GetDlgItem<platform::CButton>(CUpgradeDlg::IDC_IC_CHECKER)->GetCheck() == BST_CHECKED;
      modelShown = w->GetDlgItemText(CUpgradeDlg::IDC_MODEL);
      fileShown = w->GetDlgItemText(CUpgradeDlg::IDC_FILE);
      title = w->GetWindowText();
      owner = w->Widget()->parentWidget();
      QTest::keyClick(d.Widget(), Qt::Key_Escape);
      QTest::keyClick(d.Widget(), Qt::Key_Return);
      if (!snapshot.isEmpty()) Save(d, snapshot + QStringLiteral("-wizard.png"));
    }
  }

  // The outcome of the save is dropped: a picture that cannot be written does not fail a test.
  static void Save(CDialog& d, const QString& path) { d.Widget()->grab().save(path); }

  std::vector<Box> boxes;
  CProgramDownload* download = nullptr;
  CUpgradeDlg* wizard = nullptr;
  bool latchShown = false;
  QString modelShown, fileShown, title;
  QWidget* owner = nullptr;
  QStringList afterRetryLines;
  QString afterRetryElapsed;
  QString snapshot;  // a path prefix for PNGs of the windows

 private:
  std::deque<int> answers_;
};

// Keeps what the dialog showed at each tick, the last one included: its window is gone
// once DoModal returns.
class WatchedDownload : public CProgramDownload {
 public:
  // The base class goes first, so that the copy includes what this tick added. If the tick took
  // the window away there are no controls left to read, and the values of the tick before stay.
  void OnTimer(int id) override {
    CProgramDownload::OnTimer(id);
    if (!HasWindow()) return;
    lines = ListLines(*this);
    GetDlgItem<platform::CProgressCtrl>(IDC_PROGRESS)->GetRange(rangeLow, rangeHigh);
  }
  QStringList lines;
  // Stay at -1 if no tick was seen with a window, which cannot be mistaken for a real line count.
  int rangeLow = -1, rangeHigh = -1;
};

class DownloadDialogTest : public firmware_test::BslFixture {
 protected:
  // Runs one download to its end and returns DoModal's result, which the tests expect to be 1 for
  // success and 2 for failure. An empty port means the fixture's own emulated line.
  int RunDownload(Windows& windows, int latch, const QString& firmware, const QString& patch = {},
                  QString port = {}) {
    // Passed by reference, so that the boxes are collected in the test's object and not in a copy
    // held by the hook. The hook is removed when this method returns.
    platform::ScopedModalHook hook(std::ref(windows));
    WatchedDownload dialog;
    dialog.LatchFlag = latch;
    dialog.PortName = port.isEmpty() ? PortName() : port;
    dialog.FirmwareFile = firmware;
    dialog.PatchFile = patch;
    const int result = dialog.DoModal();
    // The dialog is destroyed on return, so what it recorded moves to the fixture first.
    finalLines_ = dialog.lines;
    rangeLow_ = dialog.rangeLow;
    rangeHigh_ = dialog.rangeHigh;
    return result;
  }

  // Checks only the addresses the file defines; other memory may hold anything, such as the patch.
  // It stops at the first difference, so a failed download gives one message and not thousands.
  void ExpectImage(const QString& file) {
    const auto memory = device_->WholeMemory();
    for (const auto& [address, byte] : firmware_test::SrecImage(file)) {
      if (memory[address] != byte) {
        ADD_FAILURE() << file.toStdString() << std::hex << " differs at 0x" << address;
        return;
      }
    }
  }

  // Counts command frames the device received, refused ones included: the retry test counts the
  // erase that was answered with a NAK.
  int MassErases() const {
    int n = 0;
    for (const auto& f : device_->Frames()) n += f.Command == kBslMassErase;
    return n;
  }

  const QString blinky_ = firmware_test::TestDataFile("udl_blinky.txt");
  const QString patch_ = firmware_test::TestDataFile("ti_patch.txt");
  QStringList finalLines_;
  int rangeLow_ = -1, rangeHigh_ = -1;
};

TEST_F(DownloadDialogTest, SuccessThroughTheModeSwitchAsksForNormalMode) {
  bslemu::Config config;
  config.Start = bslemu::StartMode::kEntry;
  StartDevice(config);
  Windows windows;
  // Leaves pictures of the dialog and the box in the temporary directory, to be looked at by eye;
  // nothing is compared with them.
  windows.snapshot = QDir::temp().filePath(QStringLiteral("veltrin-download"));
  EXPECT_EQ(RunDownload(windows, 0, blinky_, patch_), 1);
  EXPECT_EQ(finalLines_, kSuccessLines);
  ASSERT_EQ(windows.boxes.size(), 1u);
  EXPECT_EQ(windows.boxes[0].text, kSetNormal);
  EXPECT_EQ(windows.boxes[0].caption, QStringLiteral("Tessaro"));
  EXPECT_EQ(windows.boxes[0].buttons, std::vector<int>{IDOK});
  // The box comes after the last line is in the list, so the lines kept with it already equal the
  // final ones.
  EXPECT_EQ(windows.boxes[0].lines, kSuccessLines);
  ExpectImage(blinky_);
  EXPECT_EQ(device_->ProgramStarts(), 1);  // reset into the new program
  // One complete download sends the mass erase 20 times; the retry test builds on the same number.
  EXPECT_EQ(MassErases(), 20);
  // The upper end of the progress range is the number of lines in the firmware file, not its bytes
  // or blocks.
  EXPECT_EQ(rangeHigh_, CountTiTxtLines(firmware_test::ReadAll(blinky_)));
}

TEST_F(DownloadDialogTest, SuccessThroughTheLatchAsksNothing) {
  auto bridge = PlugBridge();
  bslemu::Config config;
  config.Start = bslemu::StartMode::kEntry;
  // This version together with the patch image makes the device one that needs the patch, which
  // changes the expected lines below.
  config.Version = 0x0110;
  config.Patch = bslemu::ReadTiTxtImage(firmware_test::ReadAll(patch_).toStdString());
  StartDevice(config, /*wired=*/false);
  Windows windows;
  EXPECT_EQ(RunDownload(windows, 1, blinky_, patch_), 1);
  // The latch is worked by the program, so there is no switch for the user to set back and no
  // closing box.
  EXPECT_TRUE(windows.boxes.empty());
  // With the patch needed, "file preparing" gives way to the patch's load.
  QStringList expected = kSuccessLines;
  // Index 1 is "Program download file preparing", which leaves six of the seven lines.
  expected.removeAt(1);
  EXPECT_EQ(finalLines_, expected);
  ExpectImage(blinky_);
  ExpectImage(patch_);
  EXPECT_FALSE(bridge->LatchWrites().empty());
  EXPECT_EQ(device_->ProgramStarts(), 1);
}

// The erase is refused on the first attempt, the fault is lifted while the box is up, and the
// second attempt must run through without traces of the first.
TEST_F(DownloadDialogTest, ASwitchErrorIsRetriedFromACleanStart) {
  bslemu::Config config;
  config.Fault.NakMassErase = true;
  StartDevice(config);
  Windows windows({IDRETRY});
  // The user sets the switch before pressing Retry.
  platform::ScopedModalHook outer([&](CDialog& d) {
    // Has to come before the call to windows, which adds the box: the list is empty only for the
    // first box, so the fault is lifted once, before Retry is answered.
    if (dynamic_cast<CMessageBox*>(&d) != nullptr && windows.boxes.empty()) device_->SetFaults({});
    windows(d);
  });
  // Run directly and not through RunDownload, which would put its own hook in place of the one
  // above.
  CProgramDownload dialog;
  dialog.PortName = PortName();
  dialog.FirmwareFile = blinky_;
  EXPECT_EQ(dialog.DoModal(), 1);
  ASSERT_EQ(windows.boxes.size(), 2u);
  EXPECT_EQ(windows.boxes[0].text, kSetDownload);
  EXPECT_EQ(windows.boxes[0].buttons, (std::vector<int>{IDRETRY, IDCANCEL}));
  EXPECT_EQ(windows.boxes[0].lines, (QStringList{kStart, kSetDownload, kSwitchError, kFailed}));
  // Whether the start line is there yet depends on when the timer fires; what counts is that no
  // line of the failed attempt is left.
  EXPECT_TRUE(windows.afterRetryLines.isEmpty() || windows.afterRetryLines == QStringList{kStart});
  EXPECT_EQ(windows.afterRetryElapsed, QStringLiteral("00:00sec"));
  EXPECT_EQ(windows.boxes[1].text, kSetNormal);
  EXPECT_EQ(windows.boxes[1].lines.front(), kStart);
  EXPECT_FALSE(windows.boxes[1].lines.contains(kSwitchError));
  // One refused erase in the first attempt, then the 20 of a complete download, 21 in all.
  EXPECT_EQ(MassErases(), 1 + 20);  // erased again
  ExpectImage(blinky_);
}

// The same switch error twice: by hand the user is asked and gives up, with the latch nobody is
// asked and the texts stand only in the list. Both end with 2.
TEST_F(DownloadDialogTest, ASwitchErrorCancelledOrWithTheLatch) {
  bslemu::Config config;
  config.Start = bslemu::StartMode::kSwitchNormal;
  StartDevice(config);
  {
    // Cancel has to be given here, since the first button of this box is Retry and the default
    // answer would start over.
    Windows windows({IDCANCEL});
    EXPECT_EQ(RunDownload(windows, 0, blinky_), 2);
    ASSERT_EQ(windows.boxes.size(), 1u);
    EXPECT_EQ(windows.boxes[0].text, kSetDownload);
  }
  {
    PlugBridge();
    Windows windows;
    EXPECT_EQ(RunDownload(windows, 1, blinky_), 2);
    EXPECT_TRUE(windows.boxes.empty());
    EXPECT_EQ(finalLines_, (QStringList{kStart, kSetDownload, kSwitchError, kFailed}));
  }
}

TEST_F(DownloadDialogTest, APortErrorFails) {
  bslemu::Config config;
  StartDevice(config);
  Windows windows;
  // A port name that is not the emulated line, so opening fails before the device is spoken to.
  // The box says only that the download failed; the port error is in the list.
  EXPECT_EQ(RunDownload(windows, 0, blinky_, {}, QStringLiteral("COM999")), 2);
  ASSERT_EQ(windows.boxes.size(), 1u);
  EXPECT_EQ(windows.boxes[0].text, kFailed);
  EXPECT_EQ(finalLines_, (QStringList{kStart, kPortError, kFailed}));
}

TEST_F(DownloadDialogTest, ARefusedBlockFailsWithoutAReset) {
  bslemu::Config config;
  // The refusal comes while blocks are being written, so the device holds only part of the
  // program. Starting it would run an incomplete image, hence no reset.
  config.Fault.NakWriteBlock = 2;
  StartDevice(config);
  Windows windows;
  EXPECT_EQ(RunDownload(windows, 0, blinky_), 2);
  ASSERT_EQ(windows.boxes.size(), 1u);
  EXPECT_EQ(windows.boxes[0].text, kFailed);
  EXPECT_EQ(finalLines_.back(), kFailed);
  EXPECT_FALSE(finalLines_.contains(kCompleted));
  EXPECT_EQ(device_->ProgramStarts(), 0);
  EXPECT_TRUE(device_->InLoader());  // left in its loader
}

TEST(UpgradeWizardTexts, ModelNames) {
  // 1 to 5 have names of their own. 0 and 6, just outside that range, and a negative number fall
  // back to the recovery name.
  const std::pair<int, const char*> cases[] = {
      {1, "Interface Tarn"},      {2, "Interface Mirel"},     {3, "Interface Mirel II"}, {4, "Interface Ostra"},
      {5, "Interface Ostra III"}, {0, "Recovery Interface"}, {6, "Recovery Interface"}, {-1, "Recovery Interface"},
  };
  for (const auto& [model, name] : cases) EXPECT_EQ(UpgradeModelName(model), QString::fromLatin1(name)) << model;
}

TEST(UpgradeWizardTexts, FileNameComponents) {
  // The result is a whole path component that begins with a known prefix, in either case, and it
  // may be a directory: "/x/vqt/firmware.qdz" gives "vqt". "VQ" alone is too short, "VQX" has
  // another third letter, and in "AVQM" the prefix is not at the start.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/veltrin/Config/Update/Interface/VQM_1.23.qdz", "VQM_1.23.qdz"},
      {"/x/vqt/firmware.qdz", "vqt"},
      {"/x/y/VqO2", "VqO2"},
      {"/x/VQX.qdz", ""},
      {"/x/AVQM.qdz", ""},
      {"/x/VQ", ""},
      {"C:\\Update\\VQM.qdz", ""},  // split at "/" only
      {"", ""},
  };
  for (const auto& [path, component] : cases) {
    EXPECT_EQ(UpgradeFileComponent(QString::fromLatin1(path)), QString::fromLatin1(component)) << path;
  }
}

class UpgradeWizardTest : public DownloadDialogTest {
 protected:
  // Through the windows half's dialog factory, as the library's launcher runs it.
  int RunWizard(Windows& windows, int model, const QString& firmware, const QString& patch,
                QWidget* parent = nullptr) {
    platform::ScopedModalHook hook(std::ref(windows));
    UpgradeDialogFields fields;
    fields.Model = model;
    fields.FirmwarePath = firmware;
    fields.PatchPath = patch;
    fields.PortName = PortName();
    return TheDialogFactory().RunUpgrade(parent, fields);
  }
};

// Through the library's export, as the host runs it: each file, through the latch and
// through the mode switch, leaves srec_cat's image.
TEST_F(UpgradeWizardTest, EachFileThroughTheLatchAndThroughTheModeSwitch) {
  // The export finds its dialogs through this global pointer. It is cleared at the end so that
  // later tests do not inherit it.
  SetDialogFactory(&TheDialogFactory());
  for (const QString& name : firmware_test::TestDataNames()) {
    const QString file = firmware_test::TestDataFile(name);
    for (bool latch : {true, false}) {
      SCOPED_TRACE(name.toStdString() + (latch ? " latch" : " switch"));
      bslemu::Config config;
      config.Start = latch ? bslemu::StartMode::kEntry : bslemu::StartMode::kSwitchDownload;
      // A flash file also behind the 0x0110 patch.
      if (name == QLatin1String("udl_blinky.txt")) {
        config.Version = 0x0110;
        config.Patch = bslemu::ReadTiTxtImage(firmware_test::ReadAll(patch_).toStdString());
      }
      // Part number 3 is the one for which the wizard finds a latch; the test with part number 2
      // gets none. Without a bridge the run goes by the mode switch.
      auto bridge = latch ? PlugBridge(3) : nullptr;
      StartDevice(config, /*wired=*/false);
      Windows windows;
      if (latch && name == QLatin1String("udl_blinky.txt")) {
        windows.snapshot = QDir::temp().filePath(QStringLiteral("veltrin-upgrade"));
      }
      {
        // The hook lives just for the call, while windows outlives it for the checks below.
        platform::ScopedModalHook hook(std::ref(windows));
        EXPECT_EQ(MyInterfaceUpgrade(nullptr, line_.PortNumber(), 0, file, patch_, 0), 1);
      }
      EXPECT_EQ(windows.latchShown, latch);
      EXPECT_EQ(windows.modelShown, QStringLiteral("Recovery Interface"));
      EXPECT_EQ(windows.title, QStringLiteral("Interface Upgrade  Wizard"));
      EXPECT_EQ(windows.boxes.size(), latch ? 0u : 1u);
      ExpectImage(file);
      if (latch) {
        // Loading the patch costs a second entry into the loader: 2 for the blinky file at version
        // 0x0110, 1 for the others.
        EXPECT_EQ(device_->LoaderEntries(), config.Version == 0x0110 ? 2 : 1);
        // The backend pointer is cleared before its object is destroyed, so nothing is left
        // pointing at freed memory. The bridge has to be gone as well, or the switch run that
        // follows would find a latch.
        usb_->UnplugBridge("1-1");
        ardenwick::UseBackend(nullptr);
        usb_.reset();
      }
    }
  }
  SetDialogFactory(nullptr);
}

TEST_F(UpgradeWizardTest, Model5NeverAsksTheBridge) {
  // The bridge has the part number that gives a latch, so only the model can be the reason that it
  // is not opened.
  auto bridge = PlugBridge(3);
  bslemu::Config config;
  config.Start = bslemu::StartMode::kSwitchNormal;
  StartDevice(config, /*wired=*/false);
  // The device is in normal mode, so the download stops with the switch error; cancelling its box
  // makes the wizard return IDCANCEL.
  Windows windows({IDCANCEL});
  QWidget host;
  EXPECT_EQ(RunWizard(windows, 5, blinky_, patch_, &host), IDCANCEL);
  EXPECT_EQ(windows.owner, &host);
  EXPECT_FALSE(windows.latchShown);
  EXPECT_EQ(usb_->Opens(), 0);
  EXPECT_EQ(windows.modelShown, QStringLiteral("Interface Ostra III"));
}

TEST_F(UpgradeWizardTest, AHeldPortHasNoLatchAndAFailedDownloadIsNoSuccess) {
  auto bridge = PlugBridge(3);
  bslemu::Config config;
  StartDevice(config, /*wired=*/false);
  // Another holder of the port stops the wizard before it opens the bridge, and then makes the
  // download fail with a port error.
  const int holder = platform::OpenSerialDevice(line_.SlavePath());
  ASSERT_GE(holder, 0);
  Windows windows;
  const int result = RunWizard(windows, 2, blinky_, patch_);
  // Closed ahead of the checks, since a failing ASSERT leaves the test at once and would keep the
  // port held.
  platform::CloseSerialDevice(holder);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(windows.latchShown);
  EXPECT_EQ(usb_->Opens(), 0);
  ASSERT_EQ(windows.boxes.size(), 1u);
  EXPECT_EQ(windows.boxes[0].text, kFailed);
  EXPECT_EQ(windows.boxes[0].lines, (QStringList{kStart, kPortError, kFailed}));
}

TEST_F(UpgradeWizardTest, AnotherPartNumberMeansNoLatch) {
  PlugBridge(2);
  bslemu::Config config;
  config.Start = bslemu::StartMode::kSwitchDownload;
  StartDevice(config, /*wired=*/false);
  Windows windows;
  EXPECT_EQ(RunWizard(windows, 1, blinky_, patch_), IDOK);
  EXPECT_FALSE(windows.latchShown);
  EXPECT_EQ(windows.boxes.size(), 1u);  // the user sets the switch back
  // The bridge was opened once to learn its part number, unlike the tests for model 5 and the held
  // port, where it is not touched.
  EXPECT_EQ(usb_->Opens(), 1);
}

// The library's export: 1 only after a completed download.
TEST_F(UpgradeWizardTest, TheExportReportsSuccessOnlyAfterACompletedDownload) {
  SetDialogFactory(&TheDialogFactory());
  const int port = line_.PortNumber();
  {
    bslemu::Config config;
    config.Start = bslemu::StartMode::kSwitchDownload;
    config.Fault.NakWriteBlock = 1;
    StartDevice(config, /*wired=*/false);
    Windows windows;
    platform::ScopedModalHook hook(std::ref(windows));
    EXPECT_EQ(MyInterfaceUpgrade(nullptr, port, 0, blinky_, patch_, 0), 0);
    EXPECT_EQ(windows.modelShown, QStringLiteral("Recovery Interface"));
    ASSERT_EQ(windows.boxes.size(), 1u);
    EXPECT_EQ(windows.boxes[0].text, kFailed);
  }
  {
    PlugBridge(3);
    bslemu::Config config;
    config.Start = bslemu::StartMode::kEntry;
    StartDevice(config, /*wired=*/false);
    Windows windows;
    platform::ScopedModalHook hook(std::ref(windows));
    EXPECT_EQ(MyInterfaceUpgrade(nullptr, port, 0, blinky_, patch_, 0), 1);
    EXPECT_TRUE(windows.latchShown);
    ExpectImage(blinky_);
  }
  SetDialogFactory(nullptr);
}

}  // namespace
