/*
 * Builds and plays short sounds through the wave output: WAV headers for in-memory buffers,
 * recorded files picked by folder rules, the generated beep, the stored click and telephone tones.
 * Each playing call first passes AwaitPendingSpeech, so a recording never overlaps text still
 * spoken by an external engine. Waits loop on SpeechBusy, which stops all speech as soon as a key
 * is queued; StopSpeech then posts a message to wake any message wait.
 */
#include "sound/speech_prompts.h"

#include <array>
#include <vector>

#include "console/pump.h"
#include "platform/platform.h"
#include "sound/speech_state.h"
#include "sound/wav_output.h"

namespace speech {

namespace {

constexpr std::uint32_t kRecordedRate = 11025;
// About 46 ms at 11025 Hz.
constexpr std::size_t kBeepSamples = 512;

void PutLe16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutTag(std::span<std::uint8_t> out, std::size_t at, const char (&tag)[5]) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(tag[i]);
}

// Restores a wave output switch when the sound that needed it off is done.
class SwitchOff {
 public:
  SwitchOff(bool (*get)(), void (*set)(bool)) : set_(set), saved_(get()) { set_(false); }
  ~SwitchOff() { set_(saved_); }
  SwitchOff(const SwitchOff&) = delete;
  SwitchOff& operator=(const SwitchOff&) = delete;

 private:
  void (*set_)(bool);
  bool saved_;
};

// With no engine handed over, the engine counts as silent.
bool ExternalEngineBusy() {
  const ExternalEngine& engine = State().engine;
  return engine.busy != nullptr && engine.busy();
}

void StopExternalEngine() {
  const ExternalEngine& engine = State().engine;
  if (engine.stop != nullptr) engine.stop();
}

}  // namespace

void UseExternalEngine(bool (*busy)(), void (*stop)()) { State().engine = {busy, stop}; }

bool FillWavHeader(std::span<std::uint8_t> header, std::uint32_t dataLength,
                   std::uint32_t sampleRate, std::uint16_t bitsPerSample, std::uint16_t channels) {
  if (header.size() < kWavHeaderSize) return false;
  PutTag(header, 0, "RIFF");
  // The RIFF size counts everything after its first 8 bytes: the data plus the 36 remaining header
  // bytes.
  PutLe32(header, 4, dataLength + 36);
  PutTag(header, 8, "WAVE");
  PutTag(header, 12, "fmt ");
  PutLe32(header, 16, 16);
  PutLe16(header, 20, 1);
  PutLe16(header, 22, channels);
  PutLe32(header, 24, sampleRate);
  // The byte rate: for 11025 Hz, 8-bit mono, this is 11025 bytes per second.
  PutLe32(header, 28, sampleRate * channels * (bitsPerSample / 8u));
  PutLe16(header, 32, 1);
  PutLe16(header, 34, bitsPerSample);
  PutTag(header, 36, "data");
  PutLe32(header, 40, dataLength);
  return true;
}

bool SpeechBusy() {
  // The key is only looked at, not read, so it stays queued for the caller.
  if (console::KeyWaiting()) {
    StopSpeech();
    return false;
  }
  // The engine's state counts only while free text goes to an external engine.
  if (State().usingSpeechEngine) return recorded::WavPlaying() || ExternalEngineBusy();
  return recorded::WavPlaying();
}

void WaitWhileSpeechBusy() {
  while (SpeechBusy()) platform::WaitMessage();
}

void AwaitPendingSpeech() {
  SpeechState& state = State();
  // The flag starts as true, so the first recording after start-up also waits once.
  if (!state.awaitPending) return;
  WaitWhileSpeechBusy();
  state.awaitPending = false;
}

