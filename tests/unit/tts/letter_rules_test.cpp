// Loading of the rules and exceptions files: delimiters, cuts, limits, order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "letter_to_sound/letter_to_sound.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "started_modules.h"
#include "test_support.h"

namespace {

using testsupport::ByteSpan;

// The text is handed over as the file's bytes, so no file is written. Each call replaces whatever
// table the previous call loaded.
void LoadRules(const std::string& text) { tts::LoadLetterRules(ByteSpan(text)); }
void LoadExceptions(const std::string& text) { tts::LoadWordExceptions(ByteSpan(text)); }

// Only the letter-to-sound module is started, on the headless platform. It is shut down after each
// test so the tables of one test never reach another.
class LetterRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::Install();
    started_modules::Start(app::Module::kLetterToSound);
  }
  void TearDown() override { started_modules::ShutDown(); }
};

// Here list is the character whose rule list receives the rule; every case shows it is the first
// character of the match.
struct RuleLineCase {
  const char* line;
  unsigned char list;
  const char* left;
  const char* match;
  const char* right;
  const char* output;
};

// The long case shows the cuts: left, match and right keep 5 characters each and the output keeps
// 11. For example, "ABCDEFG" becomes "ABCDE" and "0123456789ABCDEF" becomes "0123456789A".
TEST_F(LetterRulesTest, SplitsEachLineIntoItsFourParts) {
  const RuleLineCase cases[] = {
      {"#(A)%=a|", 'A', "#", "A", "%", "a"},
      {"(NH)=nh", 'N', "", "NH", "", "nh"},  // no "|": output up to the line end
      {"L(AB", 'A', "L", "AB", "", ""},         // no ")": the rest is empty
      {"L(A)R", 'A', "L", "A", "R", ""},        // no "=": no output
      {"(A)==x|y", 'A', "", "A", "", "=x"},     // the first "=" ends the right context
      {"ABCDEFG(HIJKLMN)OPQRSTU=0123456789ABCDEF|", 'H', "ABCDE", "HIJKL", "OPQRS", "0123456789A"},
      {"(_)=_|", '_', "", "_", "", "_"},         // 95 is the last list
      {"( )=x|", ' ', "", " ", "", "x"},         // 32 the first
  };
  for (const RuleLineCase& c : cases) {
    SCOPED_TRACE(c.line);
    LoadRules(c.line);
    ASSERT_EQ(tts::LetterRuleCount(), 1u);
    const auto& list = tts::LetterRulesStartingWith(c.list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].left, c.left);
    EXPECT_EQ(list[0].match, c.match);
    EXPECT_EQ(list[0].right, c.right);
    EXPECT_EQ(list[0].output, c.output);
  }
}

// Each of these lines yields no rule: it is empty, has no parentheses, has an empty match, or its
// match starts with a character outside 32..95 (lower case, 96, 127, 31 or 225).
TEST_F(LetterRulesTest, SkipsRulesThatMatchNothingOrAreNeverConsulted) {
  const char* lines[] = {"", "ABC=x|", "()=x|", "L()R=x|", "(a)=x|", "(`)=x|", "(\x7f)=x|", "(\x1f)=x|",
                         "(\xe1)=x|"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    LoadRules(line);
    EXPECT_EQ(tts::LetterRuleCount(), 0u);
  }
}

TEST_F(LetterRulesTest, KeepsFileOrderPerListAcrossLineEnds) {
  // Lone "\r", lone "\n" and "\r\n" all end a line, and the blank line is skipped. List A keeps
  // the order 1, 3, 4 of the file even with the B rule between them.
  LoadRules("(A)B=1|\r\n(B)=2|\n\n(A)=3|\r(A)C=4|");
  const auto& a = tts::LetterRulesStartingWith('A');
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].output, "1");
  EXPECT_EQ(a[1].output, "3");
  EXPECT_EQ(a[2].output, "4");
  EXPECT_EQ(tts::LetterRulesStartingWith('B').size(), 1u);
  EXPECT_EQ(tts::LetterRulesStartingWith('a').size(), 0u);  // outside 32..95: never a list
}

TEST_F(LetterRulesTest, LoadingRulesReplacesTheTableAndClearsExceptions) {
  LoadRules("(A)=a|\n(B)=b|");
  LoadExceptions("casa=kaza");
  ASSERT_EQ(tts::WordExceptions().size(), 1u);
  LoadRules("(C)=k|");
  EXPECT_EQ(tts::LetterRuleCount(), 1u);
  EXPECT_TRUE(tts::LetterRulesStartingWith('A').empty());
  EXPECT_TRUE(tts::WordExceptions().empty());
}

