// Code page 1252 <-> UTF-8 at the edges of the program (file names, logs,
// scripts, clipboard, font rendering). Inside, texts stay cp1252 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode code point of a cp1252 byte. The five bytes cp1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value.
char32_t Cp1252ToUnicode(std::uint8_t byte);

// The cp1252 byte of a code point, or -1 when cp1252 has none.
int UnicodeToCp1252(char32_t codePoint);

// Decodes one UTF-8 sequence at text[pos]; advances pos. False (pos advanced by
// one byte) for a malformed, overlong or truncated sequence.
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& codePoint);

void AppendUtf8(std::string& out, char32_t codePoint);

std::string Cp1252ToUtf8(std::string_view cp1252);

// Characters cp1252 cannot hold, and malformed bytes, become the replacement.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?');

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// True when the bytes are well-formed UTF-8 whose every character fits in cp1252.
bool Utf8FitsCp1252(std::string_view utf8);

// Letter case comes in two kinds, each for its own texts:
// - Ascii: only A-Z and a-z, every other byte unchanged, for what is ASCII by
//   design (chunk tags, file types, key and voice names, diphone names, the
//   letter answers of prompts and the letter rules' own letters);
// - Cp1252: every letter of code page 1252 (A-Z, the accented letters
//   À..Þ without ×, Š Œ Ž Ÿ) for the program's texts.
constexpr bool AsciiIsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }
constexpr std::uint8_t AsciiLower(std::uint8_t c) {
  return static_cast<std::uint8_t>(AsciiLower(static_cast<char>(c)));
}
constexpr std::uint8_t AsciiUpper(std::uint8_t c) {
  return static_cast<std::uint8_t>(AsciiUpper(static_cast<char>(c)));
}

constexpr std::uint8_t Cp1252Lower(std::uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<std::uint8_t>(c + 0x20);
  switch (c) {
    case 0x8A: return 0x9A;  // Š
    case 0x8C: return 0x9C;  // Œ
    case 0x8E: return 0x9E;  // Ž
    case 0x9F: return 0xFF;  // Ÿ
    default: return c;
  }
}
constexpr std::uint8_t Cp1252Upper(std::uint8_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<std::uint8_t>(c - 0x20);
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}
constexpr char Cp1252Lower(char c) {
  return static_cast<char>(Cp1252Lower(static_cast<std::uint8_t>(c)));
}
constexpr char Cp1252Upper(char c) {
  return static_cast<char>(Cp1252Upper(static_cast<std::uint8_t>(c)));
}

std::string AsciiLowerCase(std::string_view text);
std::string AsciiUpperCase(std::string_view text);
std::string Cp1252LowerCase(std::string_view text);
std::string Cp1252UpperCase(std::string_view text);

// Equal without regard to letter case, of each kind.
bool AsciiEqualNoCase(std::string_view a, std::string_view b);
bool Cp1252EqualNoCase(std::string_view a, std::string_view b);

}  // namespace platform
