// The simulator's log and the forms of texts and file names it shows.
#include "platform/headless/sim_log.h"

#include <filesystem>

#include "platform/drive_c.h"
#include "platform/files.h"
#include "platform/text_encoding.h"

namespace platform::headless {

namespace {

// Native paths are UTF-8 in the platform layer; Windows' own paths are UTF-16.
std::filesystem::path PathOf(const std::string& native) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(native.begin(), native.end()));
#else
  return std::filesystem::path(native);
#endif
}

std::string TextOf(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
#else
  return path.generic_string();
#endif
}

std::filesystem::path Canonical(const std::filesystem::path& native) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(native, error);
  return error ? native.lexically_normal() : path;
}

}  // namespace

std::string EscapeForLog(std::string_view cp1252) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(cp1252.size());
  for (char ch : cp1252) {
    auto c = static_cast<std::uint8_t>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        // Controls, and the bytes cp1252 leaves undefined (they decode to C1 controls).
        if (c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          AppendUtf8(out, Cp1252ToUnicode(c));
        }
    }
  }
  return out;
}

std::string LogFileName(const std::string& programPath) {
  std::filesystem::path native = PathOf(NativePath(programPath));
  if (!native.is_absolute()) native = PathOf(CurrentDirectory()) / native;
  const std::filesystem::path file = Canonical(native);
  // A file under drive C is shown relative to it, with forward slashes.
  const std::filesystem::path relative = file.lexically_relative(Canonical(PathOf(DriveCRoot())));
  const bool inside = !relative.empty() && *relative.begin() != "." && *relative.begin() != "..";
  const std::string shown = TextOf(inside ? relative : file);
  return IsValidUtf8(shown) ? shown : Cp1252ToUtf8(shown);
}

SimLog::~SimLog() = default;

int SimLog::OpenFile(const std::string& nativePath) {
  int error = 0;
  file_ = OutputFile::Open(nativePath, error);
  return error;
}

int SimLog::Finish() {
  if (!file_) return 0;
  const int error = file_->Commit();
  file_.reset();
  return error;
}

void SimLog::Add(const std::string& line) {
  if (keepLines_) lines_.push_back(line);
  if (file_) file_->Write(line + "\n");  // LF on every system
}

}  // namespace platform::headless
