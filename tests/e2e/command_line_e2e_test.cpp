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

#ifndef _WIN32
#include <sys/stat.h>

#include <thread>
#endif

namespace {

namespace fs = std::filesystem;
using simharness::Quote;

using simharness::ReadFileOrEmpty;

struct Outcome {
  int code = -1;
  std::string out, err;
};

// The simulator's fixture for its folder of its own (dir_), with runs of
// either program.
class CommandLine : public simharness::StopwatchE2E {
 protected:
  // Runs a program in the test's folder on the shipped data. Away from
  // Windows, without a display (a program that wrongly went on would end
  // there, never wait), and a hang ends after 20 s.
  Outcome Start(const std::string& program, const std::string& arguments,
                [[maybe_unused]] const std::string& environment = "") {
    const testenv::ScopedVariable drive("TALIRA_DRIVE_C", TEMBRIKA_SOURCE_DRIVE_C);
#ifdef _WIN32
    const std::string command = e2ecommand::Program(program) + " " + arguments;
#else
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + environment +
                                " SDL_AUDIODRIVER=dummy timeout 20 " + Quote(program) + " " + arguments;
#endif
    e2ecommand::Streams streams;
    streams.folder = dir_;
    streams.output = (dir_ / "out.txt").string();
    streams.errors = (dir_ / "err.txt").string();
    Outcome run;
    run.code = e2ecommand::Run(command, streams);
    run.out = ReadFileOrEmpty(dir_ / "out.txt");
    run.err = ReadFileOrEmpty(dir_ / "err.txt");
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
      {TEMBRIKA_SIM, "--version", 0, "tembrika-sim 1.", ""},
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
  const Outcome run = Start(TEMBRIKA_SIM, "--keys " + Quote("F7 +2s F7 F2") + " --log - --screen - --drive-c " +
                                          Quote(TEMBRIKA_SOURCE_DRIVE_C) + " -- -x");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("key\tF7\n"), std::string::npos);
  EXPECT_NE(run.out.find("Eventos guardados\n"), std::string::npos);  // a row of the screen
  EXPECT_NE(run.out.find("exit\t0\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "log.txt") || fs::exists(dir_ / "-"));
  ASSERT_TRUE(fs::exists(dir_ / "-x"));
  int lines = 0;
  for (char c : ReadFileOrEmpty(dir_ / "-x")) lines += c == '\n';
  EXPECT_EQ(lines, 53);
}

#ifndef _WIN32
// The simulator's outputs: a pipe as the log is written as a stream and stays
// a pipe (before, the log's name was removed first, whatever it was: a device
// node or a pipe became a plain file); a plain file is replaced when whole; an
// output that cannot be written is told before the run, with exit code 3.
TEST_F(CommandLine, TheSimulatorsOutputsAreNeverRemovedNorReplacedHalfWay) {
  const fs::path pipe = dir_ / "log.pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string streamed;
  std::thread reader([&] { streamed = ReadFileOrEmpty(pipe); });
  std::ofstream(dir_ / "screen.txt") << "old screen";
  Outcome run = Start(TEMBRIKA_SIM, "--keys F2 --log " + Quote(pipe.string()) + " --screen screen.txt --wav all.wav");
  reader.join();
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_NE(streamed.find("key\tF2\n"), std::string::npos) << streamed;
  EXPECT_NE(streamed.find("exit\t0\n"), std::string::npos) << streamed;
  EXPECT_NE(ReadFileOrEmpty(dir_ / "screen.txt").find("Eventos guardados"), std::string::npos);
  EXPECT_EQ(ReadFileOrEmpty(dir_ / "all.wav").compare(0, 4, "RIFF"), 0);

  // A device node as every output (a null device of the test's own, made
  // where root may make one): written to, never removed nor replaced.
  const fs::path device = dir_ / "nulo";
  if (std::system(("mknod " + Quote(device.string()) + " c 1 3 2>/dev/null").c_str()) == 0) {
    run = Start(TEMBRIKA_SIM, "--keys F2 --log nulo --screen nulo --wav nulo");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(fs::is_character_file(device));
  } else {
    std::printf("no device node made here (not root): the device case is not run\n");
  }

  for (const char* option : {"--log", "--screen", "--wav"}) {
    SCOPED_TRACE(option);
    fs::remove(dir_ / "eventos.tpo");
    run = Start(TEMBRIKA_SIM, std::string("--keys F2 ") + option + " nada/x.txt");
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "eventos.tpo")) << "not run";
  }
}
#endif

#ifndef _WIN32  // Windows always has its desktop
TEST_F(CommandLine, WithoutADisplayTheWindowProgramSaysSoAndEnds) {
  const Outcome run = Start(TEMBRIKA, "", "TEMBRIKA_TRACE=1");
  EXPECT_EQ(run.code, 1);  // not 124: it did not wait
  EXPECT_NE(run.err.find("needs a graphical display"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("buffer\t"), std::string::npos) << "not spoken: " << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "eventos.tpo"));
}
#endif

// Font sizes no screen can show, in a drive C that is the shipped one but for
// its settings file: the simulator runs the stopwatch as usual (and the
// sanitizer build finds nothing).
TEST_F(CommandLine, ExtremeFontSizesInTheSettingsDoNotHurt) {
  const fs::path drive = dir_ / "drive_c";
  for (const char* size : {"100000000", "2147483647", "-2147483648"}) {
    SCOPED_TRACE(size);
    const auto edit = [size](std::string settings) {
      for (const char* key : {"LARGURALETRA=", "ALTURALETRA="}) {
        const std::size_t at = settings.find(key);
        EXPECT_NE(at, std::string::npos);
        if (at == std::string::npos) continue;
        const std::size_t end = settings.find_first_of("\r\n", at);
        settings.replace(at, end - at, std::string(key) + size);
      }
      return settings;
    };
    simharness::DriveCWithSettings(drive, edit);
    const Outcome run = Start(TEMBRIKA_SIM, "--keys " + Quote("F1 F7 +1s F7 Esc") + " --log log.txt --screen - --drive-c " +
                                            Quote(drive.string()));
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_NE(run.out.find("Fim do programa"), std::string::npos) << run.out;
  }
}

}  // namespace
