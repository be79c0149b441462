// Text normalisation, the first stage of the built-in engine: rewrites a line
// of cp1252 text so that only words, spaces and the punctuation the later
// stages understand are left. Numbers become words (number_reading.h),
// abbreviations of "portug.abr" are expanded, words without vowels are
// spelled and symbols are replaced by their spoken names.
//
// One abbreviation table per program; not re-entrant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tts {

inline constexpr std::size_t kMaxAbbreviations = 2000;

struct Abbreviation {
  std::string key;  // upper case
  std::string expansion;
};

// Replaces the abbreviation table with the file's entries ("KEY=expansion"
// lines; ";" comments). False when the file cannot be read (the table is then
// empty).
bool LoadAbbreviations(std::string_view path);
bool LoadAbbreviations(std::span<const std::uint8_t> fileBytes);

// The normalised text of a line.
std::string NormalizeText(std::string_view text);

// The expansion of the upper-case form of word, or the empty text.
std::string FindAbbreviation(std::string_view word);

// The spoken name of a character ("vírgula", "érre", ...), or the empty text.
std::string SymbolName(char c);

// Reads the word (letters, hyphens after letters) that starts at pos (0-based)
// and moves pos past it; a word of consonants only comes back spelled.
std::string ReadWordAt(std::string_view text, std::size_t& pos);

// Inspection and reset, for tests.
const std::vector<Abbreviation>& Abbreviations();
void ResetTextNormalisationForTests();

}  // namespace tts
