// The loader engine against the emulated bootstrap loader on a pseudo-terminal.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "BslFixture.h"
#include "FirmwareFiles.h"
#include "tessaro/comm/MyMSP.h"
#include "tessaro/comm/TiTxtReader.h"

namespace {

using namespace tessaro;
using namespace std::chrono_literals;
using firmware_test::Image;

constexpr int kProgramVerify = CMyMSP::kProgram | CMyMSP::kVerify;

// Adds the opening steps of a download and ways to look at what the emulator received and holds.
// StartDevice must come first, since the checks read through device_.
class MyMSPTest : public firmware_test::BslFixture {
 protected:
  // Opens the port, enters the loader, erases and gives the password.
  void Prepare(CMyMSP& msp) {
    // A failed ASSERT leaves only this helper, and the calling test goes on with its next line.
    ASSERT_EQ(msp.OpenPort(PortName(), 300, 4), kBslOk);
    msp.InvokeBSL(1);
    // The erase comes before the password because the loader takes a mass erase while still
    // locked, and an erased device has 32 bytes of 0xFF as its password.
    ASSERT_EQ(msp.Command(kBslMassErase, kBslMassEraseAddress, kBslMassEraseLength, nullptr, nullptr), kBslOk);
    ASSERT_EQ(msp.TxPassword(), kBslOk);
  }

  // Looks only at addresses the image holds; bytes the device has elsewhere are not compared.
  void ExpectImage(const Image& image, const std::string& what) {
    const auto memory = device_->WholeMemory();
    int wrong = 0;
    for (const auto& [address, byte] : image) {
      // The count rises only on a mismatch, since && stops earlier otherwise. The first three are
      // reported one by one, and the rest show only in the total below.
      if (memory[address] != byte && ++wrong <= 3) ADD_FAILURE() << what << std::hex << " at 0x" << address;
    }
    EXPECT_EQ(wrong, 0) << what;
  }

  // Writes the text byte for byte, so each test chooses its own line ends. The file is closed on
  // return, before the path is used.
  QString WriteFile(const char* name, const QByteArray& text) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
  }

  // Keeps the order in which the frames arrived, so tests can index the result.
  std::vector<bslemu::Frame> FramesOf(std::uint8_t command) {
    std::vector<bslemu::Frame> found;
    for (auto& f : device_->Frames()) {
      if (f.Command == command) found.push_back(f);
    }
    return found;
  }

  QTemporaryDir dir_;
};

TEST_F(MyMSPTest, EveryFileAndVariantLeavesSrecCatsImage) {
  const auto variants = firmware_test::Variants(dir_);
  std::vector<Image> images;
  for (const auto& v : variants) images.push_back(firmware_test::SrecImage(v.path));
  for (std::size_t k = 0; k < variants.size(); ++k) {
    const auto& v = variants[k];
    bslemu::Config config;
    config.Start = bslemu::StartMode::kEntry;
    // A new emulator for each variant, so neither memory nor frames carry over from the last file.
    StartDevice(config);
    CMyMSP msp;
    Prepare(msp);
    EXPECT_EQ(msp.ProgramFile(v.path, kProgramVerify), kBslOk) << v.label.toStdString();
    EXPECT_EQ(msp.LineCounter(), CountTiTxtLines(firmware_test::ReadAll(v.path)));
    ExpectImage(images[k], v.label.toStdString());
    // 242 is a full block of 240 with a pad byte on each side.
    for (const auto& f : FramesOf(kBslWriteBlock)) EXPECT_LE(f.Data.size(), 242u);
    // The port must be free again before the next pass opens it, as a port already held cannot be
    // opened.
    EXPECT_EQ(msp.ClosePort(), kBslOk);
  }
}

