// tembrika: the stopwatch in a real window (the SDL backend; on Windows, the win32 one).
//
//   tembrika [--help | --version] [--] [events file]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/events_file.h"
#include "app/program_modules.h"
#include "platform/platform.h"
#ifdef _WIN32
#include "platform/win32/win32_backend.h"
#else
#include "platform/sdl/sdl_backend.h"
#endif
#include "platform/text_encoding.h"
#include "settings/settings_lookup.h"
#include "speech/speak_text.h"
#include "speech/speech_startup.h"

#ifndef TEMBRIKA_VERSION
#define TEMBRIKA_VERSION "0"
#endif

namespace {

constexpr int kUsageError = 2;
constexpr int kNoDisplay = 1;

constexpr const char* kUsage =
    "usage: tembrika [--help | --version] [--menu] [--] [EVENTS_FILE]\n"
    "\n"
    "A talking stopwatch: F7 starts and ends an event and speaks the elapsed\n"
    "time, a letter files it with a comment, F1 lists the keys, F2 saves and\n"
    "ends, Esc ends. Everything is spoken in Brazilian Portuguese.\n"
    "\n"
    "  EVENTS_FILE  the events file (its first 40 characters; default\n"
    "               eventos.tpo in the working directory); after -- it may\n"
    "               begin with '-'\n"
    "  --menu       as started from the desktop's menu: without EVENTS_FILE,\n"
    "               the events file is kept in $XDG_DATA_HOME/tembrika\n"
    "               (~/.local/share/tembrika), as it is when the working\n"
    "               directory cannot be written\n"
    "  --help       this text\n"
    "  --version    the program's version\n"
    "\n"
    "The window needs a graphical display (X11 or Wayland). The data (settings\n"
    "file windows/TALIRA.INI, recordings, voices) is drive C: TALIRA_DRIVE_C\n"
    "when set, else the installed data folder, else data/drive_c of the source\n"
    "tree. TEMBRIKA_TRACE=1 writes what is shown and played to standard error.\n";

// The program's own argument: cp1252 when the UTF-8 text fits, the bytes as
// given otherwise.
std::string ProgramText(const std::string& utf8) {
  return platform::Utf8FitsCp1252(utf8) ? platform::Utf8ToCp1252(utf8) : utf8;
}

// Reads the options; returns -1 to run the program with `arguments`, or the
// exit code.
int ParseArguments(int argc, char** argv, std::vector<std::string>& arguments, bool& fromMenu) {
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
      return 0;
    }
    if (arg == "--version") {
      std::printf("tembrika %s\n", TEMBRIKA_VERSION);
      return 0;
    }
    if (arg == "--menu") {
      fromMenu = true;
      continue;
    }
    // Not an option of ours: never taken for an events file name.
    std::fprintf(stderr, "tembrika: unknown option %s (a file whose name begins with '-' goes after --)\n\n%s",
                 arg.c_str(), kUsage);
    return kUsageError;
  }
  for (; i < argc; ++i) arguments.push_back(ProgramText(argv[i]));
  return -1;
}

#ifndef _WIN32  // Windows always has its desktop
// Without a display the window would never be seen nor get a key: the user
// hears why (on an invisible window, when the voice and the sound work) and
// the program ends.
int EndWithoutDisplay(const std::string& why) {
  std::fprintf(stderr, "tembrika: needs a graphical display (X11 or Wayland) for its window: %s\n", why.c_str());
  std::fflush(stderr);
  try {
    app::StartModules();
    speech::SpeechInit(0, speech::LookupSetting("TEMBRIKA", "DIRTEMBRIKA"));
    speech::SpeakText(platform::Utf8ToCp1252("O Tembrika precisa de uma tela gráfica"));
    speech::SpeechShutdown();
  } catch (const platform::ProcessExit&) {
    // The voice could not start: the message stays written only.
  }
  try {
    app::ShutDownModules(false);
  } catch (const platform::ProcessExit&) {
  }
  return kNoDisplay;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  bool fromMenu = false;
  const int code = ParseArguments(argc, argv, arguments, fromMenu);
  if (code >= 0) return code;
#ifdef _WIN32
  platform::win32::Install();
#else
  platform::sdl::Install();
  std::string why;
  if (!platform::sdl::DisplayAvailable(why)) return EndWithoutDisplay(why);
#endif
  app::ChooseEventsFolder(arguments, fromMenu);
  return app::RunProgram(arguments);
}
