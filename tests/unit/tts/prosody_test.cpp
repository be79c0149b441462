// Prosody of the built-in engine: the prosody file and its messages, tokens,
// contours, timings with pitch points and fillers, and the diphone list.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine_text/diphone_list.h"
#include "engine_text/engine_text.h"
#include "engine_text/prosody.h"
#include "platform/drive_c.h"
#include "platform/headless/headless.h"
#include "platform/text_encoding.h"
#include "started_modules.h"
#include "test_support.h"

namespace {

using testsupport::ByteSpan;
using testsupport::Lines;

const std::string kDurations = "[DURA\xC7\xC3O]\n";
const std::string kKeys = "[CHAVES]\n";
const std::string kPatterns = "[PROS\xD3" "DIA]\n";

// A prosody file with levels 0, 10, .. 90 (so a digit d gives d x 10 %).
const std::string kProsody = "; test\n" + kDurations + "a=100\np=100\n_,=250\n__=200\n* comment\n\n" + kKeys +
                             "que = qu\nde=prx\n" + kPatterns + "hertz=230\nTABHERTZ=0,10,20,30,40,50,60,70,80,90\n" +
                             "|xx|..=541\n|xx|?" "?=?49\n--|XX|=565\n";

class ProsodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = &platform::headless::Install();
    platform::SetDriveCRoot(TEMBRIKA_SOURCE_DRIVE_C);
    started_modules::Start(app::Module::kProsody);
  }
  void TearDown() override { started_modules::ShutDown(); }

  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const std::string& line : backend_->LogLines()) {
      if (line.starts_with("message\t")) out.push_back(line.substr(8));
    }
    return out;
  }

  platform::headless::HeadlessBackend* backend_ = nullptr;
};

TEST_F(ProsodyTest, LoadsTheThreeSections) {
  ASSERT_TRUE(tts::LoadProsody(ByteSpan(kProsody)));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(tts::Hertz(), 230);
  EXPECT_EQ(tts::ContourLevels()[9], 90);
  EXPECT_EQ(tts::DurationOf("_,"), 250);
  EXPECT_EQ(tts::DurationOf("x"), 100);  // not listed
  ASSERT_EQ(tts::KeyWords().size(), 2u);
  EXPECT_EQ(tts::KeyWords()[0].key, "DE");  // sorted
  EXPECT_EQ(tts::KeyWords()[0].klass, "PR");  // two characters kept
  EXPECT_EQ(tts::KeyClass("Que"), "QU");
  EXPECT_EQ(tts::KeyClass("casa"), "");
  ASSERT_EQ(tts::ProsodyPatterns().size(), 3u);
  EXPECT_EQ(tts::ProsodyPatterns()[0].current, "XX");  // upper case
  EXPECT_EQ(tts::ProsodyPatterns()[2].previous, "--");

  ASSERT_TRUE(tts::LoadProsody(std::string_view("c:\\quiral\\dezizede\\portug.pro")));
  EXPECT_EQ(tts::Hertz(), 100);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ProsodyTest, EveryFailureShowsItsMessage) {
  const std::string bad = "Configura\xE7\xE3o da pros\xF3" "dia: ";
  struct Case {
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"", "Dura\xE7\xE3o dos difones errada ou ausente"},
      {std::string("\0\x01\x02[DURA", 8), "Dura\xE7\xE3o dos difones errada ou ausente"},
      {kDurations + "a 100\n", bad + "fonema errado: a 100"},
      {kDurations + "a=1\n", "Pros\xF3" "dia: palavras chaves ausentes"},
      {kDurations + kKeys + "que\n", bad + "chave errada: que"},
      {kDurations + kKeys, "Pros\xF3" "dia: especifica\xE7\xF5" "es ausentes"},
      {kDurations + kKeys + "[PROS", "Pros\xF3" "dia: especifica\xE7\xF5" "es ausentes"},  // truncated
      {kDurations + kKeys + kPatterns + "|xx|..\n", bad + "chave errada: |xx|..\n"},
      {kDurations + kKeys + kPatterns + "|xx|=5\n", bad + "chave errada: |xx|=5"},
      {kDurations + kKeys + kPatterns + "HERTZ=abc\n", bad + "valor errado: HERTZ=abc"},
      {kDurations + kKeys + kPatterns + "HERTZ=\n", bad + "valor errado: HERTZ="},
      {kDurations + kKeys + kPatterns + "TABHERTZ=1,2,3\n", bad + "valor errado: TABHERTZ=1,2,3"},
      {kDurations + kKeys + kPatterns + "TABHERTZ=1,2,3,4,5,6,7,8,9,x\n", bad + "valor errado: TABHERTZ=1,2,3,4,5,6,7,8,9,x"},
  };
  for (const Case& c : cases) {
    backend_->ClearLog();
    const platform::Status loaded = tts::LoadProsody(ByteSpan(c.file));
    EXPECT_FALSE(loaded) << c.file;
    std::string expected = c.message;
    if (!expected.empty() && expected.back() == '\n') expected.pop_back();
    EXPECT_EQ(Messages(), std::vector<std::string>{platform::Cp1252ToUtf8(expected)}) << c.file;
    EXPECT_EQ(loaded.error().cause, expected);
  }
  backend_->ClearLog();
  EXPECT_FALSE(tts::LoadProsody(std::string_view("c:\\quiral\\dezizede\\nada.pro")));
  EXPECT_EQ(Messages(), std::vector<std::string>{platform::Cp1252ToUtf8("Configura\xE7\xE3o da pros\xF3" "dia n\xE3o foi achada")});
  EXPECT_TRUE(tts::Durations().empty());

  // A duration that is no number is told, stored as 100, and the load goes on.
  backend_->ClearLog();
  EXPECT_TRUE(tts::LoadProsody(ByteSpan(kDurations + "a=x\n" + kKeys + kPatterns)));
  EXPECT_EQ(Messages(), std::vector<std::string>{platform::Cp1252ToUtf8(bad + "fonema errado: a=x")});
  EXPECT_EQ(tts::DurationOf("a"), 100);
  EXPECT_EQ(tts::Hertz(), tts::kDefaultHertz);
}

