#include "builtin_engine/tarpe_voice.h"

#include "builtin_engine/tarpe_engine.h"
#include "console/pump.h"
#include "engine_text/engine_text.h"
#include "platform/module_state.h"
#include "platform/messages.h"
#include "platform/trace.h"

namespace tts {
namespace {

// Wakes a caller that waits for window messages.
void Wake() { platform::PostMessage(platform::kMsgEngineWake); }

struct VoiceState {
  bool wasPlaying = false;  // whether the last busy test found the sound playing
};

platform::ModuleState<VoiceState> g_voice{"the built-in engine's voice"};

bool& WasPlaying() { return g_voice->wasPlaying; }

}  // namespace

bool StartTarpeVoice(int /*voice*/, int rate, int pitch, const std::string& /*outputFile*/) {
  const EngineFiles files = EngineFilesFromSettings();
  // The engines' start answers yes or no; what failed is the engine's to say.
  const bool started = TtsStart(files.database, files.rules, files.exceptions, files.abbreviations, files.prosody,
                                files.diphones)
                           .ok();
  TtsSetFactors((pitch + 11) / 11.0, 0.8 - rate / 15.0);
  return started;
}

void SpeakTarpe(std::string_view text) {
  platform::TraceEngine("3", text);
  TtsSpeak(text);
  WasPlaying() = true;
  Wake();
}

// The wake-up is posted when the sound has just ended, not on every test:
// a message posted while it plays would end every message wait at once, and
// a caller waiting for the end would spin. The blocks' own done messages wake
// it while the sound plays.
bool TarpeBusy() {
  bool busy = TtsBusy();
  if (console::KeyWaiting()) {
    StopTarpe();
    busy = false;
  } else if (!busy && WasPlaying()) {
    Wake();
  }
  WasPlaying() = busy;
  return busy;
}

void StopTarpe() {
  TtsStop();
  Wake();
}

void FinishTarpeVoice() {
  while (TarpeBusy()) console::Pause(500);
  StopTarpe();
  TtsFinish();
}

void TarpeVoiceStartUp() { g_voice.Create(); }
void TarpeVoiceShutDown() { g_voice.Drop(); }

}  // namespace tts
