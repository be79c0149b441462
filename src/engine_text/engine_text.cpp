// The built-in engine's text stages together, and the engine's files as the
// settings name them.
#include "engine_text/engine_text.h"


#include "engine_text/diphone_list.h"
#include "engine_text/engine_characters.h"
#include "engine_text/engine_file_lines.h"
#include "engine_text/nrl_rules.h"
#include "engine_text/prosody.h"
#include "engine_text/registry_reader.h"
#include "engine_text/text_normalisation.h"
#include "engine_text/transcription.h"
#include "platform/platform.h"
#include "settings/settings_lookup.h"

namespace tts {

namespace {

std::string WithBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

std::string Described(const std::string& path) { return "\"" + path + "\" (" + platform::NativePath(path) + ")"; }

// "missing" when the file cannot be read, otherwise "malformed".
std::string Problem(const std::string& path, const char* what) {
  const char* state = platform::ReadWholeFile(path) ? " is malformed" : " is missing or cannot be read";
  return std::string(what) + " " + Described(path) + state;
}

}  // namespace

EngineFiles EngineFilesIn(std::string folder, std::string base) {
  EngineFiles files;
  files.database = "br4";
  files.folder = WithBackslash(std::move(folder));
  files.base = base.empty() ? "portug" : std::move(base);
  const std::string stem = files.folder + files.base;
  files.rules = stem + ".nrl";
  files.exceptions = stem + ".exc";
  files.abbreviations = stem + ".abr";
  files.prosody = stem + ".pro";
  files.diphones = stem + ".dfn";
  return files;
}

EngineFiles EngineFilesFromSettings() {
  std::string database = speech::LookupSetting("DEZIZEDE", "MBROLA_DB");
  if (database.empty()) database = "br4";
  std::string folder = speech::LookupSetting("DEZIZEDE", "DIR");
  if (folder.empty()) {
    // The registry names the BR4 database file, whose name has three letters.
    std::string value;
    folder = ReadRegistryString(kLocalMachine, "SOFTWARE\\TCTS\\Mbrola\\databases\\BR4\\", value) && value.size() >= 3
                 ? value.substr(0, value.size() - 3)
                 : "\\quiral\\dezizede\\";
  }
  EngineFiles files = EngineFilesIn(std::move(folder), speech::LookupSetting("DEZIZEDE", "BASE"));
  files.database = std::move(database);
  return files;
}

std::string LoadEngineTextFiles(const EngineFiles& files) {
  ReleaseEngineTextFiles();
  if (!LoadTranscriptionData(files.rules, files.exceptions)) {
    if (NrlRuleCount() == 0) return Problem(files.rules, "the rules file");
    return Problem(files.exceptions, "the exceptions file");
  }
  if (!LoadAbbreviations(files.abbreviations)) return Problem(files.abbreviations, "the abbreviations file");
  if (!LoadProsody(files.prosody)) {
    return "the prosody file " + Described(files.prosody) + ": " + LastProsodyError();
  }
  if (!LoadDiphoneList(files.diphones)) return Problem(files.diphones, "the diphone list");
  return {};
}

void ReleaseEngineTextFiles() {
  ReleaseTranscriptionData();
  ReleaseDiphoneList();
}

std::vector<std::string> TextToPhonemeLines(std::string_view text, double pitchFactor, double durationFactor) {
  const std::string normalised = NormalizeText(text);
  std::vector<std::string> coded = ApplyProsodyPatterns(Tokenize(normalised), true);
  const std::vector<std::string> phonemes = Transcribe(coded);
  coded.clear();
  return ComputeTimings(phonemes, pitchFactor, durationFactor);
}

}  // namespace tts

