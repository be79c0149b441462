// The context rules of "portug.nrl": one list per first character of the
// match, in file order; the first rule whose match and contexts fit wins.
#include "engine_text/nrl_rules.h"

#include <array>
#include <limits>

#include "engine_text/engine_characters.h"
#include "engine_text/engine_file_lines.h"
#include "platform/text_encoding.h"
#include "platform/module_state.h"

namespace tts {

namespace {

using namespace engine_chars;

// One list of rules for each possible first byte of a match, so that a position only tries the
// rules that can begin with its letter; count is the number of rules kept across all lists. The
// loader never fills the lists for bytes below 32.
struct RuleTable {
  std::array<std::vector<NrlRule>, 256> lists;
  std::size_t count = 0;
};

// NrlRulesStartUp creates this state and NrlRulesShutDown drops it; every function below reaches
// the table only through NrlTable.
platform::ModuleState<RuleTable> g_nrlRules{"the transcription rules"};

RuleTable& NrlTable() { return *g_nrlRules; }

// Rules must never be read out of a word: positions are checked here.
class Word {
 public:
  // Positions are 1-based, as in the rules' contexts: for "CASA", Has(0) and Has(5) are false,
  // Has(4) is true and At(4) is 'A'. At itself does no check, so each caller tests Has first.
  explicit Word(std::string_view text) : text_(text) {}
  int Length() const { return static_cast<int>(text_.size()); }
  bool Has(int i) const { return i >= 1 && i <= Length(); }
  char At(int i) const { return text_[static_cast<std::size_t>(i - 1)]; }

 private:
  std::string_view text_;
};

// Only a..z are converted for the comparison with a rule's letters.
using platform::AsciiUpper;

bool IsLiquid(char c) { return c == 'L' || c == 'R' || c == 'l' || c == 'r'; }
bool IsContinuant(char c) {
  const char u = AsciiUpper(c);
  return u == 'L' || u == 'M' || u == 'N' || u == 'R' || u == 'Z';
}
bool IsFrontVowel(char c) {
  return c == 'E' || c == 'I' || c == 'e' || c == 'i' || c == '\xC9' || c == '\xCD' || c == '\xE9' || c == '\xED';
}
bool IsBackVowel(char c) {
  switch (Byte(c)) {
    case 'A': case 'O': case 'a': case 'o': case 0xC1: case 0xC2: case 0xD3: case 0xD4:
    case 0xE1: case 0xE2: case 0xF3: case 0xF4:
      return true;
    default:
      return false;
  }
}
bool IsFinal(char c) {
  const char u = AsciiUpper(c);
  return u == 'N' || u == 'R' || u == 'S';
}

// The match is compared from position p after folding the word's a..z to upper case, but the
// rule's letters are not folded, so a lower-case letter in a match never fits; a match that runs
// past the word's end fails.
bool MatchFits(const Word& w, int p, const std::string& match) {
  for (std::size_t k = 0; k < match.size(); ++k) {
    const int i = p + static_cast<int>(k);
    if (!w.Has(i) || AsciiUpper(w.At(i)) != match[k]) return false;
  }
  return true;
}

// Reads the right context forward from the first position after the match. '#', '&', '+' and plain
// letters each consume one letter; '%' wants the word's end; '*' and '[' test the letter at the
// cursor without moving past it; '\\' skips one S if there is one. Example: right "#" after match
// "S" at position 3 of "CASA" tests the final 'A' at position 4 and fits.
bool RightFits(const Word& w, int cursor, const std::string& right) {
  for (const char symbol : right) {
    const bool inside = w.Has(cursor);
    const char c = inside ? w.At(cursor) : '\0';
    switch (symbol) {
      case '#':
        if (!inside || !IsVowel(c)) return false;
        ++cursor;
        break;
      case '%':
        if (inside) return false;
        break;
      case '&':
        if (!inside || !IsContinuant(c)) return false;
        ++cursor;
        break;
      case '*':
        if (!inside || !IsConsonant(c) || IsLiquid(c)) return false;
        break;
      case '+':
        if (!inside || !IsFrontVowel(c)) return false;
        ++cursor;
        break;
      case '[':
        // '[' accepts the word's end or a consonant other than H.
        if (cursor <= w.Length() && !(inside && IsConsonant(c) && c != 'H' && c != 'h')) return false;
        break;
      case '\\':
        if (inside && (c == 'S' || c == 's')) ++cursor;
        break;
      default:
        if (!inside || AsciiUpper(c) != symbol) return false;
        ++cursor;
        break;
    }
  }
  return true;
}

// Reads the left context from its last symbol backward, starting at the letter just before the
// match; with the match at position 1 the cursor is 0, so any symbol that needs a letter fails
// there, while '%' and '_' fit.
bool LeftFits(const Word& w, int cursor, const std::string& left) {
  for (auto it = left.rbegin(); it != left.rend(); ++it) {
    const char symbol = *it;
    const bool inside = w.Has(cursor);
    const char c = inside ? w.At(cursor) : '\0';
    switch (symbol) {
      case '#':
        if (!inside || !IsVowel(c)) return false;
        --cursor;
        break;
      case '%':
        if (inside) return false;
        break;
      case ']':
        if (!inside || !IsBackVowel(c)) return false;
        --cursor;
        break;
      case '_':
        // '_' accepts the word's start as well as a vowel, and at the start the cursor stays put
        // for the symbols further left.
        if (cursor < 1) break;
        if (!inside || !IsVowel(c)) return false;
        --cursor;
        break;
      case '|':
        if (!inside || !IsFinal(c)) return false;
        --cursor;
        break;
      default:
        if (!inside || AsciiUpper(c) != symbol) return false;
        --cursor;
        break;
    }
  }
  return true;
}

// Parses "left(match)right=output|"; false for a line that is not a rule.
bool ParseRule(std::string_view line, NrlRule& rule) {
  // Example: "#(S)#=z|" gives left "#", match "S", right "#" and output "z"; without '|' the
  // output runs to the line's end, and each part is cut to its maximum length.
  const std::size_t open = line.find('(');
  if (open == std::string_view::npos) return false;
  const std::size_t close = line.find(')', open + 1);
  if (close == std::string_view::npos) return false;
  const std::size_t equals = line.find('=', close + 1);
  if (equals == std::string_view::npos) return false;
  std::size_t bar = line.find('|', equals + 1);
  if (bar == std::string_view::npos) bar = line.size();
  rule.left = std::string(line.substr(0, std::min(open, kMaxNrlContext)));
  rule.match = std::string(line.substr(open + 1, std::min(close - open - 1, kMaxNrlMatch)));
  rule.right = std::string(line.substr(close + 1, std::min(equals - close - 1, kMaxNrlContext)));
  rule.output = std::string(line.substr(equals + 1, std::min(bar - equals - 1, kMaxNrlOutput)));
  return true;
}

}  // namespace

// An unreadable file also clears the table, so no rules of an earlier load remain; otherwise the
// byte overload does the work and the status is tagged with the path.
platform::Status LoadNrlRules(std::string_view path) {
  const auto bytes = engine_files::ReadFile(path);
  if (!bytes) {
    ReleaseNrlRules();
    return engine_files::Unreadable(path);
  }
  return LoadNrlRules(std::span<const std::uint8_t>(*bytes)).InFile(path);
}

// A line that is neither a comment, blank, nor a rule makes the file
// malformed, as does a file without a single usable rule.
platform::Status LoadNrlRules(std::span<const std::uint8_t> fileBytes) {
  // The table is emptied first and replaced only at the end, so any failed load leaves it empty
  // rather than holding the previous rules.
  ReleaseNrlRules();
  if (!engine_files::LooksLikeText(fileBytes)) return engine_files::Malformed();
  RuleTable loaded;
  const std::vector<std::string> lines = engine_files::SplitLines(fileBytes);
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const std::string& line = lines[at];
    if (engine_files::Trim(line).empty() || line.front() == ';') continue;
    NrlRule rule;
    // Line numbers in the error are 1-based.
    if (!ParseRule(line, rule)) return engine_files::Malformed(at + 1);
    // An empty match would consume nothing; codes below 32 are never asked.
    if (rule.match.empty() || Byte(rule.match.front()) < 32) continue;
    // File order within each list is kept, and it decides which rule wins in ApplyNrlRules.
    loaded.lists[Byte(rule.match.front())].push_back(std::move(rule));
    ++loaded.count;
  }
  if (loaded.count == 0) return engine_files::Malformed();
  NrlTable() = std::move(loaded);
  return {};
}

