// What the readers of everyday written forms share: looking at a text
// safely, numbers in words, and the readers that live in files of their own
// (addresses and telephone numbers, Roman numerals). Used only by
// everyday_text.cpp and those files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine_text/engine_characters.h"

namespace tts::everyday {

inline bool IsAt(std::string_view t, std::size_t i, char c) { return i < t.size() && t[i] == c; }
inline bool DigitAt(std::string_view t, std::size_t i) { return i < t.size() && engine_chars::IsDigit(t[i]); }
inline bool LetterAt(std::string_view t, std::size_t i) { return i < t.size() && engine_chars::IsWordLetter(t[i]); }
// Nothing glued on: the end, or a character that is neither letter nor digit.
inline bool BoundaryAt(std::string_view t, std::size_t i) { return !LetterAt(t, i) && !DigitAt(t, i); }

inline std::size_t SkipSpaces(std::string_view t, std::size_t i) {
  while (i < t.size() && t[i] == ' ') ++i;
  return i;
}

inline std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A cardinal in words without trailing blanks, feminine when asked.
std::string Cardinal(std::uint64_t value, bool feminine = false);
// A whole number of `least` to `most` digits written without separators at
// pos, with no digit after it: its value and where it ends.
std::optional<std::pair<unsigned, std::size_t>> ReadSmall(std::string_view t, std::size_t pos, std::size_t least,
                                                          std::size_t most);
// Digits one by one ("zero um três"); telephone numbers say "meia" for six.
std::string Digits(std::string_view digits, bool phone);

// The readers: when their form begins at pos, they append its words to out,
// move pos past it and return true; otherwise they change nothing.
bool ReadAddress(std::string_view t, std::size_t& pos, std::string& out);
bool ReadPhoneOrPostalCode(std::string_view t, std::size_t& pos, std::string& out);
bool ReadRoman(std::string_view t, std::size_t& pos, std::string& out);

}  // namespace tts::everyday
