// Replays the saved fuzz cases of the synthesizer library and runs a short
// seeded round of random and mutated phoneme lines and database images, so
// that a read out of bounds or a hang shows under the normal and the
// sanitizer builds.
#include <gtest/gtest.h>

#include <random>

#include "fuzz/psola_fuzz_input.h"
#include "unit/saved_fuzz_cases.h"

namespace {

// Each saved case runs twice, and both runs must agree on loading, error and samples, so one run
// leaves nothing behind that changes the next. The non-empty check makes an absent corpus fail
// instead of passing with nothing run.
TEST(PsolaFuzz, ReplaysSavedCases) {
  const auto cases = testdata::SavedFuzzCases("psola/psola_fuzz");
  ASSERT_FALSE(cases.empty());
  for (const auto& saved : cases) {
    SCOPED_TRACE(saved.name);
    const fuzzing::PsolaFuzzResult first = fuzzing::RunPsolaInput(saved.bytes);
    const fuzzing::PsolaFuzzResult second = fuzzing::RunPsolaInput(saved.bytes);
    EXPECT_EQ(first.loaded, second.loaded);
    EXPECT_EQ(first.error, second.error);
    EXPECT_EQ(first.samples, second.samples);
  }
}

// Builds 1 to 20 lines, since pick % 20 gives 0..19 and the loop runs down to 0. Each line is a
// name followed by 1 to 9 number fields. About one separator in seven is a tab and one line end in
// three is CRLF. The fields include zero, negative, fractional, exponent, empty and far too large
// values.
std::string RandomLines(std::mt19937& rng) {
  static const char* kNames[] = {"a", "i", "s", "_", "x", "", "aaaaaaaaa", "#", ";"};
  static const char* kNumbers[] = {"0", "1", "50", "100", "30000", "30001", "100000", "1.5", "-3", "1e9", "", "999999999999"};
  std::uniform_int_distribution<int> pick(0, 99);
  std::string text;
  for (int line = pick(rng) % 20; line >= 0; --line) {
    text += kNames[static_cast<std::size_t>(pick(rng)) % std::size(kNames)];
    for (int field = pick(rng) % 9; field >= 0; --field) {
      text += pick(rng) % 7 == 0 ? "\t" : " ";
      text += kNumbers[static_cast<std::size_t>(pick(rng)) % std::size(kNumbers)];
    }
    text += pick(rng) % 3 == 0 ? "\r\n" : "\n";
  }
  return text;
}

// The fixed seed makes every run draw the same 300 inputs. Even rounds send phoneme lines, odd
// rounds a damaged copy of the test voice.
TEST(PsolaFuzz, SeededRandomLinesAndImagesAreSafe) {
  std::mt19937 rng(20261212u);
  std::uniform_int_distribution<int> byte(0, 255);
  const std::vector<std::uint8_t> voice = psolatest::MakeTestVoice();
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> input;
    if (round % 2 == 0) {
      const std::string lines = RandomLines(rng);
      // 2 * byte % 256 is always even (0 to 254), while image rounds lead with 1.
      input.push_back(static_cast<std::uint8_t>(2 * byte(rng) % 256));
      input.insert(input.end(), lines.begin(), lines.end());
    } else {
      input.push_back(1);
      input.insert(input.end(), voice.begin(), voice.end());
      for (int n = byte(rng) % 4; n >= 0; --n) {
        // Positions start at 1, so the leading byte is never overwritten. Between 1 and 4 bytes of
        // the image are replaced.
        std::uniform_int_distribution<std::size_t> at(1, input.size() - 1);
        input[at(rng)] = static_cast<std::uint8_t>(byte(rng));
      }
    }
    const fuzzing::PsolaFuzzResult result = fuzzing::RunPsolaInput(input);
    // Only line rounds must load; image rounds need only finish without a fault.
    if (round % 2 == 0) {
      ASSERT_TRUE(result.loaded) << round;
    }
  }
}

}  // namespace
