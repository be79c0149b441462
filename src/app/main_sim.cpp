// tembrika-sim: the stopwatch on the headless backend, driven by a key script
// and a virtual clock, with a log of what it writes and plays.
//
//   tembrika-sim [--keys SCRIPT | --keys-file FILE] [--clock YYYY-MM-DDTHH:MM:SS.cc]
//                [--log FILE] [--screen FILE] [--wav FILE] [--drive-c DIR] [--braille-cells N]
//                [--] [program arguments]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app/events_file.h"
#include "app/program_modules.h"
#include "console/console.h"
#include "platform/headless/collected_sound.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"
#include "sound/wav_file_writer.h"

#ifndef TEMBRIKA_VERSION
#define TEMBRIKA_VERSION "0"
#endif

namespace {

constexpr int kUsageError = 2;
constexpr int kOutputError = 3;  // the log, the screen or the WAV file cannot be written

struct SimOptions {
  platform::headless::Options backend;
  std::string screenPath;
  std::string wavPath;
  std::string driveC;
  std::vector<std::string> programArguments;
  bool fromMenu = false;
};

constexpr const char* kUsage =
    "usage: tembrika-sim [--keys SCRIPT | --keys-file FILE] [--clock YYYY-MM-DDTHH:MM:SS.cc]\n"
    "                    [--log FILE] [--screen FILE] [--wav FILE] [--drive-c DIR] [--braille-cells N]\n"
    "                    [--] [program arguments]\n"
    "\n"
    "The stopwatch without a window or a sound card: keys come from the script, the\n"
    "clock is virtual, and what the program writes and plays goes to the log.\n"
    "\n"
    "  --keys SCRIPT     keys, blank-separated: a character (a, B, *), \"text\", named\n"
    "                    keys (F1..F12, Esc, Enter, Tab, Backspace, Space, arrows, Home,\n"
    "                    End, PgUp, PgDn, Ins, Del) with Ctrl+ Alt+ Shift+; chord:fd\n"
    "                    (braille keys together); @YYYY-MM-DDTHH:MM:SS.cc sets the\n"
    "                    clock, +90s +250ms +5m +2h +1d advance it; !KEY cuts what plays;\n"
    "                    the braille display's keys: PanLeft, PanRight, LineUp,\n"
    "                    LineDown, Route:N (the routing key over cell N, from 1),\n"
    "                    Brl:c (c typed on the display's keyboard: a character,\n"
    "                    Enter, Backspace, Tab, Esc, Space)\n"
    "  --keys-file FILE  the script from a file (may span lines)\n"
    "  --clock TIME      the clock at the start (default 2000-01-01T00:00:00.00)\n"
    "  --log FILE        the log, one event a line (\"-\": the standard output)\n"
    "  --screen FILE     the 25 rows of the screen at the end (\"-\": the standard output)\n"
    "  --wav FILE        every sound played, as one 11025 Hz 8-bit mono WAV file\n"
    "  --drive-c DIR     the folder used as drive C\n"
    "  --braille-cells N the virtual braille display's cells (default 40, 0: none);\n"
    "                    each change is logged as \"braille <cells>|<cursor>\" (trailing\n"
    "                    blanks cut; the cursor's cell from 1, nothing without a cursor)\n"
    "  --menu            as started from the desktop's menu (the events file in\n"
    "                    $XDG_DATA_HOME/tembrika when the arguments name none)\n"
    "  --help            this text\n"
    "\n"
    "  --version         the version\n"
    "\n"
    "The program arguments follow (the events file first); after -- they may begin\n"
    "with '-'. The exit code is the program's; the log ends with \"exit <code>\".\n"
    "A plain output file is replaced only when whole; a device or a pipe is written\n"
    "as a stream and never removed. Exit code 3 when an output cannot be written\n"
    "(and the program itself ended with 0).\n";

bool Fail(const std::string& message) {
  std::fprintf(stderr, "tembrika-sim: %s\n\n%s", message.c_str(), kUsage);
  return false;
}

bool ReadTextFile(const std::string& path, std::string& out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  out.clear();
  char chunk[4096];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.append(chunk, got);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

// A program argument as the program sees it: cp1252 when the UTF-8 text fits,
// the bytes as given otherwise.
std::string ProgramText(const std::string& utf8) {
  return platform::Utf8FitsCp1252(utf8) ? platform::Utf8ToCp1252(utf8) : utf8;
}

bool ParseArguments(int argc, char** argv, SimOptions& options) {
  std::string script;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.empty() || arg[0] != '-') break;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (arg == "--version") {
      std::printf("tembrika-sim %s\n", TEMBRIKA_VERSION);
      std::exit(0);
    }
    if (arg == "--menu") {
      options.fromMenu = true;
      continue;
    }
    static const char* const kWithValue[] = {"--keys", "--keys-file", "--clock", "--log", "--screen", "--wav",
                                                      "--drive-c", "--braille-cells"};
    bool known = false;
    for (const char* option : kWithValue) known = known || arg == option;
    // Not an option of ours: never taken for an events file name.
    if (!known) return Fail("unknown option " + arg + " (a file whose name begins with '-' goes after --)");
    if (i + 1 >= argc) return Fail("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--keys") {
      script += " " + value;
    } else if (arg == "--keys-file") {
      std::string text;
      if (!ReadTextFile(value, text)) return Fail("cannot read key script " + value);
      script += " " + text;
    } else if (arg == "--clock") {
      if (!platform::headless::ParseClock(value, options.backend.clock)) return Fail("bad clock " + value);
    } else if (arg == "--log") {
      options.backend.logPath = value;
    } else if (arg == "--screen") {
      options.screenPath = value;
    } else if (arg == "--wav") {
      options.wavPath = value;
    } else if (arg == "--braille-cells") {
      char* end = nullptr;
      const long cells = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || cells < 0 || cells > 255) {
        return Fail("bad braille cells " + value + " (0 to 255)");
      }
      options.backend.brailleCells = static_cast<int>(cells);
    } else {
      options.driveC = value;
    }
  }
  for (; i < argc; ++i) options.programArguments.push_back(ProgramText(argv[i]));
  // Key scripts may span lines (a file): line ends separate tokens like blanks.
  for (char& c : script) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  std::vector<platform::headless::ScriptItem> items;
  std::string error;
  if (!platform::headless::ParseKeyScript(script, items, error)) return Fail("key script: " + error);
  options.backend.keyScript = script;
  return true;
}

