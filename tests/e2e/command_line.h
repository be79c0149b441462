// Running a program of ours the way a user's command line does: the command
// goes to std::system (sh here, cmd.exe on Windows), with its input, output
// and error streams in files, and its exit code read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "../scoped_variable.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>

#include <cerrno>
#include <chrono>
#include <thread>
#endif

namespace e2ecommand {

#ifdef _WIN32
// The run-time library's quoting of one argument, then a caret before each
// character cmd.exe would take as its own outside its quotes (cmd knows no
// backslash escapes: every quote character opens or closes its quoting).
inline std::string Quote(const std::string& text) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  std::string out;
  bool inQuotes = false;
  for (char c : quoted) {
    if (c == '"') inQuotes = !inQuotes;
    if (!inQuotes && c != '"' && std::string_view("&|<>^()%!").find(c) != std::string_view::npos) out += '^';
    out += c;
  }
  return out;
}
inline const char* const kNoInput = "NUL";

// Under wine, on a busy machine, a finished run's processes may hold its
// stream files a while longer, and the next run's redirection to them then
// fails ("Sharing violation."): waits, up to 30 s, until no one else has the
// file open.
inline void AwaitReleased(const std::string& path) {
  for (int tries = 0; tries < 3000; ++tries) {
    const int fd = _sopen(path.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYRW);
    if (fd >= 0) {
      _close(fd);
      return;
    }
    if (errno != EACCES) return;  // no such file yet: nothing to wait for
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
#else
inline std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
inline const char* const kNoInput = "/dev/null";
#endif

// The folder `from` seen at `to`: a link, or a copy where tests cannot make
// links (Windows).
inline void ShareFolder(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef _WIN32
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
#else
  std::filesystem::create_directory_symlink(from, to);
#endif
}

// A program's path as the command line names it.
inline std::string Program(const std::string& path) {
  return Quote(std::filesystem::path(path).make_preferred().string());
}

struct Streams {
  std::filesystem::path folder;  // the working folder; its "rc.txt" keeps the exit code
  std::string input = kNoInput;
  std::string output = kNoInput;  // kNoInput: discarded
  std::string errors = kNoInput;
};

// With TEMBRIKA_E2E_RECORD set to a folder, every run's files (what it left
// at the top of its working folder, with its output and error streams) are
// copied to <folder>/<suite>.<test>/<run number>, so that two builds' runs
// can be compared byte for byte (tools/behaviour/same_behaviour.sh).
inline void RecordRun(const Streams& streams) {
  const char* record = std::getenv("TEMBRIKA_E2E_RECORD");
  if (record == nullptr || *record == '\0') return;
  namespace fs = std::filesystem;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = info == nullptr ? "outside" : std::string(info->test_suite_name()) + "." + info->name();
  static std::map<std::string, int> runs;
  const fs::path to = fs::path(record) / test / std::to_string(++runs[test]);
  fs::create_directories(to);
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(streams.folder, ignored)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing, ignored);
    }
  }
  for (const std::string& stream : {streams.output, streams.errors}) {
    const fs::path path(stream);
    if (stream != kNoInput && fs::is_regular_file(path) && path.parent_path() != streams.folder) {
      fs::copy_file(path, to / path.filename(), fs::copy_options::overwrite_existing, ignored);
    }
  }
}

// Runs command (a program and its quoted arguments); returns its exit code,
// or -1 when the shell could not run it.
inline int Run(const std::string& command, const Streams& streams) {
#ifdef _WIN32
  // Windows' command interpreter under wine fails to send two streams to
  // different places when one of them is its empty device: what is to be
  // discarded goes to a file of the folder instead.
  auto sink = [&streams](const std::string& name, const char* instead) {
    const std::string path = name == kNoInput ? (streams.folder / instead).string() : name;
    AwaitReleased(path);
    return Quote(path);
  };
  const std::string input = streams.input == kNoInput ? std::string(kNoInput) : Quote(streams.input);
  const std::string redirect =
      " <" + input + " >" + sink(streams.output, "stdout.txt") + " 2>" + sink(streams.errors, "stderr.txt");
  return std::system(("cd /d " + Quote(streams.folder.string()) + " && " + command + redirect).c_str());
#else
  const std::string redirect =
      " <" + Quote(streams.input) + " >" + Quote(streams.output) + " 2>" + Quote(streams.errors);
  const std::filesystem::path rc = streams.folder / "rc.txt";
  std::filesystem::remove(rc);
  const std::string line =
      "cd " + Quote(streams.folder.string()) + " && " + command + redirect + "; echo $? >" + Quote(rc.string());
  if (std::system(line.c_str()) != 0) return -1;
  int code = -1;
  std::ifstream(rc) >> code;
  RecordRun(streams);
  return code;
#endif
}

}  // namespace e2ecommand
