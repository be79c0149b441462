// Phonetic transcription of the built-in engine: the stress scan, every
// context symbol of the rules, the rules and exception files, the marker and
// pause lines, word linking, and real words through the shipped files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_text/diphone_list.h"
#include "engine_text/engine_text.h"
#include "engine_text/nrl_rules.h"
#include "engine_text/text_normalisation.h"
#include "engine_text/transcription.h"
#include "engine_text/word_stress.h"
#include "platform/drive_c.h"
#include "platform/headless/headless.h"
#include "started_modules.h"
#include "test_support.h"

namespace {

using testsupport::ByteSpan;
using testsupport::Lines;

// Every letter A..Z read as its lower-case self, after the rules given.
std::string WithIdentity(const std::string& rules) {
  std::string out = rules;
  for (char c = 'A'; c <= 'Z'; ++c) out += std::string("(") + c + ")=" + static_cast<char>(c + 32) + "|\n";
  return out;
}

class TranscriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::Install();
    platform::SetDriveCRoot(TEMBRIKA_SOURCE_DRIVE_C);
    started_modules::Start(app::Module::kTranscription);
  }
  void TearDown() override { started_modules::ShutDown(); }

  static void Load(const std::string& rules, const std::string& exceptions = "ZZZ=ZZZ\n") {
    ASSERT_TRUE(tts::LoadTranscriptionData(ByteSpan(rules), ByteSpan(exceptions)));
  }
  static Lines Apply(const std::string& word, int stress = 0) {
    Lines out;
    tts::ApplyNrlRules(word, stress, out);
    return out;
  }
};

TEST_F(TranscriptionTest, FindsTheStressedLetter) {
  const std::pair<const char*, int> cases[] = {
      {"caf\xE9", 4}, {"CAF\xC9", 4},  {"casa", 2},   {"animal", 5}, {"falam", 2},   {"aqui", 4},
      {"rua", 2},     {"pai", 2},      {"seguido", 5}, {"quase", 3},  {"seguem", 2},  {"quais", 3},
      {"caju", 4},    {"bom", 2},      {"sim", 2},     {"falar", 4},  {"hist\xF3ria", 5},
      {"\xE1gua", 1}, {"\xF3rf\xE3o", 4},  // the first accent met from the end
      {"cbf", 0},      {"", 0},        {"s", 0},
      // An i between vowels closes the diphthong before it, which takes the stress.
      {"maio", 2},    {"MAIO", 2},     {"praia", 3},   {"meio", 2},   {"ideia", 3},   {"rio", 2},
      {"saiu", 3},
  };
  for (const auto& [word, position] : cases) EXPECT_EQ(tts::FindStressPosition(word), position) << word;
}

TEST_F(TranscriptionTest, ShortWordsAreUnstressed) {
  for (const char* word : {"A", "DE", "POR", "DAS", "DOS", "COM", "N\xC3O", "SIM"}) {
    EXPECT_TRUE(tts::IsUnstressedWord(word)) << word;
  }
  for (const char* word : {"CASA", "PARA", "SOL", "N\xC3" "OS"}) EXPECT_FALSE(tts::IsUnstressedWord(word)) << word;
}

struct RuleCase {
  const char* rule;
  const char* word;
  Lines lines;  // without the closing empty line
};

