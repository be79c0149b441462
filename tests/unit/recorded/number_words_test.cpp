/*
 * Tests the conversion of numbers to Portuguese words, the mapping of words to recorded piece
 * names, and the playback that joins those pieces into one sound. A local parser, WordsToNumber,
 * reads the produced text back into a value, so tens of thousands of numbers can be checked
 * without a table. The SpeakNumberWords tests use a fixture that writes one constant-valued WAV
 * piece per word. The tests then decode what reached the wave device, by sample value, into the
 * names of the pieces heard, and check the logged buffer lines for size, rate, bits and channels.
 */
#include "recorded/number_words.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "unit/recorded/wav_fixture.h"

namespace {

// Reads Portuguese number words back into their value, checking the grammar
// on the way: "e" only between words, singular scale words only after "um".
std::optional<std::int64_t> WordsToNumber(const std::string& text) {
  // Built once on first call: units map to 0-9, teens to 10-19, and hundreds to 100-900, with
  // "cem" also meaning 100.
  static const std::map<std::string, int> kValues = [] {
    std::map<std::string, int> v;
    const char* units[] = {"zero", "um", "dois", "tr\xEAs", "quatro", "cinco", "seis", "sete", "oito", "nove"};
    const char* teens[] = {"dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete",
                           "dezoito", "dezenove"};
    const char* tens[] = {"vinte", "trinta", "quarenta", "cinq\xFC" "enta", "sessenta", "setenta", "oitenta", "noventa"};
    const char* hundreds[] = {"cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos",
                              "setecentos", "oitocentos", "novecentos"};
    for (int i = 0; i < 10; ++i) v[units[i]] = i;
    for (int i = 0; i < 10; ++i) v[teens[i]] = 10 + i;
    // Eight tens words: i from 0 to 7 gives 20, 30, ... 90.
    for (int i = 0; i < 8; ++i) v[tens[i]] = 20 + 10 * i;
    for (int i = 0; i < 9; ++i) v[hundreds[i]] = 100 * (i + 1);
    v["cem"] = 100;
    return v;
  }();
  struct Scale {
    std::int64_t value;
    bool singular;
  };
  static const std::map<std::string, Scale> kScales = {
      {"mil", {1000, false}},
      {"milh\xE3o", {1000000, true}},   {"milh\xF5" "es", {1000000, false}},
      {"bilh\xE3o", {1000000000, true}}, {"bilh\xF5" "es", {1000000000, false}},
  };
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  // Empty text and a leading or trailing "e" are rejected, so every "e" reached in the loop has a
  // word before it.
  if (words.empty() || words.front() == "e" || words.back() == "e") return std::nullopt;
  // total holds the groups already closed by a scale word and group the sum since the last one.
  // For example, "dois mil e treze" gives group 2, then "mil" makes total 2000 and group 0, then
  // "treze" makes group 13, and the result is 2013.
  std::int64_t total = 0, group = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "e") {
      // i is never 0 here because of the check above; two "e" in a row are rejected.
      if (words[i - 1] == "e") return std::nullopt;
      continue;
    }
    if (const auto scale = kScales.find(w); scale != kScales.end()) {
      // "um milh...o" with group 1 passes, while a singular form after "dois", or a plural after
      // "um", returns nullopt.
      if (scale->second.value > 1000 && scale->second.singular != (group == 1)) return std::nullopt;
      // A scale word with nothing before it counts as one, so "mil " reads as 1000; "um mil "
      // reads the same.
      total += (group == 0 ? 1 : group) * scale->second.value;
      group = 0;
    } else if (const auto value = kValues.find(w); value != kValues.end()) {
      // Values simply add inside a group: "cento e vinte e tr...s" is 100 + 20 + 3 = 123.
      group += value->second;
    } else {
      return std::nullopt;
    }
  }
  // The last group, which has no scale word after it, is added here.
  return total + group;
}

// Exact multiples of 1000 end with a trailing space ("mil ", "cem mil "), and negatives take a
// "menos" prefix.
TEST(NumberToWords, Table) {
  struct Case {
    std::int32_t n;
    const char* words;
  };
  const Case cases[] = {
      {0, "zero"},
      {7, "sete"},
      {10, "dez"},
      {17, "dezessete"},
      {19, "dezenove"},
      {20, "vinte"},
      {21, "vinte e um"},
      {100, "cem"},
      {101, "cento e um"},
      {110, "cento e dez"},
      {123, "cento e vinte e tr\xEAs"},
      {200, "duzentos"},
      {999, "novecentos e noventa e nove"},
      {1000, "mil "},
      {1001, "mil e um"},
      {1100, "mil e cem"},
      {1230, "mil e duzentos e trinta"},
      {2013, "dois mil e treze"},
      {100000, "cem mil "},
      {1000000, "um milh\xE3o "},
      {1000001, "um milh\xE3o e um"},
      {2001000, "dois milh\xF5" "es e um mil "},
      {2500000, "dois milh\xF5" "es e quinhentos mil "},
      {1000000000, "um bilh\xE3o "},
      {1000001000, "um bilh\xE3o e um mil "},
      {1987654321,
       "um bilh\xE3o novecentos e oitenta e sete milh\xF5" "es seiscentos e cinq\xFC" "enta e quatro mil e "
       "trezentos e vinte e um"},
      {2147483647,
       "dois bilh\xF5" "es cento e quarenta e sete milh\xF5" "es quatrocentos e oitenta e tr\xEAs mil e "
       "seiscentos e quarenta e sete"},
      {-5, "menos cinco"},
  };
  // The number is streamed on failure so that the failing row can be found.
  for (const Case& c : cases) EXPECT_EQ(recorded::NumberToWords(c.n), c.words) << c.n;
}

