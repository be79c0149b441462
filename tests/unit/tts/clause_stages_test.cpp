// The engine's text stages clause by clause: where clauses end, and that the
// clauses' lines together are exactly the lines of the whole text, so that a
// long text sounds as it would in one piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine_text/engine_text.h"
#include "platform/drive_c.h"
#include "platform/headless/headless.h"
#include "platform/text_encoding.h"
#include "started_modules.h"
#include "test_support.h"

namespace {

using testsupport::Lines;

class ClauseStagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::Install();
    platform::SetDriveCRoot(TEMBRIKA_SOURCE_DRIVE_C);
    started_modules::Start(app::Module::kProsody);
    ASSERT_EQ(tts::LoadEngineTextFiles(tts::EngineFilesFromSettings()).error().cause, "");
  }
  void TearDown() override { started_modules::ShutDown(); }

  static std::vector<std::string> Clauses(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t end = tts::ClauseEnd(text, pos);
      out.push_back(text.substr(pos, end - pos));
      pos = end;
    }
    return out;
  }
};

TEST_F(ClauseStagesTest, ClausesEndAfterMarksNotAfterAbbreviations) {
  EXPECT_EQ(Clauses("Ol\xE1, mundo. Voc\xEA vem? Sim!  Fim"),
            (Lines{"Ol\xE1, ", "mundo. ", "Voc\xEA vem? ", "Sim!  ", "Fim"}));
  EXPECT_EQ(Clauses("O Sr. Silva chegou: 3,14 e 1.000. Ok"), (Lines{"O Sr. Silva chegou: ", "3,14 e 1.000. ", "Ok"}));
  EXPECT_EQ(Clauses("Veio. ?"), (Lines{"Veio. ?"}));  // a last clause of one character stays
  EXPECT_EQ(Clauses("a.b,c"), (Lines{"a.b,c"}));      // a mark without a blank after it
  EXPECT_EQ(Clauses(""), Lines{});
  // Without marks, a long stretch is cut between a word and one that begins
  // with a consonant, past 400 characters.
  std::string words;
  while (words.size() < 1000) words += "casa amarela ";
  const Lines cut = Clauses(words);
  ASSERT_GE(cut.size(), 2u);
  for (std::size_t i = 0; i + 1 < cut.size(); ++i) {
    EXPECT_GT(cut[i].size(), 400u);
    EXPECT_TRUE(cut[i].ends_with("amarela ")) << cut[i];  // "amarela" begins with a vowel
  }
}

TEST_F(ClauseStagesTest, ClausesTogetherMakeTheLinesOfTheWholeText) {
  const std::string paragraph = platform::Utf8ToCp1252(
      "Olá, mundo. Você vem amanhã? O Sr. Silva pagou R$ 2.345,67 em 20/07/1969, às 15h20; "
      "eram 200 pessoas e 2 semanas... Que dia! No século XIX, Luís XIV: 3 x 0 em www.gov.br. "
      "Mar azul, os amigos. ");
  std::string text;
  while (text.size() < 3000) text += paragraph;
  std::string unmarked;
  while (unmarked.size() < 1200) unmarked += "o mar azul com os amigos da casa de Lu\xEDs XIV e 2 pessoas ";
  // A question word that opens a clause but not its sentence ("Então, quem
  // foi?" rises as a yes/no question does in one piece).
  const std::string questions =
      platform::Utf8ToCp1252("Então, quem foi? E agora, de quem é? Quem, afinal, vem? Onde mora ele? Vem?");
  for (const std::string& t :
       {text, unmarked + text, questions, std::string("Oi"), std::string("5"), std::string("Veio. ?")}) {
    tts::ClauseStages stages;
    stages.Begin(t, 1.1, 0.8);
    Lines all;
    Lines clause;
    int count = 0;
    for (bool more = true; more; ++count) {
      more = stages.Next(clause);
      all.insert(all.end(), clause.begin(), clause.end());
    }
    EXPECT_EQ(all, tts::TextToPhonemeLines(t, 1.1, 0.8)) << t.substr(0, 40);
    if (t.size() > 1000) {
      EXPECT_GT(count, 20);
    }
  }
}

