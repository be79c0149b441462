// Phonetic transcription: each coded token becomes a marker line and its
// phoneme lines (exceptions, stress, context rules); punctuation becomes
// pauses; a final pass links word-final r and s to a following vowel.
#include "engine_text/transcription.h"

#include <algorithm>
#include <array>

#include "engine_text/engine_characters.h"
#include "engine_text/engine_file_lines.h"
#include "engine_text/nrl_rules.h"
#include "engine_text/word_stress.h"
#include "platform/module_state.h"

namespace tts {

namespace {

using namespace engine_chars;

// Holds the exceptions behind g_transcription; LoadExceptions replaces the vector whole and only
// when the file passed every check, and FindException's binary search relies on it staying sorted
// by word.
struct TranscriptionState {
  std::vector<EngineException> exceptions;  // sorted by word
};

platform::ModuleState<TranscriptionState> g_transcription{"the phonetic transcription"};

TranscriptionState& TranscriptionData() { return *g_transcription; }

// Lines of "WORD=REPLACEMENT", optionally "|" and ignored text. A line
// without "=", with an empty word or an empty replacement, or a file without
// entries or with control bytes is malformed.
platform::Status LoadExceptions(std::span<const std::uint8_t> fileBytes) {
  if (!engine_files::LooksLikeText(fileBytes)) return engine_files::Malformed();
  std::vector<EngineException> loaded;
  const std::vector<std::string> lines = engine_files::SplitLines(fileBytes);
  for (std::size_t at = 0; at < lines.size(); ++at) {
    std::string line = lines[at];
    // Bytes past 255 are dropped before parsing, so an entry whose "=" lies beyond them reads as a
    // line without "=" and is malformed.
    if (line.size() > kMaxEngineExceptionLine) line.resize(kMaxEngineExceptionLine);
    if (engine_files::Trim(line).empty()) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return engine_files::Malformed(at + 1);
    // The appended "|=|" puts a "|" after any "=", so the replacement runs to the first "|" after
    // the "=" or to the line's end: "CASA=KAZA|note" gives "CASA" and "KAZA", and "A=B" becomes
    // "A=B|=|" and gives "B".
    line = Cp1252UpperCase(line) + "|=|";
    const std::size_t bar = line.find('|', equals + 1);
    EngineException entry{line.substr(0, equals), line.substr(equals + 1, bar - equals - 1)};
    if (entry.word.empty() || entry.replacement.empty()) return engine_files::Malformed(at + 1);
    // Entries past 15000 are still checked but not kept.
    if (loaded.size() < kMaxEngineExceptions) loaded.push_back(std::move(entry));
  }
  if (loaded.empty()) return engine_files::Malformed();
  // The stable sort keeps duplicate words in file order and lower_bound finds the first of them,
  // so the earliest entry wins.
  std::stable_sort(loaded.begin(), loaded.end(),
                   [](const EngineException& a, const EngineException& b) { return a.word < b.word; });
  TranscriptionData().exceptions = std::move(loaded);
  return {};
}

const EngineException* FindException(std::string_view word) {
  const auto& table = TranscriptionData().exceptions;
  const auto it = std::lower_bound(table.begin(), table.end(), word,
                                   [](const EngineException& e, std::string_view w) { return e.word < w; });
  return (it != table.end() && it->word == word) ? &*it : nullptr;
}

// The phoneme names a linked word may begin with: vowels and glides.
bool BeginsWithVowel(std::string_view phoneme) {
  while (!phoneme.empty() && (phoneme.front() == '\xA8' || phoneme.front() == '>')) phoneme.remove_prefix(1);
  if (phoneme.empty()) return false;
  switch (phoneme.front()) {
    case 'a': case 'e': case 'i': case 'o': case 'u': case 'w': case 'y': case 'j':
    case 'E': case 'O': case '6': case 'I': case 'U':
      return true;
    default:
      return false;
  }
}

}  // namespace

platform::Status LoadTranscriptionData(std::string_view nrlPath, std::string_view exceptionPath) {
  // Emptied first, so a failed rules or exceptions load leaves no exceptions from an earlier load
  // in place.
  TranscriptionData().exceptions.clear();
  if (platform::Status rules = LoadNrlRules(nrlPath); !rules) return rules;
  const auto bytes = engine_files::ReadFile(exceptionPath);
  if (!bytes) return engine_files::Unreadable(exceptionPath);
  return LoadExceptions(*bytes).InFile(exceptionPath);
}

platform::Status LoadTranscriptionData(std::span<const std::uint8_t> nrlBytes,
                                       std::span<const std::uint8_t> exceptionBytes) {
  TranscriptionData().exceptions.clear();
  if (platform::Status rules = LoadNrlRules(nrlBytes); !rules) return rules;
  return LoadExceptions(exceptionBytes);
}

void ReleaseTranscriptionData() { ReleaseNrlRules(); }

void ApplyEngineException(std::string& word) {
  std::string stem = word;
  std::string suffix;
  const EngineException* found = FindException(stem);
  // Final S and M come off one at a time until a stem is found or none is left: if "CASAS" is
  // missing, "CASA" is tried with suffix "S", and a "KAZA" replacement gives "KAZAS"; inserting at
  // the front keeps the order, so "XMS" tries "XM", then "X" with suffix "MS".
  while (found == nullptr && !stem.empty() && (stem.back() == 'S' || stem.back() == 'M')) {
    suffix.insert(suffix.begin(), stem.back());
    stem.pop_back();
    if (!stem.empty()) found = FindException(stem);
  }
  if (found == nullptr) return;  // the word stays as it was
  word = found->replacement + suffix;
}

bool IsUnstressedWord(std::string_view word) {
  static constexpr std::array<std::string_view, 6> kShortWords = {"POR", "DAS", "DOS", "COM", "N\xC3O", "SIM"};
  // Counts bytes, so the empty word and every one- or two-byte word are unstressed; the listed
  // words must match exactly, in upper case.
  if (word.size() <= 2) return true;
  return std::find(kShortWords.begin(), kShortWords.end(), word) != kShortWords.end();
}

void PunctuationPauseLine(char c, std::vector<std::string>& out) {
  if (IsPassThroughMark(c) && c != ' ') out.push_back(std::string("_") + c);
}

std::vector<std::string> Transcribe(const std::vector<std::string>& codedTokens) {
  std::vector<std::string> out;
  out.reserve(codedTokens.size() * 8 + 1);
  TranscribeTokens(codedTokens, out);
  out.emplace_back("__");
  LinkWords(out);
  return out;
}

void TranscribeTokens(const std::vector<std::string>& codedTokens, std::vector<std::string>& out) {
  for (const std::string& line : codedTokens) {
    out.push_back(";" + line);
    // The first four characters are the code prefix, as in "555|"; a token of four characters or
    // fewer gives an empty word, hence a "__" and an empty line.
    std::string w = line.size() > 4 ? Cp1252UpperCase(std::string_view(line).substr(4)) : std::string();
    if (w.empty()) {
      out.emplace_back("__");
      out.emplace_back();
    } else if (IsPassThroughMark(w.front())) {
      PunctuationPauseLine(w.front(), out);
    } else {
      ApplyEngineException(w);
      // The stress is found for the word after its exception is applied.
      const int stress = IsUnstressedWord(w) ? 0 : FindStressPosition(w);
      ApplyNrlRules(w, stress, out);
    }
  }
}

void LinkWords(std::vector<std::string>& lines) {
  for (std::size_t i = 3; i + 1 < lines.size(); ++i) {
    if (lines[i].empty() || lines[i].front() != ';') continue;
    if (!BeginsWithVowel(lines[i + 1])) continue;
    // With the layout of a word block, lines[i-1] is the previous word's closing empty line and
    // lines[i-2] its last phoneme; after a punctuation or empty token, lines[i-2] is a marker or
    // pause line instead, so nothing changes. Starting at 3 leaves room for a marker, a phoneme
    // and an empty line before the first marker tested.
    std::string& last = lines[i - 2];
    if (last == "r2") {
      last = "r";
    } else if (last == "s2") {
      last = "z";
    }
  }
}

const std::vector<EngineException>& EngineExceptions() { return TranscriptionData().exceptions; }

void TranscriptionStartUp() { g_transcription.Create(); }
void TranscriptionShutDown() { g_transcription.Drop(); }

}  // namespace tts