TEST_F(MyMSPTest, Version0110LoadsThePatchAndRunsItBeforeEachBlock) {
  const QString patch = firmware_test::TestDataFile("ti_patch.txt");
  const QString firmware = firmware_test::TestDataFile("udl_blinky.txt");
  bslemu::Config config;
  config.Version = 0x0110;
  config.Start = bslemu::StartMode::kEntry;
  config.Patch = bslemu::ReadTiTxtImage(firmware_test::ReadAll(patch).toStdString());
  auto& device = StartDevice(config);
  CMyMSP msp;
  Prepare(msp);
  std::uint8_t reply[250] = {};
  ASSERT_EQ(msp.Command(kBslReadBlock, 0x0FFA, 2, nullptr, reply), kBslOk);
  // The version comes high byte first: 01 10 is 0x0110.
  EXPECT_EQ(reply[0] * 256 + reply[1], 0x0110);

  // Without the patch this loader takes nothing into flash.
  EXPECT_EQ(msp.ProgramFile(firmware, CMyMSP::kProgram), kBslRefused);

  // Starting the loader anew at 0x0C22 locks it, so the password is needed a second time before
  // the patch can be written. The first of the two entries counted below came from InvokeBSL in
  // Prepare.
  ASSERT_EQ(msp.Command(kBslLoadPc, 0x0C22, 0, nullptr, nullptr), kBslOk);
  EXPECT_TRUE(device.Locked());  // the loader started again
  EXPECT_EQ(device.LoaderEntries(), 2);
  ASSERT_EQ(msp.TxPassword(), kBslOk);
  ASSERT_EQ(msp.ProgramFile(patch, kProgramVerify), kBslOk);
  ExpectImage(firmware_test::SrecImage(patch), "patch");
  // Set only once the patch is in the device, because from here on each block is preceded by a
  // jump into it.
  msp.SetPatchLoaded(true);

  // Drops the frames of the steps so far, so that the count below covers the firmware alone. It is
  // programmed without verifying, which keeps read frames out of the list.
  device.ClearFrames();
  ASSERT_EQ(msp.ProgramFile(firmware, CMyMSP::kProgram), kBslOk);
  ExpectImage(firmware_test::SrecImage(firmware), "firmware behind the patch");
  const auto frames = device.Frames();
  ASSERT_EQ(frames.size(), 8u);  // four blocks, each behind its load of the program counter
  // Goes in pairs: the even index holds the load of the program counter, the odd one its block.
  for (std::size_t i = 0; i < frames.size(); i += 2) {
    EXPECT_EQ(frames[i].Command, kBslLoadPc);
    EXPECT_EQ(frames[i].Address, 0x0220);
    EXPECT_EQ(frames[i + 1].Command, kBslWriteBlock);
  }
}

TEST_F(MyMSPTest, AnOddAddressBlockIsWrittenAndVerified) {
  bslemu::Config config;
  StartDevice(config);
  CMyMSP msp;
  Prepare(msp);
  const QString path = WriteFile("odd.txt", "@C001\r\n01 02 03\r\n@0201\r\nAA\r\nq\r\n");
  EXPECT_EQ(msp.ProgramFile(path, kProgramVerify), kBslOk);
  // The three bytes from 0xC001 go out as four from 0xC000. The leading 0xFF leaves the erased
  // byte there as it was, and the end is already even, so nothing is added behind.
  EXPECT_EQ(device_->Memory(0xC000, 5), (std::vector<std::uint8_t>{0xFF, 1, 2, 3, 0xFF}));
  EXPECT_EQ(device_->Memory(0x0201, 1), (std::vector<std::uint8_t>{0xAA}));
  const auto writes = FramesOf(kBslWriteBlock);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].Address, 0xC000);
  EXPECT_EQ(writes[0].Data, (std::vector<std::uint8_t>{0xFF, 1, 2, 3}));
}

TEST_F(MyMSPTest, ASilentDeviceFailsSynchronisation) {
  bslemu::Config config;
  config.Fault.Silent = true;
  StartDevice(config);
  CMyMSP msp;
  ASSERT_EQ(msp.OpenPort(PortName(), 300, 4), kBslOk);
  EXPECT_EQ(msp.TxPassword(), kBslNoSync);
  // No frame may follow a synchronisation that went unanswered.
  EXPECT_TRUE(device_->Frames().empty());
}

// In this start mode the device is not in its loader until the entry sequence has run, so the
// first password finds nobody to synchronise with. Finish then resets the device into its program
// and closes the port.
TEST_F(MyMSPTest, TheLoaderAnswersOnlyAfterTheEntryAndNotAfterTheReset) {
  bslemu::Config config;
  config.Start = bslemu::StartMode::kEntry;
  auto& device = StartDevice(config);
  CMyMSP msp;
  ASSERT_EQ(msp.OpenPort(PortName(), 300, 4), kBslOk);
  EXPECT_EQ(msp.TxPassword(), kBslNoSync);
  msp.InvokeBSL(1);
  EXPECT_EQ(device.LoaderEntries(), 1);
  EXPECT_EQ(msp.Command(kBslMassErase, kBslMassEraseAddress, kBslMassEraseLength, nullptr, nullptr), kBslOk);
  msp.Finish();
  EXPECT_FALSE(msp.IsOpen());
  EXPECT_EQ(device.ProgramStarts(), 1);
  EXPECT_FALSE(device.InLoader());
}