TEST_F(TranscriptionTest, EveryContextSymbol) {
  const RuleCase cases[] = {
      {"#(B)#=v|", "ABA", {"a", "v", "a"}},     {"#(B)#=v|", "BA", {"b", "a"}},
      {"(B)%=p|", "AB", {"a", "p"}},            {"(B)%=p|", "ABA", {"a", "b", "a"}},
      {"(B)&=m|", "ABL", {"a", "m", "l"}},      {"(B)&=m|", "ABA", {"a", "b", "a"}},
      {"(B)*T=p|", "ABT", {"a", "p", "t"}},     // "*" does not move: T is then matched
      {"(B)*=p|", "ABL", {"a", "b", "l"}},      {"(B)*=p|", "AB", {"a", "b"}},
      {"(B)+=v|", "ABI", {"a", "v", "i"}},      {"(B)+=v|", "AB\xC9", {"a", "v"}},
      {"(B)+=v|", "ABO", {"a", "b", "o"}},
      {"(B)[=p|", "AB", {"a", "p"}},            {"(B)[=p|", "ABT", {"a", "p", "t"}},
      {"(B)[=p|", "ABH", {"a", "b", "h"}},      {"(B)[=p|", "ABA", {"a", "b", "a"}},
      {"(B)\\A=p|", "ABSA", {"a", "p", "s", "a"}}, {"(B)\\A=p|", "ABA", {"a", "p", "a"}},
      {"(B)\\A=p|", "ABT", {"a", "b", "t"}},
      {"%(B)=p|", "BA", {"p", "a"}},            {"%(B)=p|", "AB", {"a", "b"}},
      {"](B)=p|", "OB", {"o", "p"}},            {"](B)=p|", "\xC2" "B", {"p"}},
      {"](B)=p|", "EB", {"e", "b"}},
      {"_(B)=p|", "BA", {"p", "a"}},            {"_(B)=p|", "AB", {"a", "p"}},
      {"_(B)=p|", "TB", {"t", "b"}},
      {"|(B)=p|", "NB", {"n", "p"}},            {"|(B)=p|", "TB", {"t", "b"}},
      {"#A(B)=p|", "EAB", {"e", "a", "p"}},     {"#A(B)=p|", "TAB", {"t", "a", "b"}},
      {"(B)AT=p|", "BAT", {"p", "a", "t"}},     {"(B)AT=p|", "BA", {"b", "a"}},
      {"(LH)=L|", "LHA", {"L", "a"}},           {"(X)=l&a|", "X", {"l", "a"}},
      {"(X)=abcdefghijklmn|", "X", {"abcdefghijk"}},  // 11 characters used
      {"(X)=|", "AXA", {"a", "a"}},             // a silent letter
      {"(B)=b|", "A1B", {"a", "b"}},            // no rule: the character is skipped
  };
  for (const RuleCase& c : cases) {
    started_modules::Restart(app::Module::kTranscription);
    Load(WithIdentity(std::string(c.rule) + "\n"));
    Lines expected = c.lines;
    expected.emplace_back();
    EXPECT_EQ(Apply(c.word), expected) << c.rule << " " << c.word;
  }
}

TEST_F(TranscriptionTest, MarksTheStressedPhonemeOnce) {
  Load(WithIdentity("(H)=|\n(X)=l&a|\n"));
  EXPECT_EQ(Apply("ABA", 2), (Lines{"a", ">b", "a", ""}));
  EXPECT_EQ(Apply("ABA", 0), (Lines{"a", "b", "a", ""}));
  EXPECT_EQ(Apply("AHA", 2), (Lines{"a", ">a", ""}));   // on a silent letter: the next phoneme
  EXPECT_EQ(Apply("XA", 1), (Lines{">l", "a", "a", ""}));
  const std::string longWord(300, 'A');
  const Lines marked = Apply(longWord, 1);
  ASSERT_EQ(marked.size(), 301u);
  EXPECT_EQ(marked[0], ">a");
  EXPECT_EQ(std::count(marked.begin(), marked.end(), ">a"), 1);  // never again, however long
}

// An "&" at an output's edge ends a phoneme that is empty: an empty line,
// which the timing reads as the end of a word.
TEST_F(TranscriptionTest, AmpersandAtAnEdgeGivesAnEmptyLine) {
  Load(WithIdentity("(X)=k&|\n(Y)=&s|\n(W)=u&&w|\n"));
  EXPECT_EQ(Apply("XA", 0), (Lines{"k", "", "a", ""}));
  EXPECT_EQ(Apply("AY", 0), (Lines{"a", "", "s", ""}));
  EXPECT_EQ(Apply("W", 0), (Lines{"u", "", "w", ""}));
  EXPECT_EQ(Apply("AY", 2), (Lines{"a", ">", "s", ""}));  // the mark comes before the "&"
}

