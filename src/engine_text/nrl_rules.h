// The letter-to-phoneme context rules of the built-in engine ("portug.nrl"):
// loading, and their application to one upper-case word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tts {

inline constexpr std::size_t kMaxNrlContext = 5;
inline constexpr std::size_t kMaxNrlMatch = 5;
inline constexpr std::size_t kMaxNrlOutput = 20;
// Only this many characters of a rule's output are used.
inline constexpr std::size_t kUsedNrlOutput = 11;

// One rule "left(match)right=output|"; "&" separates phonemes in output.
struct NrlRule {
  std::string left;
  std::string match;
  std::string right;
  std::string output;
};

// Replaces the rule table with the file's rules. Rules with an empty match are
// dropped. False when the file cannot be read.
bool LoadNrlRules(std::string_view path);
bool LoadNrlRules(std::span<const std::uint8_t> fileBytes);
void ReleaseNrlRules();

// Appends the phoneme lines of word (upper case) to out, ">" before the first
// phoneme at or after the 1-based stressed position (none when stress < 1),
// then the empty line that ends the word.
void ApplyNrlRules(std::string_view word, int stress, std::vector<std::string>& out);

// Inspection, for tests and tools.
std::size_t NrlRuleCount();
// The rules whose match begins with `first`, in file order.
const std::vector<NrlRule>& NrlRulesStartingWith(unsigned char first);

}  // namespace tts