// The faults that spoil a data reply need kVerify, since a write is answered by a single byte and
// only reading back brings data. The stuck byte also shows only there: 0xC005 lies in the first
// block, whose write is acknowledged. With muted commands the synchronisation still works, hence
// kBslNoReply and not kBslNoSync.
TEST_F(MyMSPTest, FaultsOfTheDevice) {
  const QString blinky = firmware_test::TestDataFile("udl_blinky.txt");
  const struct {
    const char* what;
    bslemu::Faults faults;
    int action;
    int status;
  } cases[] = {
      {"refused second block", {.NakWriteBlock = 2}, CMyMSP::kProgram, kBslRefused},
      {"bad reply checksum", {.BadReplyChecksum = true}, kProgramVerify, kBslBadReply},
      {"unequal lengths", {.UnequalReplyLengths = true}, kProgramVerify, kBslBadReply},
      {"dummy not 0", {.DummyNotZero = true}, kProgramVerify, kBslBadReply},
      {"over 250 bytes", {.OverlongReply = true}, kProgramVerify, kBslBadReply},
      {"header 0x70", {.Header70 = true}, CMyMSP::kProgram, kBslAnswered70},
      {"a byte that will not program", {.StuckAddress = 0xC005}, kProgramVerify, kBslVerifyError},
      {"reply mid-frame", {.ReplyMidFrameAfter = 6}, CMyMSP::kProgram, kBslRefused},
      {"silence after the synchronisation", {.MuteCommands = true}, CMyMSP::kProgram, kBslNoReply},
  };
  for (const auto& c : cases) {
    bslemu::Config config;
    StartDevice(config);
    CMyMSP msp;
    Prepare(msp);
    // Set after Prepare, so that the erase and the password succeed and the fault meets the file's
    // own frames.
    device_->SetFaults(c.faults);
    EXPECT_EQ(msp.ProgramFile(blinky, c.action), c.status) << c.what;
    if (c.faults.NakWriteBlock == 2) {
      // The file has four blocks, so two write frames show that the download stopped at the
      // refusal.
      EXPECT_EQ(FramesOf(kBslWriteBlock).size(), 2u) << "no block after the refused one";
    }
  }
}

// The reply to this read has 4 + 2 + 2 = 8 bytes. With gaps of 100 ms it takes some 700 ms in all
// and still passes, while one gap of 700 ms fails, so the limit applies to each byte and not to
// the whole reply.
TEST_F(MyMSPTest, EachReplyByteHasTheByteTimeOut) {
  bslemu::Config config;
  StartDevice(config);
  CMyMSP msp;
  Prepare(msp);
  std::uint8_t reply[250] = {};
  device_->SetFaults({.ReplyByteGapMs = 100});
  EXPECT_EQ(msp.Command(kBslReadBlock, 0x0FFA, 2, nullptr, reply), kBslOk);
  EXPECT_EQ(reply[0] * 256 + reply[1], 0x0111);
  device_->SetFaults({.ReplyByteGapMs = 700});
  EXPECT_EQ(msp.Command(kBslReadBlock, 0x0FFA, 2, nullptr, reply), kBslBadReply);
}

TEST_F(MyMSPTest, FilesAndPorts) {
  bslemu::Config config;
  StartDevice(config);
  CMyMSP msp;
  // A COM number without a port and a name not of the COM form give the same error.
  EXPECT_EQ(msp.OpenPort(QStringLiteral("COM999"), 300, 4), kBslPortError);
  EXPECT_EQ(msp.OpenPort(QStringLiteral("ttyUSB0"), 300, 4), kBslPortError);
  {
    // Holds the port open from elsewhere for a moment; it must be closed again or Prepare below
    // could not open it.
    const int holder = platform::OpenSerialDevice(line_.SlavePath());
    ASSERT_GE(holder, 0);
    EXPECT_EQ(msp.OpenPort(PortName(), 300, 4), kBslPortError);
    platform::CloseSerialDevice(holder);
  }
  Prepare(msp);
  EXPECT_EQ(msp.ProgramFile(dir_.filePath("absent.txt"), CMyMSP::kProgram), kBslFileError);
  EXPECT_EQ(msp.ProgramFile(WriteFile("bad.txt", "@C000\r\n01 0X\r\nq\r\n"), CMyMSP::kProgram), kBslBadFile);
  // The bad token stands in the first block, so the file fails before anything is written.
  EXPECT_TRUE(FramesOf(kBslWriteBlock).empty());
  EXPECT_EQ(msp.ProgramFile(WriteFile("empty.txt", ""), CMyMSP::kProgram), kBslBadFile);
  EXPECT_EQ(msp.ClosePort(), kBslOk);
}

TEST_F(MyMSPTest, WithTheLatchTheBridgeDrivesTheLines) {
  auto bridge = PlugBridge();
  bslemu::Config config;
  config.Start = bslemu::StartMode::kEntry;
  // Without the test driver the standard one runs, and the emulator sees the lines only through
  // the bridge's latch.
  auto& device = StartDevice(config, /*wired=*/false);
  CMyMSP msp;
  // Set before the port is opened and the lines are first moved.
  msp.SetLatchFlag(1);
  Prepare(msp);
  EXPECT_EQ(device.LoaderEntries(), 1);
  std::vector<int> latches;
  // Read before Finish, whose reset moves the lines again and would add to the list.
  for (const auto& w : bridge->LatchWrites()) {
    EXPECT_EQ(w.Mask, 0x0F);
    latches.push_back(w.Value);
  }
  EXPECT_EQ(latches, (std::vector<int>{1, 3, 2, 2, 0, 2, 0, 1, 3}));
  msp.Finish();
  EXPECT_EQ(device.ProgramStarts(), 1);
}

}  // namespace
