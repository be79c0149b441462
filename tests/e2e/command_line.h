// Running a program of ours the way a user's command line does: the command
// goes to std::system (sh here, cmd.exe on Windows), with its input, output
// and error streams in files, and its exit code read back.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../scoped_variable.h"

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

// Runs command (a program and its quoted arguments); returns its exit code,
// or -1 when the shell could not run it.
inline int Run(const std::string& command, const Streams& streams) {
#ifdef _WIN32
  // Windows' command interpreter under wine fails to send two streams to
  // different places when one of them is its empty device: what is to be
  // discarded goes to a file of the folder instead.
  auto sink = [&streams](const std::string& name, const char* instead) {
    return Quote(name == kNoInput ? (streams.folder / instead).string() : name);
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
  std::ifstream in(rc);
  int code = -1;
  in >> code;
  return code;
#endif
}

}  // namespace e2ecommand
