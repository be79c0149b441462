/*
 * Holds the Portuguese number-word tables and uses them in three ways: SplitIntoGroups cuts a
 * value into three-digit groups, GroupWords spells one group, and ScaleWord gives a group's scale
 * word; joining the groups is left to the callers.
 */
#include "language/cardinal_words.h"

namespace language {

namespace {

constexpr std::array<const char*, 10> kUnits = {
    "zero", "um", "dois", "tr\xEAs", "quatro", "cinco", "seis", "sete", "oito", "nove",
};
constexpr std::array<const char*, 10> kTeens = {
    "dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove",
};
// Indexed by the tens digit; slots 0 and 1 stay empty because GroupWords handles tens 0 and tens 1
// without this table.
constexpr std::array<const char*, 10> kTens = {
    "", "", "vinte", "trinta", "quarenta", "cinq\xFC" "enta", "sessenta", "setenta", "oitenta", "noventa",
};
constexpr std::array<const char*, 10> kHundreds = {
    "", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos", "setecentos",
    "oitocentos", "novecentos",
};
// Trillions, billions, millions, thousands.
constexpr std::array<const char*, 4> kScaleOne = {
    "trilh\xE3o ", "bilh\xE3o ", "milh\xE3o ", "mil ",
};
// Slot 3 matches kScaleOne, so thousands never take a plural.
constexpr std::array<const char*, 4> kScaleMore = {
    "trilh\xF5" "es ", "bilh\xF5" "es ", "milh\xF5" "es ", "mil ",
};

}  // namespace

DigitGroups SplitIntoGroups(std::uint64_t value) {
  DigitGroups groups{};
  // Fills from the last slot back, so 1234567 gives {0, 0, 1, 234, 567}; anything left above the
  // fifth group is dropped.
  for (std::size_t g = groups.size(); g-- > 0;) {
    groups[g] = static_cast<unsigned>(value % 1000);
    value /= 1000;
  }
  return groups;
}

// No range check: digit must be 0..9.
std::string_view DigitWord(unsigned digit) { return kUnits[digit]; }

std::string GroupWords(unsigned group) {
  if (group == 0) return {};
  if (group == 100) return "cem";
  const unsigned hundreds = group / 100;
  const unsigned tens = group / 10 % 10;
  const unsigned units = group % 10;
  std::string out;
  if (hundreds != 0) {
    out += kHundreds[hundreds];
    if (tens == 0 && units == 0) return out;
    out += " e ";
  }
  // A tens digit of 1 ends the group with kTeens[units], so 115 gives "cento e quinze".
  if (tens == 1) return out + kTeens[units];
  if (tens != 0) {
    out += kTens[tens];
    if (units == 0) return out;
    out += " e ";
  }
  if (units != 0) out += kUnits[units];
  return out;
}

std::string_view ScaleWord(std::size_t group, bool one) { return one ? kScaleOne[group] : kScaleMore[group]; }

}  // namespace language