void StopSpeech(bool silenceDevice) {
  SpeechState& state = State();
  if (silenceDevice) {
    recorded::StopWav();
  } else {
    recorded::FinishWav();
  }
  state.stopRequested = true;
  // The built-in engine kind is stopped even when it does not report itself busy.
  if (state.usingSpeechEngine &&
      (ExternalEngineBusy() || state.selectedEngineKind == kEngineKindBuiltIn)) {
    StopExternalEngine();
  }
  platform::PostMessage(platform::kMsgSpeechStopped);
}

std::string CharacterFile(std::uint8_t code) {
  // The code is written in decimal. For example, 'A' (65) gives "_65.wav".
  return State().lettersFolder + "_" + std::to_string(code) + ".wav";
}

std::string PromptFile(std::string_view name) {
  const SpeechState& state = State();
  const std::string& folder =
      (!name.empty() && name.front() == '_') ? state.lettersFolder : state.promptFolder;
  return folder + std::string(name) + ".wav";
}

std::string DtmfFile(char key) {
  return State().lettersFolder + "dtmf_" + std::string(1, key) + ".wav";
}

void SpeakChar(std::uint8_t code) {
  AwaitPendingSpeech();
  recorded::PlayWavFile(CharacterFile(code));
}

void PlayPrompt(std::string_view name) {
  AwaitPendingSpeech();
  recorded::PlayWavFile(PromptFile(name));
}

void PlayBufferAndWait(std::span<std::uint8_t> sound) {
  AwaitPendingSpeech();
  recorded::PlayWavBuffer(sound);
  WaitWhileSpeechBusy();
}

void PlayClick() {
  AwaitPendingSpeech();
  // Shortening is switched off for the click and restored when the function returns.
  const SwitchOff plain(&recorded::ShortenSpeech, &recorded::SetShortenSpeech);
  std::span<std::uint8_t> click(State().click);
  // The header is written on every call into the stored click buffer, in front of samples filled
  // at start-up.
  FillWavHeader(click, kClickSamples, kRecordedRate, 8, 1);
  recorded::PlayWavBuffer(click);
  WaitWhileSpeechBusy();
}

void PlayBeep() {
  AwaitPendingSpeech();
  // The beep marks a refused key: what was typed ahead of it is dropped.
  while (console::KeyWaiting()) console::GetKey();
  // One period lasts 8 samples: 11025 / 8 gives a tone of about 1378 Hz, with all values at or
  // below the 128 midpoint.
  static constexpr std::array<std::uint8_t, 8> kCycle = {128, 112, 96, 80, 64, 80, 96, 112};
  std::vector<std::uint8_t> beep(kWavHeaderSize + kBeepSamples);
  for (std::size_t i = 0; i < kBeepSamples; ++i) beep[kWavHeaderSize + i] = kCycle[i % 8];
  // The beep ends on the midpoint, the level of silence.
  beep[kWavHeaderSize + kBeepSamples - 1] = 128;
  FillWavHeader(beep, kBeepSamples, kRecordedRate, 8, 1);
  recorded::PlayWavBuffer(beep);
  WaitWhileSpeechBusy();
}

std::uint8_t ReadKeySpoken() {
  const std::uint8_t key = console::GetKey();
  // The speech still running is cut before the key is spoken.
  StopSpeech();
  SpeakChar(key);
  return key;
}

void PlayDtmfDigits(std::string_view text) {
  // The RaisedRate switch is off while the tones play, and restored afterwards.
  const SwitchOff plain(&recorded::RaisedRate, &recorded::SetRaisedRate);
  for (const char raw : text) {
    const char c = (raw >= 'a' && raw <= 'z') ? static_cast<char>(raw - 32) : raw;
    if ((c >= '0' && c <= '9') || c == '#' || c == '*') {
      // The file for '*' is named with 'X': "dtmf_X.wav".
      recorded::PlayWavFile(DtmfFile(c == '*' ? 'X' : c));
      WaitWhileSpeechBusy();
      // Each tone is followed by a 100 ms gap.
      console::Pause(100);
    } else if (c == ',') {
      console::Pause(1000);
    }
  }
}

}  // namespace speech