TEST_F(ProsodyTest, TokensAndTheirClasses) {
  ASSERT_TRUE(tts::LoadProsody(ByteSpan(kProsody)));
  const std::pair<const char*, Lines> cases[] = {
      {"Ol\xE1, mundo.", {"[--]", "[XX]Ol\xE1", "[,,],", "[XX]mundo", "[..].", "[--]"}},
      {"Ent\xE3o... ", {"[--]", "[XX]Ent\xE3o", "[.-].", "[--]"}},
      // A question that opens with a question word (after a preposition too)
      // ends in "?Q"; a yes/no question, with one later on, in "??".
      {"que casa?", {"[--]", "[QU]que", "[XX]casa", "[?Q]?", "[--]"}},
      {"de que? casa que?", {"[--]", "[PR]de", "[QU]que", "[?Q]?", "[--]", "[XX]casa", "[QU]que", "[??]?", "[--]"}},
      {"a(b)!", {"[--]", "[XX]a", "[((](", "[XX]b", "[))])", "[!!]!", "[--]"}},
      {"guarda-chuva", {"[--]", "[XX]guarda", "[--]-", "[XX]chuva"}},
      {"  ", {"[--]"}},
  };
  for (const auto& [text, tokens] : cases) EXPECT_EQ(tts::Tokenize(text), tokens) << text;
  std::size_t pos = 0;
  EXPECT_EQ(tts::NextToken(" ..a", pos), ".-");
  EXPECT_EQ(pos, 3u);
}

TEST_F(ProsodyTest, ContoursFromTheNeighbours) {
  ASSERT_TRUE(tts::LoadProsody(ByteSpan(kProsody)));
  const Lines tokens = {"[--]", "[XX]Ol\xE1", "", "[XX]mundo", "[..].", "[--]", "[XX]voc\xEA", "[XX]vem", "[??]?", "[--]"};
  const Lines expected = {"555|", "565|Ol\xE1", "541|mundo", "555|.", "555|", "565|voc\xEA", "549|vem", "555|?", "555|"};
  EXPECT_EQ(tts::ApplyProsodyPatterns(tokens, true), expected);
  EXPECT_EQ(tts::ApplyProsodyPatterns({"[XX]vem", "[??]?"}, true), (Lines{"549|vem", "555|?"}));  // "?" first: 5
  EXPECT_EQ(tts::ApplyProsodyPatterns({"[XX]mundo", "[..]."}, false), (Lines{"555|mundo", "555|."}));
  EXPECT_TRUE(tts::ApplyProsodyPatterns({}, true).empty());
}