// Releasing frees the rules only; the exception table stays loaded and can still be searched.
TEST_F(LetterRulesTest, ReleaseFreesRulesButKeepsExceptions) {
  LoadRules("(A)=a|");
  LoadExceptions("casa=kaza");
  tts::ReleaseLetterRules();
  EXPECT_EQ(tts::LetterRuleCount(), 0u);
  EXPECT_TRUE(tts::LetterRulesStartingWith('A').empty());
  ASSERT_NE(tts::FindWordException("casa"), nullptr);
  EXPECT_EQ(*tts::FindWordException("casa"), "kaza");
}

TEST_F(LetterRulesTest, ParsesAndSortsExceptions) {
  // A line with no "=" becomes the word "semigual|" with an empty replacement. Otherwise the first
  // "=" splits the line, so "zz=a=b" keeps "a=b", and "|" ends the replacement, so "|comentario"
  // is dropped. An empty word is kept, and it sorts first.
  LoadExceptions("taxi=taksi|comentario\r\n\r\nexame=ezame\nsemigual\nabc=|\n=vazio\nzz=a=b\n");
  const auto& table = tts::WordExceptions();
  ASSERT_EQ(table.size(), 6u);  // the empty line is skipped
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"", "vazio"}, {"abc", ""}, {"exame", "ezame"}, {"semigual|", ""}, {"taxi", "taksi"}, {"zz", "a=b"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(table[i].word, expected[i].first) << i;
    EXPECT_EQ(table[i].replacement, expected[i].second) << i;
  }
  // Lookup matches whole words only: neither "semigual" against "semigual|" nor the prefix "tax"
  // finds an entry.
  EXPECT_EQ(tts::FindWordException("semigual"), nullptr);
  EXPECT_EQ(tts::FindWordException("tax"), nullptr);
}

TEST_F(LetterRulesTest, SortsInByteOrderAndFirstDuplicateWins) {
  // Both "b" lines are kept, four entries in all, but a lookup returns the one that came first in
  // the file.
  LoadExceptions("\xe9=high\nz=low\nb=first\nb=second\n");
  const auto& table = tts::WordExceptions();
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table.front().word, "b");
  EXPECT_EQ(table.back().word, "\xe9");  // 233 sorts after 'z', not before it
  EXPECT_EQ(*tts::FindWordException("b"), "first");
}

TEST_F(LetterRulesTest, ExceptionLinesAreCutTo255Characters) {
  const std::string word(300, 'a');
  // The first line is cut to 255 characters, all a's, so its "=x" is lost and it ends up like a
  // line with no "=". In the second line, 250 b's plus "=" take 251 of the 255 characters, which
  // leaves only "cdef" of the replacement.
  LoadExceptions(word + "=x\n" + std::string(250, 'b') + "=cdefgh|\n");
  const auto& table = tts::WordExceptions();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].word, std::string(255, 'a') + "|");  // the "=" was cut off
  EXPECT_EQ(table[1].word, std::string(250, 'b'));
  EXPECT_EQ(table[1].replacement, "cdef");
}

TEST_F(LetterRulesTest, KeepsAtMost15000Exceptions) {
  std::string file;
  // Counting from 100000 gives every word the same length, so the sorted order equals the file
  // order. Lines past the limit are dropped: w100000 to w114999 are kept and w115000 onwards are
  // not.
  for (int i = 0; i < 15010; ++i) file += "w" + std::to_string(100000 + i) + "=r\n";
  LoadExceptions(file);
  EXPECT_EQ(tts::WordExceptions().size(), tts::kMaxWordExceptions);
  EXPECT_NE(tts::FindWordException("w114999"), nullptr);
  EXPECT_EQ(tts::FindWordException("w115000"), nullptr);
}

TEST_F(LetterRulesTest, EmptyFilesLoadEmptyTables) {
  LoadRules("");
  LoadExceptions("");
  EXPECT_EQ(tts::LetterRuleCount(), 0u);
  EXPECT_TRUE(tts::WordExceptions().empty());
}

// The tables loaded here show that a failed load leaves both tables empty instead of keeping the
// previous ones. The error carries the path it was given and the system error code.
TEST_F(LetterRulesTest, MissingFilesFailAndLeaveTheTablesEmpty) {
  LoadRules("(A)=a|");
  LoadExceptions("casa=kaza");
  const platform::Status rules = tts::LoadLetterRules(std::string_view("/nonexistent/folder/regras.rgr"));
  ASSERT_FALSE(rules);
  EXPECT_EQ(rules.error().file, "/nonexistent/folder/regras.rgr");
  EXPECT_TRUE(platform::IsMissingFileError(rules.error().systemError)) << rules.error().systemError;
  EXPECT_EQ(tts::LetterRuleCount(), 0u);
  EXPECT_TRUE(tts::WordExceptions().empty());
  const platform::Status exceptions = tts::LoadWordExceptions(std::string_view("/nonexistent/folder/portug.exc"));
  ASSERT_FALSE(exceptions);
  EXPECT_EQ(exceptions.error().file, "/nonexistent/folder/portug.exc");
  EXPECT_TRUE(platform::IsMissingFileError(exceptions.error().systemError));
}

}  // namespace
