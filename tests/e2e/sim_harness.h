// Test support for the end-to-end tests: runs tembrika-sim in a folder of
// its own with a key script and reads back its log, screen and files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"

namespace simharness {


namespace fs = std::filesystem;

using e2ecommand::Quote;

inline std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A drive C at `drive` that is the shipped one but for its settings file,
// the shipped one changed by `edit`. Made on the first call; a later call for
// the same drive only writes its settings file anew.
inline fs::path DriveCWithSettings(const fs::path& drive, const std::function<std::string(std::string)>& edit) {
  const fs::path shipped = TEMBRIKA_SOURCE_DRIVE_C;
  if (!fs::exists(drive / "windows")) {
    fs::create_directories(drive / "windows");
    for (const auto& entry : fs::directory_iterator(shipped)) {
      if (entry.path().filename() != "windows") e2ecommand::ShareFolder(entry.path(), drive / entry.path().filename());
    }
    for (const auto& entry : fs::directory_iterator(shipped / "windows")) {
      if (entry.path().filename() != "TALIRA.INI") {
        fs::copy_file(entry.path(), drive / "windows" / entry.path().filename());
      }
    }
  }
  std::ofstream(drive / "windows" / "TALIRA.INI", std::ios::binary | std::ios::trunc)
      << edit(ReadFile(shipped / "windows" / "TALIRA.INI").value_or(""));
  return drive;
}

struct SimRun {
  int code = -1;                    // the process's exit code
  std::vector<std::string> log;     // the log's lines
  std::vector<std::string> screen;  // the 25 rows
  std::string errors;               // the standard error stream
};

class StopwatchE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("tembrika-e2e-" + std::string(info->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!HasFailure()) fs::remove_all(dir_, ignored);
  }

  SimRun Run(const std::string& keys, const std::string& clock, const std::vector<std::string>& arguments = {}) {
    std::string command = runPrefix_ + e2ecommand::Program(TEMBRIKA_SIM) + " --keys " + Quote(keys) + " --clock " +
                          clock + " --log log.txt --screen screen.txt --drive-c " + Quote(driveC_) + simOptions_ +
                          " --";
    for (const std::string& argument : arguments) command += " " + Quote(argument);
    e2ecommand::Streams streams;
    streams.folder = dir_;
    streams.errors = (dir_ / "stderr.txt").string();
    const int code = e2ecommand::Run(command, streams);
    SimRun run;
    run.code = code;
    run.log = SplitLines(ReadFile(dir_ / "log.txt").value_or(""));
    run.screen = SplitLines(ReadFile(dir_ / "screen.txt").value_or(""));
    run.errors = ReadFile(dir_ / "stderr.txt").value_or("");
    EXPECT_EQ(run.screen.size(), 25u);
    EXPECT_FALSE(run.log.empty());
    if (!run.log.empty()) {
      EXPECT_EQ(run.log.back(), "exit\t" + std::to_string(run.code));
    }
    return run;
  }

  std::optional<std::string> EventsFile(const std::string& name = "eventos.tpo") const {
    return ReadFile(dir_ / name);
  }

  fs::path dir_;
  std::string runPrefix_;  // put before the simulator's command (another user, a time limit)
  std::string simOptions_;  // more options of the simulator (" --braille-cells 20")
  std::string driveC_ = TEMBRIKA_SOURCE_DRIVE_C;  // the drive C of the runs
};

// The log in short: "w:<text>" for what was written (one log line may hold
// several line ends), "p:<prompt>" for each recording played, "key:<token>",
// and "cut", "buffer", "missing:<file>" as logged.
inline std::vector<std::string> Short(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& line : log) {
    const std::size_t tab = line.find('\t');
    const std::string kind = line.substr(0, tab);
    const std::string rest = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (kind == "write") {
      out.push_back("w:" + rest);
    } else if (kind == "play") {
      std::string file = rest.substr(0, rest.find('\t'));
      file = file.substr(file.rfind('/') + 1);
      out.push_back("p:" + file.substr(0, file.size() - 4));
    } else if (kind == "key") {
      out.push_back("key:" + rest);
    } else if (kind == "missing") {
      out.push_back("missing:" + rest);
    } else {
      out.push_back(kind);
    }
  }
  return out;
}

inline bool InOrder(const std::vector<std::string>& have, const std::vector<std::string>& want) {
  std::size_t at = 0;
  for (const std::string& entry : have) {
    if (at < want.size() && entry == want[at]) ++at;
  }
  if (at < want.size()) ADD_FAILURE() << "not found in order: " << want[at];
  return at == want.size();
}

inline int Count(const std::vector<std::string>& have, const std::string& entry) {
  return static_cast<int>(std::count(have.begin(), have.end(), entry));
}

inline std::vector<std::string> FileLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// A whole file, or "" when it cannot be read.
inline std::string ReadFileOrEmpty(const fs::path& path) { return ReadFile(path).value_or(""); }

// The log's entry of the program's closing words.
inline const std::string kEnd = "w:Fim do programa\\r\\n";

// The comment of memory A as the events file holds it.
inline std::string CommentOfA(const std::optional<std::string>& file) {
  if (!file) return "<no events file>";
  const std::vector<std::string> lines = FileLines(*file);
  return lines.size() == 53 ? lines[2] : "<" + std::to_string(lines.size()) + " lines>";
}

// The old contents of an events file: A holds 1 min 12.40 s, "volta um".
inline std::string OldEventsFile() {
  std::string file = "0 1 124 5 20 14 3 9 57\r\n1 1 0 0 1 12 40 \r\nvolta um\r\n";
  for (int k = 2; k <= 26; ++k) file += "0 0 0 0 0 0 0 \r\n\r\n";
  return file;
}
// The virtual clock's start for runs on the old events file: the next morning.
inline const std::string kDayAfterOldEvents = "2024-05-21T10:00:00.00";

}  // namespace simharness
