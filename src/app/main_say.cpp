// talira-say: speaks text the way the program speaks free text, with the same
// settings file and data: each line through the text reader, on the path the
// settings select (the diphone synthesizer), to the audio device or into a
// WAV file; or prints the letter-to-sound translation of each line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "platform/headless/collected_sound.h"
#include "engines/platform_voice.h"
#include "engines/sapi5_voice.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#ifdef _WIN32
#include "platform/win32/win32_backend.h"
#else
#include "platform/sdl/sdl_backend.h"
#endif
#include "builtin_engine/mbrola_binding.h"
#include "builtin_engine/tarpe_engine.h"
#include "engine_text/engine_messages.h"
#include "engine_text/engine_text.h"
#include "letter_to_sound/letter_to_sound.h"
#include "platform/text_encoding.h"
#include "recorded/diphone_synth.h"
#include "settings/settings_lookup.h"
#include "sound/speech_prompts.h"
#include "sound/speech_state.h"
#include "sound/wav_file_writer.h"
#include "sound/wav_output.h"
#include "speech/engine_dispatch.h"
#include "speech/speak_text.h"
#include "speech/speech_startup.h"

#ifndef TEMBRIKA_VERSION
#define TEMBRIKA_VERSION "0"
#endif

namespace {

constexpr int kDataError = 1;
constexpr int kUsageError = 2;
constexpr int kOutputError = 3;

constexpr const char* kUsage =
    "usage: talira-say [--speed N] [--engine builtin|diphone] [--phonetic | --engine-lines] [--wav FILE]\n"
    "                  [--drive-c DIR] [TEXT | -f FILE]\n"
    "       talira-say --engine 4|5|54 [--voice N] [--rate N] [--pitch N] [TEXT | -f FILE]\n"
    "       talira-say --list-voices --engine 4|5|54\n"
    "\n"
    "Speaks Brazilian Portuguese text as the TALIRA programs speak free text: each\n"
    "line through the text reader (numbers as recorded number words, words through\n"
    "the letter-to-sound rules into the diphone synthesizer, signs as pauses or\n"
    "recorded characters), with the settings file windows/TALIRA.INI and the data of\n"
    "drive C.\n"
    "\n"
    "  TEXT          the text to speak (UTF-8); several arguments are one line\n"
    "  -f FILE       speak the lines of FILE (UTF-8; \"-\" is the standard input);\n"
    "                without TEXT or -f the standard input is read\n"
    "  --speed N     speed 1 (slowest) to 5 (fastest); default: VELOCIDADE of\n"
    "                section TRADUTOR, else 3\n"
    "  --wav FILE    write the speech into one WAV file (11025 Hz, 8-bit, mono)\n"
    "                instead of playing it, as it is made; \"-\" is the standard\n"
    "                output (talira-say --wav - TEXT | paplay), a pipe or a device\n"
    "                is written as a stream; a file is replaced only when whole\n"
    "  --phonetic    print the letter-to-sound translation of each line instead\n"
    "                of speaking\n"
    "  --engine E    diphone (default): the diphone synthesizer; builtin: the\n"
    "                built-in engine (text stages, then the synthesizer library\n"
    "                \"mbrola.dll\", see README), rate and pitch from VELOCIDADE and\n"
    "                TOM of section SERVFALA; with --wav its file is 16000 Hz 16-bit;\n"
    "                4, 5 or 54: a platform voice, 4 the SAPI 4 form and 54 the\n"
    "                SAPI 5.4 form (speech-dispatcher), 5 the SAPI 5 form (espeak-ng);\n"
    "                the diphone synthesizer speaks when the voice cannot start\n"
    "  --engine-lines print, for each line, the phoneme lines the built-in engine\n"
    "                makes of it (name, milliseconds, pitch points; \";\" lines mark\n"
    "                the words, an empty line ends a word), with the engine's files\n"
    "                of section DEZIZEDE (DIR, BASE) and the rate and pitch of\n"
    "                section SERVFALA, instead of speaking\n"
    "  --drive-c DIR the folder used as drive C (default: TALIRA_DRIVE_C, the\n"
    "                installed data, or data/drive_c of the source tree)\n"
    "  --voice N     the voice's number (see --list-voices; default 1)\n"
    "  --rate N      its speed: -10..10 for 5 and 54; for 4 steps up to 20 (5 is\n"
    "                the voice's own) or words per minute\n"
    "  --pitch N     its pitch: -10..10 for 5 and 54 (10 an octave up); for 4\n"
    "                steps up to 20 (5 is the voice's own) or hertz\n"
    "  --list-voices list the voices of --engine 4|5|54, numbered as --voice counts them\n"
    "  --help        this text\n"
    "  --version     the version\n"
    "\n"
    "Without --wav the sound goes to the audio device and a console window opens;\n"
    "a key pressed in it cuts the speech.\n"
    "Exit codes: 0 done, 1 settings or data missing, 2 bad arguments, 3 the WAV\n"
    "file cannot be written (the old file then stays as it was) or cannot hold\n"
    "the whole text (4 GiB at most: what fits is written), or the voice of\n"
    "--engine went away before the text was said.\n";

// Engine kinds of --engine that speak through a platform voice.
bool IsPlatformVoiceKind(int kind) { return kind == 4 || kind == 5 || kind == 54; }

struct SayOptions {
  int speed = 0;
  int engineKind = 0;  // 0: the diphone synthesizer
  int voice = 1, rate = 0, pitch = 0;  // voice 1: number 0 would put the SAPI 5 forms at their own rate
  bool listVoices = false;
  bool phonetic = false;
  bool engineLines = false;
  bool builtinEngine = false;  // --engine builtin
  std::string wavPath;
  std::string driveC;
  std::optional<std::string> text;
  std::optional<std::string> file;
};

int UsageError(const std::string& message) {
  std::fprintf(stderr, "talira-say: %s\n\n%s", message.c_str(), kUsage);
  return kUsageError;
}

int DataError(const std::string& message, int code = kDataError) {
  std::fprintf(stderr, "talira-say: %s\n", message.c_str());
  return code;
}

// Returns 0 to go on, or the exit code.
int ParseArguments(int argc, char** argv, SayOptions& options) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (arg == "--version") {
      std::printf("talira-say %s\n", TEMBRIKA_VERSION);
      std::exit(0);
    } else if (arg == "--phonetic") {
      options.phonetic = true;
    } else if (arg == "--engine-lines") {
      options.engineLines = true;
    } else if (arg == "--list-voices") {
      options.listVoices = true;
    } else if (arg == "--engine") {
      const std::string v = value().value_or("");
      const int kind = speech::WholeNumber(v).value_or(0);
      if (v == "builtin" || v == "diphone") {
        options.builtinEngine = v == "builtin";
      } else if (IsPlatformVoiceKind(kind)) {
        options.engineKind = kind;
      } else {
        return UsageError("the engine is builtin, diphone, 4, 5 or 54: " + v);
      }
    } else if (arg == "--voice" || arg == "--rate" || arg == "--pitch") {
      const std::optional<std::string> v = value();
      const std::optional<int> number = v ? speech::WholeNumber(*v) : std::nullopt;
      if (!number) return UsageError(arg + " takes a whole number");
      (arg == "--voice" ? options.voice : arg == "--rate" ? options.rate : options.pitch) = *number;
    } else if (arg == "--speed" || arg == "--wav" || arg == "--drive-c" || arg == "-f") {
      const std::optional<std::string> v = value();
      if (!v) return UsageError("missing value after " + arg);
      if (arg == "--speed") {
        const std::optional<int> speed = speech::WholeNumber(*v);
        if (!speed || *speed < 1 || *speed > 5) return UsageError("the speed is a number from 1 to 5: " + *v);
        options.speed = *speed;
      } else if (arg == "--wav") {
        options.wavPath = *v;
      } else if (arg == "--drive-c") {
        options.driveC = *v;
      } else {
        options.file = *v;
      }
    } else if (arg == "--") {
      for (++i; i < argc; ++i) words.emplace_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
      return UsageError("unknown option " + arg);
    } else {
      words.push_back(arg);
    }
  }
  if (options.listVoices && !IsPlatformVoiceKind(options.engineKind)) {
    return UsageError("--list-voices needs --engine 4, 5 or 54");
  }
  if (IsPlatformVoiceKind(options.engineKind) && !options.wavPath.empty()) {
    return UsageError("--wav does not apply to --engine: the platform voices play to the audio device");
  }
  if (!words.empty()) {
    if (options.file) return UsageError("give either TEXT or -f FILE, not both");
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    options.text = text;
  }
  return 0;
}

