// The built-in engine's bridge and adapter: binding the synthesizer library,
// finding its database, feeding it phoneme lines and playing what it gives.
// A stand-in library of the tests' own shows the calls; the real one, with the
// shipped data, shows the whole path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builtin_engine/mbrola_binding.h"
#include "builtin_engine/tarpe_engine.h"
#include "builtin_engine/tarpe_voice.h"
#include "console/console.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sound/wav_output.h"
#include "speech/engine_dispatch.h"
#include "unit/platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct FixtureStages {
  static inline std::vector<std::string> lines;
  static inline std::vector<std::string> calls;
  static inline std::string loadProblem;
  static inline bool linePerClause = false;  // each line a clause of its own
  static inline std::size_t next = 0;
  static tts::EngineTextStages Stages() {
    return {[](const std::string& rules, const std::string&, const std::string&, const std::string&,
               const std::string& diphones) {
              calls.push_back("load " + rules + " " + diphones);
              return loadProblem;
            },
            [] { calls.push_back("release"); },
            [](std::string_view, double, double) { next = 0; },
            [](std::vector<std::string>& out) {
              if (!linePerClause) {
                out = lines;
                return false;
              }
              out.assign(1, next < lines.size() ? lines[next] : std::string());
              return ++next < lines.size();
            }};
  }
};

class TarpeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = platform::MakeTempFolder("tembrika-tarpe-");
    fs::create_directories(fs::path(drive_) / "windows");
    console::ResetConsoleForTests();
    backend_ = &platform::headless::Install({});
    platform::SetDriveCRoot(drive_);
    recorded::ResetWavOutputForTests();
    tts::ResetTarpeEngineForTests();
    FixtureStages::lines.clear();
    FixtureStages::calls.clear();
    FixtureStages::loadProblem.clear();
    FixtureStages::linePerClause = false;
    tts::ReplaceEngineTextStagesForTests(FixtureStages::Stages());
    // The test holds the stand-in for its whole length: a system that unloads
    // a library when the bridge frees it (Windows does) would lose its call
    // log and its configuration between the bridge's loads.
    standIn_ = platform::LoadSharedLibrary(FAKE_MBROLA);
    ASSERT_NE(standIn_, nullptr);
    UseLibrary(FAKE_MBROLA);
    Configure(0, 0, "");
  }
  void TearDown() override {
    tts::ResetTarpeEngineForTests();
    recorded::ResetWavOutputForTests();
    console::ResetConsoleForTests();
    platform::FreeSharedLibrary(standIn_);
    fs::remove_all(drive_);
  }
  void UseLibrary(const std::string& path, const std::string& registry = "") {
    std::ofstream(fs::path(drive_) / "windows" / "TALIRA.INI") << "[DEZIZEDE]\nBIBLIOTECA=" << path << "\n";
    if (!registry.empty()) std::ofstream(fs::path(drive_) / "windows" / "registry.ini") << registry;
  }
  // The stand-in's control entry points, reached the way the bridge reaches the library.
  void Configure(int initResult, int samplesPerLine, const char* errorLine) {
    auto configure = reinterpret_cast<void (*)(int, int, const char*)>(platform::FindSymbol(standIn_, "fake_configure"));
    configure(initResult, samplesPerLine, errorLine);
  }
  std::string Calls() {
    auto calls = reinterpret_cast<const char* (*)()>(platform::FindSymbol(standIn_, "fake_calls"));
    return calls();
  }
  std::vector<std::string> BufferLines() {
    std::vector<std::string> buffers;
    for (const std::string& line : backend_->LogLines()) {
      if (line.rfind("buffer\t", 0) == 0) buffers.push_back(line.substr(7));
    }
    return buffers;
  }
  int WakeMessages() {
    int count = 0;
    for (platform::Message msg; platform::PeekMessage(msg);) count += msg.id == platform::kMsgEngineWake;
    return count;
  }
  std::string drive_;
  void* standIn_ = nullptr;
  platform::headless::HeadlessBackend* backend_ = nullptr;
};