void ReleaseNrlRules() {
  RuleTable& table = NrlTable();
  for (auto& list : table.lists) list.clear();
  table.count = 0;
}

// Walks the word from position 1: of the rules listed under the current letter, the first whose
// match, left context (ending at p-1) and right context (starting after the match) all fit is
// applied and p jumps past its match; a letter no rule fits is skipped and yields nothing.
// Example: a rule with output "k&a" adds the lines "k" and "a".
void ApplyNrlRules(std::string_view text, int stress, std::vector<std::string>& out) {
  const Word w(text);
  // Once the mark is placed no other phoneme gets one, however long the word.
  std::size_t markAt = stress < 1 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(stress);
  std::string phoneme;
  const RuleTable& table = NrlTable();
  for (int p = 1; p <= w.Length();) {
    const NrlRule* chosen = nullptr;
    // Bytes below 32 have no rules, so they are skipped without a lookup.
    if (Byte(w.At(p)) >= 32) {
      for (const NrlRule& rule : table.lists[Byte(w.At(p))]) {
        if (MatchFits(w, p, rule.match) && LeftFits(w, p - 1, rule.left) &&
            RightFits(w, p + static_cast<int>(rule.match.size()), rule.right)) {
          chosen = &rule;
          break;
        }
      }
    }
    if (chosen == nullptr) {
      ++p;
      continue;
    }
    // Up to kMaxNrlOutput characters are loaded, but only the first kUsedNrlOutput are emitted.
    const std::string_view output = std::string_view(chosen->output).substr(0, kUsedNrlOutput);
    for (const char c : output) {
      // If the stressed letter itself yields no output, the mark goes on the first character of
      // the next rule that does.
      if (static_cast<std::size_t>(p) >= markAt) {
        phoneme += '>';
        markAt = std::numeric_limits<std::size_t>::max();
      }
      // "&" ends a phoneme even when it is empty: an "&" at an output's edge
      // gives an empty line, which the timing reads as a word's end.
      if (c == '&') {
        out.push_back(std::move(phoneme));
        phoneme.clear();
      } else {
        phoneme += c;
      }
    }
    if (!output.empty()) {
      out.push_back(std::move(phoneme));
      phoneme.clear();
    }
    p += static_cast<int>(chosen->match.size());
  }
  // Every iteration leaves phoneme empty, so this always appends the empty line that ends the
  // word.
  out.push_back(std::move(phoneme));
}

std::size_t NrlRuleCount() { return NrlTable().count; }

const std::vector<NrlRule>& NrlRulesStartingWith(unsigned char first) { return NrlTable().lists[first]; }

void NrlRulesStartUp() { g_nrlRules.Create(); }
void NrlRulesShutDown() { g_nrlRules.Drop(); }

}  // namespace tts
