// Roman numerals where they are numbers: after "século", "capítulo", "parte"
// and the like, and after a name ("Luís XIV", "Pedro II").
#include <algorithm>
#include <span>

#include "engine_text/everyday_forms.h"
#include "engine_text/everyday_text.h"
#include "engine_text/number_reading.h"

namespace tts {

namespace everyday {

namespace {

using namespace engine_chars;

// The word before pos, in lower case, and whether it is a name (capitalised,
// with no period between: a name that ends a sentence is not a monarch's).
std::string PreviousWord(std::string_view t, std::size_t pos, bool& capitalised) {
  std::size_t i = pos;
  while (i > 0 && t[i - 1] == ' ') --i;
  const bool period = i > 0 && t[i - 1] == '.';
  if (period) --i;
  const std::size_t end = i;
  while (i > 0 && IsWordLetter(t[i - 1])) --i;
  const std::string_view word = t.substr(i, end - i);
  capitalised = !period && word.size() >= 2 && ToUpper(word[0]) == word[0] && ToLower(word[1]) == word[1];
  return LowerCase(word);
}

// Centuries, monarchs and popes: ordinals up to ten, then cardinals.
std::string TitleNumber(int value) {
  const auto v = static_cast<std::uint64_t>(value);
  return value <= 10 ? OrdinalToWords('m', v) : Cardinal(v);
}

}  // namespace

bool ReadRoman(std::string_view t, std::size_t& pos, std::string& out) {
  std::size_t end = pos;
  while (end < t.size() && std::string_view("IVXLCDM").find(t[end]) != std::string_view::npos) ++end;
  if (end == pos || !BoundaryAt(t, end)) return false;
  const std::string_view numeral = t.substr(pos, end - pos);
  const int value = RomanValue(numeral);
  if (value == 0) return false;
  bool capitalised = false;
  const std::string before = PreviousWord(t, pos, capitalised);
  static const std::string_view kCenturies[] = {"s\xE9" "culo", "s\xE9" "culos", "s\xE9" "c"};
  static const std::string_view kCounted[] = {
      "cap\xEDtulo", "cap",  "parte", "volume", "vol",  "tomo",   "livro",  "ato",  "cena",
      "fase",        "se\xE7\xE3o", "t\xEDtulo", "canto", "li\xE7\xE3o", "unidade", "m\xF3" "dulo", "edi\xE7\xE3o",
  };
  // Streets and kinds named by a letter: "Rua X", "Classe C".
  static const std::string_view kLetterNames[] = {"rua", "avenida", "bloco", "classe", "tipo", "vitamina",
                                                  "modelo", "grupo", "setor", "letra", "raio"};
  const auto in = [&before](std::span<const std::string_view> list) {
    return std::find(list.begin(), list.end(), before) != list.end();
  };
  std::string words;
  const bool onlyIVX = numeral.find_first_not_of("IVX") == std::string_view::npos;
  if (in(kCenturies) && value <= 21) {
    words = TitleNumber(value);
  } else if (in(kCounted)) {
    words = Cardinal(static_cast<std::uint64_t>(value));
  } else if (capitalised && onlyIVX && value <= 39 && !in(kLetterNames)) {
    words = TitleNumber(value);  // "Pedro segundo", "Luís quatorze"
  } else {
    return false;
  }
  out += words + " ";
  pos = end;
  return true;
}

}  // namespace everyday

int RomanValue(std::string_view text) {
  if (text.empty() || text.size() > 15) return 0;
  const auto digit = [](char c) {
    switch (c) {
      case 'I': return 1;
      case 'V': return 5;
      case 'X': return 10;
      case 'L': return 50;
      case 'C': return 100;
      case 'D': return 500;
      case 'M': return 1000;
      default: return 0;
    }
  };
  int value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int d = digit(text[i]);
    if (d == 0) return 0;
    const int next = i + 1 < text.size() ? digit(text[i + 1]) : 0;
    value += d < next ? -d : d;
  }
  if (value <= 0 || value > 3999) return 0;
  // Only the usual way of writing the value counts ("IIII", "VX" do not).
  static const char* const kThousands[] = {"", "M", "MM", "MMM"};
  static const char* const kHundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
  static const char* const kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
  static const char* const kOnes[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
  const std::string canonical = std::string(kThousands[value / 1000]) + kHundreds[value / 100 % 10] +
                                kTens[value / 10 % 10] + kOnes[value % 10];
  return canonical == text ? value : 0;
}

}  // namespace tts
