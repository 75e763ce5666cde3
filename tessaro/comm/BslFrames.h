#pragma once
// The MSP430 ROM bootstrap loader's serial frames as the firmware download sends and reads
// them: functions over bytes that know nothing of ports.
//
// A command frame is 0x80, the command, the data length twice, the data (address low and
// high, length low and high, then a write's or the password's bytes) and a 2-byte
// checksum: the exclusive-or of the frame as little-endian 16-bit words, inverted, low
// byte first. The loader answers 0x90 (acknowledge), 0xA0 (refused), or a data reply:
// 0x80, 0, the data length twice, the data and a checksum of the same kind.
#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace tessaro {

enum BslCommand : std::uint8_t {
  kBslPassword = 0x10,
  kBslWriteBlock = 0x12,
  kBslReadBlock = 0x14,
  kBslMassErase = 0x18,
  kBslLoadPc = 0x1A,
};

inline constexpr std::uint8_t kBslSync = 0x80;
inline constexpr std::uint8_t kBslAck = 0x90;
inline constexpr std::uint8_t kBslNak = 0xA0;
inline constexpr int kBslMaxReplyData = 250;
inline constexpr std::uint16_t kBslMassEraseAddress = 0xFF00;
inline constexpr std::uint16_t kBslMassEraseLength = 0xA506;
inline constexpr std::uint16_t kBslPasswordAddress = 0xFFE0;
inline constexpr int kBslPasswordLength = 32;

// Status codes of the loader's operations.
enum BslStatus : int {
  kBslOk = 0,
  kBslBadReply = 1,
  kBslPortError = 2,
  kBslLineSettingsError = 3,
  kBslNoReply = 6,
  kBslRefused = 7,
  kBslAnswered70 = 9,
  kBslCloseError = 10,
  kBslFileError = 96,
  kBslBadFile = 97,
  kBslVerifyError = 98,
  kBslNoSync = 99,
};

// The checksum of `bytes` (an odd count padded with 0xFF): low byte, then high byte.
std::uint16_t BslChecksum(QByteArrayView bytes);

// What goes on the line for a command. A write at an odd address starts one byte lower
// with a leading 0xFF and an odd-length write gets a trailing 0xFF; a read at an odd
// address asks from the even address below, and its length grows to cover the block
// and to an even count. Only a write and the password carry `data` (`length` bytes).
struct BslRequest {
  std::uint16_t Address = 0;  // as sent
  std::uint16_t Length = 0;   // as sent
  QByteArray Data;            // a write's or the password's bytes as sent
};
BslRequest MakeBslRequest(std::uint8_t command, std::uint32_t address, std::uint32_t length, QByteArrayView data);
QByteArray MakeBslFrame(std::uint8_t command, const BslRequest& request);
inline QByteArray MakeBslFrame(std::uint8_t command, std::uint32_t address, std::uint32_t length,
                               QByteArrayView data = {}) {
  return MakeBslFrame(command, MakeBslRequest(command, address, length, data));
}

// Reads a reply as its bytes arrive. `bytes` is everything received so far.
struct BslReply {
  enum State { kIncomplete, kDone };
  State state = kIncomplete;
  int status = kBslOk;  // when done: 0, 1, 7 or 9
  QByteArray data;      // a data reply's bytes
};
BslReply ParseBslReply(QByteArrayView bytes);

// Sends `frame` one byte at a time through `writeByte` and stops early once
// `replyWaiting` says the loader has begun to answer (it will not read the rest).
// Returns the bytes sent; stops at the first byte `writeByte` could not send.
template <typename WriteByte, typename ReplyWaiting>
qsizetype SendBslFrame(const QByteArray& frame, WriteByte&& writeByte, ReplyWaiting&& replyWaiting) {
  qsizetype sent = 0;
  for (const char byte : frame) {
    if (!writeByte(static_cast<std::uint8_t>(byte))) break;
    ++sent;
    if (replyWaiting()) break;
  }
  return sent;
}

}  // namespace tessaro
