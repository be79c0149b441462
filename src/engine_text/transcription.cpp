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

namespace tts {

namespace {

using namespace engine_chars;

struct TranscriptionState {
  std::vector<EngineException> exceptions;  // sorted by word
};

TranscriptionState& State() {
  static TranscriptionState state;
  return state;
}

// Lines of "WORD=REPLACEMENT", optionally "|" and ignored text. A line
// without "=", with an empty word or an empty replacement, or a file without
// entries or with control bytes is malformed.
bool LoadExceptions(std::span<const std::uint8_t> fileBytes) {
  if (!engine_files::LooksLikeText(fileBytes)) return false;
  std::vector<EngineException> loaded;
  for (std::string line : engine_files::SplitLines(fileBytes)) {
    if (line.size() > kMaxEngineExceptionLine) line.resize(kMaxEngineExceptionLine);
    if (engine_files::Trim(line).empty()) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    line = UpperCase(line) + "|=|";
    const std::size_t bar = line.find('|', equals + 1);
    EngineException entry{line.substr(0, equals), line.substr(equals + 1, bar - equals - 1)};
    if (entry.word.empty() || entry.replacement.empty()) return false;
    if (loaded.size() < kMaxEngineExceptions) loaded.push_back(std::move(entry));
  }
  if (loaded.empty()) return false;
  std::stable_sort(loaded.begin(), loaded.end(),
                   [](const EngineException& a, const EngineException& b) { return a.word < b.word; });
  State().exceptions = std::move(loaded);
  return true;
}

const EngineException* FindException(std::string_view word) {
  const auto& table = State().exceptions;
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

bool LoadTranscriptionData(std::string_view nrlPath, std::string_view exceptionPath) {
  State().exceptions.clear();
  if (!LoadNrlRules(nrlPath)) return false;
  const auto bytes = engine_files::ReadFile(exceptionPath);
  return bytes && LoadExceptions(*bytes);
}

bool LoadTranscriptionData(std::span<const std::uint8_t> nrlBytes, std::span<const std::uint8_t> exceptionBytes) {
  State().exceptions.clear();
  return LoadNrlRules(nrlBytes) && LoadExceptions(exceptionBytes);
}

void ReleaseTranscriptionData() { ReleaseNrlRules(); }

void ApplyEngineException(std::string& word) {
  std::string stem = word;
  std::string suffix;
  const EngineException* found = FindException(stem);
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
    std::string w = line.size() > 4 ? UpperCase(std::string_view(line).substr(4)) : std::string();
    if (w.empty()) {
      out.emplace_back("__");
      out.emplace_back();
    } else if (IsPassThroughMark(w.front())) {
      PunctuationPauseLine(w.front(), out);
    } else {
      ApplyEngineException(w);
      const int stress = IsUnstressedWord(w) ? 0 : FindStressPosition(w);
      ApplyNrlRules(w, stress, out);
    }
  }
}

void LinkWords(std::vector<std::string>& lines) {
  for (std::size_t i = 3; i + 1 < lines.size(); ++i) {
    if (lines[i].empty() || lines[i].front() != ';') continue;
    if (!BeginsWithVowel(lines[i + 1])) continue;
    std::string& last = lines[i - 2];
    if (last == "r2") {
      last = "r";
    } else if (last == "s2") {
      last = "z";
    }
  }
}

const std::vector<EngineException>& EngineExceptions() { return State().exceptions; }

void ResetTranscriptionForTests() {
  ReleaseNrlRules();
  State() = TranscriptionState{};
}

}  // namespace tts
