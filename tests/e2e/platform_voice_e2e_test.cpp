// The stopwatch with "SAPI=S" and each "TIPOSAPI" of the platform voices, in
// tembrika-sim: the comment read back goes to the voice ("engine <kind>" in
// the log), the prompts wait for it, and a key cuts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "sim_harness.h"

namespace {

namespace fs = std::filesystem;
using simharness::InOrder;
using simharness::Short;

class PlatformVoiceE2E : public simharness::StopwatchE2E {
 protected:
  // The shipped drive C but for its settings file, where an external engine
  // of the kind is asked for.
  void UseEngine(int kind) {
    const auto edit = [kind](std::string ini) {
      ini = std::regex_replace(ini, std::regex("\nSAPI=[^\r\n]*"), "\nSAPI=S");
      return std::regex_replace(ini, std::regex("\nTIPOSAPI=[^\r\n]*"), "\nTIPOSAPI=" + std::to_string(kind));
    };
    driveC_ = simharness::DriveCWithSettings(dir_ / "drive_c", edit).string();
  }
};

TEST_F(PlatformVoiceE2E, TheCommentIsSpokenByTheVoiceOfEachKindAndAKeyCutsIt) {
  for (const int kind : {4, 5, 54, 7}) {
    SCOPED_TRACE(kind);
    const std::string engine = "engine\t" + std::to_string(kind == 7 ? 4 : kind);
    fs::remove(dir_ / "eventos.tpo");
    UseEngine(kind);
    const std::vector<std::string> log =
        Run("F7 +3s F7 B \"volta longa\" Enter B F4 !F4 F2", "2024-05-20T14:03:09.57").log;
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
