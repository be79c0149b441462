// The SAPI 5 and SAPI 5.4 forms: one adapter, twice. On Windows each speaks
// through its own SAPI 5 voice class, which plays its own sound. Elsewhere
// SAPI 5 stands on espeak-ng in process, whose samples this adapter plays
// through the wave output (so a key cuts them with the rest of the program's
// sound), and SAPI 5.4 on speech-dispatcher, which plays its own sound.
#include "engines/sapi5_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "console/pump.h"
#include "engines/platform_voice.h"
#include "platform/platform.h"
#include "sound/wav_output.h"

namespace engines {

namespace {

int PitchPercentOfSteps(int steps) { return static_cast<int>(std::lround(100 * std::pow(2.0, steps / 10.0))); }

constexpr int kLowestRate = -10;
constexpr int kHighestRate = 10;
constexpr int kBusyWaitSteps = 4;  // the busy test waits at most 4 x 5 ms
constexpr std::uint16_t kBusyWaitStepMs = 5;
constexpr std::uint16_t kStopPauseMs = 50;
constexpr std::uint16_t kFinishPauseMs = 300;
// A service's samples are taken once fewer than a block's wait here.
constexpr std::size_t kTakeBelowBytes = recorded::kWavBlockBytes;

class Sapi5Adapter {
 public:
  Sapi5Adapter(const char* kindLabel, platform::PlatformVoiceForm form) : kindLabel_(kindLabel), form_(form) {}

  bool Start(int voice, int rate) {
    if (voice_) Finish();
    lost_ = false;
    std::unique_ptr<platform::SpeechService> opened = Open(voice, rate);
    if (!opened) return false;
    startVoice_ = voice;
    startRate_ = rate;
    voice_ = std::move(opened);
    speaking_.clear();
    samples_.clear();
    liveFrom_ = 1;
    lastText_ = 0;
    Listen();
    return true;
  }

  void Speak(std::string_view text) {
    if (!voice_) return;
    const std::string spoken = text.empty() ? std::string(" ") : std::string(text);
    Listen();
    platform::TraceEngine(kindLabel_, spoken);
    std::uint32_t taken = voice_->Speak(spoken);
    if (taken == 0) {
      // The service refused the text: it went away, or its connection did.
      // One new connection; when that fails too the voice is lost.
      voice_->Cancel();
      std::unique_ptr<platform::SpeechService> again = Open(startVoice_, startRate_);
      if (again) {
        voice_ = std::move(again);
        speaking_.clear();
        samples_.clear();
        liveFrom_ = lastText_ + 1;
        Listen();
        taken = voice_->Speak(spoken);
      }
      if (taken == 0) {
        StopListening();
        voice_.reset();
        speaking_.clear();
        samples_.clear();
        lost_ = true;
        return;
      }
    }
    lastText_ = std::max(lastText_, taken);
    speaking_.insert(taken);
  }

  bool Busy() {
    if (voice_ && voice_->Lost()) {
      // The service went away while speaking: what it took never ends.
      StopListening();
      voice_.reset();
      speaking_.clear();
      samples_.clear();
      lost_ = true;
    }
    if (!voice_) return false;
    for (int step = 0; step < kBusyWaitSteps && Speaking(); ++step) {
      if (console::KeyWaiting()) break;  // the caller stops the speech at once
      platform::Sleep(kBusyWaitStepMs);
      console::PumpMessages();
    }
    if (!Speaking()) return false;
    platform::PostMessage(platform::kMsgEngineWake);
    return true;
  }

  void Stop() {
    if (voice_) voice_->Cancel();
    liveFrom_ = lastText_ + 1;
    speaking_.clear();
    samples_.clear();
    if (voice_ && !voice_->PlaysItself()) recorded::StopWav();
    console::Pause(kStopPauseMs);
  }

  // Ends the voice's session, a lost one too: the loss is not carried into
  // the next start or another speech session.
  void Finish() {
    while (Busy()) console::Pause(kFinishPauseMs);
    StopListening();
    voice_.reset();
    speaking_.clear();
    samples_.clear();
    lost_ = false;
  }

 bool Lost() const { return lost_; }

  bool SetPitch(int steps) {
    if (!voice_ || steps < kLowestRate || steps > kHighestRate) return false;
    return voice_->SetPitch(PitchPercentOfSteps(steps));
  }

 private:
  std::unique_ptr<platform::SpeechService> Open(int voice, int rate) {
    std::unique_ptr<platform::SpeechService> opened = platform::OpenPlatformVoice(form_);
    bool outOfRange = false;
    if (!opened || !SelectNumberedVoice(*opened, voice, AboveCount::FirstVoice, outOfRange)) return nullptr;
    // A number outside 1..count speaks with voice 1 at rate 0.
    if (outOfRange) rate = 0;
    // A rate outside the form's scale is refused: the voice keeps its own.
    if (rate >= kLowestRate && rate <= kHighestRate) opened->SetRate(Sapi5RatePercent(rate));
    return opened;
  }