TEST_F(TranscriptionTest, RulesFileFormat) {
  Load("; comment\r\n()=x|\r\n(A)=first|\r\n(A)=second|\r\nABCDEFG(HIJKLMN)OPQRSTU=0123456789012345678901234|x\r\n"
       "");
  EXPECT_EQ(tts::NrlRuleCount(), 3u);  // the rule with an empty match is dropped
  ASSERT_EQ(tts::NrlRulesStartingWith('A').size(), 2u);
  EXPECT_EQ(tts::NrlRulesStartingWith('A')[0].output, "first");
  const tts::NrlRule& cut = tts::NrlRulesStartingWith('H').at(0);
  EXPECT_EQ(cut.left, "ABCDE");
  EXPECT_EQ(cut.match, "HIJKL");
  EXPECT_EQ(cut.right, "OPQRS");
  EXPECT_EQ(cut.output, "01234567890123456789");
  EXPECT_EQ(Apply("A"), (Lines{"first", ""}));

  // Missing, empty, comments only, a line that is no rule, truncated, binary.
  const std::string broken[] = {"", "; nothing\n", "(A)=a|\nA=b\n", "(A)=a|\n(B)", "(A=a|\n", "(A)=a|\n\x02"};
  for (const std::string& rules : broken) {
    EXPECT_FALSE(tts::LoadTranscriptionData(ByteSpan(rules), ByteSpan("A=B\n"))) << rules;
    EXPECT_EQ(tts::NrlRuleCount(), 0u);
  }
  EXPECT_FALSE(tts::LoadTranscriptionData(ByteSpan(std::string("(A)=a|\n\0", 8)), ByteSpan("A=B\n")));
  EXPECT_FALSE(tts::LoadTranscriptionData("c:\\quiral\\dezizede\\nada.nrl", "c:\\quiral\\dezizede\\portug.exc"));
}

// A failed load carries where it failed: the line that is not what the file
// holds (0: the file as a whole), and, loaded from a path, the file; the
// engine's start words it with the file's name.
TEST_F(TranscriptionTest, FailuresCarryTheirFileAndLine) {
  app::StartModules(app::Module::kProsody);  // the diphone list and the engine's files as well
  struct Case {
    const char* what;
    platform::Status status;
    int line;
  };
  const Case cases[] = {
      {"rule", tts::LoadTranscriptionData(ByteSpan("; rules\n(A)=a|\nno rule\n"), ByteSpan("A=B\n")), 3},
      {"exception", tts::LoadTranscriptionData(ByteSpan("(A)=a|\n"), ByteSpan("A=B\n\nAB\n")), 3},
      {"abbreviation", tts::LoadAbbreviations(ByteSpan("SR=senhor\n=vazio\n")), 2},
      {"diphone pair", tts::LoadDiphoneList(ByteSpan("a b\n\nc\n")), 3},
      {"no entry", tts::LoadAbbreviations(ByteSpan("; only a comment\n")), 0},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.status) << c.what;
    EXPECT_EQ(c.status.error().cause, "is malformed") << c.what;
    EXPECT_EQ(c.status.error().line, c.line) << c.what;
  }

  const platform::Status missing =
      tts::LoadTranscriptionData("c:\\quiral\\dezizede\\portug.nrl", "c:\\quiral\\dezizede\\nada.exc");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().file, "c:\\quiral\\dezizede\\nada.exc");
  EXPECT_EQ(missing.error().cause, "is missing or cannot be read");

  const std::string rules = "c:\\quiral\\dezizede\\nada.nrl";
  const platform::Status engine = tts::LoadEngineTextFiles(tts::EngineFilesIn("c:\\quiral\\dezizede", "nada"));
  ASSERT_FALSE(engine);
  EXPECT_EQ(engine.error().file, rules);
  EXPECT_EQ(engine.error().cause, "the rules file \"" + rules + "\" (" + platform::NativePath(rules) +
                                      ") is missing or cannot be read");
}

