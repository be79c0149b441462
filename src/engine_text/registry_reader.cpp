/*
 * Splits path at its last backslash into key and value name and reads that value through the
 * platform layer: path "A\B\C" under root "R" reads value "C" of key "R\A\B".
 */
#include "engine_text/registry_reader.h"

#include "platform/platform.h"

namespace tts {

bool ReadRegistryString(std::string_view root, std::string_view path, std::string& text) {
  const std::size_t last = path.rfind('\\');
  const std::string_view key = last == std::string_view::npos ? std::string_view() : path.substr(0, last);
  const std::string_view value = last == std::string_view::npos ? path : path.substr(last + 1);
  std::optional<std::string> found = platform::ReadRegistryString(std::string(root) + "\\" + std::string(key), value);
  if (!found) return false;
  text = std::move(*found);
  return true;
}

}  // namespace tts