TEST_F(TarpeEngineTest, StartsInItsOrderWithTheRegistryDatabaseOrTheDefaultPath) {
  ASSERT_TRUE(tts::StartTarpeVoice(0, 0, 0, ""));
  EXPECT_EQ(Calls(), "init " + platform::NativePath("c:\\quiral\\dezizede\\br4") + "\nsetNoError 1\n");
  EXPECT_EQ(FixtureStages::calls,
            (std::vector<std::string>{"release", "load \\quiral\\dezizede\\portug.nrl \\quiral\\dezizede\\portug.dfn"}));
  EXPECT_DOUBLE_EQ(tts::PitchFactor(), 1.0);
  EXPECT_DOUBLE_EQ(tts::DurationFactor(), 0.8);
  tts::FinishTarpeVoice();
  EXPECT_EQ(Calls().substr(Calls().rfind("close")), "close\n");
  EXPECT_FALSE(tts::MbrolaBound());

  // A registered database: its path, and the engine's folder from it.
  UseLibrary(FAKE_MBROLA, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TCTS\\Mbrola\\databases\\BR4]\n@=c:\\vozes\\br4\n");
  Configure(0, 0, "");
  FixtureStages::calls.clear();
  ASSERT_TRUE(tts::StartTarpeVoice(0, 3, 11, ""));
  EXPECT_EQ(Calls(), "init " + platform::NativePath("c:\\vozes\\br4") + "\nsetNoError 1\n");
  EXPECT_EQ(FixtureStages::calls[1], "load c:\\vozes\\portug.nrl c:\\vozes\\portug.dfn");
  EXPECT_DOUBLE_EQ(tts::PitchFactor(), 2.0);
  EXPECT_DOUBLE_EQ(tts::DurationFactor(), 0.8 - 3 / 15.0);
}

TEST_F(TarpeEngineTest, StartFailsWithoutTheLibraryAnEntryPointOrTheDatabase) {
  const std::string libraries[] = {(fs::path(drive_) / "nothing.so").string(), FAKE_MBROLA_PARTIAL};
  for (const std::string& library : libraries) {
    SCOPED_TRACE(library);
    UseLibrary(library);
    EXPECT_FALSE(tts::StartTarpeVoice(0, 0, 0, ""));
    EXPECT_FALSE(tts::MbrolaBound());
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(FixtureStages::calls.empty());
  }
  UseLibrary(FAKE_MBROLA);
  Configure(-1, 0, "");
  EXPECT_FALSE(tts::StartTarpeVoice(0, 0, 0, ""));
  EXPECT_FALSE(tts::MbrolaBound());
  EXPECT_TRUE(FixtureStages::calls.empty());

  // An engine file that does not load: the library stays bound and open until
  // the next start, which closes it before opening it again.
  Configure(0, 0, "");
  FixtureStages::loadProblem = "portug.pro: missing";
  EXPECT_FALSE(tts::StartTarpeVoice(0, 0, 0, ""));
  EXPECT_TRUE(tts::MbrolaBound());
  FixtureStages::loadProblem.clear();
  EXPECT_TRUE(tts::StartTarpeVoice(0, 0, 0, ""));
  const std::string path = platform::NativePath("c:\\quiral\\dezizede\\br4");
  EXPECT_EQ(Calls(), "init " + path + "\nsetNoError 1\nclose\ninit " + path + "\nsetNoError 1\n");
}

TEST_F(TarpeEngineTest, EmptyTextMakesNoCall) {
  ASSERT_TRUE(tts::StartTarpeVoice(0, 0, 0, ""));
  Configure(0, 100, "");
  FixtureStages::lines = {"a 100"};
  for (const char* text : {"", "   ", " \t "}) EXPECT_TRUE(tts::TtsSpeak(text));
  EXPECT_EQ(Calls(), "");
  EXPECT_TRUE(BufferLines().empty());
}

TEST_F(TarpeEngineTest, LinesGoOneByOneAndSamplesAreDrainedInBlocks) {
  ASSERT_TRUE(tts::StartTarpeVoice(0, 0, 0, ""));
  Configure(0, 3000, "b 50");  // 6000 bytes a line
  FixtureStages::lines = {";marker", "a 100 50 120", "", "b 50", "c 70", "", "d 80", ""};
  recorded::SetRaisedRate(true);
  recorded::SetShortenSpeech(true);
  EXPECT_FALSE(tts::TtsSpeak("texto"));  // "b 50" is reported as an error
  EXPECT_TRUE(recorded::RaisedRate());
  EXPECT_TRUE(recorded::ShortenSpeech());
  EXPECT_EQ(Calls(),
            "reset\nwrite ;marker CRLF\nwrite a 100 50 120 CRLF\nwrite b 50 CRLF\nreset\nwrite c 70 CRLF\n"
            "write d 80 CRLF\nwrite  CRLF\nflush\n");
  // 6000 bytes a line: a block is handed over when the next read would reach
  // 16000 bytes; the reset dropped the samples of "b 50".
  EXPECT_EQ(BufferLines(), (std::vector<std::string>{"12000\t16000\t16\t1", "12000\t16000\t16\t1", "6000\t16000\t16\t1"}));
  for (const auto& block : backend_->TakeWrittenBlocks()) {
    EXPECT_EQ(block.format.rate, 16000);  // not raised, not shortened
    EXPECT_EQ(block.format.bits, 16);
  }
}

