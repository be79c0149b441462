#include "builtin_engine/tarpe_voice.h"

#include "builtin_engine/tarpe_engine.h"
#include "console/pump.h"
#include "engine_text/engine_text.h"
#include "platform/platform.h"

namespace tts {
namespace {

// Wakes a caller that waits for window messages.
void Wake() { platform::PostMessage(platform::kMsgEngineWake); }

// Whether the last busy test found the sound playing.
bool& WasPlaying() {
  static bool playing = false;
  return playing;
}

}  // namespace

bool StartTarpeVoice(int /*voice*/, int rate, int pitch, const std::string& /*outputFile*/) {
  const EngineFiles files = EngineFilesFromSettings();
  const bool started = TtsStart(files.database, files.rules, files.exceptions, files.abbreviations, files.prosody,
                                files.diphones);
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

}  // namespace tts
