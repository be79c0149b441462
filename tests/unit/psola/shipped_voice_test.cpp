// The synthesizer on the shipped voice database: a long text's phoneme lines
// counted by a click detector, as a listener's ear or an editor's de-clicker
// would flag them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "psola/synthesizer.h"
#include "psola/voice_database.h"
#include "test_support.h"

namespace {

using testsupport::ReadFileBytes;

// Sample jumps: the second difference far above its level over the 10 ms
// around it (6 times, and above 2000), one counted per 5 ms.
int CountClicks(const std::vector<std::int16_t>& x) {
  if (x.size() < 3) return 0;
  std::vector<double> e(x.size() - 2), squares(e.size() + 1, 0.0);
  for (std::size_t i = 0; i < e.size(); ++i) {
    e[i] = std::abs(double(x[i]) - 2.0 * x[i + 1] + x[i + 2]);
    squares[i + 1] = squares[i] + e[i] * e[i];
  }
  constexpr std::size_t kHalf = 80;
  int clicks = 0;
  std::size_t last = 0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const std::size_t from = i > kHalf ? i - kHalf : 0, to = std::min(e.size(), i + kHalf + 1);
    const double level = std::sqrt((squares[to] - squares[from]) / (2 * kHalf + 1));
    if (e[i] > 6 * level && e[i] > 2000 && (clicks == 0 || i - last > kHalf)) {
      ++clicks;
      last = i;
    }
  }
  return clicks;
}

TEST(ShippedVoice, ALongTextHasFewClicks) {
  const auto image = ReadFileBytes(std::string(TEMBRIKA_SOURCE_DRIVE_C) + "/quiral/dezizede/br4");
  std::string error;
  auto database = psola::LoadVoiceDatabase(image, error);
  ASSERT_TRUE(database) << error;
  psola::Synthesizer synth(std::move(*database));
  const auto lines = ReadFileBytes(std::string(TEMBRIKA_TEST_DATA) + "/psola/long_text.pho");
  ASSERT_FALSE(lines.empty());
  synth.Write(std::string(lines.begin(), lines.end()));
  synth.Flush();
  EXPECT_EQ(synth.LastError(), psola::kNoError) << synth.LastErrorText();
  std::vector<std::int16_t> out, buffer(4096);
  for (std::size_t n; (n = synth.Read(buffer)) > 0;) out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  ASSERT_EQ(out.size(), 780512u);  // 48.8 s
  // espeak-ng reading the same text makes 23 such clicks, and 35 saying these
  // very phonemes, nearly all of them stop releases. This voice once made 40:
  // a stop released twice in one phone, and every release cracking.
  EXPECT_LE(CountClicks(out), 20);
}

}  // namespace
