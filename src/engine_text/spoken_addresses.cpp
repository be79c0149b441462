// E-mail and web addresses, telephone numbers and postal codes, read as they
// are dictated: labels as words or letter by letter, signs by their names,
// digits one by one.
#include <algorithm>
#include <vector>

#include "engine_text/everyday_forms.h"
#include "engine_text/text_normalisation.h"

namespace tts::everyday {

namespace {

using namespace engine_chars;

// The characters an address may hold; ReadAddress takes the longest run of them, then trims
// trailing punctuation.
bool IsAddressCharacter(char c) {
  return IsWordLetter(c) || IsDigit(c) || c == '.' || c == '@' || c == '/' || c == '-' || c == '_' || c == ':' ||
         c == '?' || c == '=' || c == '&' || c == '~' || c == '#' || c == '%' || c == '+';
}

// Lower-cases the label before comparing with the fixed list, so "COM" and "Br" match too.
bool KnownDomain(std::string_view label) {
  static const std::string_view kDomains[] = {"com", "br", "org", "net", "gov", "edu", "io", "pt", "info", "app"};
  const std::string lower = LowerCase(label);
  return std::find(std::begin(kDomains), std::end(kDomains), lower) != std::end(kDomains);
}

// A label of an address: a pronounceable word as it is, "www" and words
// without vowels letter by letter, digits one by one.
std::string AddressLabel(std::string_view label) {
  const std::string lower = LowerCase(label);
  bool vowel = false;
  for (const char c : lower) vowel = vowel || IsVowel(c);
  if (lower == "www") return "d\xE1" "bliu d\xE1" "bliu d\xE1" "bliu";
  // Only words of two or more letters with a vowel are read as words; a single letter, even a
  // vowel, is spelled.
  if (vowel && lower.size() >= 2) return lower;
  std::string out;
  // Trim drops the space some symbol names start with, so letters are joined by exactly one space.
  for (const char c : lower) out += (out.empty() ? "" : " ") + Trim(SymbolName(c));
  return out;
}

}  // namespace

// fulano@exemplo.com.br, www.exemplo.com.br, https://exemplo.org/pagina.
bool ReadAddress(std::string_view t, std::size_t& pos, std::string& out) {
  std::size_t end = pos;
  while (end < t.size() && IsAddressCharacter(t[end])) ++end;
  // Punctuation that ends the sentence is not part of the address.
  while (end > pos && std::string_view(".:?-_/&=#%~+").find(t[end - 1]) != std::string_view::npos &&
         !(end - pos > 1 && t[end - 1] == '/' && t[end - 2] != '/')) {
    // Trailing marks go one by one, except a "/" after a non-slash character:
    // "exemplo.org/pagina." loses its period, while "exemplo.org/" keeps its slash.
    --end;
  }
  std::string_view address = t.substr(pos, end - pos);
  const std::string lower = LowerCase(address);
  std::size_t start = 0;
  // The scheme is skipped, not read; start counts its characters.
  if (lower.starts_with("https://")) start = 8;
  else if (lower.starts_with("http://")) start = 7;
  const std::size_t at = address.find('@');
  bool isAddress = start > 0 || lower.starts_with("www.");
  // An e-mail needs "@" after at least one character, a dot somewhere after it and a letter right
  // after the "@".
  if (!isAddress && at != std::string_view::npos && at > 0 && address.find('.', at) != std::string_view::npos &&
      LetterAt(address, at + 1)) {
    isAddress = true;
  }
  if (!isAddress) {
    // name.com, site.com.br/pagina: a known domain after a dot.
    const std::size_t slash = address.find('/');
    const std::string_view host = address.substr(0, slash);
    const std::size_t dot = host.rfind('.');
    if (dot != std::string_view::npos && dot > 0 && LetterAt(host, 0)) {
      isAddress = KnownDomain(host.substr(dot + 1)) && host.find_first_of("@:") == std::string_view::npos;
    }
  }
  // Fewer than three characters after the scheme is not read as an address.
  if (!isAddress || end - pos - start < 3) return false;
  std::string words;
  const auto add = [&words](const std::string& w) { words += (words.empty() ? "" : " ") + w; };
  // Each run of letters, each run of digits and each single sign is one piece: "exemplo.com.br"
  // gives "exemplo ponto com ponto bê érre".
  for (std::size_t i = start; i < address.size();) {
    const char c = address[i];
    if (IsWordLetter(c)) {
      std::size_t j = i;
      while (j < address.size() && IsWordLetter(address[j])) ++j;
      add(AddressLabel(address.substr(i, j - i)));
      i = j;
    } else if (IsDigit(c)) {
      std::size_t j = i;
      while (j < address.size() && IsDigit(address[j])) ++j;
      add(Digits(address.substr(i, j - i), false));
      i = j;
    } else {
      switch (c) {
        case '.': add("ponto"); break;
        case '@': add("arroba"); break;
        case '/': add("barra"); break;
        case '-': add("h\xED" "fen"); break;
        case '_': add("sublinhado"); break;
        case ':': add("dois pontos"); break;
        // Other signs such as "?" or "=" take their names from the symbol table.
        default: add(Trim(SymbolName(c))); break;
      }
      ++i;
    }
  }
  out += words + " ";
  // pos moves past the address only; trailing punctuation trimmed above stays for the caller.
  pos = end;
  return true;
}

// (11) 98765-4321, 98765-4321, 3333-4444; postal codes 01310-100, 01.310-100.
bool ReadPhoneOrPostalCode(std::string_view t, std::size_t& pos, std::string& out) {
  std::size_t i = pos;
  std::string areaCode;
  // An optional area code in parentheses must hold exactly two digits and be closed by ")"; spaces
  // after it are skipped.
  if (IsAt(t, i, '(')) {
    const auto area = ReadSmall(t, i + 1, 2, 2);
    if (!area || !IsAt(t, area->second, ')')) return false;
    areaCode = std::string(t.substr(i + 1, 2));
    i = SkipSpaces(t, area->second + 1);
  }
  // Groups of digits joined by "-" (and one "." in the old postal code).
  std::vector<std::string> groups(1);
  // Digits build the current group; a "-" or "." before a digit, after a non-empty group, opens a
  // new one, and a "." group keeps the dot.
  for (; i < t.size(); ++i) {
    if (IsDigit(t[i])) {
      groups.back() += t[i];
    } else if ((t[i] == '-' || t[i] == '.') && DigitAt(t, i + 1) && !groups.back().empty()) {
      groups.emplace_back(t[i] == '.' ? "." : "");
    } else {
      break;
    }
  }
  if (!BoundaryAt(t, i) || IsAt(t, i, '/')) return false;
  std::vector<std::size_t> sizes;
  for (const std::string& g : groups) sizes.push_back(g.size() - (g.starts_with('.') ? 1 : 0));
  // A phone number is 4 or 5 digits, a dash and 4 digits: "98765-4321" gives sizes 5 and 4.
  const bool phone =
      sizes.size() == 2 && (sizes[0] == 4 || sizes[0] == 5) && sizes[1] == 4 && !groups[1].starts_with('.');
  // A postal code has no area code and is 5-3 digits with a dash, or 2-3-3 with a dot then a dash,
  // as in "01.310-100".
  const bool postal = !phone && areaCode.empty() &&
                      ((sizes.size() == 2 && sizes[0] == 5 && sizes[1] == 3 && !groups[1].starts_with('.')) ||
                       (sizes.size() == 3 && sizes[0] == 2 && sizes[1] == 3 && sizes[2] == 3 &&
                        groups[1].starts_with('.') && !groups[2].starts_with('.')));
  if (!phone && !postal) return false;
  if (!areaCode.empty()) out += Digits(areaCode, true) + ", ";
  if (postal) {
    // In the old form the first two groups are joined again: "01" and ".310" give "01.310".
    const std::string first = sizes.size() == 3 ? groups[0] + groups[1] : groups[0];
    out += Digits(first, false) + ", " + Digits(groups.back(), false) + " ";
  } else {
    out += Digits(groups[0], true) + ", " + Digits(groups[1], true) + " ";
  }
  pos = i;
  return true;
}

}  // namespace tts::everyday