// Every value reads back as itself, and the text has the designed shape.
TEST(NumberToWords, ReadsBackForSmallAndRandomNumbers) {
  // A fixed seed gives the same numbers on every run.
  std::mt19937 random(20240520);
  std::uniform_int_distribution<std::int32_t> any(0, INT32_MAX);
  for (int i = 0; i < 70000; ++i) {
    // The first 20000 iterations cover 0 to 19999 exhaustively; the other 50000 are drawn from the
    // whole non-negative int32 range.
    const std::int32_t n = i < 20000 ? i : any(random);
    const std::string words = recorded::NumberToWords(n);
    ASSERT_EQ(WordsToNumber(words), n) << words;
    ASSERT_EQ(words.find("  "), std::string::npos) << n;
    ASSERT_NE(words.front(), ' ') << n;
    // A trailing space appears exactly for nonzero multiples of 1000: 2000 has one, 2013 and 0 do
    // not.
    ASSERT_EQ(words.back() == ' ', n >= 1000 && n % 1000 == 0) << n;
  }
}

// The cases show feminine forms for "um" and "dois", an underscore prefix, and names of at most
// eight characters. "duzentos" gives the same piece in both genders.
TEST(NumberPieceName, WordsBecomeEightCharacterPieces) {
  struct Case {
    const char* word;
    bool feminine;
    const char* piece;
  };
  const Case cases[] = {
      {"dezessete", false, "_dezeset"}, {"dezesseis", false, "_dezesse"},
      {"quatrocentos", false, "_quatroc"}, {"milh\xE3o", false, "_milhao"},
      {"milh\xF5" "es", false, "_milhoes"}, {"trilh\xF5" "es", false, "_trilhoe"},
      {"um", true, "_uma"},                {"dois", true, "_duas"},
      {"um", false, "_um"},                {"duzentos", true, "_duzento"},
      {"e", false, "_e"},                  {"tr\xEAs", false, "_tres"},
      {"cinq\xFC" "enta", false, "_cinquen"},
  };
  for (const Case& c : cases) EXPECT_EQ(recorded::NumberPieceName(c.word, c.feminine), c.piece);
}

// Gives each of the 16 pieces a distinct sample value, 10, 15, ... 85, which stays clear of 128,
// the silence value Heard skips. names_ maps each value back to its piece name.
class SpeakNumberWordsTest : public wavtest::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    std::uint8_t value = 10;
    for (const char* piece : {"_zero", "_um", "_uma", "_dois", "_duas", "_tres", "_vinte", "_e", "_cento",
                              "_duzento", "_dezeset", "_dezesse", "_mil", "_milhao", "_milhoes", "_quinhen"}) {
      WritePiece(std::string("letras/") + piece + ".wav", value);
      names_[value] = piece;
      value += 5;
    }
  }
  std::map<std::uint8_t, std::string> names_;
};