TEST_F(TranscriptionTest, ExceptionFileAndLookup) {
  Load(WithIdentity(""), "zebra=ZEBRA|ignored\nCASA=KAZA\n\nW=" + std::string(300, 'B') + "\n");
  const auto& table = tts::EngineExceptions();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].word, "CASA");  // sorted, upper case
  EXPECT_EQ(table[2].word, "ZEBRA");
  EXPECT_EQ(table[1].replacement.size(), 253u);  // the line is read as 255 characters
  const std::pair<const char*, const char*> cases[] = {
      {"CASA", "KAZA"}, {"CASAS", "KAZAS"}, {"CASAM", "KAZAM"}, {"CASASM", "KAZASM"},
      {"COISA", "COISA"}, {"SSS", "SSS"}, {"", ""},
  };
  for (const auto& [word, result] : cases) {
    std::string w = word;
    tts::ApplyEngineException(w);
    EXPECT_EQ(w, result) << word;
  }

  std::string many;
  for (int i = 0; i < 15010; ++i) many += "W" + std::to_string(100000 + i) + "=X\n";
  Load(WithIdentity(""), many);
  EXPECT_EQ(tts::EngineExceptions().size(), tts::kMaxEngineExceptions);

  const std::string broken[] = {"", "\n\n", "CASA\n", "=KAZA\n", "CASA=\n", "CASA=KAZA\nCA", "CASA=KAZA\n\x02"};
  for (const std::string& exceptions : broken) {
    EXPECT_FALSE(tts::LoadTranscriptionData(ByteSpan(WithIdentity("")), ByteSpan(exceptions))) << exceptions;
    EXPECT_TRUE(tts::EngineExceptions().empty());
  }
  // A rules file that fails empties the exceptions too.
  Load(WithIdentity(""), "CASA=KAZA\n");
  EXPECT_FALSE(tts::LoadTranscriptionData(ByteSpan(""), ByteSpan("CASA=KAZA\n")));
  EXPECT_TRUE(tts::EngineExceptions().empty());
}

TEST_F(TranscriptionTest, MarkersPausesAndBoundaries) {
  Load(WithIdentity(""));
  const Lines out = tts::Transcribe({"555|", "565|de", "541|,", "555| ", "555|x", "555|.", "555|\xBA"});
  const Lines expected = {";555|", "__", "", ";565|de", "d", "e", "", ";541|,", "_,", ";555| ",
                          ";555|x", "x", "", ";555|.", "_.", ";555|\xBA", "", "__"};
  EXPECT_EQ(out, expected);
  EXPECT_EQ(tts::Transcribe({}), Lines{"__"});
  Lines pauses;
  for (const char c : std::string("!(),.:;? -")) tts::PunctuationPauseLine(c, pauses);
  EXPECT_EQ(pauses, (Lines{"_!", "_(", "_)", "_,", "_.", "_:", "_;", "_?"}));
}

TEST_F(TranscriptionTest, LinksFinalRAndSToAVowel) {
  Load(WithIdentity("(R)%=r2|\n(S)%=s2|\n"));
  const auto lastOf = [](const Lines& lines, const std::string& marker) {
    const auto it = std::find(lines.begin(), lines.end(), marker);
    return *(it - 2);
  };
  Lines out = tts::Transcribe({"555|mar", "555|azul", "555|os", "555|amigos", "555|mas", "555|casa", "555|dos",
                               "555|\xE9", "555|ter"});
  EXPECT_EQ(lastOf(out, ";555|azul"), "r");     // mar azul
  EXPECT_EQ(lastOf(out, ";555|amigos"), "z");   // os amigos
  EXPECT_EQ(lastOf(out, ";555|casa"), "s2");    // mas casa: no vowel
  EXPECT_EQ(*(out.end() - 3), "r2");            // ter at the end
  // A vowel under a stress mark links too (dos é...).
  Load(WithIdentity("(R)%=r2|\n(S)%=s2|\n(\xC9)=E|\n"));
  out = tts::Transcribe({"555|dos", "555|\xE9" "le"});
  EXPECT_EQ(lastOf(out, ";555|\xE9le"), "z");
}

