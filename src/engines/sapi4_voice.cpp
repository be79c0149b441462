// The SAPI 4 form over its platform service (SAPI 4 itself on Windows,
// speech-dispatcher elsewhere): engine modes are the service's voices by
// number, speed and pitch are set when not 0, and the two sinks follow the
// service's notices to answer the busy test.
#include "engines/sapi4_voice.h"

#include <algorithm>
#include <memory>

#include "console/pump.h"
#include "engines/platform_voice.h"
#include "engines/sapi4_sinks.h"
#include "platform/platform.h"

namespace engines {

namespace {

constexpr std::size_t kTextBufferBytes = 64000;  // the text and its terminating zero
constexpr std::uint16_t kPauseWhilePendingMs = 20;
constexpr std::uint16_t kStopSettleMs = 200;

struct Sapi4State {
  std::unique_ptr<platform::SpeechService> engine;
  Sapi4Counters counters;
  TtsNotifySink engineSink{counters};
  TtsBufNotifySink textSink{counters};
  std::uint32_t lastText = 0;
  // Notices of texts numbered below this belong to speech that was stopped.
  std::uint32_t liveFrom = 1;
  int voice = 1, rate = 0, pitch = 0;  // as started, for a new connection
  bool lost = false;
};

Sapi4State& State() {
  static Sapi4State state;
  return state;
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

void OnNotice(std::uintptr_t notice, std::uintptr_t text) {
  Sapi4State& s = State();
  if (!s.engine || text < s.liveFrom) return;
  DeliverToSinks(notice, s.engineSink, s.textSink);
}

void RegisterSinks() { console::SetSpeechNoticeHook(OnNotice); }

}  // namespace

namespace {

// A connection to the service with the voice, speed and pitch asked for.
std::unique_ptr<platform::SpeechService> OpenSapi4(int voice, int rate, int pitch) {
  // A number of 0 (or below, which no mode has) counts as 1; a number above
  // the count of modes selects the last.
  std::unique_ptr<platform::SpeechService> engine = platform::OpenPlatformVoice(platform::PlatformVoiceForm::Sapi4);
  bool outOfRange = false;
  if (!engine || !SelectNumberedVoice(*engine, std::max(voice, 1), AboveCount::LastVoice, outOfRange)) return nullptr;
  // Failing speed or pitch settings are ignored.
  if (rate != 0) engine->SetRate(Sapi4SpeedPercent(rate));
  if (pitch != 0) engine->SetPitch(Sapi4PitchPercent(pitch));
  return engine;
}

}  // namespace

bool StartSapi4Voice(int voice, int rate, int pitch, const std::string&) {
  Sapi4State& s = State();
  if (s.engine) FinishSapi4Voice();
  s.lost = false;
  std::unique_ptr<platform::SpeechService> engine = OpenSapi4(voice, rate, pitch);
  if (!engine) return false;
  s.engine = std::move(engine);
  s.counters = Sapi4Counters{};
  s.lastText = 0;
  s.liveFrom = 1;
  s.voice = voice;
  s.rate = rate;
  s.pitch = pitch;
  RegisterSinks();
  return true;
}

bool Sapi4Lost() { return State().lost; }

void SpeakSapi4(std::string_view text) {
  Sapi4State& s = State();
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  if (text.empty()) return;
  std::string spoken(text.substr(0, kTextBufferBytes - 1));
  // A lone digit is read as a number on its own.
  if (spoken.size() == 1 && spoken[0] >= '0' && spoken[0] <= '9') spoken += '.';
  if (!s.engine || console::KeyWaiting()) return;
  if (s.counters.pending > 0) console::Pause(kPauseWhilePendingMs);
  if (!s.engine) return;  // a close of the window during the pause ended speech
  RegisterSinks();
  platform::TraceEngine("4", spoken);
  std::uint32_t taken = s.engine->Speak(spoken);
  if (taken == 0) {
    // The service refused the text: it went away, or its connection did.
    // One new connection; when that fails too the voice is lost.
    StopSapi4();
    std::unique_ptr<platform::SpeechService> again = OpenSapi4(s.voice, s.rate, s.pitch);
    if (again) {
      s.engine = std::move(again);
      s.counters = Sapi4Counters{};
      s.liveFrom = s.lastText + 1;
      RegisterSinks();
      taken = s.engine->Speak(spoken);
    }
    if (taken == 0) {
      StopSapi4();
      FinishSapi4Voice();
      s.lost = true;
      return;
    }
  }
  s.lastText = std::max(s.lastText, taken);
}

bool Sapi4Busy(bool starting) {
  Sapi4State& s = State();
  if (s.engine && s.engine->Lost()) {
    // The service went away while speaking: what it took never ends.
    FinishSapi4Voice();
    s.lost = true;
  }
  const Sapi4Counters& c = s.counters;
  return starting ? c.pending > 0 : c.pending > 0 || c.audioActive;
}

void StopSapi4() {
  Sapi4State& s = State();
  if (s.engine && (s.counters.audioActive || s.counters.pending > 0)) {
    // Silence first, so that the key cuts the speech at once; then the
    // settling pauses, only when audio was playing.
    const bool wasAudible = s.counters.audioActive;
    s.engine->Cancel();
    s.liveFrom = s.lastText + 1;
    if (wasAudible) console::Pause(kStopSettleMs);
  }
  s.counters.audioActive = false;
  s.counters.pending = 0;
}

// Ends the voice's session, a lost one too: the loss is not carried into
// the next start or another speech session.
void FinishSapi4Voice() {
  Sapi4State& s = State();
  console::SetSpeechNoticeHook(nullptr);
  s.engine.reset();
  s.counters = Sapi4Counters{};
  s.lost = false;
}

}  // namespace engines