namespace tts {

namespace {

// A clause with no mark is cut at a word boundary past this many characters.
constexpr std::size_t kLongestClause = 400;
// No clause is longer than this: a stretch where no such boundary comes (one
// endless word, digits, signs, words in capitals) is cut all the same, so
// that the stages never hold more than a bounded piece of the text.
constexpr std::size_t kHardLongestClause = 1000;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A letter that starts a word with a consonant sound: nothing in the word
// before it can be linked to it.
bool StartsWithConsonant(char c) {
  const char u = engine_chars::ToUpper(c);
  return engine_chars::IsConsonant(c) && u != 'H' && u != 'Y' && u != 'W';
}

bool IsLowerLetter(char c) { return engine_chars::IsWordLetter(c) && engine_chars::ToLower(c) == c; }

// The period of "Sr." or "p." before a blank belongs to the abbreviation.
bool EndsAbbreviation(std::string_view text, std::size_t period) {
  std::size_t start = period;
  while (start > 0 && engine_chars::IsWordLetter(text[start - 1])) --start;
  return start < period && !FindAbbreviation(text.substr(start, period - start)).empty();
}

}  // namespace

std::size_t ClauseEnd(std::string_view text, std::size_t start) {
  std::size_t end = text.size();
  // Past kLongestClause: after the last blank, and after the last blank
  // before a word beginning with a consonant (nothing links across it).
  std::size_t afterBlank = 0;
  std::size_t beforeConsonant = 0;
  for (std::size_t i = start; i + 1 < text.size(); ++i) {
    if (i - start >= kHardLongestClause) {
      end = beforeConsonant != 0 ? beforeConsonant : afterBlank != 0 ? afterBlank : i;
      break;
    }
    const char c = text[i];
    const bool mark = c == ',' || c == ';' || c == ':' || c == '.' || c == '!' || c == '?';
    if (mark && IsBlank(text[i + 1]) && !(c == '.' && EndsAbbreviation(text, i))) {
      end = i + 1;
      while (end < text.size() && IsBlank(text[end])) ++end;
      break;
    }
    if (i - start < kLongestClause || !IsBlank(c)) continue;
    afterBlank = i + 1;
    if (StartsWithConsonant(text[i + 1])) beforeConsonant = i + 1;
    // Between two words in lower case ("Luís XIV" is read together), the
    // second beginning with a consonant (nothing links across).
    if (c == ' ' && i > start && IsLowerLetter(text[i - 1]) && IsLowerLetter(text[i + 1]) &&
        StartsWithConsonant(text[i + 1])) {
      end = i + 1;
      break;
    }
  }
  return text.size() - end == 1 ? text.size() : end;
}

void ClauseStages::Begin(std::string_view text, double pitchFactor, double durationFactor) {
  text_ = text;
  pos_ = 0;
  first_ = true;
  beforeClass_.clear();
  previousContour_.clear();
  tokenizing_ = TokenizeState{};
  timing_ = TimingState{};
  timing_.pitchFactor = pitchFactor;
  timing_.durationFactor = durationFactor;
  current_ = ReadTokens();
}

std::vector<std::string> ClauseStages::ReadTokens() {
  while (first_ || pos_ < text_.size()) {
    const std::size_t end = ClauseEnd(text_, pos_);
    std::vector<std::string> tokens = Tokenize(NormalizeText(text_.substr(pos_, end - pos_)), tokenizing_);
    pos_ = end;
    if (!first_) tokens.erase(tokens.begin());  // the boundary that opens the text opens it once
    first_ = false;
    if (!tokens.empty()) return tokens;
  }
  return {};
}

bool ClauseStages::Next(std::vector<std::string>& lines) {
  lines.clear();
  if (current_.empty()) return false;
  std::vector<std::string> next = ReadTokens();
  const bool last = next.empty();
  const std::string after = last ? std::string() : std::string(TokenClass(next.front()));
  const std::vector<std::string> coded = ApplyProsodyPatterns(current_, true, beforeClass_, after, previousContour_);
  beforeClass_ = std::string(TokenClass(current_.back()));
  std::vector<std::string> phonemes;
  phonemes.reserve(coded.size() * 8 + 1);
  TranscribeTokens(coded, phonemes);
  if (last) phonemes.emplace_back("__");
  LinkWords(phonemes);
  lines = ComputeTimings(phonemes, timing_);
  current_ = std::move(next);
  return !last;
}

}  // namespace tts
