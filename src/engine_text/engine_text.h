// The built-in engine's text stages run together, and where their files are:
// for the engine's speak operation, talira-say --engine-lines and the tools.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine_text/prosody.h"

namespace tts {

// Folder, base name and the five file paths of the engine.
struct EngineFiles {
  std::string database;  // "MBROLA_DB", "br4" when empty
  std::string folder;    // with a trailing backslash
  std::string base;      // "portug" when empty
  std::string rules, exceptions, abbreviations, prosody, diphones;
};

// The engine's files from section "DEZIZEDE" of the settings file: "DIR"
// (else the registry's BR4 database path without its three-letter file name,
// else "\quiral\dezizede\"), "BASE" and "MBROLA_DB".
EngineFiles EngineFilesFromSettings();
// The five paths of a folder (trailing backslash added) and base name.
EngineFiles EngineFilesIn(std::string folder, std::string base);

// Loads every file in the engine's order (rules and exceptions, abbreviations,
// prosody, diphone list), stopping at the first failure. Returns the empty
// text on success, otherwise which file failed ("portug.pro: ...").
std::string LoadEngineTextFiles(const EngineFiles& files);
// Frees what LoadEngineTextFiles loaded.
void ReleaseEngineTextFiles();

// All four stages on one text: NormalizeText, Tokenize,
// ApplyProsodyPatterns, Transcribe and ComputeTimings.
std::vector<std::string> TextToPhonemeLines(std::string_view text, double pitchFactor, double durationFactor);

// Where the clause that starts at `start` ends (0-based, exclusive): after a
// , ; : . ! or ? and the blanks that follow it (not after the period of an
// abbreviation), or, in a very long stretch without such a mark, at a blank
// between a word and one that begins with a consonant; the text's end
// otherwise. A clause never runs past 1000 characters: where the stretch has
// no such blank by then, it ends after its last blank (before a consonant if
// it can), or, with no blank at all (one endless word), right there. A last
// clause of one character stays with the one before.
std::size_t ClauseEnd(std::string_view text, std::size_t start);

// The same stages run clause by clause, so that the first lines of a long
// text come at once and the memory they take does not grow with the text:
// each call of Next gives the MBROLA lines of the next clause, and all of
// them together are exactly TextToPhonemeLines of the whole text (the stages
// look one clause ahead for the context they need), except where a stretch
// had to be cut with no boundary (see ClauseEnd). The text is not copied: it
// must outlive the calls of Next.
class ClauseStages {
 public:
  void Begin(std::string_view text, double pitchFactor, double durationFactor);
  // The lines of the next clause; false when they were the last.
  bool Next(std::vector<std::string>& lines);

 private:
  std::vector<std::string> ReadTokens();

  std::string_view text_;
  std::size_t pos_ = 0;
  bool first_ = true;
  std::vector<std::string> current_;
  std::string beforeClass_;
  std::string previousContour_;
  TokenizeState tokenizing_;
  TimingState timing_;
};

}  // namespace tts
