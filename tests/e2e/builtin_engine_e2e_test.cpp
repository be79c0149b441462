// The stopwatch speaking its comments through the built-in engine: settings
// "SAPI=S" and "TIPOSAPI=3" on a drive C that is the shipped one but for its
// settings file.
#include <fstream>
#include <regex>

#include "sim_harness.h"

namespace {

using simharness::StopwatchE2E;
namespace fs = std::filesystem;

class BuiltinEngineE2E : public StopwatchE2E {
 protected:
  void SetUp() override {
    StopwatchE2E::SetUp();
    const fs::path drive = simharness::DriveCWithSettings(dir_ / "drive_c", [](std::string settings) {
      settings = std::regex_replace(settings, std::regex("\\nSAPI=[^\\r\\n]*"), "\nSAPI=S");
      return std::regex_replace(settings, std::regex("\\nTIPOSAPI=[^\\r\\n]*"), "\nTIPOSAPI=3");
    });
    driveC_ = drive.string();
  }
};

TEST_F(BuiltinEngineE2E, CommentIsFiledAndReadBackThroughTheEngine) {
  const simharness::SimRun run = Run("F7 +90s F7 B \"volta\" Enter B F4 F2", "2024-05-20T14:03:09.57");
  EXPECT_EQ(run.code, 0) << run.errors;
  // F4 hands the comment to engine 3, whose blocks are played at 16000 Hz, 16-bit.
  std::size_t f4 = 0;
  for (std::size_t i = 0; i < run.log.size(); ++i) {
    if (run.log[i] == "key\tF4") f4 = i;
  }
  ASSERT_GT(f4, 0u);
  std::size_t engine = 0;
  for (std::size_t i = f4; i < run.log.size(); ++i) {
    if (run.log[i] == "engine\t3\tvolta") engine = i;
  }
  ASSERT_GT(engine, f4) << "the comment did not go to the built-in engine";
  int buffers = 0;
  for (std::size_t i = engine + 1; i < run.log.size() && run.log[i].rfind("key\t", 0) != 0; ++i) {
    if (run.log[i].rfind("buffer\t", 0) != 0) continue;
    EXPECT_NE(run.log[i].find("\t16000\t16\t1"), std::string::npos) << run.log[i];
    ++buffers;
  }
  EXPECT_GE(buffers, 1);
  const std::string events = EventsFile().value_or("");
  EXPECT_NE(events.find("volta"), std::string::npos);
}

}  // namespace