bool ReadInput(const SayOptions& options, std::string& out, std::string& error) {
  if (options.text) {
    out = *options.text;
    return true;
  }
  const bool standardInput = !options.file || *options.file == "-";
  std::FILE* in = standardInput ? stdin : std::fopen(options.file->c_str(), "rb");
  if (in == nullptr) {
    error = "cannot read " + *options.file;
    return false;
  }
  out.clear();
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) out.append(chunk, got);
  const bool failed = std::ferror(in) != 0;
  if (!standardInput) std::fclose(in);
  if (failed) {
    error = "cannot read " + (standardInput ? std::string("the standard input") : *options.file);
    return false;
  }
  return true;
}

bool IsUtf8(std::string_view text) {
  std::size_t pos = 0;
  char32_t code = 0;
  while (pos < text.size()) {
    if (!platform::DecodeUtf8(text, pos, code)) return false;
  }
  return true;
}

// The lines of the input as cp1252 (UTF-8 converted; other bytes taken as
// cp1252). The input is taken, so that it is not held twice beside its lines.
std::vector<std::string> InputLines(std::string input) {
  if (IsUtf8(input)) input = platform::Utf8ToCp1252(input);
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < input.size();) {
    std::size_t end = input.find('\n', pos);
    if (end == std::string::npos) end = input.size();
    std::string_view line(input.data() + pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    pos = end + 1;
  }
  return lines;
}

