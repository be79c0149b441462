/*
 * Reads a whole file, checks its bytes for control characters, splits them into lines and trims
 * text. The functions share no state; LooksLikeText and SplitLines take the bytes that ReadFile
 * returns.
 */
#include "engine_text/engine_file_lines.h"

#include "platform/platform.h"

namespace tts::engine_files {

std::optional<std::vector<std::uint8_t>> ReadFile(std::string_view path) {
  // An empty path gives nullopt without reaching the platform.
  if (path.empty()) return std::nullopt;
  return platform::ReadWholeFile(path);
}

bool LooksLikeText(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    if (b < 32 && b != '\t' && b != '\n' && b != '\r' && b != 26) return false;
    if (b == 127) return false;
  }
  return true;
}

std::vector<std::string> SplitLines(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool pending = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = static_cast<char>(bytes[i]);
    // Byte 26 ends the text and drops what follows it; a partial line before it is still kept by
    // the final push.
    if (c == 26) break;
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      pending = false;
      // A CR followed by LF is one line end, so "a\r\nb" gives two lines, not three.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    line.push_back(c);
    pending = true;
  }
  // A last line without a line end is kept, and "a\n" gives one line, not two.
  if (pending) lines.push_back(std::move(line));
  return lines;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

}  // namespace tts::engine_files
