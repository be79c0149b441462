// Speaks through one platform voice on the real backend and prints, in wall
// clock milliseconds, when each step happened, for run_voices_test.sh to set
// against the recording of the sound:
//   voice_probe KIND SHORT_TEXT LONG_TEXT CUT_AFTER_MS
// prints "start", "ready", "speak", "end", "speak-long", "key", "silent"
// lines with their times, or "failed" when the voice cannot start (exit 1).
//   voice_probe KIND --lose TEXT GONE_FILE
// speaks TEXT ("spoken"), waits until GONE_FILE exists (the test has stopped
// the voice's service by then), speaks TEXT again ("speak-again") and prints
// "fallback" once the diphone synthesizer has said the loss and the text,
// then "silent" when all was said (exit 3 when the voice was not replaced).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "recorded/diphone_synth.h"
#include "sound/speech_prompts.h"
#include "sound/speech_state.h"
#include "sound/wav_output.h"
#include "speech/engine_dispatch.h"
#include "speech/speak_text.h"

namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void Mark(const char* what) {
  std::printf("%s %lld\n", what, NowMs());
  std::fflush(stdout);
}

// Waits in the message wait as the program does, for at most ms.
void WaitFor(int ms) {
  const long long until = NowMs() + ms;
  while (NowMs() < until) {
    console::Pause(10);
  }
}

}  // namespace

// The voice's service goes away between two texts.
int LoseService(int kind, const std::string& text, const std::string& goneFile) {
  speech::SpeechState& state = speech::State();
  if (recorded::StartDiphoneSynth() != 0) {
    Mark("no-diphones");
    return 1;
  }
  state.usingSpeechEngine = speech::EngineStart(1, 0, 0, "", kind);
  state.selectedEngineKind = kind;
  if (!state.usingSpeechEngine) {
    Mark("failed");
    return 1;
  }
  speech::SpeakText(text);
  speech::WaitWhileSpeechBusy();
  Mark("spoken");
  while (!std::filesystem::exists(goneFile)) WaitFor(20);
  Mark("speak-again");
  speech::SpeakText(text);
  if (!state.usingSpeechEngine) Mark("fallback");
  speech::WaitWhileSpeechBusy();
  Mark("silent");
  // A later text goes straight to the diphones.
  speech::SpeakText(text);
  speech::WaitWhileSpeechBusy();
  Mark("silent-again");
  recorded::StopDiphoneSynth();
  return state.usingSpeechEngine ? 3 : 0;
}

// Runs the probe between the modules' start-up and shut-down, as the program
// does; a process exit inside gives its code.
template <typename Probe>
int WithModules(Probe probe) {
  platform::sdl::Install();
  try {
    console::ConsoleStartUp();
    recorded::WavOutputStartUp();
    speech::SpeechModuleStartUp();
    const int code = probe();
    speech::SpeechModuleShutDown();
    recorded::WavOutputShutDown();
    console::ConsoleShutDown();
    return code;
  } catch (const platform::ProcessExit& exit) {
    return exit.code;
  }
}

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[2]) == "--lose") {
    return WithModules([&] { return LoseService(std::atoi(argv[1]), argv[3], argv[4]); });
  }
  if (argc != 5) {
    std::fputs("usage: voice_probe KIND SHORT_TEXT LONG_TEXT CUT_AFTER_MS\n", stderr);
    return 2;
  }
  const int kind = std::atoi(argv[1]);
  const std::string shortText = argv[2];
  const std::string longText = argv[3];
  const int cutAfter = std::atoi(argv[4]);

  return WithModules([&] {
    speech::SpeechState& state = speech::State();
    Mark("start");
    state.usingSpeechEngine = speech::EngineStart(1, 0, 0, "", kind);
    state.selectedEngineKind = kind;
    if (!state.usingSpeechEngine) {
      Mark("failed");
      return 1;
    }
    Mark("ready");
    WaitFor(400);

    Mark("speak");
    speech::SpeakText(shortText);
    speech::WaitWhileSpeechBusy();
    Mark("end");
    WaitFor(600);

    Mark("speak-long");
    speech::SpeakText(longText);
    WaitFor(cutAfter);
    Mark("key");
    platform::PostMessage(platform::kMsgChar, 'a');
    speech::WaitWhileSpeechBusy();
    Mark("silent");
    console::GetKey();
    WaitFor(600);
    speech::EngineFinish();
    return 0;
  });
}