std::string Utf8(std::string_view cp1252) { return platform::Cp1252ToUtf8(cp1252); }

void StartModules() {
  console::ConsoleStartUp();
  recorded::WavOutputStartUp();
  recorded::DiphoneSynthStartUp();
  speech::SpeechModuleStartUp();
  tts::SetEngineMessageVoice(speech::SpeakEngineMessage);
}

void ShutDownModules() {
  tts::SetEngineMessageVoice(nullptr);
  speech::SpeechModuleShutDown();
  recorded::WavOutputShutDown();
  console::ConsoleShutDown();
}

// What SpeechInit needs, checked first so that a problem is told here with
// its cause instead of on the console window.
int CheckSettingsAndData(int speed) {
  if (speech::SettingsFile().empty()) {
    return DataError("no settings file: neither " + platform::NativePath("c:\\windows") +
                     "/TALIRA.INI nor TALIRA.INI in the working directory exists (use --drive-c DIR)");
  }
  const int resolved = speech::ResolveSpeed(speed);
  speech::ReadSpeedSettings(resolved);
  const int code = recorded::StartDiphoneSynth();
  const std::string problem = recorded::DiphoneStartError();
  recorded::StopDiphoneSynth();
  if (code != 0) {
    return DataError("the diphone voice of speed " + std::to_string(resolved) + " (database \"" +
                     Utf8(recorded::DiphoneDatabaseName()) + "\") cannot start, code " +
                     std::to_string(code) + ": " + Utf8(problem));
  }
  return 0;
}

// Lines spoken into the WAV file before it was full (all of them when it was not).
struct WavProgress {
  std::size_t linesDone = 0;
  bool full = false;
};

// The built-in engine's lines of each input line, with its files and factors
// found as the engine finds them at its start.
int RunEngineLines(const std::vector<std::string>& lines) {
  if (speech::SettingsFile().empty()) return DataError("no settings file (use --drive-c DIR)");
  const tts::EngineFiles files = tts::EngineFilesFromSettings();
  const std::string problem = tts::LoadEngineTextFiles(files);
  if (!problem.empty()) return DataError("the built-in engine cannot start: " + Utf8(problem));
  int rate = speech::LeadingNumber(speech::LookupSetting("SERVFALA", "VELOCIDADE"));
  const int pitch = speech::LeadingNumber(speech::LookupSetting("SERVFALA", "TOM"));
  if (rate > 10) rate = 0;
  const double pitchFactor = (pitch + 11) / 11.0;
  const double durationFactor = 0.8 - rate / 15.0;
  // Clause by clause, as the engine speaks them: a long line is never held
  // whole.
  tts::ClauseStages stages;
  std::vector<std::string> clause;
  for (const std::string& line : lines) {
    stages.Begin(line, pitchFactor, durationFactor);
    for (bool more = true; more;) {
      more = stages.Next(clause);
      for (const std::string& out : clause) std::printf("%s\n", Utf8(out).c_str());
    }
  }
  tts::ReleaseEngineTextFiles();
  return 0;
}

