// Reading the built-in engine's text files: the whole file through the
// platform's path mapping, split into lines, with the checks every loader
// shares (a file with control bytes is not a text file).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tts::engine_files {

// The file's bytes, or nullopt when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadFile(std::string_view path);

// False when the bytes hold a control character other than tab, line feed,
// carriage return and the end-of-file mark 26: a binary file.
bool LooksLikeText(std::span<const std::uint8_t> bytes);

// The lines of a text (CR LF, LF or CR ends; a 26 ends the text).
std::vector<std::string> SplitLines(std::span<const std::uint8_t> bytes);

// Blanks (space, tab) and other characters up to 32 cut from both ends.
std::string_view Trim(std::string_view text);

}  // namespace tts::engine_files
