#include "tessaro/comm/InterfaceReplies.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "platform/Numbers.h"

namespace tessaro {

namespace {

constexpr int kValueFieldWidth = 11;
constexpr int kValueFieldPitch = 12;
constexpr int kValueFieldOffset = 2;

bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

}  // namespace

bool UsesLayoutA(int model) { return model == kModelTarn || model == kModelOstraIII; }

int DecodeDataFrame(FrameBytes frame, bool layoutA, float* values) {
  const int length = static_cast<int>(frame.size());
  // Where the two digits of N stand and where the values begin.
  const int countAt = layoutA ? 1 : 4;
  const int first = layoutA ? 4 : 7;
  if (length < first) return -1;
  if (layoutA) {
    if (frame[0] != '{' || frame[3] != ',') return -1;
  } else {
    if (frame[0] != '[' || frame[1] != '0' || frame[2] != '5' || frame[3] != ',' || frame[6] != ',') return -1;
  }
  if (!IsDigit(frame[countAt]) || !IsDigit(frame[countAt + 1])) return -1;
  if (length <= first) return -1;
  const int n = (frame[countAt] - '0') * 10 + (frame[countAt + 1] - '0');
  if (n < 1 || n > kMaxFrameValues) return -1;
  if (length != 4 * n + first + 4) return -1;
  const std::uint8_t close = layoutA ? '}' : ']';
  if (frame[length - 3] != close || frame[length - 2] != '\r' || frame[length - 1] != '\n') return -1;
  std::uint8_t check = 0;
  for (int i = first; i < first + 4 * n; ++i) check ^= frame[i];
  if (check != frame[first + 4 * n]) return -1;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* p = &frame[first + 4 * i];
    const auto raw = static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
                     static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
    values[i] = static_cast<float>(static_cast<std::int32_t>(raw) / 10000.0);
  }
  return n;
}

int ParseValueList(FrameBytes frame, bool squareBrackets, int* values, int room) {
  const std::uint8_t open = squareBrackets ? '[' : '{';
  const std::uint8_t close = squareBrackets ? ']' : '}';
  // Digits beyond these add nothing but size: the value is clamped to 32 bits anyway.
  constexpr int kDigitRoom = 16;
  char digits[kDigitRoom];
  int digitCount = 0;
  bool inValue = false;
  int count = 0;
  auto endValue = [&] {
    if (count < room) {
      values[count] = platform::StrToLong(std::string_view(digits, static_cast<std::size_t>(digitCount)));
    }
    ++count;
    digitCount = 0;
  };
  for (std::uint8_t b : frame) {
    if (b == open) {
      inValue = true;
      digitCount = 0;
    } else if (IsDigit(b)) {
      if (!inValue) continue;
      // Leading zeros carry nothing and would only use up the room.
      if (digitCount == 1 && digits[0] == '0') digitCount = 0;
      if (digitCount < kDigitRoom) {
        digits[digitCount++] = static_cast<char>(b);
      } else {
        digits[kDigitRoom - 1] = '9';  // longer than any 32-bit value: saturates
      }
    } else if (b == ',' || b == close) {
      if (inValue) endValue();
      if (b == close) inValue = false;
    }
  }
  return count;
}

bool ParseValueField(const std::uint8_t* field, float* value) {
  const double v =
      platform::StrToDouble(std::string_view(reinterpret_cast<const char*>(field), kValueFieldWidth));
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
  *value = static_cast<float>(v);
  return true;
}

bool ParseValueSet(FrameBytes frame, int count, float* values) {
  if (count < 0 || count > kMaxDecodedValues) return false;
  const int needed = kValueFieldOffset + kValueFieldPitch * count;
  if (static_cast<int>(frame.size()) < needed) return false;
  for (int i = 0; i < count; ++i) {
    if (!ParseValueField(&frame[static_cast<std::size_t>(kValueFieldOffset + kValueFieldPitch * i)], &values[i])) {
      return false;
    }
  }
  return true;
}

int ParseHighSpeedBlock(FrameBytes frame, float* values) {
  const int length = static_cast<int>(frame.size());
  int count = 0;
  while (count < kMaxDecodedValues && kValueFieldPitch * count + 13 < length) ++count;
  return ParseValueSet(frame, count, values) ? count : -1;
}

int ModelOfReply(FrameBytes frame) {
  switch (frame.size()) {
    case 20:
      return frame[20 - 6] == 'O' ? kModelOstra : kModelTarn;
    case 21:
      return kModelMirel;
    case 22:
      return kModelOstraIII;
    case 31:
      return kModelMirelII;
    default:
      return kModelUnknown;
  }
}

const char16_t* ModelName(int model) {
  switch (model) {
    case kModelTarn: return u"Tarn";
    case kModelMirel: return u"Mirel";
    case kModelMirelII: return u"Mirel II";
    case kModelOstra: return u"Ostra";
    case kModelOstraIII: return u"Ostra III";
    default: return nullptr;
  }
}

int GateSetOfPresence(FrameBytes frame) {
  if (frame.size() < 8) return 0;
  const bool first = frame[5] == '1';
  int set = first ? 1 : 0;
  if (frame[7] == '1') set += first ? 2 : 1;
  return set;
}

ReplyKind ReplyKindOfLength(int length) {
  switch (length) {
    case 5: return ReplyKind::Status;
    case 6: return ReplyKind::StatusCode;
    case 11: return ReplyKind::RecordedCount;
    case 12: return ReplyKind::GatePresence;
    case 13:
    case 14: return ReplyKind::Ignored;
    case 19: return ReplyKind::SensorIds;
    case 20:
    case 21:
    case 22:
    case 31: return ReplyKind::ModelReply;
    case 30: return ReplyKind::ItemHeader;
    case 32: return ReplyKind::MemoryInformation;
    case 35: return ReplyKind::SlotFlags;
    case 40: return ReplyKind::ValueSet3;
    case 52: return ReplyKind::ValueSet4;
    case 76: return ReplyKind::ValueSet6;
    default: return ReplyKind::Other;
  }
}

bool GateStateCounter::Feed(std::uint8_t state, int gateCount) {
  if (Level == 1) {
    ++Run;
    if (state != '1') Level = 0;
    return false;
  }
  if (state == '0') {
    ++Run;
    return false;
  }
  // The rising edge's character is a millisecond of the period too: without it every
  // period would read one millisecond short for each edge.
  Level = 1;
  ++Run;
  ++Edges;
  return Edges == gateCount;
}

}  // namespace tessaro
