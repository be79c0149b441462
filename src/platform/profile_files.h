// Profile files and the read-only registry.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Reads a value with the rules of profile files: sections and keys without
// regard to case, blanks trimmed around keys and values, the default when the
// file, the section or the key is missing; a bare file name means the file in
// the Windows folder. The result is cut to bufferSize - 1 characters.
std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::string_view file,
                             std::size_t bufferSize);

// ---------------------------------------------------------------- registry
// Reads a string value of the read-only registry (windows/registry.ini on
// drive C, one section per key path); nullopt when missing.
std::optional<std::string> ReadRegistryString(std::string_view keyPath, std::string_view valueName);

}  // namespace platform