TEST_F(TarpeEngineTest, ShortSoundIsPaddedTo256Bytes) {
  ASSERT_TRUE(tts::StartTarpeVoice(0, 0, 0, ""));
  Configure(0, 10, "");
  FixtureStages::lines = {"a 1"};
  EXPECT_TRUE(tts::TtsSpeak("a"));
  EXPECT_EQ(BufferLines(), (std::vector<std::string>{"256\t16000\t16\t1"}));
  const auto blocks = backend_->TakeWrittenBlocks();
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].bytes.size(), 256u);
  EXPECT_EQ(blocks[0].bytes[18], 1000 & 0xFF);  // the ten samples, then zeros
  EXPECT_EQ(blocks[0].bytes[20], 0);
}

TEST_F(TarpeEngineTest, AdapterWakesTheWindowAndAKeyStopsTheSound) {
  ASSERT_TRUE(tts::StartTarpeVoice(0, 0, 0, ""));
  WakeMessages();
  Configure(0, 16000, "");
  FixtureStages::lines = {"a 1000", "b 1000", "c 1000"};
  tts::SpeakTarpe("um texto");
  EXPECT_EQ(backend_->LogLines().front(), "engine\t3\tum texto");
  EXPECT_EQ(WakeMessages(), 1);
  EXPECT_TRUE(tts::TarpeBusy());
  backend_->AppendKeys("!a");
  bool busy = true;
  for (int i = 0; i < 100 && busy; ++i) {
    busy = tts::TarpeBusy();
    if (busy) platform::WaitMessage();
  }
  EXPECT_FALSE(busy);
  EXPECT_FALSE(recorded::WavDeviceOpen());
  EXPECT_TRUE(console::KeyWaiting());  // the key stays for the program
  tts::StopTarpe();
  EXPECT_GE(WakeMessages(), 1);
}

// A key cuts a long text at once: the clauses after the one being made are
// neither synthesized nor played, so the program takes the key as soon as
// the sound stops instead of after the whole text's synthesis.
TEST_F(TarpeEngineTest, AKeyEndsALongTextAfterTheClauseBeingMade) {
  ASSERT_TRUE(tts::StartTarpeVoice(0, 0, 0, ""));
  Configure(0, 8000, "");  // 16000 bytes a line: a block for each clause
  FixtureStages::linePerClause = true;
  FixtureStages::lines.clear();
  for (int i = 0; i < 50; ++i) FixtureStages::lines.push_back("a" + std::to_string(i) + " 100");
  backend_->AppendKeys("!x");
  EXPECT_TRUE(tts::TtsSpeak("um texto longo"));
  const std::string calls = Calls();
  EXPECT_NE(calls.find("write a0 100 CRLF"), std::string::npos);
  EXPECT_EQ(calls.find("write a49 100 CRLF"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("flush"), std::string::npos);
  EXPECT_TRUE(console::KeyWaiting());  // the key stays for the program
}

TEST_F(TarpeEngineTest, DispatcherKindThreeSpeaksThroughTheRealLibraryAndTheShippedData) {
  platform::SetDriveCRoot(TEMBRIKA_SOURCE_DRIVE_C);
  tts::ResetTarpeEngineForTests();  // the real text stages
  // The program's own library, as "mbrola.dll" is found by default.
  ASSERT_EQ(tts::MbrolaLibraryName(), "mbrola.dll");
  ASSERT_TRUE(speech::EngineStart(0, 0, 0, "", 3));
  speech::EngineSpeak("Bom dia, são catorze horas.");
  std::uint64_t bytes = 0;
  for (const std::string& line : BufferLines()) {
    EXPECT_NE(line.find("\t16000\t16\t1"), std::string::npos) << line;
    bytes += std::stoull(line.substr(0, line.find('\t')));
  }
  EXPECT_GT(bytes, 2u * 16000 / 2);  // more than half a second of speech
  while (speech::EngineBusy(false)) platform::WaitMessage();
  speech::EngineFinish();
  EXPECT_FALSE(tts::MbrolaBound());
  speech::ResetEngineDispatchForTests();
}

}  // namespace
