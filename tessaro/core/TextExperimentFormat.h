#pragma once
// What the writer and the reader of the Unicode text experiment file share: the fixed
// lines and the form of a text field.
//
// The reader splits a record line at every "#" and ",", so a text that holds one of them
// (or a line end) would shift every later field of its line. Such a text is written as
// "%~" and the text with "%", "#", ",", CR and LF written as "%" and two hex digits; every
// other text, the empty text included, is written as it is, which is also what readers
// that do not know the "%~" form expect. A text that itself begins with "%~" is written in
// the escaped form so that it reads back as it was. An empty text is an empty field,
// which the reader keeps.
#include <QString>
#include <QStringView>

namespace tessaro::textfile {

inline constexpr char16_t kTitle[] = u";@@My Unicode Experiment File@@";
inline constexpr char16_t kStartMarker[] = u";@@My Experiment Start@@";
inline constexpr char16_t kEndMarker[] = u";@@My Experiment End@@";
inline constexpr char16_t kLineEnd[] = u"\r\n";

inline bool IsFieldSeparator(QChar c) { return c == u'#' || c == u','; }
inline bool IsLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

inline constexpr char16_t kEscapedPrefix[] = u"%~";

inline QString EncodeText(QStringView text) {
  const QStringView prefix(kEscapedPrefix);
  bool plain = !text.startsWith(prefix);
  for (qsizetype i = 0; plain && i < text.size(); ++i) plain = !IsFieldSeparator(text[i]) && !IsLineBreak(text[i]);
  if (plain) return text.toString();
  QString out = prefix.toString();
  for (const QChar c : text) {
    if (c == u'%' || IsFieldSeparator(c) || IsLineBreak(c)) {
      static constexpr char16_t kHex[] = u"0123456789ABCDEF";
      out += u'%';
      out += QChar(kHex[(c.unicode() >> 4) & 0xF]);
      out += QChar(kHex[c.unicode() & 0xF]);
    } else {
      out += c;
    }
  }
  return out;
}

inline QString DecodeText(QStringView field) {
  const QStringView prefix(kEscapedPrefix);
  if (!field.startsWith(prefix)) return field.toString();
  auto hex = [](QChar c) -> int {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    return -1;
  };
  QString out;
  for (qsizetype i = prefix.size(); i < field.size(); ++i) {
    // A "%" without two hex digits after it (an edited file) stays as it is.
    if (field[i] == u'%' && i + 2 < field.size() && hex(field[i + 1]) >= 0 && hex(field[i + 2]) >= 0) {
      out += QChar(static_cast<char16_t>(hex(field[i + 1]) * 16 + hex(field[i + 2])));
      i += 2;
    } else {
      out += field[i];
    }
  }
  return out;
}

}  // namespace tessaro::textfile
