// Code page 1252 <-> UTF-8 conversion and cp1252 case folding.
#include "platform/text_encoding.h"

#include <array>

namespace platform {

namespace {

// Code points of the bytes 0x80..0x9F; 0 marks the bytes cp1252 leaves undefined.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// Only bytes 0x80..0x9F differ from Latin-1; a zero table entry falls back to the byte itself, so
// every byte gets a code point and nothing is lost.
char32_t Cp1252ToUnicode(std::uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) {
    char32_t cp = kHighControls[byte - 0x80];
    return cp != 0 ? cp : char32_t{byte};
  }
  return char32_t{byte};
}

// Code points below 0x80 and 0xA0..0xFF are their own byte. Anything else is looked up in the
// table, where a zero entry also accepts the C1 control equal to its byte. So a byte taken through
// Cp1252ToUnicode and back comes out unchanged, and a code point not found gives -1.
int UnicodeToCp1252(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    return static_cast<int>(codePoint);
  }
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    char32_t defined = kHighControls[i];
    if (defined == codePoint || (defined == 0 && codePoint == 0x80 + i)) {
      return static_cast<int>(0x80 + i);
    }
  }
  return -1;
}

bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& codePoint) {
  auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t lead = byteAt(pos);
  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  // The lead byte fixes the length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three and
  // 11110xxx four; a stray continuation byte or a byte from 0xF8 up fails.
  if (lead < 0x80) {
    codePoint = lead;
    ++pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1Fu, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0Fu, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07u, minimum = 0x10000;
  } else {
    ++pos;
    return false;
  }
  // A sequence that runs past the end fails: a lone 0xC3 as the last byte gives pos + 1 >= size.
  if (pos + static_cast<std::size_t>(extra) >= text.size()) {
    ++pos;
    return false;
  }
  // Each continuation byte must be 10xxxxxx and adds its low six bits.
  for (int i = 1; i <= extra; ++i) {
    std::uint8_t next = byteAt(pos + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return false;
    }
    cp = (cp << 6) | (next & 0x3Fu);
  }
  // Rejects overlong forms, values past U+10FFFF and surrogate halves. For example, C0 80 decodes
  // to 0, which is below the two-byte minimum of 0x80. Every failure moves pos on by one byte
  // only, so a caller resumes at the next byte.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return false;
  }
  pos += static_cast<std::size_t>(extra) + 1;
  codePoint = cp;
  return true;
}

// Encodes by range alone, so callers must pass valid code points.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size());
  // Every byte maps to a code point, so this direction never needs a replacement.
  for (char c : cp1252) AppendUtf8(out, Cp1252ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = 0;
    // A malformed sequence costs one replacement for each byte skipped, because a failed decode
    // advances one byte.
    if (!DecodeUtf8(utf8, pos, cp)) {
      out += replacement;
      continue;
    }
    int byte = UnicodeToCp1252(cp);
    out += byte < 0 ? replacement : static_cast<char>(byte);
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  char32_t cp = 0;
  while (pos < text.size()) {
    if (!DecodeUtf8(text, pos, cp)) return false;
  }
  return true;
}

bool Utf8FitsCp1252(std::string_view utf8) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = 0;
    // Stops at the first malformed sequence or at the first character cp1252 lacks.
    if (!DecodeUtf8(utf8, pos, cp) || UnicodeToCp1252(cp) < 0) return false;
  }
  return true;
}

namespace {

// Applies a conversion of one byte to one byte to a copy, so the result keeps the input's length.
template <char (*Convert)(char)>
std::string Converted(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Convert(c);
  return out;
}

template <char (*Convert)(char)>
bool EqualAfter(std::string_view a, std::string_view b) {
  // Both case mappings work byte for byte, so texts of different lengths can never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Convert(a[i]) != Convert(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string AsciiLowerCase(std::string_view text) { return Converted<AsciiLower>(text); }
std::string AsciiUpperCase(std::string_view text) { return Converted<AsciiUpper>(text); }
std::string Cp1252LowerCase(std::string_view text) { return Converted<Cp1252Lower>(text); }
std::string Cp1252UpperCase(std::string_view text) { return Converted<Cp1252Upper>(text); }

bool AsciiEqualNoCase(std::string_view a, std::string_view b) { return EqualAfter<AsciiLower>(a, b); }
bool Cp1252EqualNoCase(std::string_view a, std::string_view b) { return EqualAfter<Cp1252Lower>(a, b); }

}  // namespace platform