// The 25 rows of the screen, trailing blanks cut, UTF-8.
int WriteScreen(platform::OutputFile& out) {
  std::string text;
  for (int row = 1; row <= console::kRows; ++row) {
    std::string cells;
    for (int column = 1; column <= console::kColumns; ++column) {
      cells += static_cast<char>(console::ScreenCharAt(column, row));
    }
    const std::size_t last = cells.find_last_not_of(' ');
    cells.erase(last == std::string::npos ? 0 : last + 1);
    text += platform::Cp1252ToUtf8(cells);
    text += '\n';
  }
  out.Write(text);
  return out.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  // The log and the screen are the same bytes on every system, on the
  // standard output too.
  platform::UseBinaryStandardOutput();
  SimOptions options;
  if (!ParseArguments(argc, argv, options)) return kUsageError;
  // Every output is opened before the run, so that a name that cannot be
  // written is told at once; a plain file is put in place only when whole.
  std::optional<platform::OutputFile> screen;
  if (!options.screenPath.empty()) {
    int error = 0;
    screen = platform::OutputFile::Open(options.screenPath, error);
    if (!screen) {
      std::fprintf(stderr, "tembrika-sim: cannot write %s: %s\n", options.screenPath.c_str(),
                   platform::Cp1252ToUtf8(platform::FileErrorText(error)).c_str());
      return kOutputError;
    }
  }
  if (!options.driveC.empty()) {
    std::error_code error;
    const std::filesystem::path root = std::filesystem::absolute(options.driveC, error);
    platform::SetDriveCRoot(error ? options.driveC : root.string());
  }
  // Every sound played goes to the WAV file as it is played: any length in
  // little memory.
  std::optional<recorded::WavFileWriter> wav;
  if (!options.wavPath.empty()) {
    int error = 0;
    wav = recorded::WavFileWriter::Open(options.wavPath, platform::headless::CollectedSound::kRate, 8, 1, error);
    if (!wav) {
      std::fprintf(stderr, "tembrika-sim: cannot write %s: %s\n", options.wavPath.c_str(),
                   platform::Cp1252ToUtf8(platform::FileErrorText(error)).c_str());
      return kOutputError;
    }
    options.backend.collectedSink = [&wav](std::span<const std::uint8_t> samples) { wav->Add(samples); };
  }
  // Nothing of the program reads back the log's lines or the written blocks.
  options.backend.keepLogLines = false;
  options.backend.writtenSink = [](std::span<const std::uint8_t>, const platform::WaveFormat&) {};
  platform::headless::HeadlessBackend& backend = platform::headless::Install(options.backend);
  if (const std::string problem = backend.OutputError(); !problem.empty()) {
    std::fprintf(stderr, "tembrika-sim: %s\n", problem.c_str());
    return kOutputError;
  }
  // The outputs are open: the working directory may change now.
  app::ChooseEventsFolder(options.programArguments, options.fromMenu);
  int code = app::RunProgram(options.programArguments);
  std::string failed;
  if (screen) {
    if (const int error = WriteScreen(*screen); error != 0) {
      failed = "cannot write " + options.screenPath + ": " + platform::Cp1252ToUtf8(platform::FileErrorText(error));
    }
  }
  if (wav) {
    if (const int error = wav->Finish(); error != 0 && failed.empty()) {
      failed = "cannot write " + options.wavPath + ": " + platform::Cp1252ToUtf8(platform::FileErrorText(error));
    } else if (wav->Full() && failed.empty()) {
      failed = options.wavPath + " holds the first 4 GiB of sound only: a WAV file holds no more";
    }
  }
  if (!failed.empty()) {
    std::fprintf(stderr, "tembrika-sim: %s\n", failed.c_str());
    if (code == 0) code = kOutputError;
  }
  backend.Log("exit\t" + std::to_string(code));
  if (const std::string log = backend.FinishLog(); !log.empty()) {
    std::fprintf(stderr, "tembrika-sim: %s\n", log.c_str());
    if (code == 0) code = kOutputError;
  }
  return code;
}
