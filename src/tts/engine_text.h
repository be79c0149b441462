// The built-in engine's text stages run together, and where their files are:
// for the engine's speak operation, talira-say --engine-lines and the tools.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

}  // namespace tts
