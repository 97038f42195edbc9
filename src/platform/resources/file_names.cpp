/*
 * Decodes a byte name one UTF-8 sequence at a time and gives each byte that starts no valid
 * sequence a lone low surrogate. NameBytes walks the UTF-16 text and turns those surrogates back
 * into single bytes.
 */
#include "platform/resources/file_names.h"

namespace quimbo {

namespace {

// The length of the valid UTF-8 sequence at s[i] (shortest form, no surrogates, at most
// U+10FFFF), or 0.
size_t Utf8Length(std::string_view s, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  char32_t min = 0, cp = 0;
  if ((c & 0xE0) == 0xC0) n = 2, min = 0x80, cp = c & 0x1F;
  else if ((c & 0xF0) == 0xE0) n = 3, min = 0x800, cp = c & 0x0F;
  else if ((c & 0xF8) == 0xF0) n = 4, min = 0x10000, cp = c & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (at(i + k) & 0x3F);
  }
  // The minimum for each length refuses overlong forms: C0 80 decodes to 0, below 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

QString NameFromBytes(std::string_view bytes) {
  QString name;
  name.reserve(qsizetype(bytes.size()));
  for (size_t i = 0; i < bytes.size();) {
    if (const size_t n = Utf8Length(bytes, i); n > 0) {
      name += QString::fromUtf8(bytes.data() + i, qsizetype(n));
      i += n;
    } else {
      // Bytes below 0x80 are valid alone, so this stays within U+DC80..U+DCFF; 0xFF gives U+DCFF.
      name += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i])));
      ++i;
    }
  }
  return name;
}

std::string NameBytes(const QString& name) {
  std::string bytes;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    // A pair is consumed whole, so its low half is not mistaken for a stored byte: U+10080 is D800
    // DC80.
    const bool paired = QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate();
    if (c >= 0xDC80 && c <= 0xDCFF) {
      bytes += char(c - 0xDC00);  // a byte that was no UTF-8
    } else {
      bytes += QStringView(name).mid(i, paired ? 2 : 1).toUtf8().toStdString();
      if (paired) ++i;
    }
  }
  return bytes;
}

}  // namespace quimbo