  void Listen() {
    console::SetSpeechNoticeHook([this](std::uintptr_t notice, std::uintptr_t text) { OnNotice(notice, text); });
    // Samples the service hands over are fed to the wave output as its blocks
    // come back, also while the program waits for a key.
    if (voice_ && !voice_->PlaysItself()) {
      recorded::SetWavSlotFreeHook([this] {
        if (voice_) Feed();
      });
    }
  }

  void StopListening() {
    console::SetSpeechNoticeHook(nullptr);
    if (voice_ && !voice_->PlaysItself()) recorded::SetWavSlotFreeHook({});
  }

  void OnNotice(std::uintptr_t notice, std::uintptr_t text) {
    if (!voice_) return;
    switch (notice) {
      case platform::kNoticeSamples:
        Feed();
        break;
      case platform::kNoticeEnd:
      case platform::kNoticeCancel:
        if (!voice_->PlaysItself()) {
          TakeSamples();
          Feed();
        }
        speaking_.erase(static_cast<std::uint32_t>(text));
        break;
      default:
        break;
    }
  }

  void TakeSamples() {
    for (platform::SampleChunk& chunk : voice_->TakeSamples()) {
      if (chunk.text < liveFrom_) continue;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.samples.data());
      samples_.insert(samples_.end(), bytes, bytes + chunk.samples.size() * sizeof(std::int16_t));
    }
  }

  // The service makes the next piece of a long text only once what it made was
  // taken: taking only when little is left keeps what waits here small.
  void TakeSamplesWhenLow() {
    if (samples_.size() < kTakeBelowBytes) TakeSamples();
  }

  // Hands the samples to the wave output as far as its blocks are free.
  void Feed() {
    // A waiting key is about to cut the speech: nothing more is queued.
    if (feeding_ || console::KeyWaiting()) return;
    feeding_ = true;
    TakeSamplesWhenLow();
    if (!samples_.empty()) {
      if (recorded::SetWavFormat(voice_->SampleRate(), 16, 1) == 0) {
        while (!samples_.empty() && recorded::QueuedWavBlocks() < recorded::kWavSlots) {
          const std::size_t n = std::min<std::size_t>(samples_.size(), recorded::kWavBlockBytes & ~1u);
          if (!recorded::QueueWavBlock(samples_.data(), static_cast<std::uint32_t>(n))) break;
          samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(n));
        }
        TakeSamplesWhenLow();
      } else {
        samples_.clear();  // no device: the text is not heard, and nothing waits for it
      }
    }
    feeding_ = false;
  }

  bool Speaking() {
    if (!voice_) return false;
    if (voice_->PlaysItself()) return !speaking_.empty();
    Feed();
    return !speaking_.empty() || !samples_.empty() || recorded::QueuedWavBlocks() > 0;
  }

  const char* kindLabel_;
  platform::PlatformVoiceForm form_;
  std::unique_ptr<platform::SpeechService> voice_;
  std::set<std::uint32_t> speaking_;  // texts taken and not yet ended
  std::vector<std::uint8_t> samples_;  // 16-bit samples not yet handed to the wave output
  std::uint32_t lastText_ = 0;
  std::uint32_t liveFrom_ = 1;  // notices of texts below this belong to stopped speech
  bool feeding_ = false;
  int startVoice_ = 1, startRate_ = 0;  // as started, for a new connection
  bool lost_ = false;
};

Sapi5Adapter& Sapi5() {
  static Sapi5Adapter adapter("5", platform::PlatformVoiceForm::Sapi5);
  return adapter;
}

Sapi5Adapter& Sapi54() {
  static Sapi5Adapter adapter("54", platform::PlatformVoiceForm::Sapi54);
  return adapter;
}

}  // namespace

bool StartSapi5Voice(int voice, int rate, int, const std::string&) { return Sapi5().Start(voice, rate); }
void SpeakSapi5(std::string_view text) { Sapi5().Speak(text); }
bool Sapi5Busy() { return Sapi5().Busy(); }
void StopSapi5() { Sapi5().Stop(); }
void FinishSapi5Voice() { Sapi5().Finish(); }

bool StartSapi54Voice(int voice, int rate, int, const std::string&) { return Sapi54().Start(voice, rate); }
void SpeakSapi54(std::string_view text) { Sapi54().Speak(text); }
bool Sapi54Busy() { return Sapi54().Busy(); }
void StopSapi54() { Sapi54().Stop(); }
void FinishSapi54Voice() { Sapi54().Finish(); }
bool Sapi5Lost() { return Sapi5().Lost(); }
bool SetSapi5FormPitch(int kind, int steps) { return (kind == 54 ? Sapi54() : Sapi5()).SetPitch(steps); }
bool Sapi54Lost() { return Sapi54().Lost(); }

}  // namespace engines
