// Numbers in words: cardinals by groups of three digits, ordinals digit by
// digit, and the reading of a number in a text with its ordinal ending.
#include "engine_text/number_reading.h"

#include <array>

#include "engine_text/engine_characters.h"

namespace tts {

namespace {

using engine_chars::IsDigit;

// Indexed by a digit; kTens leaves 0 and 1 empty because 10..19 come from kTeens.
constexpr std::array<const char*, 10> kUnits = {
    "zero", "um", "dois", "tr\xEAs", "quatro", "cinco", "seis", "sete", "oito", "nove",
};
constexpr std::array<const char*, 10> kTeens = {
    "dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove",
};
constexpr std::array<const char*, 10> kTens = {
    "", "", "vinte", "trinta", "quarenta", "cinq\xFC" "enta", "sessenta", "setenta", "oitenta", "noventa",
};
// kHundreds[1] is "cento"; a group of exactly 100 is read "cem" by GroupWords instead.
constexpr std::array<const char*, 10> kHundreds = {
    "", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos", "setecentos",
    "oitocentos", "novecentos",
};
// Trillions, billions, millions, thousands; each with its trailing space.
constexpr std::array<const char*, 4> kScaleOne = {
    "trilh\xE3o ", "bilh\xE3o ", "milh\xE3o ", "mil ",
};
// Indexed like groups[0..3] in CardinalToWords; the units group has no scale word.
constexpr std::array<const char*, 4> kScaleMore = {
    "trilh\xF5" "es ", "bilh\xF5" "es ", "milh\xF5" "es ", "mil ",
};
// Index 0 is empty in the three ordinal tables; the empty words this leaves are dropped when
// OrdinalToWords splits its text at spaces.
constexpr std::array<const char*, 10> kOrdinalUnits = {
    "", "primeiro", "segundo", "terceiro", "quarto", "quinto", "sexto", "s\xE9timo", "oitavo", "nono",
};
constexpr std::array<const char*, 10> kOrdinalTens = {
    "", "d\xE9" "cimo", "vig\xE9simo", "trig\xE9simo", "quadrag\xE9simo", "quinquag\xE9simo", "sexag\xE9simo",
    "septuag\xE9simo", "octag\xE9simo", "nonag\xE9simo",
};
constexpr std::array<const char*, 10> kOrdinalHundreds = {
    "", "cent\xE9simo", "ducent\xE9simo", "tricent\xE9simo", "quadrigent\xE9simo", "quingent\xE9simo",
    "seiscent\xE9simo", "septigent\xE9simo", "octigent\xE9simo", "nongent\xE9simo",
};
constexpr const char* kOrdinalThousand = "mil\xE9simo";
constexpr const char* kDash = "tra\xE7o";

// The words of a group of three digits (0..999).
std::string GroupWords(unsigned group) {
  // Examples: 7 gives "sete", 315 "trezentos e quinze", 340 "trezentos e quarenta", 101 "cento e
  // um"; 0 gives an empty string.
  if (group == 0) return {};
  if (group == 100) return "cem";
  const unsigned d1 = group / 100;
  const unsigned d2 = group / 10 % 10;
  const unsigned d3 = group % 10;
  std::string out;
  if (d1 != 0) {
    out += kHundreds[d1];
    if (d2 == 0 && d3 == 0) return out;
    out += " e ";
  }
  if (d2 == 1) return out + kTeens[d3];
  if (d2 != 0) {
    out += kTens[d2];
    if (d3 == 0) return out;
    out += " e ";
  }
  if (d3 != 0) out += kUnits[d3];
  return out;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// substr clips at the text's end, so a shorter tail never equals what; callers keep pos below the
// text's size.
bool Follows(std::string_view text, std::size_t pos, std::string_view what) {
  return text.substr(pos, what.size()) == what;
}

}  // namespace

// The value, taken modulo 10^15, is split into five groups of three digits from trillions
// (groups[0]) to units (groups[4]). Example 1987: groups {0,0,0,1,987}; the thousand gives "mil ",
// and 987 is neither below 100 nor a round hundred, so no "e": "mil novecentos e oitenta e sete".
// 1200 gives "mil e duzentos".
std::string CardinalToWords(std::uint64_t value) {
  if (value == 0) return "zero";
  value %= kNumberLimit;
  std::array<unsigned, 5> groups{};
  for (int g = 4; g >= 0; --g) {
    groups[static_cast<std::size_t>(g)] = static_cast<unsigned>(value % 1000);
    value /= 1000;
  }
  std::size_t lastWithWords = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g] != 0) lastWithWords = g;
  }
  std::string out;
  bool earlierWords = false;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g] == 0) continue;
    // "mil e duzentos", "mil e um", but "mil novecentos e oitenta e sete":
    // the last group is joined by "e" only when it is below a hundred or a
    // round hundred.
    if (g == lastWithWords && earlierWords && (groups[g] < 100 || groups[g] % 100 == 0)) out += "e ";
    // A thousand is "mil", never "um mil" ("dois milhões e mil").
    if (g == 4) {
      out += GroupWords(groups[g]);
    } else {
      // Above the thousands a group of 1 keeps its word: "um milhão ".
      if (!(g == 3 && groups[g] == 1)) out += GroupWords(groups[g]) + " ";
      out += groups[g] == 1 ? kScaleOne[g] : kScaleMore[g];
    }
    earlierWords = true;
  }
  return out;
}

