// Replays the saved fuzz cases of the built-in engine's loaders and text
// stages, and runs a short seeded random round, so that memory faults show up
// under the sanitizer build.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine_text/engine_text.h"
#include "fuzz/engine_text_fuzz_input.h"
#include "platform/headless/headless.h"
#include "unit/saved_fuzz_cases.h"
#include "started_modules.h"
#include "test_support.h"

namespace {

class EngineTextFuzzTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::Install();
    started_modules::Start(app::Module::kProsody);
  }
  void TearDown() override { started_modules::ShutDown(); }
};

std::string RunEngineText(const std::string& input) { return fuzzing::RunEngineTextInput(fuzzing::AsBytes(input)); }

TEST_F(EngineTextFuzzTest, ReplaysSavedCases) {
  const auto cases = testdata::SavedFuzzCases("tts/engine_text_fuzz");
  ASSERT_FALSE(cases.empty());
  for (const auto& saved : cases) {
    SCOPED_TRACE(saved.name);
    const std::string input(saved.bytes.begin(), saved.bytes.end());
    const std::string first = RunEngineText(input);
    EXPECT_EQ(RunEngineText(input), first);  // nothing of one run leaks into the next
  }
}

// Pieces the engine's files and texts are made of, plus arbitrary bytes.
std::string RandomEngineText(std::mt19937& rng, std::size_t maxPieces) {
  static const std::string kPieces[] = {
      "(", ")", "=", "|", "&", "\n", "\r\n", "#", "%", "*", "+", "[", "\\", "]", "_", "A", "E", "O", "S", "R",
      "QU", "NH", "\xC3O", "\xC9", ">", "\xA8", "[DURA\xC7\xC3O]\n", "[CHAVES]\n", "[PROS\xD3" "DIA]\n",
      "HERTZ=", "TABHERTZ=", ",", "9", "0", "-", ".", "...", "?", "!", " ", "casa", "Sr.", "n\xBA", "1\xBA",
      "2\xAA", "os.", "555|", ";", "__", "r2", "s2", "y", "\t", std::string(70, '7'), std::string(300, 'b')};
  return testsupport::RandomPieces(rng, kPieces, maxPieces);
}

TEST_F(EngineTextFuzzTest, SeededRandomInputsLoadAndRunSafely) {
  std::mt19937 rng(20261212u);
  std::bernoulli_distribution fixture(0.6);  // the input's own file, or the small valid one
  for (int round = 0; round < 800; ++round) {
    std::string input;
    for (int part = 0; part < 5; ++part) {
      if (!fixture(rng)) input += RandomEngineText(rng, 30);
      input += '\0';
    }
    input += RandomEngineText(rng, 60);
    const std::string first = RunEngineText(input);
    ASSERT_EQ(RunEngineText(input), first) << "round " << round;
  }
}

}  // namespace
