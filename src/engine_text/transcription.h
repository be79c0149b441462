// Phonetic transcription, the third stage of the built-in engine: coded
// tokens ("555|word") to phoneme lines, with the engine's own exceptions
// ("portug.exc"), the stress position and the rules of "portug.nrl".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tts {

inline constexpr std::size_t kMaxEngineExceptions = 15000;
inline constexpr std::size_t kMaxEngineExceptionLine = 255;

// A word of the engine's exception file and its replacement, both upper case.
struct EngineException {
  std::string word;
  std::string replacement;
};

// Empties the exceptions, loads the rules, then (only when that worked) the
// exceptions. False when either file cannot be read.
bool LoadTranscriptionData(std::string_view nrlPath, std::string_view exceptionPath);
// The same from the files' bytes.
bool LoadTranscriptionData(std::span<const std::uint8_t> nrlBytes, std::span<const std::uint8_t> exceptionBytes);
// Frees the rules (the exceptions stay until the next load).
void ReleaseTranscriptionData();

// The phoneme lines of a coded token list (see the file comment of
// prosody.h): a ";" marker line per token, its phonemes and an empty line per
// word, "_," and the like for punctuation, "__" for a sentence boundary and a
// last "__".
std::vector<std::string> Transcribe(const std::vector<std::string>& codedTokens);
// The marker, phoneme and pause lines of the tokens, appended to out, without
// the closing "__" and the linking pass that Transcribe adds.
void TranscribeTokens(const std::vector<std::string>& codedTokens, std::vector<std::string>& out);

// Replaces an upper-case word by its exception; a final S or M not found is
// taken off, looked up again and put back.
void ApplyEngineException(std::string& word);

// Words of at most two characters and a few short function words.
bool IsUnstressedWord(std::string_view word);

// Appends "_" and the character for ! ( ) , . : ; ? (nothing for others).
void PunctuationPauseLine(char c, std::vector<std::string>& out);

// A word-final r2 / s2 before a word that begins with a vowel becomes r / z.
void LinkWords(std::vector<std::string>& lines);

// Inspection and reset, for tests.
const std::vector<EngineException>& EngineExceptions();
void ResetTranscriptionForTests();

}  // namespace tts