// Builds thousand, hundred, ten and unit words from the digits, then, for 'f', changes the last
// letter of every word to 'a'. Example 1021: "milésimo vigésimo primeiro", feminine "milésima
// vigésima primeira".
std::string OrdinalToWords(char gender, std::uint64_t value) {
  if (value >= 2000) return CardinalToWords(value);
  if (value == 0) return "zero";
  const auto digit = [value](std::uint64_t place) { return static_cast<std::size_t>(value / place % 10); };
  std::string out;
  if (digit(1000) != 0) out += std::string(kOrdinalThousand) + " ";
  out += std::string(kOrdinalHundreds[digit(100)]) + " ";
  out += std::string(kOrdinalTens[digit(10)]) + " ";
  out += kOrdinalUnits[digit(1)];
  std::string words;
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t end = std::min(out.find(' ', start), out.size());
    if (end > start) {
      std::string word = out.substr(start, end - start);
      if (gender == 'f') word.back() = 'a';
      words += (words.empty() ? "" : " ") + word;
    }
    start = end + 1;
  }
  return Trimmed(words);
}

std::string ReadNumberAt(std::string_view text, std::size_t& pos) {
  // Digit strings with dashes (telephone numbers) are read digit by digit.
  std::size_t runEnd = pos;
  while (runEnd < text.size() && (IsDigit(text[runEnd]) || text[runEnd] == '-')) ++runEnd;
  // A run with any dash is read one character at a time, each word with a leading space: "12-3"
  // gives " um dois traço três", and pos ends after the run.
  if (text.substr(pos, runEnd - pos).find('-') != std::string_view::npos) {
    std::string out;
    for (; pos < runEnd; ++pos) {
      out += text[pos] == '-' ? std::string(" ") + kDash : std::string(" ") + kUnits[static_cast<std::size_t>(text[pos] - '0')];
    }
    return out;
  }

  std::string zeros;
  // Leading zeros before another digit are read one by one: "007" gives "zero zero " and then the
  // value 7; a lone "0" is left to CardinalToWords.
  while (pos + 1 < text.size() && text[pos] == '0' && IsDigit(text[pos + 1])) {
    zeros += "zero ";
    ++pos;
  }

  // Digits while the value stays below 10^15; a "." before exactly three
  // digits is a thousands separator.
  std::uint64_t value = 0;
  std::size_t end = pos;
  for (std::size_t i = pos; i < text.size();) {
    // The dot is skipped only when exactly three digits follow, so "2.345" reads 2345 while "3.14"
    // and "1.2345" stop at the dot.
    if (text[i] == '.' && i + 3 < text.size() && IsDigit(text[i + 1]) && IsDigit(text[i + 2]) && IsDigit(text[i + 3]) &&
        (i + 4 >= text.size() || !IsDigit(text[i + 4]))) {
      ++i;
      continue;
    }
    if (!IsDigit(text[i])) break;
    const std::uint64_t next = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // A 16th digit would reach 10^15: pos stays on it, leaving it unread.
    if (next >= kNumberLimit) break;
    value = next;
    end = ++i;
  }
  pos = end;

  if (pos < text.size()) {
    const auto ordinal = [&](char gender, std::size_t skip, const char* plural) {
      pos += skip;
      return OrdinalToWords(gender, value) + plural;
    };
    // Each of these single-byte marks right after the digits makes an ordinal, masculine for the
    // first and feminine for the second.
    if (text[pos] == '\xBA') return ordinal('m', 1, "");
    if (text[pos] == '\xAA') return ordinal('f', 1, "");
    // The plural forms are tested before "o." and "a.", and the dot is required: "2os." gives
    // "segundos", "3a." "terceira", while "2o" stays the cardinal with pos left on the 'o'.
    if (Follows(text, pos, "os.")) return ordinal('m', 3, "s");
    if (Follows(text, pos, "as.")) return ordinal('f', 3, "s");
    if (Follows(text, pos, "o.")) return ordinal('m', 2, "");
    if (Follows(text, pos, "a.")) return ordinal('f', 2, "");
  }
  // Leading zeros are spoken only before a cardinal; the ordinal paths above drop them.
  return zeros + CardinalToWords(value);
}

}  // namespace tts