// Each piece holds 200 samples, and all the pieces are joined into one buffer. The single logged
// buffer is therefore 200 times the piece count, at the 11025 Hz 8-bit mono format that MakeWav
// uses by default.
TEST_F(SpeakNumberWordsTest, PiecesJoinIntoOneSound) {
  struct Case {
    std::string words;
    bool feminine;
    std::vector<std::string> heard;
  };
  // "um mil " is written by hand, because NumberToWords(1000) gives "mil ". For 21 spoken as
  // feminine, only the final "um" changes.
  const Case cases[] = {
      {recorded::NumberToWords(0), false, {"_zero"}},
      {recorded::NumberToWords(17), false, {"_dezeset"}},
      {recorded::NumberToWords(16), false, {"_dezesse"}},
      {recorded::NumberToWords(21), false, {"_vinte", "_e", "_um"}},
      {recorded::NumberToWords(21), true, {"_vinte", "_e", "_uma"}},
      {recorded::NumberToWords(2), true, {"_duas"}},
      {recorded::NumberToWords(200), true, {"_duzento"}},
      {"um mil ", true, {"_um", "_mil"}},
      {recorded::NumberToWords(1000001), false, {"_um", "_milhao", "_e", "_um"}},
      {recorded::NumberToWords(2500000), false, {"_dois", "_milhoes", "_e", "_quinhen", "_mil"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    // Clearing the log makes LogOf see only this case's buffer line.
    Backend().ClearLog();
    recorded::SpeakNumberWords(c.words, c.feminine);
    EXPECT_EQ(Heard(names_), c.heard);
    ASSERT_EQ(LogOf("buffer").size(), 1u);
    // For 21 (three pieces), this expects "buffer\t600\t11025\t8\t1".
    EXPECT_EQ(LogOf("buffer")[0], "buffer\t" + std::to_string(200 * c.heard.size()) + "\t11025\t8\t1");
  }
}

// Blank or all-space text sends no buffer, and the virtual clock does not move.
TEST_F(SpeakNumberWordsTest, EmptyTextPlaysNothing) {
  recorded::SpeakNumberWords("", false);
  recorded::SpeakNumberWords("   ", true);
  EXPECT_TRUE(LogOf("buffer").empty());
  EXPECT_EQ(Backend().VirtualMillis(), 0u);
}

TEST_F(SpeakNumberWordsTest, UnfitPiecesAreSkippedOrCut) {
  std::filesystem::remove(root_ / "letras" / "_vinte.wav");  // missing: left out
  recorded::SpeakNumberWords("vinte e um", false);
  // The missing piece is dropped, the rest still plays, and one "missing" line is logged.
  EXPECT_EQ(Heard(names_), (std::vector<std::string>{"_e", "_um"}));
  ASSERT_EQ(LogOf("missing").size(), 1u);
  // Restores _vinte with its original value 40, which is already in names_.
  WritePiece("letras/_vinte.wav", 40);
  names_[40] = "_vinte";

  WriteFile("letras/_e.wav", std::vector<std::uint8_t>(20, 99));  // shorter than a header
  recorded::SpeakNumberWords("vinte e um", false);
  // The headerless "_e" is left out without stopping the other pieces.
  EXPECT_EQ(Heard(names_), (std::vector<std::string>{"_vinte", "_um"}));

  // A piece longer than the buffer is cut to 30000 samples and sent alone.
  WritePiece("letras/_cento.wav", 77, 40000);
  // 77 is not one of the fixture's values, so it names only this longer piece.
  names_[77] = "_cento";
  Backend().ClearLog();
  recorded::SpeakNumberWords("cento um", false);
  // 40000 samples are cut to 30000 and sent as their own buffer; "_um" follows in a second buffer
  // of 200.
  EXPECT_EQ(LogOf("buffer"), (std::vector<std::string>{"buffer\t30000\t11025\t8\t1", "buffer\t200\t11025\t8\t1"}));
  EXPECT_EQ(Heard(names_), (std::vector<std::string>{"_cento", "_um"}));
}

// Pieces that overflow the buffer: the joined part is heard to its end first.
TEST_F(SpeakNumberWordsTest, OverflowPlaysTheFirstPartToItsEnd) {
  // Each of the three pieces gets 12000 samples: the first two join into 24000, and the third
  // would make 36000, above the 30000 cut, so it starts a new buffer.
  for (const char* piece : {"_vinte", "_e", "_um"}) {
    for (auto& [value, name] : names_) {
      if (name == piece) WritePiece(std::string("letras/") + piece + ".wav", value, 12000);
    }
  }
  recorded::SpeakNumberWords("vinte e um", false);
  EXPECT_EQ(LogOf("buffer"), (std::vector<std::string>{"buffer\t24000\t11025\t8\t1", "buffer\t12000\t11025\t8\t1"}));
  EXPECT_EQ(Heard(names_), (std::vector<std::string>{"_vinte", "_e", "_um"}));
  // No "cut" line is logged, because the first buffer played to its end.
  EXPECT_TRUE(LogOf("cut").empty());
  // 36000 samples at 11025 Hz need at least about 3265 ms of virtual time.
  EXPECT_GE(Backend().VirtualMillis(), 36000u * 1000 / 11025);
}

TEST_F(SpeakNumberWordsTest, KeyCutsTheRestOfTheNumber) {
  for (auto& [value, name] : names_) WritePiece("letras/" + name + ".wav", value, 12000);
  // Queues key input on the backend before speaking starts.
  Backend().AppendKeys("!x");
  recorded::SpeakNumberWords("vinte e um", false);
  const std::vector<std::string> heard = Heard(names_);
  EXPECT_LE(heard.size(), 2u);  // the second sound never reaches the device
  // The key is left waiting for its reader.
  EXPECT_TRUE(console::KeyWaiting());
}

}  // namespace
