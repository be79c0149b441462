// The diphone concatenation synthesizer: speaks the phonetic text of the
// letter-to-sound translator by gluing recorded diphones of a voice database
// (an index ".IND" of 15-byte records and a sample file ".DIF", 11025 Hz
// 8-bit mono) into one output buffer played through the wave output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace recorded {

inline constexpr std::size_t kDiphoneRecordSize = 15;
inline constexpr std::size_t kDiphoneNameMax = 8;
inline constexpr std::size_t kDatabaseNameMax = 8;
inline constexpr std::size_t kSpeechBufferBytes = 64000;
inline constexpr std::size_t kSpeechHeaderBytes = 44;
// The most samples one part of speech holds.
inline constexpr std::size_t kSpeechPartSamples = kSpeechBufferBytes - kSpeechHeaderBytes;
inline constexpr std::size_t kMaxFolderLength = 79;
inline constexpr std::size_t kMaxPhoneticToken = 40;
inline constexpr std::size_t kMaxPhoneticPiece = 12;
inline constexpr std::size_t kMaxDiphoneKey = 12;
inline constexpr std::size_t kNoiseSamples = 300;
inline constexpr std::size_t kSilenceStep = 100;
// The longest word gap: one part of speech (about 5.8 s); larger settings are cut to it.
inline constexpr std::int32_t kMaxWordGap = 63900;
// Samples (4 ms) over which a diphone cut short fades to silence.
inline constexpr std::size_t kCutFadeSamples = 44;

// One record of the index file.
struct DiphoneRecord {
  std::string name;  // upper-case key, at most 8 characters
  std::uint16_t length = 0;  // samples
  std::uint32_t offset = 0;  // position of the first sample in the .DIF file
};

// The records of an index file's bytes: size div 15 records; a name length
// above 8 is taken as 8.
std::vector<DiphoneRecord> ParseDiphoneIndex(std::span<const std::uint8_t> bytes);

// The order of the index: length-prefixed byte strings (a prefix comes first).
bool DiphoneNameLess(std::string_view a, std::string_view b);

// ---- module life --------------------------------------------------------------
// Start-up creates the state with its start values: database "DIFONES2",
// timing (400, 0, 100, off, off); shut-down drops it with the voice, the
// sample file and the output buffer.
void DiphoneSynthStartUp();
void DiphoneSynthShutDown();

// Loads the voice, the letter rules "regras.rgr" and the exceptions
// "portug.exc" of the diphone folder, and reserves the output buffer.
// 0: ready; 1: the voice was not loaded; 2: a letter-rule file was not loaded.
int StartDiphoneSynth();
// Releases the buffer, the letter rules, the sample file and the index.
void StopDiphoneSynth();
bool DiphoneSynthReady();
// How the last start ended: success, or what went wrong (its cause naming
// the folder or file, which the error also carries, with a VoiceStartFailure
// as its kind and the system's error number when a file could not be read).
const platform::Status& DiphoneStartStatus();
enum class VoiceStartFailure {
  kOther = 0,         // the cause says it (a damaged index)
  kNoDatabaseName,    // the settings name no voice database
  kLettersFolder,     // the letters folder (the error's file) does not exist
  kDiphoneFolder,     // the diphone folder does not exist
  kUnreadable,        // the error's file could not be read (systemError)
};

// ---- settings -------------------------------------------------------------------
// Cut, minimum and word gap in samples (negative values count as 0, a word gap
// above kMaxWordGap as kMaxWordGap), and the wave output's ShortenSpeech and
// RaisedRate switches.
void SetDiphoneTiming(std::int32_t cut, std::int32_t minimum, std::int32_t wordGap,
                      bool shortenSpeech, bool raisedRate);
struct DiphoneTiming {
  std::int32_t cut = 400;
  std::int32_t minimum = 0;
  std::int32_t wordGap = 100;
};
DiphoneTiming CurrentDiphoneTiming();

// The database name (cut to 8 characters), as the speech start-up sets it.
void SetDiphoneDatabaseName(std::string_view name);
const std::string& DiphoneDatabaseName();

// The recorded letters and number pieces' folder as the settings file
// "TALIRA.INI" gives it (section "TRADUTOR", key "DIRLETRAS", no backslash
// added), read into a buffer of bufferSize bytes: the synthesizer reads it
// with kMaxFolderLength + 1, the speech start-up with the 255 of its settings.
// (The synthesizer alone reads "DIRDIFONES", the voice database's folder.)
std::string LettersFolderSetting(std::size_t bufferSize = kMaxFolderLength + 1);

std::size_t DiphoneRecordCount();

// ---- speaking -------------------------------------------------------------------
// Speaks a phonetic text; returns when its last part has been played (or cut).
// With spellPunctuation the tokens "_," "_." "_:" "_;" are played as recorded
// characters instead of pauses.
void SpeakPhonetic(std::string_view phonetic, bool spellPunctuation);

// ---- observation, for tests and tools ----------------------------------------
struct SynthEvent {
  enum class Kind { Diphone, Letter, Noise, Silence };
  Kind kind = Kind::Diphone;
  std::string key;            // Diphone, Letter: the key found
  std::size_t samples = 0;    // samples appended
  bool operator==(const SynthEvent&) const = default;
};
// While set, every sound appended to the output buffer is also described here.
void SetSynthTrace(std::vector<SynthEvent>* trace);

}  // namespace recorded
