#include "tessaro/comm/TiTxtReader.h"

#include <optional>

namespace tessaro {

namespace {

constexpr std::uint32_t kAddressEnd = 0x10000;

// Splits `text` into lines at LF, without their CR LF or LF; a last line without an end
// counts when it has something.
template <typename Visit>
void ForEachLine(QByteArrayView text, Visit&& visit) {
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = text.indexOf('\n', start);
    const qsizetype next = end < 0 ? text.size() : end + 1;
    if (end < 0) end = text.size();
    QByteArrayView line = text.sliced(start, end - start);
    if (line.endsWith('\r')) line.chop(1);
    if (!visit(line)) return;
    start = next;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::optional<std::uint32_t> ParseHex(QByteArrayView digits, qsizetype maxDigits) {
  if (digits.isEmpty() || digits.size() > maxDigits) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return value;
}

QByteArrayView Trimmed(QByteArrayView text) {
  while (!text.isEmpty() && IsBlank(text.front())) text = text.sliced(1);
  while (!text.isEmpty() && IsBlank(text.back())) text.chop(1);
  return text;
}

}  // namespace

TiTxtImage ReadTiTxt(QByteArrayView text) {
  TiTxtImage image;
  std::optional<std::uint32_t> address;
  QByteArray collected;
  bool anyData = false;

  auto emitBlock = [&](qsizetype count) {
    TiTxtBlock block;
    block.Address = *address;
    block.Bytes = collected.first(count);
    block.LinesRead = image.Lines;
    image.Blocks.push_back(std::move(block));
    collected.remove(0, count);
    *address += static_cast<std::uint32_t>(count);
  };
  auto fail = [&image] {
    image.Status = 97;
    return false;
  };

  ForEachLine(text, [&](QByteArrayView line) {
    ++image.Lines;
    if (line.startsWith('q')) return false;
    if (line.startsWith('@')) {
      const auto value = ParseHex(Trimmed(line.sliced(1)), 8);
      // A section that goes on where the bytes collected end is one run with them: a
      // block boundary at an odd address there would pad over a neighbour's byte.
      const bool continues = value && address && *value == *address + static_cast<std::uint32_t>(collected.size());
      if (!collected.isEmpty() && !continues) emitBlock(collected.size());
      if (!value || *value >= kAddressEnd) return fail();
      if (!continues) address = *value;
      return true;
    }
    qsizetype i = 0;
    while (i < line.size()) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      qsizetype end = i;
      while (end < line.size() && !IsBlank(line[end])) ++end;
      if (end == i) break;
      const auto value = ParseHex(line.sliced(i, end - i), 2);
      if (!value || !address) return fail();
      collected.append(static_cast<char>(*value));
      anyData = true;
      i = end;
    }
    if (address && *address + static_cast<std::uint32_t>(collected.size()) > kAddressEnd) return fail();
    while (collected.size() > kTiTxtBlockThreshold) {
      qsizetype count = std::min<qsizetype>(collected.size(), kTiTxtBlockSize);
      // The next block starts at an even address: the loader writes words, and an odd
      // start is padded with 0xFF over the byte below it, which in RAM is this block's last.
      if ((*address + static_cast<std::uint32_t>(count)) % 2 != 0) --count;
      emitBlock(count);
    }
    return true;
  });
  if (image.Status != 0) return image;
  if (!collected.isEmpty()) emitBlock(collected.size());
  if (!anyData) image.Status = 97;
  return image;
}

int CountTiTxtLines(QByteArrayView text) {
  int lines = 0;
  ForEachLine(text, [&lines](QByteArrayView line) {
    ++lines;
    return !line.startsWith('q');
  });
  return lines;
}

}  // namespace tessaro
