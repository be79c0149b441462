// Text normalisation of the built-in engine: numbers, abbreviations, spelled
// words, symbols, and the abbreviation file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_text/number_reading.h"
#include "engine_text/text_normalisation.h"
#include "platform/drive_c.h"
#include "platform/headless/headless.h"
#include "started_modules.h"
#include "test_support.h"

namespace {

using testsupport::ByteSpan;

class TextNormalisationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::Install();
    platform::SetDriveCRoot(TEMBRIKA_SOURCE_DRIVE_C);
    started_modules::Start(app::Module::kTextNormalisation);
    // Every test starts from this five-entry table, and the ASSERT stops the test before its body
    // if the table fails to load.
    ASSERT_TRUE(tts::LoadAbbreviations(ByteSpan("SR=senhor\nP=por\nex=exemplo\nn\xBA=n\xFAmero\nRJ=Rio de Janeiro\n")));
  }
  void TearDown() override { started_modules::ShutDown(); }
};

// Both strings are compared byte for byte, so the doubled and trailing spaces in the expected
// outputs are part of the rule being checked.
struct NormalisedCase {
  const char* in;
  const char* out;
};

TEST_F(TextNormalisationTest, NormalisesTexts) {
  const NormalisedCase cases[] = {
      {"5", "cinco"},                                    // one character: its name first
      {"?", "interroga\xE7\xE3o"},
      {"\xE0", "A grave"},                               // à is named as À
      {"-12", "menos doze "},
      {"3,14", "tr\xEAs v\xEDrgula quatorze "},
      {"12.5", "doze ponto cinco "},
      {"1.000.000", "um milh\xE3o  "},                   // separators; the scale word keeps its space
      {"1.0000", "um ponto zero zero zero zero "},       // four digits: no separator
      {"007", "zero zero sete "},
      {"555-1234", " cinco cinco cinco tra\xE7o um dois tr\xEAs quatro "},
      {"1\xBA", "primeiro "},
      {"2\xAA", "segunda "},
      {"21os. lugares", "vig\xE9simo primeiros  lugares"},
      {"3a. vez", "terceira  vez"},
      {"3000\xBA", "tr\xEAs mil  "},                     // 2000 and more: the cardinal
      {"1234567890123456", "cento e vinte e tr\xEAs trilh\xF5" "es quatrocentos e cinq\xFC" "enta e seis bilh\xF5"
                           "es setecentos e oitenta e nove milh\xF5" "es doze mil trezentos e quarenta e cinco seis "},
      {"Sr. Silva", "senhor Silva"},
      {"o Sr.", "o Sr."},                                // at the very end: no space after the period
      {"p. ex. isto", "por exemplo isto"},
      {"n\xBA 5", "n\xFAmero cinco "},
      {"CBF", " s\xEA" "b\xEA\xE9" "fe"},                // no vowel: spelled
      {"RJ.", "RJ."},                                    // an abbreviation stays for the period
      {"guarda-chuva", "guarda-chuva"},
      {"a--b", "a- tra\xE7o b\xEA"},                   // one hyphen joins the word; the next is a dash
      {"n\xBA" "5", "n\xFAmero cinco "},                // the expansion and the number stay two words
      {"a - e", "a , e"},
      {"a.e", "a ponto e"},
      {"Ent\xE3o...", "Ent\xE3o... "},
      {"a\te\r\n", "ae"},
      {"a@e", "a arr\xF4" "ba e"},
      {"a\x81" "e", "a  e"},                             // no name: only the spaces remain
      {"(oi)!", "(oi)!"},
      {"", ""},
  };
  // Streaming c.in names the input of a failing case, since the loop gives no other way to tell
  // the cases apart.
  for (const NormalisedCase& c : cases) EXPECT_EQ(tts::NormalizeText(c.in), c.out) << c.in;
}

TEST_F(TextNormalisationTest, CardinalsAndOrdinals) {
  // A scale word with nothing after it keeps its trailing space, as 1000 and 2000000 show, while
  // 1001 joins with "e" and has none.
  const std::pair<std::uint64_t, const char*> cardinals[] = {
      {0, "zero"}, {1, "um"}, {15, "quinze"}, {21, "vinte e um"}, {100, "cem"}, {101, "cento e um"},
      {110, "cento e dez"}, {200, "duzentos"}, {1000, "mil "}, {1001, "mil e um"},
      {1234, "mil duzentos e trinta e quatro"}, {1200, "mil e duzentos"}, {2001000, "dois milh\xF5" "es e mil "}, {2000000, "dois milh\xF5" "es "},
      {1000001, "um milh\xE3o e um"}, {1000000000000, "um trilh\xE3o "},
  };
  for (const auto& [value, words] : cardinals) EXPECT_EQ(tts::CardinalToWords(value), words) << value;
  // Each tuple is gender ('m' or 'f'), value and words; from 2000 up the cardinal is returned, as
  // the 2000 case shows.
  const std::tuple<char, std::uint64_t, const char*> ordinals[] = {
      {'m', 0, "zero"}, {'m', 1, "primeiro"}, {'f', 2, "segunda"}, {'m', 11, "d\xE9" "cimo primeiro"},
      {'f', 21, "vig\xE9sima primeira"}, {'m', 100, "cent\xE9simo"},
      {'m', 1999, "mil\xE9simo nongent\xE9simo nonag\xE9simo nono"}, {'f', 2000, "dois mil "},
  };
  for (const auto& [gender, value, words] : ordinals) EXPECT_EQ(tts::OrdinalToWords(gender, value), words) << value;
  // ReadNumberAt advances pos past the digits and separators it read: in "1.000x" it stops at
  // index 5, the 'x', which stays for the caller.
  std::size_t pos = 0;
  EXPECT_EQ(tts::ReadNumberAt("1.000x", pos), "mil ");
  EXPECT_EQ(pos, 5u);
}

