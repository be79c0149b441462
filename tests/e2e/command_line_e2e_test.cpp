// The programs' command lines as users type them: help and version on the
// standard output, unknown options named and refused (never taken for an
// events file), "-" for the simulator's log and screen, a file named "-x"
// after "--"; and the simulator on a settings file with extreme font sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim_harness.h"

namespace {

namespace fs = std::filesystem;
using simharness::Quote;

std::string ReadFile(const fs::path& path) { return simharness::ReadFile(path).value_or(""); }

struct Outcome {
  int code = -1;
  std::string out, err;
};

// The simulator's fixture for its folder of its own (dir_), with runs of
// either program.
class CommandLine : public simharness::StopwatchE2E {
 protected:
  // Runs a program in the test's folder, without a display (a program that
  // wrongly went on would end there, never wait); a hang ends after 20 s.
  Outcome Start(const std::string& program, const std::string& arguments, const std::string& environment = "") {
    const std::string command = "cd " + Quote(dir_.string()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                environment + " " +
                                "SDL_AUDIODRIVER=dummy TALIRA_DRIVE_C=" + Quote(TEMBRIKA_SOURCE_DRIVE_C) +
                                " timeout 20 " + Quote(program) + " " + arguments +
                                " >out.txt 2>err.txt; echo $? >rc.txt";
    EXPECT_EQ(std::system(command.c_str()), 0);
    Outcome run;
    run.code = std::stoi(ReadFile(dir_ / "rc.txt"));
    run.out = ReadFile(dir_ / "out.txt");
    run.err = ReadFile(dir_ / "err.txt");
    return run;
  }
};

TEST_F(CommandLine, HelpVersionAndUnknownOptions) {
  struct Case {
    const char* program;
    const char* arguments;
    int code;
    const char* out;  // found in the standard output
    const char* err;  // found in the standard error
  } const cases[] = {
      {TEMBRIKA, "--help", 0, "usage: tembrika", ""},
      {TEMBRIKA, "--version", 0, "tembrika 1.", ""},
      {TEMBRIKA, "--bogus", 2, "", "unknown option --bogus"},
      {TEMBRIKA, "-x", 2, "", "unknown option -x"},
      {TEMBRIKA, "-", 2, "", "unknown option -"},
      {TEMBRIKA_SIM, "--help", 0, "usage: tembrika-sim", ""},
      {TEMBRIKA_SIM, "--bogus", 2, "", "unknown option --bogus"},
      {TEMBRIKA_SIM, "-x", 2, "", "unknown option -x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
    const Outcome run = Start(c.program, c.arguments);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    if (c.code != 0) {
      EXPECT_TRUE(run.out.empty()) << run.out;
    } else {
      EXPECT_TRUE(run.err.empty()) << run.err;
    }
    // Refused, not run: no events file of that name, nor the default one.
    EXPECT_FALSE(fs::exists(dir_ / "-x"));
    EXPECT_FALSE(fs::exists(dir_ / "eventos.tpo"));
  }
}

TEST_F(CommandLine, TheSimulatorWritesItsLogAndScreenToTheStandardOutputAndReachesAFileNamedDashX) {
  const Outcome run = Start(TEMBRIKA_SIM, "--keys 'F7 +2s F7 F2' --log - --screen - --drive-c " +
                                          Quote(TEMBRIKA_SOURCE_DRIVE_C) + " -- -x");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("key\tF7\n"), std::string::npos);
  EXPECT_NE(run.out.find("Eventos guardados\n"), std::string::npos);  // a row of the screen
  EXPECT_NE(run.out.find("exit\t0\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "log.txt") || fs::exists(dir_ / "-"));
  ASSERT_TRUE(fs::exists(dir_ / "-x"));
  int lines = 0;
  for (char c : ReadFile(dir_ / "-x")) lines += c == '\n';
  EXPECT_EQ(lines, 53);
}

TEST_F(CommandLine, WithoutADisplayTheWindowProgramSaysSoAndEnds) {
  const Outcome run = Start(TEMBRIKA, "", "TEMBRIKA_TRACE=1");
  EXPECT_EQ(run.code, 1);  // not 124: it did not wait
  EXPECT_NE(run.err.find("needs a graphical display"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("buffer\t"), std::string::npos) << "not spoken: " << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "eventos.tpo"));
}

// Font sizes no screen can show, in a drive C that is the shipped one but for
// its settings file: the simulator runs the stopwatch as usual (and the
// sanitizer build finds nothing).
TEST_F(CommandLine, ExtremeFontSizesInTheSettingsDoNotHurt) {
  const fs::path drive = dir_ / "drive_c";
  fs::create_directories(drive / "windows");
  for (const auto& entry : fs::directory_iterator(TEMBRIKA_SOURCE_DRIVE_C)) {
    if (entry.path().filename() != "windows") fs::create_directory_symlink(entry.path(), drive / entry.path().filename());
  }
  const std::string settings = ReadFile(fs::path(TEMBRIKA_SOURCE_DRIVE_C) / "windows" / "TALIRA.INI");
  for (const char* size : {"100000000", "2147483647", "-2147483648"}) {
    SCOPED_TRACE(size);
    std::string edited = settings;
    for (const char* key : {"LARGURALETRA=", "ALTURALETRA="}) {
      const std::size_t at = edited.find(key);
      ASSERT_NE(at, std::string::npos);
      const std::size_t end = edited.find_first_of("\r\n", at);
      edited.replace(at, end - at, std::string(key) + size);
    }
    std::ofstream(drive / "windows" / "TALIRA.INI", std::ios::binary | std::ios::trunc) << edited;
    const Outcome run = Start(TEMBRIKA_SIM, "--keys 'F1 F7 +1s F7 Esc' --log log.txt --screen - --drive-c " +
                                            Quote(drive.string()));
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_NE(run.out.find("Fim do programa"), std::string::npos) << run.out;
  }
}

}  // namespace
