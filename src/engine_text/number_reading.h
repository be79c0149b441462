// Numbers in words for the built-in engine's text normalisation: cardinals up
// to 15 digits, ordinals in both genders, digit strings with dashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tts {

// Values of 10^15 and more are outside the reader (at most 15 digits).
inline constexpr std::uint64_t kNumberLimit = 1'000'000'000'000'000ULL;

// "mil e duzentos e trinta e quatro"; a value with a scale word at its end
// keeps that word's trailing space ("dois milhões ").
std::string CardinalToWords(std::uint64_t value);

// gender 'm' or 'f': "vigésimo primeiro", "vigésima primeira"; 2000 and more
// read as the cardinal.
std::string OrdinalToWords(char gender, std::uint64_t value);

// Reads the number that starts at pos (0-based, a digit) with its ordinal
// ending, if any, and moves pos past what it read.
std::string ReadNumberAt(std::string_view text, std::size_t& pos);

}  // namespace tts
