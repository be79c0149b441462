// Module start-up and shut-down in dependency order, and the program's run.
#include "app/program_modules.h"

#include <cstdio>

#include "app/events_file.h"
#include "app/stopwatch.h"
#include "console/console.h"
#include "engine_text/engine_messages.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"
#include "recorded/diphone_synth.h"
#include "sound/speech_prompts.h"
#include "sound/speech_state.h"
#include "sound/wav_output.h"
#include "speech/speak_text.h"

namespace app {

namespace {

struct ModulesState {
  bool started = false;
};
ModulesState g_modules;

}  // namespace

void StartModules() {
  if (g_modules.started) return;
  g_modules.started = true;
  console::ConsoleStartUp();
  recorded::WavOutputStartUp();
  recorded::DiphoneSynthStartUp();
  EventsStartUp();
  speech::SpeechModuleStartUp();
  tts::SetEngineMessageVoice(speech::SpeakEngineMessage);
}

void ShutDownModules(bool runTimeError) {
  if (!g_modules.started) return;
  g_modules.started = false;
  tts::SetEngineMessageVoice(nullptr);
  speech::SpeechModuleShutDown();
  EventsShutDown();
  recorded::WavOutputShutDown();
  console::ConsoleShutDown(runTimeError);
}

void ResetModulesForTests() { g_modules = ModulesState{}; }

void WriteStandardError(const std::string& line) {
  std::fputs((platform::Cp1252ToUtf8(line) + "\n").c_str(), stderr);
  std::fflush(stderr);
}

void ReportRunTimeError(const InputOutputError& error) {
  const std::string report = RunTimeErrorReport(error);
  WriteStandardError(report);
  try {
    if (platform::ConsoleWindowExists()) {
      console::WriteLine(report);
      // Heard as well: "entrada/saída" is said as words, not with its slash.
      std::string spoken = report;
      const std::string slashed = "entrada/sa\xED" "da";
      if (const std::size_t at = spoken.find(slashed); at != std::string::npos) {
        spoken.replace(at, slashed.size(), "entrada e sa\xED" "da");
      }
      speech::SpeakText(spoken);
      speech::WaitWhileSpeechBusy();
    }
  } catch (const platform::ProcessExit&) {
    // The window was closed while the report was written: the run ends anyway.
  }
}

int RunProgram(const std::vector<std::string>& arguments) {
  int code = 0;
  bool runTimeError = false;
  try {
    StartModules();
    RunStopwatch(arguments);
  } catch (const platform::ProcessExit& exit) {
    code = exit.code;
  } catch (const InputOutputError& error) {
    ReportRunTimeError(error);
    code = error.code;
    runTimeError = true;
  }
  try {
    ShutDownModules(runTimeError);
  } catch (const platform::ProcessExit& exit) {
    // Only the simulator's limits end a shut-down step; keep the first code
    // unless the run had ended normally.
    if (code == 0) code = exit.code;
  }
  return code;
}

}  // namespace app
