// The program's modules in dependency order, and the run of the whole program
// around the stopwatch: start-up steps, main sequence, shut-down steps in
// reverse, the run-time error report and the exit code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/run_time_error.h"

namespace app {

// Every module of the programs, in dependency order: each one's start-up step
// needs only the modules above it. The settings lookup, the letter-to-sound
// translator and the built-in engine's text stages first, then the console,
// the wave output, the diphone synthesizer, the engines, the stopwatch's
// state, and the speech front end last.
enum class Module {
  kSettings,
  kLetterToSound,
  kEngineMessages,
  kTextNormalisation,
  kNrlRules,
  kTranscription,
  kDiphoneList,
  kProsody,
  kConsole,
  kWavOutput,
  kDiphoneSynth,
  kMbrolaBinding,
  kBuiltInEngine,
  kBuiltInVoice,
  kSapi4Voice,
  kSapi5Voices,
  kEvents,
  kAlarm,
  kTimedWork,
  kSpeech,
  kEngineMessageVoice,
  kEngineDispatch,
  kSpeechStartup,
  kScreenReview,
  kLast = kScreenReview,
};

// Runs the start-up steps of the modules not yet started, in order, up to
// and including `last` (every module by default). Each module's state is
// created by its step. A program calls it once; a test starts the modules it
// needs, and may start more later.
void StartModules(Module last = Module::kLast);
// The shut-down steps of every started module, in reverse order; each drops
// its module's state. runTimeError: the program ends on a run-time error (the
// console then leaves the window's title alone).
void ShutDownModules(bool runTimeError = false);
// True while any module is started.
bool ModulesStarted();

// Writes the report on the screen and on the standard error stream, and
// speaks it.
void ReportRunTimeError(const InputOutputError& error);

// Writes a line (cp1252) on the standard error stream, as UTF-8.
void WriteStandardError(const std::string& line);

// Runs the program with its arguments (cp1252) on the installed backend and
// returns its exit code: 0 after EndProgram or a closed window, the error's
// number after a run-time error, 255 after a quit message or Ctrl+Break.
// atEnd runs when the program has ended, before the modules shut down (the
// simulator reads the screen there).
int RunProgram(const std::vector<std::string>& arguments, const std::function<void()>& atEnd = {});

}  // namespace app