TEST_F(TextNormalisationTest, SymbolNamesCoverTheTable) {
  EXPECT_EQ(tts::SymbolName(' '), "espa\xE7o");
  EXPECT_EQ(tts::SymbolName('C'), " s\xEA");
  EXPECT_EQ(tts::SymbolName('j'), "jota");
  EXPECT_EQ(tts::SymbolName('J'), "j\xF3ta");
  EXPECT_EQ(tts::SymbolName('~'), "til");
  EXPECT_EQ(tts::SymbolName('\xA1'), "exclama\xE7\xE3o reversa");
  EXPECT_EQ(tts::SymbolName('\xD7'), "vezes");
  EXPECT_EQ(tts::SymbolName('\xFC'), "U com trema");  // 252 as 220
  // Characters with no table entry, control codes and gaps in the upper range alike, give an empty
  // name rather than a placeholder.
  for (const char c : {'\x1F', '\x7F', '\x80', '\xA0', '\xDD', '\xFD', '\xFF'}) {
    EXPECT_EQ(tts::SymbolName(c), "") << static_cast<int>(static_cast<unsigned char>(c));
  }
}

TEST_F(TextNormalisationTest, AbbreviationFileLoadsOrFailsWhole) {
  // The text mixes a comment line, a blank line, CRLF endings and spaces around key and value; the
  // lookups below pass only if all of these are trimmed or skipped.
  ASSERT_TRUE(tts::LoadAbbreviations(ByteSpan("; comment\r\n\r\n  sra = senhora \r\nDr.=doutor\r\n\xE1rea=\xE1rea\r\n")));
  EXPECT_EQ(tts::FindAbbreviation("Sra"), "senhora");
  EXPECT_EQ(tts::FindAbbreviation("DR."), "doutor");
  EXPECT_EQ(tts::FindAbbreviation("\xC1REA"), "\xE1rea");  // upper case of every cp1252 letter
  // "Sr" came from SetUp; its absence shows that a successful load replaces the table instead of
  // merging into it.
  EXPECT_EQ(tts::FindAbbreviation("Sr"), "");               // the table was replaced

  // The path form reads the shipped file through the drive C root; the keys below only need some
  // expansion, not a particular one.
  EXPECT_TRUE(tts::LoadAbbreviations(std::string_view("c:\\quiral\\dezizede\\portug.abr")));
  for (const char* key : {"Sr", "Sra", "Srta", "Dr", "Dra", "Prof", "Profa", "Av", "R", "n\xBA", "p\xE1g", "tel",
                          "ex", "etc", "obs", "p"}) {
    EXPECT_NE(tts::FindAbbreviation(key), "") << key;
  }
  EXPECT_EQ(tts::NormalizeText("Prof. Ana, tel. 5"), "professor Ana, telefone cinco ");

  // Empty, comments only, a line without "=", an empty key, a truncated last line.
  const char* broken[] = {"", "; only a comment\n", "SR senhor\n", "=senhor\n", "SR=senhor\nDR"};
  // Checking the table after each failed text shows that a failed load leaves it empty instead of
  // keeping the entries loaded before.
  for (const std::string text : broken) {
    EXPECT_FALSE(tts::LoadAbbreviations(ByteSpan(text))) << text;
    EXPECT_TRUE(tts::Abbreviations().empty());
  }
  // The length 12 is given so the NUL and the byte after it reach the loader; "SR=senhor\n" alone
  // is 10 bytes, and a plain literal would stop at the NUL.
  EXPECT_FALSE(tts::LoadAbbreviations(ByteSpan(std::string("SR=senhor\n\0\x01", 12))));
  EXPECT_FALSE(tts::LoadAbbreviations(std::string_view("c:\\quiral\\dezizede\\nada.abr")));
  // All loads above failed, so no table is left and the abbreviation is not expanded: the word is
  // handled as any other, its period included.
  EXPECT_EQ(tts::NormalizeText("Sr. Silva"), "\xE9sse\xE9rre. Silva");  // no table: spelled, the period read
}

TEST_F(TextNormalisationTest, KeepsAtMostTwoThousandAbbreviations) {
  std::string file;
  // The keys K0..K2099 are all distinct, so any cut in their number comes from the cap and not
  // from duplicates.
  for (int i = 0; i < 2100; ++i) file += "K" + std::to_string(i) + "=x\n";
  ASSERT_TRUE(tts::LoadAbbreviations(ByteSpan(file)));
  EXPECT_EQ(tts::Abbreviations().size(), tts::kMaxAbbreviations);
  EXPECT_EQ(tts::FindAbbreviation("K1999"), "x");
  // K1999 is kept and K2000 dropped, so the first kMaxAbbreviations entries in file order are the
  // ones kept, and the load still succeeds.
  EXPECT_EQ(tts::FindAbbreviation("K2000"), "");
}

}  // namespace
