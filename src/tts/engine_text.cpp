// The built-in engine's text stages together, and the engine's files as the
// settings name them.
#include "tts/engine_text.h"


#include "platform/platform.h"
#include "speech/settings_lookup.h"
#include "tts/diphone_list.h"
#include "tts/engine_file_lines.h"
#include "tts/nrl_rules.h"
#include "tts/prosody.h"
#include "tts/registry_reader.h"
#include "tts/text_normalisation.h"
#include "tts/transcription.h"

namespace tts {

namespace {

std::string WithBackslash(std::string folder) {
  // An empty folder becomes a lone backslash.
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

// Quotes the path as given and adds its native form for the error text.
std::string Described(const std::string& path) { return "\"" + path + "\" (" + platform::NativePath(path) + ")"; }

// "missing" when the file cannot be read, otherwise "malformed".
std::string Problem(const std::string& path, const char* what) {
  // The file is read again only to choose the wording: a file that can be read was rejected for
  // its contents.
  const char* state = platform::ReadWholeFile(path) ? " is malformed" : " is missing or cannot be read";
  return std::string(what) + " " + Described(path) + state;
}

}  // namespace

EngineFiles EngineFilesIn(std::string folder, std::string base) {
  EngineFiles files;
  // This is the default database name; EngineFilesFromSettings overwrites it with its own.
  files.database = "br4";
  files.folder = WithBackslash(std::move(folder));
  // An empty base becomes portug, so the folder 'c:\x' gives paths such as 'c:\x\portug.nrl'.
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
    // The value's last three characters are cut to leave the folder, so a value ending
    // '\dezizede\br4' gives '...\dezizede\'. A failed read, or a value shorter than three
    // characters, uses the default folder.
    folder = ReadRegistryString(kLocalMachine, "SOFTWARE\\TCTS\\Mbrola\\databases\\BR4\\", value) && value.size() >= 3
                 ? value.substr(0, value.size() - 3)
                 : "\\quiral\\dezizede\\";
  }
  EngineFiles files = EngineFilesIn(std::move(folder), speech::LookupSetting("DEZIZEDE", "BASE"));
  files.database = std::move(database);
  return files;
}

std::string LoadEngineTextFiles(const EngineFiles& files) {
  // The transcription data and diphone list of any earlier load are released before loading again.
  ReleaseEngineTextFiles();
  if (!LoadTranscriptionData(files.rules, files.exceptions)) {
    // Both files load together; when no rules were counted the rules file is blamed, otherwise the
    // exceptions file is.
    if (NrlRuleCount() == 0) return Problem(files.rules, "the rules file");
    return Problem(files.exceptions, "the exceptions file");
  }
  if (!LoadAbbreviations(files.abbreviations)) return Problem(files.abbreviations, "the abbreviations file");
  if (!LoadProsody(files.prosody)) {
    // The prosody loader keeps its own error text, which is used instead of the
    // missing-or-malformed wording.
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
  // The coded tokens are freed before timing, since only the phoneme lines are used from here on.
  coded.clear();
  return ComputeTimings(phonemes, pitchFactor, durationFactor);
}

}  // namespace tts
