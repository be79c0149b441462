// Prosody of the built-in engine, driven by "portug.pro": before
// transcription the normalised text is cut into tokens, each with a class
// ("[XX]word", "[,,],", "[--]" for a sentence boundary), and each token gets
// a three-digit pitch contour from its own class and its neighbours'
// ("555|word"); after transcription the phoneme lines become timed MBROLA
// lines ("a 116 80 115": name, milliseconds, at most one pitch point).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tts {

inline constexpr std::size_t kMaxDurations = 100;
inline constexpr std::size_t kMaxKeyWords = 1000;
inline constexpr std::size_t kMaxProsodyPatterns = 300;
inline constexpr int kDefaultHertz = 230;

struct DurationEntry {
  std::string name;  // at most 2 characters
  int milliseconds = 0;
};

struct TChave {
  std::string key;    // upper case
  std::string klass;  // at most 2 characters
};

struct TProsodia {
  std::string previous;  // each at most 3 characters; empty matches anything
  std::string current;
  std::string next;
  std::string contour;
};

// Loads the three sections of the prosody file. Every failure shows its
// message in the platform's message box (and speaks it) and returns false.
bool LoadProsody(std::string_view path);
bool LoadProsody(std::span<const std::uint8_t> fileBytes);

// The token list of a normalised text.
std::vector<std::string> Tokenize(std::string_view text);
// Where Tokenize stands in the sentence, carried from one stretch of a longer
// text to the next so that a question's mark gets the same class as in one
// piece.
struct TokenizeState {
  int wordsInSentence = 0;
  bool questionWord = false;  // the sentence opens with a question word
  bool afterPreposition = false;  // the last word was a preposition
};
// The token list of a stretch of a longer normalised text.
std::vector<std::string> Tokenize(std::string_view text, TokenizeState& state);
// The next token at pos (0-based), moving pos past it; empty at the end.
std::string NextToken(std::string_view text, std::size_t& pos);
// The class of a word in the key-word table, or the empty text.
std::string KeyClass(std::string_view word);

// The coded token list ("contour|text" lines) of a token list.
std::vector<std::string> ApplyProsodyPatterns(const std::vector<std::string>& tokens, bool usePatterns);
// The same for a stretch of a longer token list: `before` and `after` are the
// classes of the tokens around it (empty at the list's ends), and
// previousContour carries the last contour from one stretch to the next.
std::vector<std::string> ApplyProsodyPatterns(const std::vector<std::string>& tokens, bool usePatterns,
                                              const std::string& before, const std::string& after,
                                              std::string& previousContour);
// "[XX]word" and the like: the class, two characters from the second.
std::string_view TokenClass(std::string_view token);

// What ComputeTimings carries from one line to the next, so that a long
// list can be timed in stretches.
struct TimingState {
  std::string previous = "_";
  std::string current;
  int factor = 100;
  std::string contour = "555";
  std::size_t wordLength = 0;
  int wordState = 0;
  double pitchFactor = 1.0;
  double durationFactor = 1.0;
};

// The MBROLA lines of a phoneme list, including the ";" marker lines and the
// empty lines that end words.
std::vector<std::string> ComputeTimings(const std::vector<std::string>& phonemes, double pitchFactor,
                                        double durationFactor);
std::vector<std::string> ComputeTimings(const std::vector<std::string>& phonemes, TimingState& state);

// The duration of a phoneme name in milliseconds; 100 when not listed.
int DurationOf(std::string_view name);

// The message of the last failed LoadProsody (empty after a good one).
const std::string& LastProsodyError();

// Inspection and reset, for tests.
int Hertz();
const std::array<int, 10>& ContourLevels();
const std::vector<DurationEntry>& Durations();
const std::vector<TChave>& KeyWords();
const std::vector<TProsodia>& ProsodyPatterns();
void ResetProsodyForTests();

}  // namespace tts
