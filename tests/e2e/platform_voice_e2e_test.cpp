// The stopwatch with "SAPI=S" and each "TIPOSAPI" of the platform voices, in
// tembrika-sim: the comment read back goes to the voice ("engine <kind>" in
// the log), the prompts wait for it, and a key cuts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "sim_harness.h"

namespace {

namespace fs = std::filesystem;
using simharness::InOrder;
using simharness::Quote;
using simharness::ReadFile;
using simharness::Short;
using simharness::SplitLines;

class PlatformVoiceE2E : public simharness::StopwatchE2E {
 protected:
  // A drive C that is the shipped one but for its settings file, where an
  // external engine of the kind is asked for.
  fs::path DriveWithEngine(int kind) {
    const fs::path source = TEMBRIKA_SOURCE_DRIVE_C;
    const fs::path drive = dir_ / "drive_c";
    fs::create_directories(drive / "windows");
    for (const auto& entry : fs::directory_iterator(source)) {
      if (entry.path().filename() != "windows") fs::create_directory_symlink(entry.path(), drive / entry.path().filename());
    }
    for (const auto& entry : fs::directory_iterator(source / "windows")) {
      if (entry.path().filename() != "TALIRA.INI") fs::create_symlink(entry.path(), drive / "windows" / entry.path().filename());
    }
    std::string ini = ReadFile(source / "windows" / "TALIRA.INI").value_or("");
    ini = std::regex_replace(ini, std::regex("\nSAPI=[^\r\n]*"), "\nSAPI=S");
    ini = std::regex_replace(ini, std::regex("\nTIPOSAPI=[^\r\n]*"), "\nTIPOSAPI=" + std::to_string(kind));
    std::ofstream(drive / "windows" / "TALIRA.INI", std::ios::binary) << ini;
    return drive;
  }

  std::vector<std::string> Run(int kind, const std::string& keys) {
    const std::string command = "cd " + Quote(dir_.string()) + " && " + Quote(TEMBRIKA_SIM) + " --keys " +
                                Quote(keys) + " --clock 2024-05-20T14:03:09.57 --log log.txt --drive-c " +
                                Quote(DriveWithEngine(kind).string()) + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return SplitLines(ReadFile(dir_ / "log.txt").value_or(""));
  }
};

TEST_F(PlatformVoiceE2E, TheCommentIsSpokenByTheVoiceOfEachKindAndAKeyCutsIt) {
  for (const int kind : {4, 5, 54, 7}) {
    SCOPED_TRACE(kind);
    const std::string engine = "engine\t" + std::to_string(kind == 7 ? 4 : kind);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::vector<std::string> log =
        Run(kind, "F7 +3s F7 B \"volta longa\" Enter B F4 !F4 F2");
    // Short's form, with the engine lines whole.
    std::vector<std::string> heard;
    for (const std::string& line : log) {
      heard.push_back(line.starts_with("engine\t") ? line : Short({line}).front());
    }
    // F4 speaks the comment; the prompt after it waits for the voice, and the
    // second F4, pressed meanwhile, cuts the voice and speaks the comment anew.
    EXPECT_TRUE(InOrder(heard, {"key:F4", engine + "\tvolta longa", "key:!F4", "cut",
                                engine + "\tvolta longa", "p:tbsuaopc", "key:F2", "p:tbfim"}));
    EXPECT_EQ(log.back(), "exit\t0");
  }
}

}  // namespace