// Makes the built-in engine speak the free text, as "SAPI=S" and "TIPOSAPI=3"
// would: started through the dispatcher with the rate and pitch of section
// SERVFALA. False when it cannot start.
bool UseBuiltinEngine() {
  speech::SpeechState& state = speech::State();
  if (state.usingSpeechEngine && state.selectedEngineKind == speech::kEngineKindBuiltIn) return true;
  if (state.usingSpeechEngine) speech::EngineFinish();
  int rate = speech::LeadingNumber(speech::LookupSetting("SERVFALA", "VELOCIDADE"));
  const int pitch = speech::LeadingNumber(speech::LookupSetting("SERVFALA", "TOM"));
  if (rate > 10) rate = 0;
  state.usingSpeechEngine = speech::EngineStart(speech::LeadingNumber(speech::LookupSetting("SERVFALA", "VOZ")),
                                                rate, pitch, state.engineOutputFile, speech::kEngineKindBuiltIn);
  state.selectedEngineKind = speech::kEngineKindBuiltIn;
  return state.usingSpeechEngine;
}

// Prints the voices of the engine kind, numbered as its voice number counts them.
int ListVoices(int kind) {
  std::vector<platform::ServiceVoice> voices;
  if (!engines::ListPlatformVoices(kind, voices)) {
#ifdef _WIN32
    return DataError(std::string("no SAPI ") + (kind == 5 ? "5" : kind == 54 ? "5.4" : "4") + " voice can speak here");
#else
    return DataError(kind == 5 ? "espeak-ng cannot start" : "speech-dispatcher does not answer");
#endif
  }
  for (std::size_t i = 0; i < voices.size(); ++i) {
    std::printf("%zu\t%s\t%s\n", i + 1, voices[i].name.c_str(), voices[i].language.c_str());
  }
  return 0;
}

// Starts the platform voice of --engine as the settings would start it.
void StartPlatformVoice(const SayOptions& options) {
  speech::SpeechState& state = speech::State();
  if (state.usingSpeechEngine) speech::EngineFinish();  // the settings' own engine gives way
  const int rate = options.engineKind != speech::kEngineKindDefault && options.rate > 10 ? 0 : options.rate;
  state.usingSpeechEngine = speech::EngineStart(options.voice, rate, options.pitch, state.engineOutputFile,
                                                options.engineKind);
  state.selectedEngineKind = options.engineKind;
  // The SAPI 5 forms take no pitch from the settings; --pitch still applies.
  if (state.usingSpeechEngine && options.pitch != 0 && options.engineKind != 4 &&
      !engines::SetSapi5FormPitch(options.engineKind, options.pitch)) {
    std::fprintf(stderr, "talira-say: --pitch %d is not taken by the voice of engine %d (-10..10)\n", options.pitch,
                 options.engineKind);
  }
  if (!state.usingSpeechEngine) {
    std::fprintf(stderr, "talira-say: the voice of engine %d cannot start; the diphone synthesizer speaks\n",
                 options.engineKind);
  }
}