// A stretch where no clause mark nor a cut between lower-case words comes
// (one endless word, digits, signs, words in capitals, words that begin with
// vowels) is cut all the same, so that no clause runs past 1000 characters:
// after its last blank, before a consonant when it can, else right there.
TEST_F(ClauseStagesTest, StretchesWithoutABoundaryAreCutInBoundedPieces) {
  const auto repeated = [](std::string_view piece, std::size_t size) {
    std::string out;
    while (out.size() < size) out += piece;
    return out;
  };
  struct Case {
    std::string text;
    std::string ending;  // how every clause but the last ends
  };
  const Case cases[] = {
      {std::string(5000, 'a'), "a"},
      {std::string(5000, '1'), "1"},
      {std::string(5000, '@'), "@"},
      {std::string(5000, ','), ","},
      {repeated("a ", 5000), "a "},
      {repeated("CASA AMARELA ", 5000), "AMARELA "},  // before the consonant of CASA
      {repeated("ELA E EU ", 5000), " "},
      {"bom dia " + std::string(5000, 'a'), "a"},  // a blank too early to cut at
  };
  for (const Case& c : cases) {
    const Lines clauses = Clauses(c.text);
    ASSERT_GE(clauses.size(), 5u) << c.text.substr(0, 20);
    std::string whole;
    for (std::size_t i = 0; i < clauses.size(); ++i) {
      whole += clauses[i];
      EXPECT_LE(clauses[i].size(), 1000u) << c.text.substr(0, 20);
      if (i + 1 < clauses.size()) {
        EXPECT_GT(clauses[i].size(), 400u) << c.text.substr(0, 20);
        EXPECT_TRUE(clauses[i].ends_with(c.ending)) << c.text.substr(0, 20) << ": " << clauses[i].substr(0, 40);
      }
    }
    EXPECT_EQ(whole, c.text);
  }
}

// The stages hold one clause of such a text at a time, whatever its length
// (before, a 1 MB word was one clause of a million lines, 90 MB).
TEST_F(ClauseStagesTest, EndlessStretchesGiveBoundedLinesPerClause) {
  for (const char* piece : {"a", "b", "7", "@", ",", "a ", "UM ", "\xE1"}) {
    std::string text;
    while (text.size() < 100000) text += piece;
    tts::ClauseStages stages;
    stages.Begin(text, 1.0, 0.8);
    Lines clause;
    std::size_t most = 0;
    std::size_t total = 0;
    for (bool more = true; more;) {
      more = stages.Next(clause);
      most = std::max(most, clause.size());
      total += clause.size();
    }
    EXPECT_GT(total, 50000u) << piece;  // all of it is said
    EXPECT_LT(most, 30000u) << piece;
  }
}

// Texts made of the pieces everyday forms are built from, in random order:
// the stages never fail on them, and the clauses still make the whole.
TEST_F(ClauseStagesTest, RandomEverydayPiecesNeverBreakTheStages) {
  const char* const pieces[] = {"R$", "US$", "\x80", "$", "%", "h", "min", "kg", "m\xB2", "\xB0" "C", "km/h", "x",
                                "\xD7", "/", "-", ".", ",", ":", "(", ")", "@", "www", "http://", "XIV", "I",
                                "s\xE9" "c", "Lu\xEDs", "pessoas", "mil", "milh\xF5" "es", "\xBA", "\xAA", "n\xBA",
                                "Sr", " ", " ", "0", "1", "2", "07", "15", "1969", "2.345", "98765", "?", "!", "e"};
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int n = 0; n < 400; ++n) {
    std::string text;
    const int count = 1 + static_cast<int>(next() % 24);
    for (int i = 0; i < count; ++i) text += pieces[next() % std::size(pieces)];
    tts::ClauseStages stages;
    stages.Begin(text, 1.0, 1.0);
    Lines all;
    Lines clause;
    for (bool more = true; more;) {
      more = stages.Next(clause);
      all.insert(all.end(), clause.begin(), clause.end());
    }
    EXPECT_EQ(all, tts::TextToPhonemeLines(text, 1.0, 1.0)) << text;
  }
}

}  // namespace
