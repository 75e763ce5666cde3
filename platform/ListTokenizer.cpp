#include "platform/ListTokenizer.h"

#include "platform/Numbers.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QStringView ListTokenizer::Next(QStringView delimiters) {
  if (finished_) throw TokenizerExhausted();
  const qsizetype size = text_.size();
  qsizetype pos = position_;
  while (pos < size && delimiters.contains(text_[pos])) ++pos;
  if (pos >= size) {
    finished_ = true;
    position_ = size;
    return {};
  }
  const qsizetype start = pos;
  while (pos < size && !delimiters.contains(text_[pos])) ++pos;
  QStringView token = text_.mid(start, pos - start);
  position_ = pos < size ? pos + 1 : pos;
  return token;
}

int HexStringToInteger(QStringView text) {
  std::uint32_t result = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    std::uint32_t digit;
    if (u >= u'0' && u <= u'9') digit = u - u'0';
    else if (u >= u'A' && u <= u'F') digit = u - u'A' + 10;
    else if (u >= u'a' && u <= u'f') digit = u - u'a' + 10;
    else return -1;
    result = result * 16u + digit;
  }
  return static_cast<int>(result);
}

ListKey SplitListKey(QStringView key) {
  auto part = [&](qsizetype from, qsizetype length) {
    if (from >= key.size()) return 0;
    return HexStringToInteger(key.mid(from, std::min(length, key.size() - from)));
  };
  return ListKey{part(0, 2), part(2, 2), part(4, 4)};
}

std::optional<StringTableLine> SplitStringTableLine(QStringView line) {
  ListTokenizer fields(line, u"=\"");
  const QStringView key = fields.Next();
  if (key.isEmpty()) return std::nullopt;
  const QStringView text = fields.Next(u"\"");
  if (text.isEmpty()) return std::nullopt;
  return StringTableLine{key, text};
}

QString UnescapeTableText(QStringView text) {
  QString result = text.toString();
  result.replace(QLatin1Char('`'), QLatin1Char('\t'));
  result.replace(QLatin1Char('|'), QLatin1Char('\n'));
  return result;
}

std::optional<LanguageListLine> SplitLanguageListLine(QStringView line, int count) {
  ListTokenizer fields(line, u",");
  LanguageListLine result;
  result.HexId = fields.Next();
  if (result.HexId.isEmpty()) return std::nullopt;
  result.Name = fields.Next();
  if (result.Name.isEmpty()) return std::nullopt;
  result.SecondName = fields.Next();
  if (result.SecondName.isEmpty()) return std::nullopt;
  for (int i = 0; i < std::clamp(count, 0, 8); ++i) {
    const QStringView value = fields.Next();
    if (value.isEmpty()) return std::nullopt;
    result.Values[i] = StrToLong(value);
  }
  return result;
}

std::optional<QString> ReadUtf16File(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // A folder opens for reading here but is no file (nor can one open it as a file where
  // these lists come from): it counts as a file that cannot be opened, so that the
  // fallback file is read instead.
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  QByteArray bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), "read");
    }
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  ::close(fd);
  const qsizetype units = bytes.size() / 2;
  QString text(units, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
  for (qsizetype i = 0; i < units; ++i) out[i] = static_cast<char16_t>(in[2 * i] | (in[2 * i + 1] << 8));
  return text;
}

QString NativeSeparators(QString path) {
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return path;
}

}  // namespace platform
