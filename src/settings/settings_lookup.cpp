/*
 * Locates the settings file and reads single values from it. Any "@" marker in a value is replaced
 * by the suite folder, which is itself read from the same file, or falls back to the start folder
 * when the file names none.
 */
#include "settings/settings_lookup.h"

#include <utility>

#include "platform/platform.h"

namespace speech {

namespace {

constexpr std::string_view kSettingsName = "TALIRA.INI";
constexpr std::string_view kSuiteSection = "TALIRA";

// A function-local static keeps the start folder for the whole run.
std::string& StartFolderValue() {
  static std::string folder;
  return folder;
}

std::string ReadValue(std::string_view section, std::string_view key, const std::string& file) {
  // Missing sections or keys read as the empty default.
  return platform::GetProfileString(section, key, "", file, kSettingBufferSize);
}

// The suite folder that replaces an "@": "PGMTALIRA", unless it is empty or
// itself begins with "@"; then the start folder.
std::string SuiteFolder(const std::string& file) {
  std::string base = ReadValue(kSuiteSection, "PGMTALIRA", file);
  // A suite folder beginning with "@" would expand into itself, so the start folder is used
  // instead.
  if (base.empty() || base.front() == '@') base = StartFolder();
  return base;
}

}  // namespace

const std::string& StartFolder() { return StartFolderValue(); }

void SetStartFolder(std::string folder) { StartFolderValue() = std::move(folder); }

std::string SettingsFile() {
  std::string windows = platform::WindowsFolder();
  if (windows.empty() || windows.back() != '\\') windows.push_back('\\');
  // Only the bare name is returned when the file exists in the Windows folder, not the full path.
  if (platform::FileExists(windows + std::string(kSettingsName))) return std::string(kSettingsName);
  std::string local = StartFolder() + "\\" + std::string(kSettingsName);
  if (platform::FileExists(local)) return local;
  return {};
}

std::string ExpandSuiteFolder(std::string value, const std::string& settingsFile) {
  // A leading "@" is replaced whole, while an inner "@\" keeps its backslash. For example, with
  // the suite folder "c:\talira", the value "@\som\" becomes "c:\talira\som\".
  for (int expansions = 0; !value.empty() && expansions < kMaxSettingExpansions; ++expansions) {
    if (value.front() == '@') {
      value = SuiteFolder(settingsFile) + value.substr(1);
      continue;
    }
    const std::size_t inner = value.find("@\\");
    if (inner == std::string::npos) break;
    value = value.substr(0, inner) + SuiteFolder(settingsFile) + value.substr(inner + 1);
  }
  return value;
}

std::string LookupSetting(std::string_view section, std::string_view key) {
  const std::string file = SettingsFile();
  if (file.empty()) return {};
  // An empty section means the suite's own section.
  const std::string value = ReadValue(section.empty() ? kSuiteSection : section, key, file);
  return ExpandSuiteFolder(value, file);
}

}  // namespace speech