int Run(const SayOptions& options, const std::vector<std::string>& lines, const recorded::WavFileWriter* wav,
        WavProgress& progress) {
  if (options.listVoices) return ListVoices(options.engineKind);
  if (const int code = CheckSettingsAndData(options.speed); code != 0) return code;
  speech::SpeechInit(options.speed, speech::LookupSetting("TEMBRIKA", "DIRTEMBRIKA"));
  if (options.builtinEngine && !options.phonetic && !UseBuiltinEngine()) {
    speech::SpeechShutdown();
    return DataError("the built-in engine cannot start: the library " + tts::MbrolaLibraryName() +
                     ", its voice database or the engine's files in c:\\quiral\\dezizede are missing");
  }
  const bool platformVoice = IsPlatformVoiceKind(options.engineKind) && !options.phonetic;
  if (platformVoice) StartPlatformVoice(options);
  const bool voiceStarted = platformVoice && speech::State().usingSpeechEngine;
  if (options.phonetic) {
    for (const std::string& line : lines) {
      std::printf("%s\n", Utf8(tts::TranslateToPhonetic(line)).c_str());
    }
  } else {
    for (const std::string& line : lines) {
      speech::SpeakText(line);
      speech::WaitWhileSpeechBusy();
      if (voiceStarted && (speech::EngineLost() || !speech::State().usingSpeechEngine)) {
        // The voice's service went away under the text (stopped, or its
        // connection closed): the waits end with it, and the text was not
        // said whole.
        speech::State().usingSpeechEngine = false;
        speech::SpeechShutdown();
        return DataError("the voice of engine " + std::to_string(options.engineKind) +
                             " stopped answering (its speech service went away): line " +
                             std::to_string(progress.linesDone + 1) + " of " + std::to_string(lines.size()) +
                             " was not said whole",
                         kOutputError);
      }
      if (console::KeyWaiting()) break;  // a key cut the speech: the rest is not said
      if (wav != nullptr && wav->Full()) {
        progress.full = true;  // this line did not fit whole
        break;
      }
      ++progress.linesDone;
    }
  }
  speech::SpeechShutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  SayOptions options;
  if (const int code = ParseArguments(argc, argv, options); code != 0) return code;
  std::string input;
  std::string error;
  if (!options.listVoices && !ReadInput(options, input, error)) return DataError(error);
  const std::vector<std::string> lines = InputLines(std::move(input));

  std::error_code ignored;
  if (!options.driveC.empty()) {
    if (!std::filesystem::is_directory(options.driveC, ignored)) {
      return DataError("the drive C folder does not exist: " + options.driveC);
    }
    platform::SetDriveCRoot(std::filesystem::absolute(options.driveC, ignored).string());
  }

  if (options.engineLines && (options.phonetic || !options.wavPath.empty())) {
    return UsageError("--engine-lines prints lines: not with --phonetic or --wav");
  }
  // The WAV file is written as the sound is made: a plain file beside its
  // name, put in place only when whole (a folder is never written over nor
  // removed); "-", a pipe or a device as a stream.
  std::optional<recorded::WavFileWriter> wav;
  if (!options.wavPath.empty() && !options.phonetic) {
    int cause = 0;
    wav = options.builtinEngine ? recorded::WavFileWriter::Open(options.wavPath, tts::kEngineRate, 16, 1, cause)
                                : recorded::WavFileWriter::Open(options.wavPath, 11025, 8, 1, cause);
    if (!wav) {
      if (cause == EISDIR) {
        return DataError("--wav " + options.wavPath + " is a folder; give the name of a file", kOutputError);
      }
      return DataError("cannot write " + options.wavPath + ": " + Utf8(platform::FileErrorText(cause)), kOutputError);
    }
  }
  if (!options.wavPath.empty() || options.phonetic || options.engineLines) {
    platform::headless::Options backend;
    backend.pausesAsSilence = true;  // the file sounds like the device, pauses and all
    backend.virtualHoursLimit = 1000000;
    backend.stepLimit = UINT64_MAX;
    backend.keepLogLines = false;  // nobody reads them, and a long text makes many
    if (wav && options.builtinEngine) {
      // The engine's own blocks, 16000 Hz 16-bit mono, as they are made.
      backend.writtenSink = [&wav](std::span<const std::uint8_t> bytes, const platform::WaveFormat& format) {
        if (format.rate == static_cast<int>(tts::kEngineRate) && format.bits == 16 && format.channels == 1) {
          wav->Add(bytes);
        }
      };
    } else if (wav) {
      backend.collectedSink = [&wav](std::span<const std::uint8_t> samples) { wav->Add(samples); };
      // Nobody takes the written blocks: none is kept.
      backend.writtenSink = [](std::span<const std::uint8_t>, const platform::WaveFormat&) {};
    }
    platform::headless::Install(backend);
  } else {
#ifdef _WIN32
    platform::win32::Install();
#else
    platform::sdl::Install();
#endif
  }

  int code = 0;
  WavProgress progress;
  try {
    StartModules();
    code = options.engineLines ? RunEngineLines(lines) : Run(options, lines, wav ? &*wav : nullptr, progress);
  } catch (const platform::ProcessExit& exit) {
    code = exit.code;  // the window was closed
  }
  try {
    ShutDownModules();
  } catch (const platform::ProcessExit&) {
  }
  if (!wav) return code;
  // A run that failed leaves an old file as it was (the new one is dropped).
  if (code != 0) return code;
  if (const int cause = wav->Finish(); cause != 0) {
    return DataError("cannot write " + options.wavPath + ": " + Utf8(platform::FileErrorText(cause)), kOutputError);
  }
  if (progress.full) {
    return DataError(options.wavPath + " holds " + std::to_string(progress.linesDone) + " of " +
                         std::to_string(lines.size()) + " lines: a WAV file holds 4 GiB of sound at most, and line " +
                         std::to_string(progress.linesDone + 1) + " is cut where that was reached",
                     kOutputError);
  }
  return code;
}
