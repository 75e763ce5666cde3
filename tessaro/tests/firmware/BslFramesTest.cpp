// The loader's frames and replies as byte tables. Checksums here are computed the way TI
// defines them: CKL inverts the exclusive-or of bytes 1, 3, 5, ... of the frame, CKH that
// of bytes 2, 4, 6, ...
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "tessaro/comm/BslFrames.h"

namespace {

using namespace tessaro;

// Takes ints so that the tables can give values above 0x7F without a cast; each is cut to its low
// 8 bits.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  for (int v : values) bytes.append(static_cast<char>(v));
  return bytes;
}

// Index i holds byte i + 1 in TI's count, so even indexes feed the odd positions. For 80 14 04 04
// FA 0F 02 00 the odd positions give 80^04^FA^02 = 7C and the even ones 14^04^0F^00 = 1F, so 83
// and then E0 are appended.
QByteArray WithTiChecksum(QByteArray frame) {
  std::uint8_t odd = 0, even = 0;  // 1-based positions
  for (qsizetype i = 0; i < frame.size(); ++i) {
    if (i % 2 == 0) odd ^= static_cast<std::uint8_t>(frame[i]);
    else even ^= static_cast<std::uint8_t>(frame[i]);
  }
  // The inversion is done in int, and the cast keeps the low byte. CKL must go before CKH.
  frame.append(static_cast<char>(~odd));
  frame.append(static_cast<char>(~even));
  return frame;
}

// Addresses and lengths go low byte first, and both length bytes count the 4 address and length
// bytes plus the data: the password has 4 + 32 = 0x24. Transfers are widened to whole words. A
// read of 3 bytes at 0x1101 asks for 4 from 0x1100, and one of 4 bytes asks for 6. A write fills
// the added places with 0xFF, before the data for an odd address and behind it where the end would
// be odd.
TEST(BslFrame, CommandsAsTheyGoOnTheLine) {
  const QByteArray password(32, '\xFF');
  const struct {
    const char* what;
    QByteArray frame;
    QByteArray expected;
  } cases[] = {
      {"password", MakeBslFrame(kBslPassword, 0xFFE0, 32, password),
       WithTiChecksum(Bytes({0x80, 0x10, 0x24, 0x24, 0xE0, 0xFF, 0x20, 0x00}) + password)},
      {"mass erase", MakeBslFrame(kBslMassErase, 0xFF00, 0xA506),
       WithTiChecksum(Bytes({0x80, 0x18, 0x04, 0x04, 0x00, 0xFF, 0x06, 0xA5}))},
      {"load PC", MakeBslFrame(kBslLoadPc, 0x0C22, 0), WithTiChecksum(Bytes({0x80, 0x1A, 0x04, 0x04, 0x22, 0x0C, 0, 0}))},
      {"read version", MakeBslFrame(kBslReadBlock, 0x0FFA, 2),
       WithTiChecksum(Bytes({0x80, 0x14, 0x04, 0x04, 0xFA, 0x0F, 0x02, 0x00}))},
      {"read odd address, odd length", MakeBslFrame(kBslReadBlock, 0x1101, 3),
       WithTiChecksum(Bytes({0x80, 0x14, 0x04, 0x04, 0x00, 0x11, 0x04, 0x00}))},
      {"read odd address, even length", MakeBslFrame(kBslReadBlock, 0x1101, 4),
       WithTiChecksum(Bytes({0x80, 0x14, 0x04, 0x04, 0x00, 0x11, 0x06, 0x00}))},
      {"read even address, odd length", MakeBslFrame(kBslReadBlock, 0xC000, 5),
       WithTiChecksum(Bytes({0x80, 0x14, 0x04, 0x04, 0x00, 0xC0, 0x06, 0x00}))},
      {"write odd address of 3 bytes", MakeBslFrame(kBslWriteBlock, 0x1101, 3, Bytes({1, 2, 3})),
       WithTiChecksum(Bytes({0x80, 0x12, 0x08, 0x08, 0x00, 0x11, 0x04, 0x00, 0xFF, 1, 2, 3}))},
      {"write odd length", MakeBslFrame(kBslWriteBlock, 0xC000, 3, Bytes({1, 2, 3})),
       WithTiChecksum(Bytes({0x80, 0x12, 0x08, 0x08, 0x00, 0xC0, 0x04, 0x00, 1, 2, 3, 0xFF}))},
      {"write odd address and length", MakeBslFrame(kBslWriteBlock, 0x0221, 2, Bytes({0xAA, 0xBB})),
       WithTiChecksum(Bytes({0x80, 0x12, 0x08, 0x08, 0x20, 0x02, 0x04, 0x00, 0xFF, 0xAA, 0xBB, 0xFF}))},
  };
  // Compared as hex text so that a failure shows the frames byte by byte.
  for (const auto& c : cases) EXPECT_EQ(c.frame.toHex(' '), c.expected.toHex(' ')) << c.what;
}

