// Text normalisation: numbers, abbreviations, spelled words and symbols of a
// line become words the transcription can read.
#include "engine_text/text_normalisation.h"

#include <array>

#include "engine_text/engine_characters.h"
#include "engine_text/engine_file_lines.h"
#include "engine_text/everyday_forms.h"
#include "engine_text/everyday_text.h"
#include "engine_text/number_reading.h"
#include "platform/module_state.h"

namespace tts {

namespace {

using namespace engine_chars;

struct NormalisationState {
  std::vector<Abbreviation> abbreviations;
};

platform::ModuleState<NormalisationState> g_normalisation{"the text normalisation"};

NormalisationState& NormalisationData() { return *g_normalisation; }

// The spoken names of the characters 32..220 (empty: no name); 224..252
// take the name of the character 32 places lower.
constexpr int kFirstNamed = 32;
// Indexed by code minus 32, covering codes 32 to 220: "A", code 65, is entry 33, "a"; both letter
// cases share names.
constexpr std::array<const char*, 189> kSymbolNames = {
    "espa\xE7o", "exclama\xE7\xE3o", "aspas", "sustenido", "cifr\xE3o", "porcento", "\xE9 comercial",
    "ap\xF3strofo", "abre par\xEAnteses", "fecha par\xEAnteses", "asterisco", "mais", "v\xEDrgula",
    "tra\xE7o", "ponto", "barra", "z\xE9ro", "um", "dois", "tr\xEAs", "quatro", "cinco", "seis", "s\xE9te",
    "oito", "n\xF3ve", "dois pontos", "ponto e v\xEDrgula", "menor que", "igual", "maior que",
    "interroga\xE7\xE3o", "arr\xF4" "ba", "a", "b\xEA", " s\xEA", " d\xEA", "\xE9", "\xE9" "fe", "j\xEA",
    "ag\xE1", "i", "j\xF3ta", "c\xE1", "\xE9le", "\xEAme", "\xEAne", "\xF3", "p\xEA", "qu\xEA", "\xE9rre",
    "\xE9sse", "t\xEA", "u", "v\xEA", "d\xE1" "bliu", "xis", "\xEDpsilon", "z\xEA", "abre colchete",
    "barra invertida", "fecha colchete", "circunflexo", "sublinhado", "crase", "a", "b\xEA", " s\xEA",
    " d\xEA", "\xE9", "\xE9" "fe", "j\xEA", "ag\xE1", "i", "jota", "c\xE1", "\xE9le", "\xEAme", "ene", "\xF3",
    "p\xEA", "qu\xEA", "\xE9rre", "\xE9sse", "t\xEA", "u", "v\xEA", "d\xE1" "bliu", "xis", "\xEDpsilon",
    "z\xEA", "abre chave", "barra vertical", "fecha chave", "til", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "exclama\xE7\xE3o reversa", "centavos de d\xF3lar", "libras", "s\xEDmbolo de moeda", "iene",
    "barra interrompida", "par\xE1grafo", "trema", "copyright", "ordinal feminino", "Aspas esquerdas",
    "nega\xE7\xE3o", "h\xED" "fen", "Marca registrada", "m\xE1" "cron", "grau", "mais ou menos",
    "elevado ao quadrado", "elevado ao cubo", "acento agudo", "mi", "pi", "ponto no meio", "cedilha",
    "expoente um", "ordinal masculino", "aspas direitas", "um quarto", "um meio", "tr\xEAs quartos",
    "interroga\xE7\xE3o reversa", "A grave", "A agudo", "A circunflexo", "A com til", "A com trema", "A bola",
    "A \xC9", "C\xEA cedilha", "\xC9 grave", "\xC9 agudo", "\xC9 circunflexo", "\xC9 com trema", "I grave",
    "I agudo", "I circunflexo", "I com trema", "D\xEA cortado", "N com til", "\xD3 grave", "\xD3 agudo",
    "\xD3 circunflexo", "\xD3 com til", "\xD3 tremado", "vezes", "\xD3 cortado", "U grave", "U agudo",
    "U circunflexo", "U com trema",
};

// Hyphens are ignored, so an empty word or one of only hyphens also counts.
bool AllConsonants(std::string_view word) {
  for (const char c : word) {
    if (c != '-' && !IsConsonant(c)) return false;
  }
  return true;
}

// The abbreviation of a word followed by "º" or "ª" ("nº"), written with the
// mark in the table; empty when there is none.
std::string MarkedAbbreviation(std::string_view text, std::size_t end, std::string_view word) {
  // The key is the word with the mark byte appended, looked up like any other abbreviation.
  if (!everyday::IsAt(text, end, '\xBA') && !everyday::IsAt(text, end, '\xAA')) return {};
  return FindAbbreviation(std::string(word) + text[end]);
}

}  // namespace

platform::Status LoadAbbreviations(std::string_view path) {
  const auto bytes = engine_files::ReadFile(path);
  if (!bytes) {
    NormalisationData().abbreviations.clear();
    return engine_files::Unreadable(path);
  }
  return LoadAbbreviations(std::span<const std::uint8_t>(*bytes)).InFile(path);
}

// A line without "=" or with an empty key, a file without entries or with
// control bytes is not an abbreviation file: the load fails, the table empty.
platform::Status LoadAbbreviations(std::span<const std::uint8_t> fileBytes) {
  std::vector<Abbreviation>& table = NormalisationData().abbreviations;
  // The table is emptied first and filled only at the end, so every failure below leaves it empty.
  table.clear();
  if (!engine_files::LooksLikeText(fileBytes)) return engine_files::Malformed();
  std::vector<Abbreviation> loaded;
  const std::vector<std::string> lines = engine_files::SplitLines(fileBytes);
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const std::string_view line = engine_files::Trim(lines[at]);
    // Blank lines and lines starting with ";" are skipped.
    if (line.empty() || line.front() == ';') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return engine_files::Malformed(at + 1);
    // The key is trimmed and upper-cased, the expansion only trimmed: "dr = doutor" stores key
    // "DR" and expansion "doutor".
    Abbreviation entry{Cp1252UpperCase(engine_files::Trim(line.substr(0, equals))),
                       std::string(engine_files::Trim(line.substr(equals + 1)))};
    if (entry.key.empty()) return engine_files::Malformed(at + 1);
    // Entries past kMaxAbbreviations are dropped, yet the lines after them are still checked for
    // "=".
    if (loaded.size() < kMaxAbbreviations) loaded.push_back(std::move(entry));
  }
  // A file of only blank and comment lines fails too.
  if (loaded.empty()) return engine_files::Malformed();
  table = std::move(loaded);
  return {};
}