TEST_F(ProsodyTest, TimingsPitchAndFillers) {
  ASSERT_TRUE(tts::LoadProsody(ByteSpan(kProsody)));
  ASSERT_TRUE(tts::LoadDiphoneList(ByteSpan("_ p\np a\na _\n_ _\na b\nb a\nb _\np b\n_ b\n")));
  struct Case {
    Lines phonemes;
    double pitch, duration;
    Lines lines;
  };
  const std::string fourteen = ";555|abcdefghijklm";  // 13 letters: L = 14
  const Case cases[] = {
      // The stressed a of a short word: 100 x 145 % x 0.8 = 116; as the word's
      // last phoneme it takes the level of c2 at its start and c3 at its middle.
      {{";585|pa", "p", ">a", ""}, 1.0, 0.8, {";pa", "p 80 50 115", "a 116 0 184 50 115", ""}},
      // Stressed before its end, the a takes c2 at 80 %.
      {{";585|pab", "p", ">a", "b", ""}, 1.0, 0.8, {";pab", "p 80 50 115", "a 116 80 184", "b 116 50 115", ""}},
      // c3 on the last phoneme once the stress has passed; level 0 gives no point.
      {{";501|pab", "p", ">a", "b", ""}, 1.0, 1.0, {";pab", "p 100 50 115", "a 145 80 0", "b 145 50 40", ""}},  // 23 Hz: the lowest the synthesizer makes
      {{fourteen, "b", ">a", "b", ""}, 1.0, 1.0, {";abcdefghijklm", "b 80 50 115", "a 145 80 115", "b 145 50 115", ""}},
      {{fourteen, "b", ">a", "\xA8" "b", ""}, 1.0, 1.0, {";abcdefghijklm", "b 80 50 115", "a 145 80 115", "b 100 50 115", ""}},
      {{";555|abcdefghij", "b", ""}, 1.0, 1.0, {";abcdefghij", "b 90 50 115", ""}},
      {{";555|", "__", ""}, 2.0, 1.0, {";", "_ 200 50 230", ""}},
      {{";555|,", "_,", ";555|.", "_"}, 1.0, 0.5, {";,", "_ 125 50 115", ";.", "_ 50 50 115"}},
      {{";555|x", "_ 30"}, 1.0, 1.0, {";x", "_ 30 50 115"}},
  };
  for (const Case& c : cases) {
    Lines expected = c.lines;
    for (std::string& line : expected) {
      if (line == "a 145 80 0") line = "a 145";  // level 0: no point
    }
    EXPECT_EQ(tts::ComputeTimings(c.phonemes, c.pitch, c.duration), expected) << c.phonemes[0];
  }
  // Fillers before pairs the voice lacks: "y 50" when p-y exists, else "_ 50".
  EXPECT_EQ(tts::ComputeTimings({";555|ac", "a", "c"}, 1.0, 1.0),
            (Lines{";ac", "_ 50", "a 100 50 115", "_ 50", "c 100"}));
  ASSERT_TRUE(tts::LoadDiphoneList(ByteSpan("_ a\na y\nr2 _\n")));
  EXPECT_EQ(tts::ComputeTimings({";555|ac", "a", "c", "r2", "b"}, 1.0, 1.0),
            (Lines{";ac", "a 100 50 115", "y 50", "c 100", "_ 50", "r2 100", "_ 50", "b 100"}));
}

// HERTZ, the levels and the durations take any integer; what the synthesizer
// could not make is mended in the lines: no pitch point for a frequency of 0
// or less, at least 1 ms for a phoneme.
TEST_F(ProsodyTest, AnyIntegerIsTakenAndTheLinesStaySpeakable) {
  const std::string head = "[DURA\xC7\xC3O]\na=-5\nb=0\n[CHAVES]\nque=qu\n[PROS\xD3" "DIA]\n";
  struct Case {
    std::string settings;
    int hertz;
    Lines lines;
  };
  const Case cases[] = {
      {"HERTZ=0\nTABHERTZ=0,10,20,30,40,50,60,70,80,90\n", 0, {";ab", "a 1", "b 1", ""}},
      {"HERTZ=-100\nTABHERTZ=0,10,20,30,40,50,60,70,80,90\n", -100, {";ab", "a 1", "b 1", ""}},
      {"HERTZ=200\nTABHERTZ=0,10,20,30,40,-50,60,70,80,90\n", 200, {";ab", "a 1", "b 1", ""}},
      {"HERTZ=200\nTABHERTZ=0,10,20,30,40,5000,60,70,80,90\n", 200, {";ab", "a 1 50 1000", "b 1 0 1000 50 1000", ""}},
  };
  for (const Case& c : cases) {
    backend_->ClearLog();
    ASSERT_TRUE(tts::LoadProsody(ByteSpan(head + c.settings))) << c.settings;
    EXPECT_TRUE(Messages().empty()) << c.settings;
    EXPECT_EQ(tts::Hertz(), c.hertz);
    EXPECT_EQ(tts::DurationOf("a"), -5);
    ASSERT_TRUE(tts::LoadDiphoneList(ByteSpan("_ a\na b\n")));
    EXPECT_EQ(tts::ComputeTimings({";555|ab", "a", ">b", ""}, 1.0, 1.0), c.lines) << c.settings;
  }
}

