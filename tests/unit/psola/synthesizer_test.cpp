// The synthesizer library's reader, database loader and overlap-add, on a
// small voice made in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "psola/phoneme_lines.h"
#include "psola/synthesizer.h"
#include "psola/voice_database.h"
#include "unit/psola/test_voice.h"

namespace {

using psola::LineKind;

// The points column counts the position and pitch pairs after the duration: "a\t116 80 115\r" has
// one pair and "6~ 52.5 0 120 50 130 100 110" has three. Tabs, a trailing CR and surrounding
// blanks are accepted, a line starting with ';' is a comment whatever follows, and a lone '#' is a
// flush.
TEST(PhonemeLines, ReadsWhatALineHolds) {
  struct Case {
    const char* line;
    LineKind kind;
    const char* name;
    double ms;
    std::size_t points;
  };
  const Case cases[] = {
      {"a 100", LineKind::Phoneme, "a", 100, 0},
      {"a\t116 80 115\r", LineKind::Phoneme, "a", 116, 1},
      {"  6~  52.5  0 120 50 130 100 110 ", LineKind::Phoneme, "6~", 52.5, 3},
      {"; a comment 12", LineKind::Comment, "", 0, 0},
      {";", LineKind::Comment, "", 0, 0},
      {"", LineKind::Blank, "", 0, 0},
      {" \t\r", LineKind::Blank, "", 0, 0},
      {"#", LineKind::Flush, "", 0, 0},
      {"_ 50", LineKind::Phoneme, "_", 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const psola::ParsedLine parsed = psola::ParsePhonemeLine(c.line);
    ASSERT_EQ(parsed.kind, c.kind) << parsed.error;
    // Only phoneme lines carry a name, a duration and points to compare.
    if (c.kind != LineKind::Phoneme) continue;
    EXPECT_EQ(parsed.phoneme.name, c.name);
    EXPECT_DOUBLE_EQ(parsed.phoneme.ms, c.ms);
    EXPECT_EQ(parsed.phoneme.points.size(), c.points);
  }
}

// Refused lines include a missing, zero, negative or oversized duration, exponent or trailing-junk
// numbers, a position without its pitch, a zero, huge or nan pitch, a position past 100, an
// overlong name, '#' with a field, 1000 pairs and a 3000-character line. Each refusal must carry
// error text.
TEST(PhonemeLines, RefusesMalformedAndAbsurdLines) {
  std::string thousandPoints = "a 100";
  for (int i = 0; i < 1000; ++i) thousandPoints += " 50 120";
  const std::string cases[] = {
      "a",          "a 0",          "a 100000",      "a -5",        "a 1e3",       "a 10x",
      "a 100 50",   "a 100 50 0",   "a 100 50 100000", "a 100 150 120", "a 100 x 120", "abcdefghij 100",
      "# 5",        thousandPoints, std::string(3000, 'a'), "a 100 50 nan", "a 1..2",
  };
  for (const std::string& line : cases) {
    SCOPED_TRACE(line.substr(0, 40));
    const psola::ParsedLine parsed = psola::ParsePhonemeLine(line);
    EXPECT_EQ(parsed.kind, LineKind::Error);
    EXPECT_FALSE(parsed.error.empty());
  }
}

// The test voice has 4 phonemes and a diphone for each of the 16 ordered pairs. Cutting the image
// every 97 bytes, from empty upward, must be refused at every length.
TEST(VoiceDatabase, LoadsTheImageAndRefusesEveryCutOrLyingOne) {
  const std::vector<std::uint8_t> image = psolatest::MakeTestVoice();
  std::string error;
  const auto db = psola::LoadVoiceDatabase(image, error);
  ASSERT_TRUE(db) << error;
  EXPECT_EQ(db->phonemes.size(), 4u);
  EXPECT_EQ(db->diphones.size(), 16u);
  EXPECT_NE(db->Find(db->PhonemeIndex("a"), db->PhonemeIndex("s")), nullptr);
  for (std::size_t size = 0; size < image.size(); size += 97) {
    std::vector<std::uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(psola::LoadVoiceDatabase(cut, error)) << size;
  }
  // A diphone whose samples run past the end, marks out of order, a rate of 8000.
  const std::size_t table = 48 + 64 + 4 * 8;
  for (auto [offset, value] : {std::pair<std::size_t, std::uint32_t>{table + 8, 0xFFFFFFF0u},
                                {table + 12, 1601u}, {table + 20, 0xFFFFFFFFu}, {8, 8000u}}) {
    std::vector<std::uint8_t> lying = image;
    // Stores the 32-bit value low byte first at the offset, replacing the four bytes there.
    for (int i = 0; i < 4; ++i) lying[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    EXPECT_FALSE(psola::LoadVoiceDatabase(lying, error)) << offset;
  }
}

// Dereferences the loaded database without a check, so the image handed in must load. ReadAll
// drains the output 1000 samples at a time until Read returns 0.
struct Synth {
  psola::Synthesizer synth;
  explicit Synth(const std::vector<std::uint8_t>& image = psolatest::MakeTestVoice())
      : synth([&] {
          std::string error;
          return *psola::LoadVoiceDatabase(image, error);
        }()) {}
  std::vector<std::int16_t> ReadAll() {
    std::vector<std::int16_t> all, buffer(1000);
    for (std::size_t n; (n = synth.Read(buffer)) > 0;) all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    return all;
  }
};

// At 16 samples per millisecond the eight phonemes, 960 ms in all, must give exactly 15360
// samples. Even the 1 ms phoneme contributes its full 16.
TEST(Synthesizer, EveryPhonemeLastsItsDurationToTheSample) {
  Synth s;
  const int durations[] = {37, 100, 1, 250, 63, 18, 400, 91};
  const char* names[] = {"_", "a", "s", "i", "a", "s", "a", "_"};
  std::size_t expected = 0;
  for (std::size_t i = 0; i < std::size(durations); ++i) {
    s.synth.Write(std::string(names[i]) + " " + std::to_string(durations[i]) + " 50 120\r\n");
    expected += static_cast<std::size_t>(durations[i]) * 16;
  }
  s.synth.Flush();
  EXPECT_EQ(s.ReadAll().size(), expected);
  EXPECT_EQ(s.synth.LastError(), psola::kNoError);
  // A second text after the flush starts where the first ended, exactly as long.
  s.synth.Write("a 50\na 30\n");
  s.synth.Flush();
  EXPECT_EQ(s.ReadAll().size(), 80u * 16);
}

TEST(Synthesizer, SamplesStreamOutBeforeTheFlush) {
  Synth s;
  s.synth.Write("_ 100\na 200 0 100\n");
  s.synth.Write("i 200 50 110\n");
  // "_" and "a" are made as soon as the phoneme after them and the pitch are known.
  EXPECT_GE(s.synth.ReadySamples(), 16u * 100);
  const std::size_t early = s.ReadAll().size();
  s.synth.Flush();
  EXPECT_EQ(early + s.ReadAll().size(), 16u * 500);
}

TEST(Synthesizer, FollowsThePitchPointsAndHoldsTheLastOne) {
  Synth s;
  // 100 Hz recorded; asked for 150 Hz, then a glide down to 80 Hz, then held.
  s.synth.Write("a 300 0 150 100 150\na 300 100 80\na 300\n");
  s.synth.Flush();
  const std::vector<std::int16_t> out = s.ReadAll();
  ASSERT_EQ(out.size(), 900u * 16);
  const struct { std::size_t at; double hz; } probes[] = {
      // (each probe: 800 samples from `at`; the expected pitch is that of their middle)
      {1000, 150}, {3500, 150}, {4800 + 2400, 109.2}, {9600 + 1000, 80}, {9600 + 3600, 80}};
  for (const auto& probe : probes) {
    const double period = psolatest::AutocorrelationPeriod(out, probe.at, 800);
    ASSERT_GT(period, 0) << probe.at;
    EXPECT_NEAR(16000.0 / period, probe.hz, probe.hz * 0.03) << probe.at;
  }
}

TEST(Synthesizer, JoinsDoNotJump) {
  Synth s;
  s.synth.Write("_ 50\na 120 0 100 100 100\ni 120 100 100\na 120 100 100\n_ 50\n");
  s.synth.Flush();
  const std::vector<std::int16_t> out = s.ReadAll();
  // The largest step between neighbouring samples stays that of the recorded vowels.
  int steepest = 0;
  for (std::size_t i = 1; i < out.size(); ++i) steepest = std::max(steepest, std::abs(out[i] - out[i - 1]));
  EXPECT_LT(steepest, 2000);
  // The level moves smoothly from one vowel to the other: no 10 ms stretch
  // differs from the one before by more than half.
  double previous = -1;
  // Windows of 160 samples (10 ms) start 1120 samples in, past the 50 ms of "_" and 20 ms more,
  // and stop 1600 samples before the end.
  for (std::size_t from = 800 + 320; from + 160 < out.size() - 1600; from += 160) {
    double energy = 0;
    for (std::size_t i = from; i < from + 160; ++i) energy += double(out[i]) * out[i];
    const double rms = std::sqrt(energy / 160);
    if (previous > 0) {
      EXPECT_NEAR(rms / previous, 1.0, 0.5) << from;
    }
    previous = rms;
  }
}

TEST(Synthesizer, BadLinesSetTheErrorAndTheNextLineGoesOn) {
  // This voice lacks the a-s diphone. Each bad line must set its code and text, and Reset must
  // clear them to kNoError.
  Synth s(psolatest::MakeTestVoice({{"a", "s"}}));
  const struct { const char* line; int code; } cases[] = {
      {"x 100\n", psola::kErrorUnknownPhoneme}, {"a 0\n", psola::kErrorLine},
      {"a 100000\n", psola::kErrorLine},       {"a 100 50 0\n", psola::kErrorLine},
      {"a 100 50 100000\n", psola::kErrorLine}, {"a 100 50\n", psola::kErrorLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    s.synth.Write(c.line);
    EXPECT_EQ(s.synth.LastError(), c.code);
    EXPECT_FALSE(s.synth.LastErrorText().empty());
    s.synth.Reset();
    EXPECT_EQ(s.synth.LastError(), psola::kNoError);
  }
  s.synth.Write("a 100\ns 100\n");  // no diphone a-s: an error, and a substitute join
  EXPECT_EQ(s.synth.LastError(), psola::kErrorMissingDiphone);
  EXPECT_EQ(s.synth.LastErrorText(), "no diphone a-s");
  s.synth.Write("x 10\ni 100\n");
  s.synth.Flush();
  // The missing diphone does not stop output, and the unknown "x" adds no samples: a, s and i make
  // 300 ms.
  EXPECT_EQ(s.ReadAll().size(), 300u * 16);
}

TEST(Synthesizer, ResetDropsPendingLinesAndSamples) {
  Synth s;
  // The last line has no line end. Reset must drop it along with the two complete lines, so it
  // does not join the next write and only "i 20" (320 samples) comes out.
  s.synth.Write("a 100 50 100\ni 100 50 100\na 10");
  s.synth.Reset();
  EXPECT_EQ(s.synth.ReadySamples(), 0u);
  s.synth.Write("i 20\n");
  s.synth.Flush();
  EXPECT_EQ(s.ReadAll().size(), 20u * 16);
}

}  // namespace
