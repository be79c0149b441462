// The simulator backend: its start from the options, the test side, and its
// installation. The tables it fills in are in messages.cpp, window.cpp,
// sound.cpp, clipboard.cpp, clock.cpp and logged_services.cpp.
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless/simulator.h"
#include "platform/text_encoding.h"

namespace platform::headless {

// The order of steps matters: the log file is opened before the key script is parsed, so a script
// error logged by AppendKeys also reaches the log file.
Simulator::Simulator(const Options& options) : options_(options) {
  clockBaseMillis_ = MillisFromLocalTime(options.clock);
  // Hours become microseconds, for example 2 hours gives 7.2e9; zero or a negative value gives 0,
  // and 1.8e19 or more saturates at UINT64_MAX rather than overflowing the cast.
  double limit = options.virtualHoursLimit * 3600.0 * 1e6;
  limitMicros_ = limit <= 0 ? 0 : limit >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(limit);
  // Samples are collected when they are asked for, when a WAV path is given, or when a sink
  // receives them.
  sound_.SetEnabled(options.collectSamples || !options.wavPath.empty() || options.collectedSink);
  if (options.collectedSink) sound_.SetSink(options.collectedSink);
  log_.KeepLines(options.keepLogLines);
  if (options.writtenSink) wave_.SetBlockSink(options.writtenSink);
  if (!options.logPath.empty()) {
    if (const int error = log_.OpenFile(options.logPath); error != 0) {
      outputError_ = "cannot write the log " + options.logPath + ": " + Cp1252ToUtf8(FileErrorText(error));
    }
  }
  if (!options.wavPath.empty()) {
    int error = 0;
    wavFile_ = OutputFile::Open(options.wavPath, error);
    // Only the first failure is kept, so a log that cannot be opened hides a WAV file that cannot
    // be opened.
    if (error != 0 && outputError_.empty()) {
      outputError_ = "cannot write " + options.wavPath + ": " + Cp1252ToUtf8(FileErrorText(error));
    }
  }
  AppendKeys(options.keyScript);
}

void Simulator::AppendKeys(const std::string& script) {
  std::vector<ScriptItem> items;
  std::string error;
  // Nothing is appended unless the whole script parses; a bad token leaves script_ unchanged and
  // only logs the error.
  if (!ParseKeyScript(script, items, error)) {
    Log("error\t" + error);
    return;
  }
  for (ScriptItem& item : items) script_.push_back(std::move(item));
}

std::string Simulator::FinishWav() {
  std::string failed;
  // The file is released whether or not the write failed; with no WAV path this returns the empty
  // string.
  if (wavFile_) {
    if (const int error = sound_.WriteWav(*wavFile_); error != 0) {
      failed = "cannot write " + options_.wavPath + ": " + Cp1252ToUtf8(FileErrorText(error));
    }
    wavFile_.reset();
  }
  return failed;
}

std::string Simulator::FinishLog() {
  if (const int error = log_.Finish(); error != 0) {
    return "cannot write the log " + options_.logPath + ": " + Cp1252ToUtf8(FileErrorText(error));
  }
  return "";
}

HeadlessBackend& Install(const Options& options) {
  auto backend = std::make_unique<Simulator>(options);
  // The reference is taken before ownership moves into InstallBackend, which leaves backend empty.
  Simulator& installed = *backend;
  InstallBackend(std::move(backend));
  return installed;
}

}  // namespace platform::headless
