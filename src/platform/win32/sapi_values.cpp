/*
 * Turns a voice token's semicolon-separated hexadecimal locale list into a language tag, and
 * formats a failed step with its result code as trace text. Only the first entry of the list is
 * parsed, and it is looked up in a fixed table of locale numbers and tags.
 */
#include "platform/win32/sapi_values.h"

#include <cstdint>
#include <cstdio>

namespace platform::win32 {

namespace {

struct LocaleTag {
  std::uint32_t locale;
  const char* tag;
};

// Portuguese in its forms first: they decide the order of the voices.
constexpr LocaleTag kLocaleTags[] = {
    {0x0416, "pt-BR"}, {0x0816, "pt-PT"}, {0x0016, "pt"},    {0x0409, "en-US"}, {0x0809, "en-GB"},
    {0x0C0A, "es-ES"}, {0x040A, "es-ES"}, {0x080A, "es-MX"}, {0x040C, "fr-FR"}, {0x0C0C, "fr-CA"},
    {0x0407, "de-DE"}, {0x0410, "it-IT"}, {0x0411, "ja-JP"}, {0x0804, "zh-CN"}, {0x0419, "ru-RU"},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string LanguageOfLocaleList(std::string_view attribute) {
  // Only the text before the first semicolon counts; with no semicolon, find gives npos and the
  // whole string is kept.
  const std::string_view first = attribute.substr(0, attribute.find(';'));
  std::uint32_t locale = 0;
  int digits = 0;
  for (char c : first) {
    if (c == ' ') continue;
    const int digit = HexDigit(c);
    // Any non-hex character other than a space gives an empty result, and so does a ninth digit,
    // which would overflow 32 bits. For example, "409;9" reads 4, 0 and 9 into 0x409, which maps
    // to en-US.
    if (digit < 0 || ++digits > 8) return {};
    locale = locale * 16 + static_cast<std::uint32_t>(digit);
  }
  if (digits == 0) return {};
  for (const LocaleTag& entry : kLocaleTags) {
    if (entry.locale == locale) return entry.tag;
  }
  return {};
}

std::string StepFailure(const char* step, long result) {
  char code[16];
  // Prints eight uppercase hex digits, showing a negative result as its unsigned bit pattern.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(step) + " failed (" + code + ")";
}

}  // namespace platform::win32
