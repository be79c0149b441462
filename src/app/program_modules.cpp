// Module start-up and shut-down in dependency order, and the program's run.
#include "app/program_modules.h"

#include <cstdio>

#include "app/alarm.h"
#include "app/events_file.h"
#include "app/running_time.h"
#include "app/stopwatch.h"
#include "builtin_engine/mbrola_binding.h"
#include "builtin_engine/tarpe_engine.h"
#include "builtin_engine/tarpe_voice.h"
#include "console/console.h"
#include "engine_text/diphone_list.h"
#include "engine_text/engine_messages.h"
#include "engine_text/nrl_rules.h"
#include "engine_text/prosody.h"
#include "engine_text/text_normalisation.h"
#include "engine_text/transcription.h"
#include "engines/sapi4_voice.h"
#include "engines/sapi5_voice.h"
#include "letter_to_sound/letter_to_sound.h"
#include "platform/process.h"
#include "platform/text_encoding.h"
#include "platform/window.h"
#include "recorded/diphone_synth.h"
#include "settings/settings_lookup.h"
#include "sound/speech_prompts.h"
#include "sound/speech_state.h"
#include "sound/wav_output.h"
#include "speech/engine_dispatch.h"
#include "speech/screen_review.h"
#include "speech/speak_text.h"
#include "speech/speech_startup.h"

namespace app {

namespace {

struct ModuleSteps {
  Module module;
  void (*startUp)();
  void (*shutDown)(bool runTimeError);
};

template <void (*F)()>
void IgnoringRunTimeError(bool) {
  F();
}

// In the order of Module: each module's start-up needs only those above it.
constexpr ModuleSteps kModules[] = {
    {Module::kSettings, speech::SettingsStartUp, IgnoringRunTimeError<speech::SettingsShutDown>},
    {Module::kLetterToSound, tts::LetterToSoundStartUp, IgnoringRunTimeError<tts::LetterToSoundShutDown>},
    {Module::kEngineMessages, tts::EngineMessagesStartUp, IgnoringRunTimeError<tts::EngineMessagesShutDown>},
    {Module::kTextNormalisation, tts::TextNormalisationStartUp,
     IgnoringRunTimeError<tts::TextNormalisationShutDown>},
    {Module::kNrlRules, tts::NrlRulesStartUp, IgnoringRunTimeError<tts::NrlRulesShutDown>},
    {Module::kTranscription, tts::TranscriptionStartUp, IgnoringRunTimeError<tts::TranscriptionShutDown>},
    {Module::kDiphoneList, tts::DiphoneListStartUp, IgnoringRunTimeError<tts::DiphoneListShutDown>},
    {Module::kProsody, tts::ProsodyStartUp, IgnoringRunTimeError<tts::ProsodyShutDown>},
    {Module::kConsole, console::ConsoleStartUp, console::ConsoleShutDown},
    {Module::kWavOutput, recorded::WavOutputStartUp, IgnoringRunTimeError<recorded::WavOutputShutDown>},
    {Module::kDiphoneSynth, recorded::DiphoneSynthStartUp, IgnoringRunTimeError<recorded::DiphoneSynthShutDown>},
    {Module::kMbrolaBinding, tts::MbrolaBindingStartUp, IgnoringRunTimeError<tts::MbrolaBindingShutDown>},
    {Module::kBuiltInEngine, tts::TarpeEngineStartUp, IgnoringRunTimeError<tts::TarpeEngineShutDown>},
    {Module::kBuiltInVoice, tts::TarpeVoiceStartUp, IgnoringRunTimeError<tts::TarpeVoiceShutDown>},
    {Module::kSapi4Voice, engines::Sapi4VoiceStartUp, IgnoringRunTimeError<engines::Sapi4VoiceShutDown>},
    {Module::kSapi5Voices, engines::Sapi5VoicesStartUp, IgnoringRunTimeError<engines::Sapi5VoicesShutDown>},
    {Module::kEvents, EventsStartUp, IgnoringRunTimeError<EventsShutDown>},
    {Module::kAlarm, AlarmStartUp, IgnoringRunTimeError<AlarmShutDown>},
    {Module::kTimedWork, TimedWorkStartUp, IgnoringRunTimeError<TimedWorkShutDown>},
    {Module::kSpeech, speech::SpeechModuleStartUp, IgnoringRunTimeError<speech::SpeechModuleShutDown>},
    // The engine's file errors are heard through the speech front end, a
    // layer above the engine.
    {Module::kEngineMessageVoice, [] { tts::SetEngineMessageVoice(speech::SpeakEngineMessage); },
     [](bool) { tts::SetEngineMessageVoice(nullptr); }},
    {Module::kEngineDispatch, speech::EngineDispatchStartUp, IgnoringRunTimeError<speech::EngineDispatchShutDown>},
    {Module::kSpeechStartup, speech::SpeechStartupStartUp, IgnoringRunTimeError<speech::SpeechStartupShutDown>},
    {Module::kScreenReview, console::ScreenReviewStartUp, IgnoringRunTimeError<console::ScreenReviewShutDown>},
};
constexpr std::size_t kModuleCount = std::size(kModules);

constexpr bool InModuleOrder() {
  for (std::size_t i = 0; i < kModuleCount; ++i) {
    if (static_cast<std::size_t>(kModules[i].module) != i) return false;
  }
  return kModuleCount == static_cast<std::size_t>(Module::kLast) + 1;
}
static_assert(InModuleOrder(), "kModules lists every module once, in the order of Module");

// How many modules, from the first, are started.
std::size_t g_started = 0;

}  // namespace

void StartModules(Module last) {
  const auto through = static_cast<std::size_t>(last) + 1;
  while (g_started < through) {
    // Counted first: a start-up step that ends the process still has its
    // shut-down step run.
    ++g_started;
    kModules[g_started - 1].startUp();
  }
}

void ShutDownModules(bool runTimeError) {
  while (g_started > 0) {
    // Counted first: a shut-down step that ends the process is not run twice.
    --g_started;
    kModules[g_started].shutDown(runTimeError);
  }
}

bool ModulesStarted() { return g_started > 0; }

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

int RunProgram(const std::vector<std::string>& arguments, const std::function<void()>& atEnd) {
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
  if (atEnd) atEnd();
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