// Case-insensitive linear search; with duplicate keys the first loaded entry wins.
std::string FindAbbreviation(std::string_view word) {
  const std::string key = Cp1252UpperCase(word);
  for (const Abbreviation& entry : NormalisationData().abbreviations) {
    if (entry.key == key) return entry.expansion;
  }
  return {};
}

std::string SymbolName(char c) {
  int code = Byte(c);
  // 224..252 read with the names of 192..220, a fold of the table's codes
  // rather than a letter case: ÷ is read as ×.
  if (code >= 224 && code <= 252) code -= 32;
  // Codes below 32 and, after folding, above 220, such as 221 to 223 and 253 to 255, have no name.
  if (code < kFirstNamed || code >= kFirstNamed + static_cast<int>(kSymbolNames.size())) return {};
  return kSymbolNames[static_cast<std::size_t>(code - kFirstNamed)];
}

std::string ReadWordAt(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  // Letters are taken as long as they last, each optionally followed by one hyphen.
  while (pos < text.size() && IsWordLetter(text[pos])) {
    ++pos;
    if (pos < text.size() && text[pos] == '-') ++pos;  // one hyphen: "a--b" keeps its dash
  }
  const std::string word(text.substr(start, pos - start));
  if (!AllConsonants(word)) return word;
  // An all-consonant word stays as written when it is a listed abbreviation followed by "." or by
  // an ordinal mark, so NormalizeText can expand it.
  if (everyday::IsAt(text, pos, '.') && !FindAbbreviation(word).empty()) return word;
  if (!MarkedAbbreviation(text, pos, word).empty()) return word;
  std::string spelled;
  // Otherwise each letter's name is appended with no separator added, so the word is spelled out.
  for (const char c : word) spelled += SymbolName(c);
  return spelled;
}

