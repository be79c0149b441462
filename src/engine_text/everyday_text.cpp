// Everyday written forms: each reader looks at the text from a token's start
// and either takes the whole form or nothing, so that anything it does not
// know is left to the normalisation's general rules.
#include "engine_text/everyday_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine_text/engine_characters.h"
#include "engine_text/everyday_forms.h"
#include "engine_text/noun_gender.h"
#include "engine_text/number_reading.h"
#include "engine_text/text_normalisation.h"

namespace tts {

namespace everyday {

// The blanks CardinalToWords leaves around its words are cut, so callers can join words with
// single blanks.
std::string Cardinal(std::uint64_t value, bool feminine) {
  const std::string words = Trim(CardinalToWords(value));
  return feminine ? FeminineCardinal(words) : words;
}

std::string Digits(std::string_view digits, bool phone) {
  static constexpr std::array<const char*, 10> kDigitNames = {
      "zero", "um", "dois", "tr\xEAs", "quatro", "cinco", "seis", "sete", "oito", "nove",
  };
  std::string out;
  // Non-digits such as "-" or blanks are skipped, and names are joined by one blank: with phone
  // set, "0-61" gives "zero meia um".
  for (const char c : digits) {
    if (!engine_chars::IsDigit(c)) continue;
    // Telephone numbers are read with "meia" for six, as Brazilians do.
    const char* name = phone && c == '6' ? "meia" : kDigitNames[static_cast<std::size_t>(c - '0')];
    out += (out.empty() ? "" : " ") + std::string(name);
  }
  return out;
}

std::optional<std::pair<unsigned, std::size_t>> ReadSmall(std::string_view t, std::size_t pos, std::size_t least,
                                                          std::size_t most) {
  std::size_t i = pos;
  unsigned value = 0;
  while (DigitAt(t, i) && i - pos < most) value = value * 10 + static_cast<unsigned>(t[i++] - '0');
  // Too few digits, or a digit right after the last one taken, rejects the whole field:
  // ReadSmall("12345", 0, 1, 4) fails rather than reading 1234, and ReadSmall("07/", 0, 1, 2)
  // gives (7, 2).
  if (i - pos < least || DigitAt(t, i)) return std::nullopt;
  return std::make_pair(value, i);
}

}  // namespace everyday

namespace {

using namespace engine_chars;
using namespace everyday;

// ------------------------------------------------------------ numbers

// A number as written in a text: digits with "." between groups of three,
// and a decimal part after ",".
struct Amount {
  std::uint64_t value = 0;
  std::string digits;    // the integer digits as written, without separators
  std::string decimals;  // the digits after the comma, empty without
  // Index just past the last character read, integer or decimal.
  std::size_t end = 0;
};

// Reads digits with "." thousands separators, then a decimal part: "2.345,67" gives value 2345,
// digits "2345" and decimals "67".
std::optional<Amount> ReadAmount(std::string_view t, std::size_t pos, bool decimals = true) {
  if (!DigitAt(t, pos)) return std::nullopt;
  Amount a;
  std::size_t i = pos;
  while (i < t.size()) {
    if (IsDigit(t[i])) {
      a.digits += t[i++];
    } else if (t[i] == '.' && !a.digits.empty() && DigitAt(t, i + 1) && DigitAt(t, i + 2) && DigitAt(t, i + 3) &&
               !DigitAt(t, i + 4)) {
      i += 1;  // a thousands separator
    } else {
      break;
    }
  }
  // With at most 15 digits the value stays well inside 64 bits.
  if (a.digits.size() > 15) return std::nullopt;
  for (const char c : a.digits) a.value = a.value * 10 + static_cast<std::uint64_t>(c - '0');
  // A comma is a decimal mark only when a digit follows it, so "5, 6" ends the amount at 5.
  if (decimals && IsAt(t, i, ',') && DigitAt(t, i + 1)) {
    ++i;
    while (DigitAt(t, i)) a.decimals += t[i++];
  }
  a.end = i;
  return a;
}

// Digits of a decimal part as the normalisation reads them: leading zeros
// one by one, then the rest as a number ("05" is "zero cinco").
std::string DecimalDigits(const std::string& digits) {
  std::string out;
  // ReadNumberAt moves pos past what it read, so the loop takes readings one after another until
  // every digit is used.
  for (std::size_t pos = 0; pos < digits.size();) out += ReadNumberAt(digits, pos) + " ";  // 15 digits a reading
  return Trim(out);
}

// Only exactly 1 without decimals is singular: "1,0" and "1,5" take the plural.
bool IsOne(const Amount& a) { return a.value == 1 && a.decimals.empty(); }

std::string AmountWords(const Amount& a, bool feminine = false) {
  std::string out;
  // An integer part like "05" is read through ReadNumberAt as the normalisation reads it, not as a
  // cardinal, and feminine is not applied to it.
  if (a.digits.size() > 1 && a.digits.front() == '0') {
    std::size_t pos = 0;
    out = Trim(ReadNumberAt(a.digits, pos));
  } else {
    out = Cardinal(a.value, feminine);
  }
  if (!a.decimals.empty()) out += " v\xEDrgula " + DecimalDigits(a.decimals);
  return out;
}

// ------------------------------------------------------------ units

struct Unit {
  std::string_view written;
  const char* one;
  const char* many;
  // True when the number before the unit is read in the feminine, as with "h".
  bool feminine;
};

// Longest first where one is the start of another.
constexpr Unit kUnits[] = {
    {"km/h", "quil\xF4metro por hora", "quil\xF4metros por hora", false},
    {"m/s", "metro por segundo", "metros por segundo", false},
    {"km\xB2", "quil\xF4metro quadrado", "quil\xF4metros quadrados", false},
    {"m\xB2", "metro quadrado", "metros quadrados", false},
    {"cm\xB2", "cent\xEDmetro quadrado", "cent\xEDmetros quadrados", false},
    {"m\xB3", "metro c\xFA" "bico", "metros c\xFA" "bicos", false},
    {"cm\xB3", "cent\xEDmetro c\xFA" "bico", "cent\xEDmetros c\xFA" "bicos", false},
    {"\xB0" "C", "grau Celsius", "graus Celsius", false},
    {"\xBA" "C", "grau Celsius", "graus Celsius", false},
    {"\xB0", "grau", "graus", false},
    {"kg", "quilo", "quilos", false},
    {"mg", "miligrama", "miligramas", false},
    {"g", "grama", "gramas", false},
    {"km", "quil\xF4metro", "quil\xF4metros", false},
    {"cm", "cent\xEDmetro", "cent\xEDmetros", false},
    {"mm", "mil\xEDmetro", "mil\xEDmetros", false},
    {"ml", "mililitro", "mililitros", false},
    {"mL", "mililitro", "mililitros", false},
    {"ms", "milissegundo", "milissegundos", false},
    {"min", "minuto", "minutos", false},
    {"m", "metro", "metros", false},
    {"l", "litro", "litros", false},
    {"L", "litro", "litros", false},
    {"h", "hora", "horas", true},
    {"s", "segundo", "segundos", false},
    {"kWh", "quilowatt-hora", "quilowatts-hora", false},
    {"kW", "quilowatt", "quilowatts", false},
    {"W", "watt", "watts", false},
    {"V", "volt", "volts", false},
    {"Hz", "hertz", "hertz", false},
    {"kHz", "quilohertz", "quilohertz", false},
    {"MHz", "megahertz", "megahertz", false},
    {"GB", "gigabyte", "gigabytes", false},
    {"MB", "megabyte", "megabytes", false},
    {"TB", "terabyte", "terabytes", false},
};

// The unit written at pos (nothing glued after it), or none.
const Unit* UnitAt(std::string_view t, std::size_t pos, std::size_t& end) {
  for (const Unit& u : kUnits) {
    if (t.substr(pos, u.written.size()) != u.written) continue;
    const std::size_t after = pos + u.written.size();
    // A match is refused when a letter or digit, "/" or one of the \xB2 and \xB3 marks of the
    // table's square and cube units is glued after it, so "5 kgf" reads no unit.
    if (!BoundaryAt(t, after) || IsAt(t, after, '\xB2') || IsAt(t, after, '\xB3') || IsAt(t, after, '/')) continue;
    // end is written only on a match; on nullptr the caller's value stays.
    end = after;
    return &u;
  }
  return nullptr;
}

// ------------------------------------------------------------ readers

const char* const kMonths[] = {"janeiro", "fevereiro", "mar\xE7o", "abril",   "maio",     "junho",
                               "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};

std::string DateWords(unsigned day, unsigned month, std::optional<unsigned> year) {
  // Day 1 takes its own word, other days cardinals; month must be 1 to 12, which ValidDate ensures
  // before every call here.
  std::string out = (day == 1 ? std::string("primeiro") : Cardinal(day)) + " de " + kMonths[month - 1];
  if (year) out += " de " + Cardinal(*year);
  return out;
}

// Only the ranges are checked, not each month's length, so 31/02 is read as a date.
bool ValidDate(unsigned day, unsigned month) { return day >= 1 && day <= 31 && month >= 1 && month <= 12; }

// 20/07/1969, 20/07/69, 20/07, 20-07-1969, 1969-07-20.
bool ReadDate(std::string_view t, std::size_t& pos, std::string& out) {
  // The first field takes one to four digits; four make a year-first date, three are refused
  // below.
  const auto first = ReadSmall(t, pos, 1, 4);
  if (!first) return false;
  const char sep = first->second < t.size() ? t[first->second] : '\0';
  if (sep != '/' && sep != '-') return false;
  const auto second = ReadSmall(t, first->second + 1, 1, 2);
  if (!second) return false;
  const std::size_t firstDigits = first->second - pos;
  // "1969-07-20": year-first dates need "-" in both places and a day of exactly two digits.
  if (firstDigits == 4) {  // year-month-day
    if (sep != '-' || !IsAt(t, second->second, '-')) return false;
    const auto third = ReadSmall(t, second->second + 1, 2, 2);
    if (!third || !BoundaryAt(t, third->second) || !ValidDate(third->first, second->first)) return false;
    out += DateWords(third->first, second->first, first->first);
    pos = third->second;
    return true;
  }
  // Trace "20/07/1969": first is (20, pos+2), second (7, pos+5), and the second "/" leads on to
  // the year.
  if (firstDigits > 2 || !ValidDate(first->first, second->first)) return false;
  if (IsAt(t, second->second, sep)) {
    const auto year = ReadSmall(t, second->second + 1, 2, 4);
    // The year has two or four digits: "20/07/69" reads year 69, a three-digit year is refused.
    if (!year || year->second - second->second - 1 == 3 || !BoundaryAt(t, year->second)) return false;
    out += DateWords(first->first, second->first, year->first);
    pos = year->second;
    return true;
  }
  // Day and month alone: only with a slash and a two-digit field, so that
  // "3/4" stays a fraction and "555-12" a number.
  if (sep != '/' || !BoundaryAt(t, second->second) || IsAt(t, second->second, '/')) return false;
  // At least one of day and month must have two digits: "3/4" fails here and goes to ReadFraction,
  // while "3/04" and "20/7" are dates.
  if (firstDigits < 2 && second->second - first->second - 1 < 2) return false;
  out += DateWords(first->first, second->first, std::nullopt);
  pos = second->second;
  return true;
}

// 3/4, 1/2, 5/8, 2/3, 3/16, 1/100.
bool ReadFraction(std::string_view t, std::size_t& pos, std::string& out) {
  const auto top = ReadSmall(t, pos, 1, 3);
  if (!top || !IsAt(t, top->second, '/')) return false;
  const auto bottom = ReadSmall(t, top->second + 1, 1, 4);
  if (!bottom || !BoundaryAt(t, bottom->second) || IsAt(t, bottom->second, '/')) return false;
  const unsigned n = top->first;
  const unsigned d = bottom->first;
  // A zero numerator or a denominator of 0 or 1 is not a fraction.
  if (d < 2 || n == 0) return false;
  static const char* const kParts[] = {"",      "",       "meio", "ter\xE7o", "quarto", "quinto",
                                       "sexto", "s\xE9timo", "oitavo", "nono",  "d\xE9" "cimo"};
  std::string part;
  // Denominators 2 to 10 take their word from kParts, whose first two entries are never used:
  // "3/4" gives Cardinal(3) + " " + kParts[4] + "s".
  if (d <= 10) {
    part = kParts[d];
  } else if (d == 100) {
    part = "cent\xE9simo";
  } else if (d == 1000) {
    part = "mil\xE9simo";
  } else if (d < 100 && n < d) {
    out += Cardinal(n) + " " + Cardinal(d) + (n == 1 ? " avo " : " avos ");
    pos = bottom->second;
    return true;
  } else {
    return false;
  }
  out += Cardinal(n) + " " + part + (n == 1 ? "" : "s") + " ";
  pos = bottom->second;
  return true;
}

// 14h30, 9h, 2h15min, 10h30min, 14:30, 8:05, 14:30:15.
bool ReadTime(std::string_view t, std::size_t& pos, std::string& out) {
  const auto hours = ReadSmall(t, pos, 1, 2);
  if (!hours) return false;
  std::size_t i = hours->second;
  const unsigned h = hours->first;
  // Hours are read in the feminine, to agree with the hour word.
  const std::string hourWords = Cardinal(h, true);
  const char* hourUnit = h == 1 ? " hora" : " horas";
  if (IsAt(t, i, 'h')) {
    ++i;
    // "9h" ends at the h; otherwise exactly two minute digits must follow it.
    if (BoundaryAt(t, i)) {
      out += hourWords + hourUnit + " ";
      pos = i;
      return true;
    }
    const auto minutes = ReadSmall(t, i, 2, 2);
    if (!minutes || minutes->first > 59) return false;
    i = minutes->second;
    const unsigned m = minutes->first;
    bool duration = false;
    if (t.substr(i, 3) == "min") {
      i += 3;
      duration = true;
    }
    if (!BoundaryAt(t, i)) return false;
    // Zero minutes are left unsaid: "14h00" reads as the hours alone.
    if (m == 0) {
      out += hourWords + hourUnit + " ";
    } else if (duration || h > 24) {  // "2h15min", "30h20": a length of time, not a clock time
      out += hourWords + hourUnit + " e " + Cardinal(m) + (m == 1 ? " minuto " : " minutos ");
    } else {
      // A clock time: "14h30" gives the hours, "e" and Cardinal(30), without unit words.
      out += hourWords + " e " + Cardinal(m) + " ";
    }
    pos = i;
    return true;
  }
  // The colon form is only a clock time, so hours above 24 are refused here, while the "h" form
  // reads them as a length of time.
  if (!IsAt(t, i, ':') || h > 24) return false;
  const auto minutes = ReadSmall(t, i + 1, 2, 2);
  if (!minutes || minutes->first > 59) return false;
  i = minutes->second;
  std::optional<unsigned> seconds;
  if (IsAt(t, i, ':')) {
    const auto s = ReadSmall(t, i + 1, 2, 2);
    if (!s || s->first > 59) return false;
    seconds = s->first;
    i = s->second;
  }
  if (!BoundaryAt(t, i)) return false;
  const unsigned m = minutes->first;
  // With seconds every unit is named: "14:30:15" gives hours, minutes and seconds with their unit
  // words.
  if (seconds) {
    out += hourWords + hourUnit + ", " + Cardinal(m) + (m == 1 ? " minuto" : " minutos") + " e " +
           Cardinal(*seconds) + (*seconds == 1 ? " segundo " : " segundos ");
  } else if (m == 0) {
    out += hourWords + hourUnit + " ";
  } else {
    out += hourWords + " e " + Cardinal(m) + " ";
  }
  pos = i;
  return true;
}

// A money amount after its sign: "2.345,67 reais", "cinqüenta centavos",
// "dois milhões de reais", "cinco mil reais".
bool ReadMoneyAmount(std::string_view t, std::size_t i, const char* one, const char* many, std::size_t& pos,
                     std::string& out) {
  // Any number of blanks may stand between the sign and the amount.
  i = SkipSpaces(t, i);
  const auto amount = ReadAmount(t, i);
  if (!amount || !BoundaryAt(t, amount->end)) return false;
  // "R$ 2 milhões", "R$ 1,5 bilhão", "R$ 5 mil": the scale word is read with the number.
  const std::size_t scaleStart = SkipSpaces(t, amount->end);
  // A scale word needs at least one blank before it; it is compared in lower case, so "MIL"
  // matches.
  if (scaleStart > amount->end) {
    std::size_t scaleEnd = scaleStart;
    while (LetterAt(t, scaleEnd)) ++scaleEnd;
    const std::string scale = LowerCase(t.substr(scaleStart, scaleEnd - scaleStart));
    const bool mil = scale == "mil";
    if (mil || scale == "milh\xE3o" || scale == "milh\xF5" "es" || scale == "bilh\xE3o" || scale == "bilh\xF5" "es" ||
        scale == "trilh\xE3o" || scale == "trilh\xF5" "es") {
      // "mil" joins the currency directly, larger scale words through "de", and any decimals are
      // read as part of the number, not as cents.
      out += AmountWords(*amount) + " " + scale + (mil ? " " : " de ") + many + " ";
      pos = scaleEnd;
      return true;
    }
  }
  std::uint64_t cents = 0;
  if (!amount->decimals.empty()) {
    // One decimal digit means tens ("1,5" is 50 cents), two are taken as written, and more refuse
    // the amount.
    if (amount->decimals.size() > 2) return false;
    cents = static_cast<std::uint64_t>(std::stoul(amount->decimals)) * (amount->decimals.size() == 1 ? 10 : 1);
  }
  std::string words;
  // The integer part is said unless it is zero with cents: "R$ 0,50" gives only the cents, "R$ 0"
  // gives Cardinal(0) and the plural name.
  if (amount->value > 0 || cents == 0) {
    const std::string number = Cardinal(amount->value);
    words = number + " ";
    // "um milhão de reais": a whole million is followed by "de".
    if (number.ends_with("milh\xE3o") || number.ends_with("milh\xF5" "es") || number.ends_with("bilh\xE3o") ||
        number.ends_with("bilh\xF5" "es") || number.ends_with("trilh\xE3o") || number.ends_with("trilh\xF5" "es")) {
      words += "de ";
    }
    words += amount->value == 1 ? one : many;
  }
  if (cents > 0) {
    if (!words.empty()) words += " e ";
    words += Cardinal(cents) + (cents == 1 ? " centavo" : " centavos");
  }
  // Trace "R$ 2.345,67": Cardinal(2345) + " reais e " + Cardinal(67) + " centavos ", pos just past
  // "67".
  out += words + " ";
  pos = amount->end;
  return true;
}

// R$ 2.345,67; US$ 3; € 45; $ 10.
bool ReadMoney(std::string_view t, std::size_t& pos, std::string& out) {
  // Each sign fixes the singular and plural names, and the amount is read from just after the
  // sign.
  if (t.substr(pos, 2) == "R$") return ReadMoneyAmount(t, pos + 2, "real", "reais", pos, out);
  if (t.substr(pos, 3) == "US$") return ReadMoneyAmount(t, pos + 3, "d\xF3lar", "d\xF3lares", pos, out);
  if (IsAt(t, pos, '\x80')) return ReadMoneyAmount(t, pos + 1, "euro", "euros", pos, out);
  if (IsAt(t, pos, '$')) return ReadMoneyAmount(t, pos + 1, "d\xF3lar", "d\xF3lares", pos, out);
  return false;
}

// A number followed by what it counts: "%", a unit, "x" (scores and
// dimensions, "2x" as "duas vezes"), a euro sign, or a feminine noun.
bool ReadCountedNumber(std::string_view t, std::size_t& pos, std::string& out) {
  const auto amount = ReadAmount(t, pos);
  if (!amount) return false;
  if (amount->digits.size() > 1 && amount->digits.front() == '0') return false;  // "007": digit by digit
  const std::size_t i = amount->end;
  const std::size_t afterSpace = SkipSpaces(t, i);
  // At most one blank may stand between the number and "%", the euro sign, "x" or a unit.
  const bool oneSpace = afterSpace <= i + 1;

  if (IsAt(t, afterSpace, '%') && oneSpace) {
    out += AmountWords(*amount) + " por cento ";
    pos = afterSpace + 1;
    return true;
  }
  if (IsAt(t, afterSpace, '\x80') && oneSpace && BoundaryAt(t, afterSpace + 1)) {
    out += AmountWords(*amount) + (IsOne(*amount) ? " euro " : " euros ");
    pos = afterSpace + 1;
    return true;
  }

  // Scores and dimensions: 3 x 0, 2x1, 2 x 3 m, 1920x1080.
  if ((IsAt(t, afterSpace, 'x') || IsAt(t, afterSpace, 'X') || IsAt(t, afterSpace, '\xD7')) && oneSpace) {
    // Terms are joined by "x", "X" or "\xD7" with at most one blank on each side; j ends after the
    // last term, or on an x that has no number after it.
    std::vector<Amount> terms{*amount};
    std::size_t j = afterSpace;
    while ((IsAt(t, j, 'x') || IsAt(t, j, 'X') || IsAt(t, j, '\xD7'))) {
      const std::size_t k = SkipSpaces(t, j + 1);
      if (k > j + 2) break;
      const auto next = ReadAmount(t, k);
      if (!next) break;
      terms.push_back(*next);
      j = next->end;
      const std::size_t after = SkipSpaces(t, j);
      if (after > j + 1 || !(IsAt(t, after, 'x') || IsAt(t, after, 'X') || IsAt(t, after, '\xD7'))) break;
      j = after;
    }
    if (terms.size() >= 2) {
      std::size_t unitEnd = 0;
      const std::size_t unitStart = SkipSpaces(t, j);
      const Unit* unit = unitStart <= j + 1 ? UnitAt(t, unitStart, unitEnd) : nullptr;
      // Without a unit, something glued after the last term, as in "2x3a", refuses the whole
      // reading.
      if (unit == nullptr && !BoundaryAt(t, j)) return false;
      // A unit, three terms or a large term ("1920x1080") make it a size, an
      // equals sign after it a product ("2 x 3 = 6"), anything else a score.
      bool dimension = unit != nullptr || terms.size() > 2;
      // Trace "1920x1080": 1920 is at least 100, so it is a size joined with "por"; "3 x 0" has
      // small terms and no unit, so it is a score joined with "a".
      for (const Amount& a : terms) dimension = dimension || a.value >= 100;
      const bool product = unit == nullptr && IsAt(t, SkipSpaces(t, j), '=');
      const char* joint = product ? " vezes " : dimension ? " por " : " a ";
      std::string words;
      for (const Amount& a : terms) words += (words.empty() ? "" : joint) + AmountWords(a);
      if (unit != nullptr) {
        // The unit's number follows the last term: "2 x 1 m" takes the singular.
        words += std::string(" ") + (IsOne(terms.back()) ? unit->one : unit->many);
        j = unitEnd;
      }
      out += words + " ";
      pos = j;
      return true;
    }
    // "2x mais", "3x ao dia": times.
    if (afterSpace == i && BoundaryAt(t, i + 1) && amount->decimals.empty()) {
      out += Cardinal(amount->value, true) + (amount->value == 1 ? " vez " : " vezes ");
      pos = i + 1;
      return true;
    }
    // Otherwise the x begins a word ("2 xícaras"): on to units and nouns.
  }

  std::size_t unitEnd = 0;
  if (oneSpace) {
    // Trace "5 kg": AmountWords(5) and the plural name; "1 h" is feminine and singular.
    if (const Unit* unit = UnitAt(t, afterSpace, unitEnd)) {
      out += AmountWords(*amount, unit->feminine) + " " + (IsOne(*amount) ? unit->one : unit->many) + " ";
      pos = unitEnd;
      return true;
    }
  }

  // A whole number before a feminine noun agrees with it.
  if (amount->decimals.empty() && afterSpace == i + 1 && LetterAt(t, afterSpace)) {
    std::size_t wordEnd = afterSpace;
    while (LetterAt(t, wordEnd)) ++wordEnd;
    std::string_view noun = t.substr(afterSpace, wordEnd - afterSpace);
    // "2 mil pessoas", "3 milhões de pessoas": the noun after the scale word.
    if (LowerCase(noun) == "mil" && IsAt(t, wordEnd, ' ')) {
      std::size_t nextEnd = wordEnd + 1;
      while (LetterAt(t, nextEnd)) ++nextEnd;
      noun = t.substr(wordEnd + 1, nextEnd - wordEnd - 1);
    }
    if (IsFeminineNoun(noun)) {
      out += Cardinal(amount->value, true) + " ";
      pos = amount->end;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadEverydayFormAt(std::string_view t, std::size_t& pos, std::string& out) {
  if (pos >= t.size()) return false;
  // A form is read only at a token's start, so the digits inside "abc12" are never taken.
  if (pos > 0 && (IsWordLetter(t[pos - 1]) || IsDigit(t[pos - 1]))) return false;
  // The readers work on a copy of pos and a separate string, so out and pos change only when one
  // succeeds.
  std::size_t p = pos;
  std::string words;
  const char c = t[pos];
  bool read = false;
  if (IsWordLetter(c) || IsDigit(c)) read = ReadAddress(t, p, words);
  if (!read && (c == 'R' || c == 'U' || c == '\x80' || c == '$')) read = ReadMoney(t, p, words);
  if (!read && c == '(') read = ReadPhoneOrPostalCode(t, p, words);
  if (!read && IsWordLetter(c)) read = ReadRoman(t, p, words);
  if (!read && IsDigit(c)) {
    // The first reader that succeeds wins, so the order decides overlaps: "20/07" is a date before
    // it can be a fraction, and counted numbers come last.
    read = ReadDate(t, p, words) || ReadFraction(t, p, words) || ReadTime(t, p, words) ||
           ReadPhoneOrPostalCode(t, p, words) || ReadCountedNumber(t, p, words);
  }
  if (!read) return false;
  out += words;
  // Some readers end their words with a blank and some without; one is added where missing so the
  // next token does not run into them.
  if (!out.ends_with(' ')) out += ' ';
  pos = p;
  return true;
}

}  // namespace tts
