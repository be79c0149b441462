// The diphone list of "portug.dfn": "first-second" texts, sorted and
// searched without regard to case.
#include "engine_text/diphone_list.h"

#include <algorithm>
#include <unordered_set>

#include "engine_text/engine_characters.h"
#include "engine_text/engine_file_lines.h"
#include "platform/module_state.h"

namespace tts {

namespace {

struct DiphoneTable {
  std::vector<std::string> sorted;
  // The same pairs in lower case, for the lookups of every phoneme line.
  std::unordered_set<std::string> lowerCase;
  std::string lookupKey;  // kept to spare an allocation per lookup
};

platform::ModuleState<DiphoneTable> g_diphoneList{"the diphone list"};

DiphoneTable& DiphoneListTable() { return *g_diphoneList; }

std::vector<std::string>& List() { return DiphoneListTable().sorted; }

void AppendLower(std::string& out, std::string_view text) {
  for (const char c : text) out += engine_chars::Cp1252Lower(c);
}

// Phoneme names are made of letters, digits, "@", "_" and the nasal mark "~".
bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' || c == '_' ||
         c == '~';
}

bool LessNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = engine_chars::Byte(engine_chars::Cp1252Lower(a[i]));
    const auto y = engine_chars::Byte(engine_chars::Cp1252Lower(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace

platform::Status LoadDiphoneList(std::string_view path) {
  const auto bytes = engine_files::ReadFile(path);
  if (!bytes) {
    ReleaseDiphoneList();
    return engine_files::Unreadable(path);
  }
  return LoadDiphoneList(std::span<const std::uint8_t>(*bytes)).InFile(path);
}

// Each line: a first name, at least one separator, a second name (anything
// after it is ignored). A line that does not hold two names, a file without
// pairs or with control bytes fails the load.
platform::Status LoadDiphoneList(std::span<const std::uint8_t> fileBytes) {
  ReleaseDiphoneList();
  if (!engine_files::LooksLikeText(fileBytes)) return engine_files::Malformed();
  std::vector<std::string> loaded;
  const std::vector<std::string> lines = engine_files::SplitLines(fileBytes);
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const std::string_view line = engine_files::Trim(lines[at]);
    if (line.empty() || line.front() == '!' || line.front() == '*' || line.front() == ';') continue;
    std::size_t i = 0;
    while (i < line.size() && IsNameCharacter(line[i])) ++i;
    const std::string_view first = line.substr(0, i);
    const std::size_t separators = i;
    while (i < line.size() && !IsNameCharacter(line[i])) ++i;
    const std::size_t secondStart = i;
    while (i < line.size() && IsNameCharacter(line[i])) ++i;
    const std::string_view second = line.substr(secondStart, i - secondStart);
    if (first.empty() || secondStart == separators || second.empty()) return engine_files::Malformed(at + 1);
    loaded.push_back(std::string(first) + "-" + std::string(second));
  }
  if (loaded.empty()) return engine_files::Malformed();
  std::sort(loaded.begin(), loaded.end(), [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
  DiphoneTable& table = DiphoneListTable();
  for (const std::string& pair : loaded) {
    std::string lower;
    AppendLower(lower, pair);
    table.lowerCase.insert(std::move(lower));
  }
  table.sorted = std::move(loaded);
  return {};
}

void ReleaseDiphoneList() { DiphoneListTable() = DiphoneTable{}; }

bool HasDiphone(std::string_view first, std::string_view second) {
  DiphoneTable& table = DiphoneListTable();
  std::string& key = table.lookupKey;
  key.clear();
  AppendLower(key, first);
  key += '-';
  AppendLower(key, second);
  return table.lowerCase.contains(key);
}

const std::vector<std::string>& DiphoneList() { return List(); }

void DiphoneListStartUp() { g_diphoneList.Create(); }
void DiphoneListShutDown() { g_diphoneList.Drop(); }

}  // namespace tts
