// The diphone list of "portug.dfn": "first-second" texts, sorted and
// searched without regard to case.
#include "engine_text/diphone_list.h"

#include <algorithm>
#include <unordered_set>

#include "engine_text/engine_characters.h"
#include "engine_text/engine_file_lines.h"

namespace tts {

namespace {

struct DiphoneTable {
  std::vector<std::string> sorted;
  // The same pairs in lower case, for the lookups of every phoneme line.
  std::unordered_set<std::string> lowerCase;
};

DiphoneTable& Table() {
  static DiphoneTable table;
  return table;
}

std::vector<std::string>& List() { return Table().sorted; }

void AppendLower(std::string& out, std::string_view text) {
  for (const char c : text) out += engine_chars::ToLower(c);
}

// Phoneme names are made of letters, digits, "@", "_" and the nasal mark "~".
bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' || c == '_' ||
         c == '~';
}

bool LessNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = engine_chars::Byte(engine_chars::ToLower(a[i]));
    const auto y = engine_chars::Byte(engine_chars::ToLower(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace

bool LoadDiphoneList(std::string_view path) {
  const auto bytes = engine_files::ReadFile(path);
  if (!bytes) {
    ReleaseDiphoneList();
    return false;
  }
  return LoadDiphoneList(std::span<const std::uint8_t>(*bytes));
}

// Each line: a first name, at least one separator, a second name (anything
// after it is ignored). A line that does not hold two names, a file without
// pairs or with control bytes fails the load.
bool LoadDiphoneList(std::span<const std::uint8_t> fileBytes) {
  ReleaseDiphoneList();
  if (!engine_files::LooksLikeText(fileBytes)) return false;
  std::vector<std::string> loaded;
  for (const std::string& raw : engine_files::SplitLines(fileBytes)) {
    const std::string_view line = engine_files::Trim(raw);
    if (line.empty() || line.front() == '!' || line.front() == '*' || line.front() == ';') continue;
    std::size_t i = 0;
    while (i < line.size() && IsNameCharacter(line[i])) ++i;
    const std::string_view first = line.substr(0, i);
    const std::size_t separators = i;
    while (i < line.size() && !IsNameCharacter(line[i])) ++i;
    const std::size_t secondStart = i;
    while (i < line.size() && IsNameCharacter(line[i])) ++i;
    const std::string_view second = line.substr(secondStart, i - secondStart);
    if (first.empty() || secondStart == separators || second.empty()) return false;
    loaded.push_back(std::string(first) + "-" + std::string(second));
  }
  if (loaded.empty()) return false;
  std::sort(loaded.begin(), loaded.end(), [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
  DiphoneTable& table = Table();
  for (const std::string& pair : loaded) {
    std::string lower;
    AppendLower(lower, pair);
    table.lowerCase.insert(std::move(lower));
  }
  table.sorted = std::move(loaded);
  return true;
}

void ReleaseDiphoneList() { Table() = DiphoneTable{}; }

bool HasDiphone(std::string_view first, std::string_view second) {
  static std::string key;  // kept to spare an allocation per lookup
  key.clear();
  AppendLower(key, first);
  key += '-';
  AppendLower(key, second);
  return Table().lowerCase.contains(key);
}

const std::vector<std::string>& DiphoneList() { return List(); }

}  // namespace tts
