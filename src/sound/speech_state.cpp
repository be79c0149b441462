#include "sound/speech_state.h"

#include "platform/module_state.h"
#include "platform/drive_c.h"
#include "platform/process.h"
#include "settings/settings_lookup.h"

namespace speech {

namespace {

platform::ModuleState<SpeechState> g_speech{"the speech front end"};

// A small generator with a fixed seed: the click is noise, but the same noise
// in every run, so that it always sounds alike.
class ClickNoise {
 public:
  std::uint32_t Next() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return seed_;
  }
  // Uniform in 0 .. bound - 1 (rejection keeps the values unbiased).
  std::uint32_t Below(std::uint32_t bound) {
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


}  // namespace

SpeechState& State() { return *g_speech; }

std::array<std::uint8_t, kClickSamples> BuildClickSamples() {
  std::array<std::uint8_t, kClickSamples> samples{};
  ClickNoise noise;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = i < 64 ? static_cast<std::uint8_t>(128 + noise.Below(60)) : 128;
  }
  return samples;
}

void SpeechModuleStartUp() {
  if (!g_speech.Create()) return;
  platform::InitComponentLibrary();
  SpeechState& state = *g_speech;
  const auto samples = BuildClickSamples();
  for (std::size_t i = 0; i < samples.size(); ++i) state.click[kWavHeaderSize + i] = samples[i];
  SetStartFolder(StartFolderNow());
}

void SpeechModuleShutDown() {
  if (!g_speech.Started()) return;
  SetStartFolder({});
  g_speech.Drop();
}

bool SpeechModuleStarted() { return g_speech.Started(); }

std::string WithTrailingBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder.push_back('\\');
  return folder;
}

}  // namespace speech
