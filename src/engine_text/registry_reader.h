// Reading a text value from the read-only registry by one path: the key is
// the part before the last "\", the value name the part after it (empty, the
// key's default value, for a path that ends in "\").
#pragma once

#include <string>
#include <string_view>

namespace tts {

inline constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";

// True and the value in text when the key and a text value exist; false
// leaves text unchanged.
bool ReadRegistryString(std::string_view root, std::string_view path, std::string& text);

}  // namespace tts
