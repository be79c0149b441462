/*
 * Keeps the one speech state inside a function-local module object, together with a start-up
 * counter. Start-up and shut-down calls pair up: only the first start-up resets the state and sets
 * the start folder, and only the matching last shut-down clears the folders. Resetting the state
 * also copies in the click samples, made by a fixed-seed generator so they come out the same every
 * time.
 */
#include "sound/speech_state.h"

#include "platform/platform.h"
#include "settings/settings_lookup.h"

namespace speech {

namespace {

struct SpeechModule {
  SpeechState state;
  int startUps = 0;
};

SpeechModule& Module() {
  static SpeechModule module;
  return module;
}

// A small generator with a fixed seed: the click is noise, but the same noise
// in every run, so that it always sounds alike.
class ClickNoise {
 public:
  // A xorshift step with shifts 13, 17 and 5. A nonzero seed never turns to zero.
  std::uint32_t Next() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return seed_;
  }
  // Uniform in 0 .. bound - 1 (rejection keeps the values unbiased).
  std::uint32_t Below(std::uint32_t bound) {
    // The limit is the largest multiple of bound within the 32-bit range. For a bound of 60,
    // UINT32_MAX % 60 is 15, so the top 15 values are drawn again.
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    std::uint32_t value = Next();
    while (value >= limit) value = Next();
    return value % bound;
  }

 private:
  std::uint32_t seed_ = 0x2545F491u;
};

std::string StartFolderNow() {
  std::string folder = platform::CurrentDirectory();
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

void FreshState(SpeechState& state) {
  // Only the samples are copied, behind the space kept for the header; PlayClick writes the
  // header.
  state = SpeechState{};
  const auto samples = BuildClickSamples();
  for (std::size_t i = 0; i < samples.size(); ++i) state.click[kWavHeaderSize + i] = samples[i];
}

}  // namespace

SpeechState& State() { return Module().state; }

std::array<std::uint8_t, kClickSamples> BuildClickSamples() {
  std::array<std::uint8_t, kClickSamples> samples{};
  ClickNoise noise;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The first 64 samples are noise in 128 to 187, at or above the midpoint; the rest are silence
    // at 128.
    samples[i] = i < 64 ? static_cast<std::uint8_t>(128 + noise.Below(60)) : 128;
  }
  return samples;
}

void SpeechModuleStartUp() {
  SpeechModule& module = Module();
  // The counter is incremented in any case, so only the call that finds it at 0 does the work.
  if (module.startUps++ > 0) return;
  platform::InitComponentLibrary();
  FreshState(module.state);
  SetStartFolder(StartFolderNow());
}

void SpeechModuleShutDown() {
  SpeechModule& module = Module();
  // A shut-down without a start-up does nothing. Only the folders are cleared; the other fields
  // keep their values.
  if (module.startUps == 0 || --module.startUps > 0) return;
  SetStartFolder({});
  module.state.promptFolder.clear();
  module.state.lettersFolder.clear();
  module.state.engineOutputFile.clear();
}

bool SpeechModuleStarted() { return Module().startUps > 0; }

void ResetSpeechStateForTests() {
  SpeechModule& module = Module();
  FreshState(module.state);
  SetStartFolder(StartFolderNow());
  // The counter is set as if the module had been started once.
  module.startUps = 1;
}

std::string WithTrailingBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder.push_back('\\');
  return folder;
}

}  // namespace speech