// Real words through the shipped portug.nrl and portug.exc ("¨" left out).
TEST_F(TranscriptionTest, ShippedRulesReadWords) {
  ASSERT_TRUE(tts::LoadTranscriptionData("c:\\quiral\\dezizede\\portug.nrl", "c:\\quiral\\dezizede\\portug.exc"));
  const std::pair<const char*, const char*> cases[] = {
      {"casa", "k >a z 6"},                 {"mundo", "m >u~ d U"},
      {"voc\xEA", "v o s >e"},              {"ol\xE1", "o l >a"},
      {"parab\xE9ns", "p a r a b >e~ j~ s2"}, {"falam", "f >a l 6~ w~"},
      {"texto", "t >e s t U"},              {"mesmo", "m >e z m U"},
      {"leite", "l >e j tS I"},             {"quero", "k >E r U"},
      {"aqui", "a k >i"},                   {"guerra", "g >E R 6"},
      {"p\xE3o", "p >6~ w~"},               {"m\xE3" "e", "m >6~ j~"},
      {"p\xF5" "e", "p >o~ j~"},            {"exame", "e z >a m I"},
      {"carro", "k >a R U"},                {"rato", "R >a t U"},
      {"honra", ">o~ R 6"},                 {"chave", "S >a v I"},
      {"filho", "f >i L U"},                {"banho", "b >a J U"},
      {"cidade", "s i d >a dZ I"},          {"tia", "tS >i 6"},
      {"sol", "s >O w"},                    {"papel", "p a p >E w"},
      {"beleza", "b e l >e z 6"},           {"gostoso", "g o s t >o z U"},
      {"nascer", "n a s >e r2"},            {"quando", "k w >6~ d U"},
      {"feliz", "f e l >i s2"},             {"caixa", "k >a j S 6"},
      {"t\xE1xi", "t >a k s i"},            {"muitos", "m >u i~ t U s2"},
      {"de", "dZ I"},                       {"sim", "s i~"},
      {"homens", ">o m e~ j~ s2"},          {"ling\xFCi\xE7" "a", "l i~ g w >i s 6"},
      {"maio", "m >a j U"},                 {"praia", "p r >a j 6"},   // an i between vowels is a glide
  };
  for (const auto& [word, expected] : cases) {
    Lines lines;
    std::string w = word;
    for (char& c : w) c = (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 224 ? static_cast<char>(c - 32) : c;
    tts::ApplyEngineException(w);
    const int stress = tts::IsUnstressedWord(w) ? 0 : tts::FindStressPosition(w);
    tts::ApplyNrlRules(w, stress, lines);
    std::string got;
    for (const std::string& line : lines) {
      std::string name;
      for (const char c : line) {
        if (c != '\xA8') name += c;
      }
      if (!name.empty()) got += (got.empty() ? "" : " ") + name;
    }
    EXPECT_EQ(got, expected) << word;
  }
  // The stressed stretch ends at the consonant that opens the next syllable.
  EXPECT_EQ(tts::Transcribe({"555|casa"}), (Lines{";555|casa", "\xA8k", ">a", "\xA8z", "6", "", "__"}));
  EXPECT_EQ(tts::Transcribe({"555|festa"}), (Lines{";555|festa", "\xA8" "f", ">E", "s", "\xA8t", "6", "", "__"}));
}

}  // namespace
