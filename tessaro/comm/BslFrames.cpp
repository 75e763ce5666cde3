#include "tessaro/comm/BslFrames.h"

#include <algorithm>

namespace tessaro {

std::uint16_t BslChecksum(QByteArrayView bytes) {
  std::uint8_t low = 0;
  std::uint8_t high = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    (i % 2 == 0 ? low : high) ^= static_cast<std::uint8_t>(bytes[i]);
  }
  if (bytes.size() % 2 != 0) high ^= 0xFF;
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(~low) | static_cast<std::uint8_t>(~high) << 8);
}

BslRequest MakeBslRequest(std::uint8_t command, std::uint32_t address, std::uint32_t length, QByteArrayView data) {
  BslRequest r;
  if (command == kBslWriteBlock) {
    QByteArray bytes = data.first(std::min<qsizetype>(data.size(), length)).toByteArray();
    if (address % 2 != 0) {
      bytes.prepend('\xFF');
      --address;
    }
    if (bytes.size() % 2 != 0) bytes.append('\xFF');
    r.Data = bytes;
    length = static_cast<std::uint32_t>(bytes.size());
  } else if (command == kBslReadBlock) {
    if (address % 2 != 0) {
      ++length;
      --address;
    }
    if (length % 2 != 0) ++length;
  } else if (command == kBslPassword) {
    r.Data = data.first(std::min<qsizetype>(data.size(), length)).toByteArray();
  }
  r.Address = static_cast<std::uint16_t>(address);
  r.Length = static_cast<std::uint16_t>(length);
  return r;
}

QByteArray MakeBslFrame(std::uint8_t command, const BslRequest& request) {
  const qsizetype dataLength = 4 + request.Data.size();
  QByteArray frame;
  frame.reserve(dataLength + 8);
  frame.append(static_cast<char>(kBslSync));
  frame.append(static_cast<char>(command));
  frame.append(static_cast<char>(dataLength));
  frame.append(static_cast<char>(dataLength));
  frame.append(static_cast<char>(request.Address & 0xFF));
  frame.append(static_cast<char>(request.Address >> 8));
  frame.append(static_cast<char>(request.Length & 0xFF));
  frame.append(static_cast<char>(request.Length >> 8));
  frame.append(request.Data);
  if (frame.size() % 2 != 0) frame.append('\xFF');
  const std::uint16_t sum = BslChecksum(frame);
  frame.append(static_cast<char>(sum & 0xFF));
  frame.append(static_cast<char>(sum >> 8));
  return frame;
}

BslReply ParseBslReply(QByteArrayView bytes) {
  BslReply reply;
  if (bytes.isEmpty()) return reply;
  const auto header = static_cast<std::uint8_t>(bytes[0]);
  auto done = [&reply](int status) {
    reply.state = BslReply::kDone;
    reply.status = status;
    return reply;
  };
  switch (header & 0xF0) {
    case 0x90: return done(kBslOk);
    case 0xA0: return done(kBslRefused);
    case 0x70: return done(kBslAnswered70);
    case 0x80: break;
    default: return done(kBslBadReply);
  }
  if (bytes.size() < 4) {
    // What has come may already be wrong.
    if (bytes.size() >= 2 && bytes[1] != 0) return done(kBslBadReply);
    if (bytes.size() >= 3 && static_cast<std::uint8_t>(bytes[2]) > kBslMaxReplyData) return done(kBslBadReply);
    return reply;
  }
  const int length = static_cast<std::uint8_t>(bytes[2]);
  if (bytes[1] != 0 || bytes[2] != bytes[3] || length > kBslMaxReplyData) return done(kBslBadReply);
  const qsizetype body = 4 + length;
  if (bytes.size() < body + 2) return reply;
  const std::uint16_t sum = BslChecksum(bytes.first(body));
  if (static_cast<std::uint8_t>(bytes[body]) != (sum & 0xFF) || static_cast<std::uint8_t>(bytes[body + 1]) != (sum >> 8)) {
    return done(kBslBadReply);
  }
  reply.data = bytes.sliced(4, length).toByteArray();
  return done(kBslOk);
}

}  // namespace tessaro