std::string NormalizeText(std::string_view input) {
  std::string single;
  // A lone character is replaced by its name from the symbol table; one with no name gives empty
  // output.
  if (input.size() == 1) {
    single = SymbolName(input[0]);
    input = single;
  }
  const std::string_view text = input;
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The everyday forms take precedence at every position; a match has already moved pos and
    // written its words.
    if (ReadEverydayFormAt(text, pos, out)) continue;
    const char c = text[pos];
    // A dash with a space on both sides becomes a comma.
    if (c == '-' && pos > 0 && text[pos - 1] == ' ' && everyday::IsAt(text, pos + 1, ' ')) {
      out += ',';
      ++pos;
    } else if (c == '-' && pos + 1 < text.size() && IsDigit(text[pos + 1])) {
      out += "menos ";
      ++pos;
    } else if (IsDigit(c)) {
      out += ReadNumberAt(text, pos) + " ";
      // Decimal parts continue the number: "3,14" is read as 3, "vírgula", then 14; each "," or
      // "." needs a digit after it.
      while (pos + 1 < text.size() && (text[pos] == ',' || text[pos] == '.') && IsDigit(text[pos + 1])) {
        out += text[pos] == ',' ? "v\xEDrgula " : "ponto ";
        ++pos;
        out += ReadNumberAt(text, pos) + " ";
      }
    } else if (IsWordLetter(c)) {
      const std::size_t start = pos;
      const std::string word = ReadWordAt(text, pos);
      const std::string raw(text.substr(start, pos - start));
      std::string expansion;
      // Expansion needs "." and then a space after the word; the period is then consumed, so "Dr."
      // at the very end is not expanded.
      if (everyday::IsAt(text, pos, '.') && everyday::IsAt(text, pos + 1, ' ')) expansion = FindAbbreviation(word);
      // The raw text is used because word may already be spelled out.
      const std::string marked = MarkedAbbreviation(text, pos, raw);
      if (!expansion.empty()) {
        out += expansion;
        ++pos;
      } else if (!marked.empty()) {
        out += marked;
        // The mark is consumed; a space is added when none follows, so "nº5" gives two words.
        if (!everyday::IsAt(text, pos + 1, ' ')) out += ' ';  // "nº5" is two words
        ++pos;
      } else {
        out += word;
      }
    } else if (text.substr(pos, 3) == "...") {
      out += "... ";
      pos += 3;
    } else {
      ++pos;
      // A period not followed by a space, as in "a.b", is read as "ponto"; one before a space or
      // at the end falls to the checks below.
      if (c == '.' && pos < text.size() && text[pos] != ' ') {
        out += " ponto ";
      } else if (IsPassThroughMark(c)) {
        out += c;
      } else if (c == '\t' || c == '\n' || c == '\r') {
        // dropped
      } else {
        // Any other character is read by its name between spaces; a character with no name leaves
        // only the spaces.
        out += " " + SymbolName(c) + " ";
      }
    }
  }
  return out;
}

const std::vector<Abbreviation>& Abbreviations() { return NormalisationData().abbreviations; }

void TextNormalisationStartUp() { g_normalisation.Create(); }
void TextNormalisationShutDown() { g_normalisation.Drop(); }

}  // namespace tts
