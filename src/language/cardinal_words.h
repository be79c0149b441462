// Portuguese number words (cp1252): the one table of the words and the one
// way a number is cut into groups of three digits. The recorded numbers and
// the built-in engine build their readings from these, each with its own rule
// for joining the groups.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace language {

// Values of 10^15 and more have no words (at most 15 digits).
inline constexpr std::uint64_t kNumberLimit = 1'000'000'000'000'000ULL;

// The five groups of three digits of a value below kNumberLimit, the highest
// first: trillions, billions, millions, thousands, units.
using DigitGroups = std::array<unsigned, 5>;
DigitGroups SplitIntoGroups(std::uint64_t value);

// "zero" .. "nove".
std::string_view DigitWord(unsigned digit);

// The words of one group (0..999): "" for 0, "cem", "cento e vinte e um".
std::string GroupWords(unsigned group);

// The scale word of groups 0..3 (trillions .. thousands) with its trailing
// space: "milhão " when the group is one, "milhões " otherwise, "mil " always.
std::string_view ScaleWord(std::size_t group, bool one);

}  // namespace language