// The sum is 4 header bytes, 4 of address and length, the block, and 2 of checksum.
TEST(BslFrame, AFullBlockMakesAFrameOf250Bytes) {
  const QByteArray block(240, '\x3C');
  EXPECT_EQ(MakeBslFrame(kBslWriteBlock, 0xC000, 240, block).size(), 4 + 4 + 240 + 2);
  // At an odd address it is still inside the loader's 250 data bytes.
  const QByteArray odd = MakeBslFrame(kBslWriteBlock, 0xC001, 240, block);
  // From 0xC001 the 240 bytes need one pad byte on each side, so 242 go out from 0xC000 and the
  // length byte is 246.
  EXPECT_EQ(static_cast<std::uint8_t>(odd[2]), 4 + 242);
}

// The size goes into both length bytes, so data must stay below 256 bytes to be described
// correctly.
QByteArray DataReply(const QByteArray& data) {
  return WithTiChecksum(Bytes({0x80, 0x00, static_cast<int>(data.size()), static_cast<int>(data.size())}) + data);
}

// A reply that is finished but wrong is kDone with a bad status, while an incomplete one still
// carries kBslOk, so a caller must look at the state before the status. A first length above 250
// ends the parse at once, without waiting for bytes that may not come.
TEST(BslReply, Table) {
  const QByteArray version = Bytes({0x01, 0x10});
  QByteArray badSum = DataReply(version);
  badSum[badSum.size() - 1] = static_cast<char>(badSum.back() ^ 1);
  QByteArray unequal = DataReply(version);
  unequal[3] = 3;
  QByteArray dummy = DataReply(version);
  dummy[1] = 1;
  const struct {
    const char* what;
    QByteArray bytes;
    BslReply::State state;
    int status;
    QByteArray data;
  } cases[] = {
      {"acknowledge", Bytes({0x90}), BslReply::kDone, kBslOk, {}},
      {"acknowledge, low bits set", Bytes({0x9F}), BslReply::kDone, kBslOk, {}},
      {"refused", Bytes({0xA0}), BslReply::kDone, kBslRefused, {}},
      {"0x70", Bytes({0x70}), BslReply::kDone, kBslAnswered70, {}},
      {"other header", Bytes({0x55}), BslReply::kDone, kBslBadReply, {}},
      {"data", DataReply(version), BslReply::kDone, kBslOk, version},
      {"data of 250 bytes", DataReply(QByteArray(250, '\x11')), BslReply::kDone, kBslOk, QByteArray(250, '\x11')},
      {"unequal lengths", unequal, BslReply::kDone, kBslBadReply, {}},
      {"dummy not 0", dummy, BslReply::kDone, kBslBadReply, {}},
      {"bad checksum", badSum, BslReply::kDone, kBslBadReply, {}},
      {"over 250 bytes", Bytes({0x80, 0x00, 252, 252}), BslReply::kDone, kBslBadReply, {}},
      {"over 250 bytes, seen at the first length", Bytes({0x80, 0x00, 251}), BslReply::kDone, kBslBadReply, {}},
      {"nothing yet", {}, BslReply::kIncomplete, kBslOk, {}},
  };
  for (const auto& c : cases) {
    const BslReply r = ParseBslReply(c.bytes);
    EXPECT_EQ(r.state, c.state) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.data, c.data) << c.what;
  }
}

// The reply is 4 + 4 + 2 = 10 bytes, so cuts 1 to 9 are tried; the empty input is in the table
// above.
TEST(BslReply, ADataReplySplitAnywhereIsIncompleteUntilItsLastByte) {
  const QByteArray whole = DataReply(Bytes({0x12, 0x34, 0x56, 0x78}));
  for (qsizetype cut = 1; cut < whole.size(); ++cut) {
    EXPECT_EQ(ParseBslReply(whole.first(cut)).state, BslReply::kIncomplete) << cut;
  }
  EXPECT_EQ(ParseBslReply(whole).data, Bytes({0x12, 0x34, 0x56, 0x78}));
}

// The last argument is asked whether an answer is waiting, and the result is the number of bytes
// written. With an answer there after the third byte, the fourth is not sent. A write that fails
// on the first byte gives 0.
TEST(BslFrameSending, StopsOnceTheLoaderAnswers) {
  const QByteArray frame = MakeBslFrame(kBslReadBlock, 0x0FFA, 2);
  QByteArray sent;
  auto write = [&sent](std::uint8_t b) {
    sent.append(static_cast<char>(b));
    return true;
  };
  EXPECT_EQ(SendBslFrame(frame, write, [] { return false; }), frame.size());
  EXPECT_EQ(sent, frame);

  sent.clear();
  EXPECT_EQ(SendBslFrame(frame, write, [&sent] { return sent.size() >= 3; }), 3);
  EXPECT_EQ(sent, frame.first(3));

  EXPECT_EQ(SendBslFrame(frame, [](std::uint8_t) { return false; }, [] { return false; }), 0);
}

}  // namespace