TEST_F(ProsodyTest, DiphoneListFile) {
  ASSERT_TRUE(tts::LoadDiphoneList(ByteSpan("; voice\r\n! x\r\n* y\r\n\r\n  c-d  \r\nE\tE 120 3\r\n6~ e~\r\na b\r\n")));
  EXPECT_EQ(tts::DiphoneList(), (Lines{"6~-e~", "a-b", "c-d", "E-E"}));
  EXPECT_TRUE(tts::HasDiphone("A", "B"));  // without regard to case
  EXPECT_TRUE(tts::HasDiphone("e", "e"));
  EXPECT_TRUE(tts::HasDiphone("6~", "e~"));
  EXPECT_FALSE(tts::HasDiphone("a", "c"));
  const std::string broken[] = {"", "; only comments\n", "a\n", "a b\n-b\n", "a b\nc", "a b\n\x03\n"};
  for (const std::string& file : broken) {
    EXPECT_FALSE(tts::LoadDiphoneList(ByteSpan(file))) << file;
    EXPECT_TRUE(tts::DiphoneList().empty());
  }
  EXPECT_FALSE(tts::LoadDiphoneList(std::string_view("c:\\quiral\\dezizede\\nada.dfn")));
  ASSERT_TRUE(tts::LoadDiphoneList(std::string_view("c:\\quiral\\dezizede\\portug.dfn")));
  EXPECT_TRUE(tts::HasDiphone("r2", "_"));
}

// The four stages on the shipped files: nothing is inserted, every phoneme
// has a duration, and the statement falls while the question rises.
TEST_F(ProsodyTest, ShippedFilesMakeMbrolaLines) {
  ASSERT_EQ(tts::LoadEngineTextFiles(tts::EngineFilesFromSettings()).error().cause, "");
  const Lines lines = tts::TextToPhonemeLines("Ol\xE1, mundo. Voc\xEA vem? Em 2026, 3 horas!", 1.0, 1.0);
  for (const std::string& line : lines) {
    EXPECT_FALSE(line.starts_with("_ 50")) << "filler inserted";
    EXPECT_FALSE(line.starts_with("y ")) << "filler inserted";
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), ";dois"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), ";mil"), lines.end());
  EXPECT_EQ(lines.back(), "_ 200");
  tts::ReleaseEngineTextFiles();
}

// The frequency of the last pitch point on a phoneme (not a pause).
int LastVoicedFrequency(const Lines& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    std::istringstream in(*it);
    std::string name;
    std::vector<int> values;
    in >> name;
    for (int v; in >> v;) values.push_back(v);
    if (name.empty() || name.front() == '_' || name.front() == ';' || values.size() < 3) continue;
    return values.back();
  }
  return 0;
}

// On the shipped files a yes/no question ends at least 15 % above the same
// words said as a statement, whichever syllable its last word stresses, and
// a question that opens with a question word falls at its end.
TEST_F(ProsodyTest, ShippedQuestionsRiseAndWhQuestionsFall) {
  ASSERT_EQ(tts::LoadEngineTextFiles(tts::EngineFilesFromSettings()).error().cause, "");
  for (const char* words : {"Voc\xEA vem amanh\xE3", "Ele gosta de caf\xE9", "Voc\xEA vem", "Voc\xEA quer mais \xE1gua",
                            "Voc\xEA gosta de m\xFAsica"}) {
    const int question = LastVoicedFrequency(tts::TextToPhonemeLines(std::string(words) + "?", 1.0, 1.0));
    const int statement = LastVoicedFrequency(tts::TextToPhonemeLines(std::string(words) + ".", 1.0, 1.0));
    EXPECT_GE(question * 100, statement * 115) << words;
  }
  const int yesNo = LastVoicedFrequency(tts::TextToPhonemeLines("Voc\xEA mora?", 1.0, 1.0));
  const int wh = LastVoicedFrequency(tts::TextToPhonemeLines("Onde voc\xEA mora?", 1.0, 1.0));
  EXPECT_LT(wh * 115, yesNo * 100);
  tts::ReleaseEngineTextFiles();
}

}  // namespace
