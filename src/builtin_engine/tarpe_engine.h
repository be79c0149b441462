// The built-in engine's core: the text stages, the synthesizer library and the
// WAV output bound together. TtsSpeak runs the stages on a text, feeds the
// phoneme lines to the library one by one and hands its samples to the WAV
// output in blocks as they come, so that playing starts early.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tts {

inline constexpr std::uint32_t kEngineRate = 16000;
inline constexpr std::size_t kScratchSamples = 16000;
inline constexpr std::size_t kPlayBlockBytes = 16000;  // a block is handed over when the next read would reach it
inline constexpr std::size_t kMinPlayBytes = 256;
inline constexpr const char* kDefaultDatabasePath = "c:\\quiral\\dezizede\\br4";
inline constexpr const char* kDatabasesKey = "SOFTWARE\\TCTS\\Mbrola\\databases\\";

// The text stages the engine runs: loading and releasing their files, and a
// text's phoneme lines clause by clause (begin, then next until it returns
// false: the lines it gave were the last). Tests put fixture stages in their
// place.
struct EngineTextStages {
  // Empty on success, otherwise what failed.
  std::string (*load)(const std::string& rules, const std::string& exceptions, const std::string& abbreviations,
                      const std::string& prosody, const std::string& diphones);
  void (*release)();
  void (*begin)(std::string_view text, double pitchFactor, double durationFactor);
  bool (*next)(std::vector<std::string>& lines);
};
const EngineTextStages& DefaultEngineTextStages();
void ReplaceEngineTextStagesForTests(const EngineTextStages& stages);

// Binds the library, opens the database and loads the engine's files, in
// this order; empty arguments take the default names.
bool TtsStart(const std::string& database, const std::string& rules, const std::string& exceptions,
              const std::string& abbreviations, const std::string& prosody, const std::string& diphones);
void TtsSetFactors(double pitchFactor, double durationFactor);
double PitchFactor();
double DurationFactor();
// Speaks a text clause by clause: each clause's lines go to the library as
// soon as they are made, so the first sound does not wait for the whole
// text. False when the library reported an error on one of its lines.
bool TtsSpeak(std::string_view text);
bool TtsBusy();
void TtsStop();
void TtsFinish();

// Back to the state at program start (unbound, factors 1.0, real stages).
void ResetTarpeEngineForTests();

}  // namespace tts
