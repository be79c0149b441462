/*
 * Checks speech start-up and shut-down over the diphone synthesizer fixture. SpeechInit reads a
 * settings file and chooses a speed, from its argument or from a key. From that speed's keys in
 * the SINTETIZADOR section it loads a diphone database and its timings, and it fills the shared
 * speech state with the folders, the pauses and any external-engine request from SERVFALA.
 * SpeechShutdown releases the synthesizer, so each case calls Init and Shutdown in pairs, and a
 * test that needs a clean slate calls Restart or StartNewProgram. When a start fails, the test
 * checks the stderr lines, the error recordings played, and the Enter key consumed before
 * platform::ProcessExit is thrown.
 */
#include "speech/speech_startup.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/process.h"
#include "recorded/diphone_synth.h"
#include "settings/settings_lookup.h"
#include "sound/speech_prompts.h"
#include "sound/speech_state.h"
#include "sound/wav_output.h"
#include "speech/engine_dispatch.h"
#include "speech/speak_text.h"
#include "unit/recorded/diphone_fixture.h"

namespace {

class SpeechStartupTest : public diphonetest::SynthFixture {
 protected:
  // Writes DIFONES1 to DIFONES5, each holding one diphone entry, so that a database exists for
  // every speed a test may choose.
  void SetUp() override {
    SynthFixture::SetUp();
    std::filesystem::create_directories(root_ / "progs");
    SetStartFolder();
    for (const char* name : {"DIFONES1", "DIFONES2", "DIFONES3", "DIFONES4", "DIFONES5"}) {
      WriteDatabase({{"$KA", 1000, 60}}, name);
    }
  }
  void TearDown() override {
    // Stops the synthesizer before the base teardown, so no test leaves it running for the next
    // one.
    recorded::StopDiphoneSynth();
    SynthFixture::TearDown();
  }

  // The start folder is root_/progs. Restart and StartNewProgram set it again after restarting the
  // modules.
  void SetStartFolder() { speech::SetStartFolder((root_ / "progs").string()); }
  // Every module shut down and started again, the test's folders kept.
  void Restart() {
    RestartModules();
    SetStartFolder();
  }
  // After a run that ended the program: a new program on the same folders,
  // with a fresh backend (its own log and keys) and every module started afresh.
  void StartNewProgram() {
    // Shuts the old modules down before installing the new backend. backend_ then points at a
    // backend with an empty log and an empty key script, so LogHas sees only this program's lines.
    started_modules::ShutDown();
    backend_ = &platform::headless::Install({});
    StartModules();
    SetStartFolder();
  }

  // Settings lines end in CRLF, so lines must carry their own "\r\n", as every case here does.
  static std::string Synth(const std::string& lines) {
    return BaseSettings() + "[SINTETIZADOR]\r\n" + lines;
  }

  // Scans the whole backend log for a substring, so it can match a line from any earlier step of
  // the same program.
  bool LogHas(const std::string& text) {
    for (const std::string& line : backend_->LogLines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// Going by these cases, an argument from 1 to 5 wins. An argument of 0 or below falls back to
// VELOCIDADE, read by its leading digit. Anything else gives 3: no key, "7", "0", "abc", or the
// argument 9 even with VELOCIDADE=1. For example, "2" with -1 gives speed 2, database difones2 and
// a full-stop pause of 200.
TEST_F(SpeechStartupTest, SpeedChoosesThePerSpeedKeys) {
  struct Case {
    std::string velocidade;  // empty: no key
    int argument;
    int speed;
  };
  const Case cases[] = {
      {"", 0, 3}, {"7", 0, 3}, {"2", 0, 2}, {"4 rapido", 0, 4}, {"0", 0, 3},
      {"abc", 0, 3}, {"2", 5, 5}, {"2", -1, 2}, {"1", 9, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.velocidade + " / " + std::to_string(c.argument));
    std::string settings = BaseSettings();
    if (!c.velocidade.empty()) settings += "VELOCIDADE=" + c.velocidade + "\r\n";
    settings += "[SINTETIZADOR]\r\n";
    // Writes every speed's keys with different values, so the results show which speed's keys were
    // read.
    for (int d = 1; d <= 5; ++d) {
      settings += "DIFONES" + std::to_string(d) + "=difones" + std::to_string(d) + "\r\n";
      settings += "PAUSAPONTO" + std::to_string(d) + "=" + std::to_string(100 * d) + "\r\n";
    }
    WriteSettings(settings);
    speech::SpeechInit(c.argument, "");
    EXPECT_EQ(speech::CurrentSpeedSettings().speed, c.speed);
    EXPECT_EQ(recorded::DiphoneDatabaseName(), "difones" + std::to_string(c.speed));
    EXPECT_EQ(speech::CurrentSpeedSettings().pauseFullStop, 100 * c.speed);
    EXPECT_TRUE(recorded::DiphoneSynthReady());
    // Shutdown must leave the synthesizer not ready before the next case starts it again.
    speech::SpeechShutdown();
    EXPECT_FALSE(recorded::DiphoneSynthReady());
  }
}

TEST_F(SpeechStartupTest, PerSpeedValues) {
  struct Case {
    std::string lines;
    recorded::DiphoneTiming timing;
    bool shorten, raised;
    speech::SpeedSettings pauses;
  };
  // With only the database key, the timings are 0, both switches are off, and the pauses are 250,
  // 150 and 200. CORTEFON3=300ms still gives 300, while SOBRAFON3=12a gives 0. "1.5" and an empty
  // value fall back to the pause defaults. DIFONES3XYZ is loaded as DIFONES3.
  const Case cases[] = {
      // Only the database: every other value takes its missing value.
      {"DIFONES3=DIFONES3\r\n", {0, 0, 0}, false, false, {3, 250, 150, 200}},
      {"DIFONES3=DIFONES3\r\nCORTEFON3=300ms\r\nSOBRAFON3=120\r\nINTERPAL3=250\r\n"
       "CORTAFALA3=Sim\r\nRAPIDINHO3=s\r\nPAUSAPONTO3=400\r\nPAUSAVIRG3=90\r\nPAUSADOISPONTOS3=333\r\n",
       {300, 120, 250}, true, true, {3, 400, 90, 333}},
      // Values that do not parse.
      {"DIFONES3=DIFONES3\r\nCORTEFON3=x1\r\nSOBRAFON3=12a\r\nINTERPAL3=-\r\nCORTAFALA3=Nao\r\n"
       "RAPIDINHO3=n\r\nPAUSAPONTO3=abc\r\nPAUSAVIRG3=1.5\r\nPAUSADOISPONTOS3=\r\n",
       {0, 0, 0}, false, false, {3, 250, 150, 200}},
      // Negative numbers are taken as 0 by the synthesizer.
      {"DIFONES3=DIFONES3\r\nSOBRAFON3=-40\r\nINTERPAL3=-100\r\nCORTEFON3=-5\r\n", {0, 0, 0}, false,
       false, {3, 250, 150, 200}},
      // Keys of another speed are not read; the name is cut to 8 characters.
      {"DIFONES3=DIFONES3XYZ\r\nCORTEFON2=999\r\nPAUSAPONTO2=1\r\n", {0, 0, 0}, false, false,
       {3, 250, 150, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    WriteSettings(Synth(c.lines));
    // The prompt folder is given without a trailing backslash and is stored with one, as the check
    // at the end of the loop shows.
    speech::SpeechInit(3, "c:\\quiral\\som\\tembrika");
    EXPECT_EQ(recorded::DiphoneDatabaseName(), "DIFONES3");
    const recorded::DiphoneTiming timing = recorded::CurrentDiphoneTiming();
    EXPECT_EQ(timing.cut, c.timing.cut);
    EXPECT_EQ(timing.minimum, c.timing.minimum);
    EXPECT_EQ(timing.wordGap, c.timing.wordGap);
    EXPECT_EQ(recorded::ShortenSpeech(), c.shorten);
    EXPECT_EQ(recorded::RaisedRate(), c.raised);
    EXPECT_EQ(speech::CurrentSpeedSettings().pauseFullStop, c.pauses.pauseFullStop);
    EXPECT_EQ(speech::CurrentSpeedSettings().pauseComma, c.pauses.pauseComma);
    EXPECT_EQ(speech::CurrentSpeedSettings().pauseColon, c.pauses.pauseColon);
    EXPECT_EQ(speech::State().promptFolder, "c:\\quiral\\som\\tembrika\\");
    speech::SpeechShutdown();
  }
}

TEST_F(SpeechStartupTest, FoldersOfTheRecordings) {
  WriteSettings(BaseSettings() + "DIRLETRAS=c:\\quiral\\som\\letras\r\n" + "[SINTETIZADOR]\r\nDIFONES3=DIFONES3\r\n");
  speech::SpeechInit(3, "");
  // No prompt folder is given, so it stays empty. DIRLETRAS gains a trailing backslash.
  EXPECT_EQ(speech::State().promptFolder, "");
  EXPECT_EQ(speech::State().lettersFolder, "c:\\quiral\\som\\letras\\");
  speech::SpeechShutdown();

  // The letters folder comes from the Windows folder's file only: with the
  // settings in the start folder alone, its default is used.
  std::filesystem::remove(root_ / "windows" / "TALIRA.INI");
  WriteFile("progs/TALIRA.INI", "[TRADUTOR]\r\nDIRLETRAS=c:\\outras\\letras\\\r\n"
                                "[SINTETIZADOR]\r\nDIFONES3=DIFONES3\r\n");
  // "c:\\p\\" already ends in a backslash and is stored unchanged, without a second one.
  speech::SpeechInit(3, "c:\\p\\");
  EXPECT_EQ(speech::State().lettersFolder, "c:\\quiral\\som\\letras\\");
  EXPECT_EQ(speech::State().promptFolder, "c:\\p\\");
  EXPECT_EQ(recorded::DiphoneDatabaseName(), "DIFONES3");  // read through the lookup
  speech::SpeechShutdown();
}

TEST_F(SpeechStartupTest, ExternalEngineRequest) {
  struct Case {
    std::string sapi;  // empty: no key
    std::string servfala;
    bool requested;
    speech::EngineRequest request;
  };
  // "Sim", "S" and "1" turn the request on, while "Nao", "n" or no key leave it off. With
  // TIPOSAPI=5 the rate is 0 even though VELOCIDADE=50; with 4 it stays 50. VOZ=x gives voice 0,
  // and "54abc" gives kind 54.
  const Case cases[] = {
      {"", "TIPOSAPI=5\r\n", false, {}},
      {"Nao", "TIPOSAPI=5\r\n", false, {}},
      {"n", "TIPOSAPI=5\r\n", false, {}},
      {"Sim", "VOZ=2\r\nVELOCIDADE=50\r\nTOM=7\r\nTIPOSAPI=5\r\n", true, {2, 0, 7, 5}},
      {"Sim", "VOZ=2\r\nVELOCIDADE=50\r\nTOM=7\r\nTIPOSAPI=4\r\n", true, {2, 50, 7, 4}},
      {"S", "VELOCIDADE=10\r\nTIPOSAPI=3\r\n", true, {0, 10, 0, 3}},
      {"1", "VOZ=x\r\nTIPOSAPI=54abc\r\n", true, {0, 0, 0, 54}},
  };
  // With no platform voice answering, the request is recorded but no engine ever starts.
  backend_->VoiceForTests().available = false;  // no platform voice answers
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sapi + " " + c.servfala);
    std::string settings = BaseSettings();
    if (!c.sapi.empty()) settings += "SAPI=" + c.sapi + "\r\n";
    settings += "[SERVFALA]\r\n" + c.servfala + "[SINTETIZADOR]\r\nDIFONES3=DIFONES3\r\n";
    WriteSettings(settings);
    // Restarts the modules so each case reads its own settings, with nothing left over from the
    // case before.
    Restart();
    speech::SpeechInit(3, "");
    const auto& request = speech::LastEngineRequest();
    ASSERT_EQ(request.has_value(), c.requested);
    // No engine can start here: free text stays with the diphone synthesizer.
    EXPECT_FALSE(speech::State().usingSpeechEngine);
    if (c.requested) {
      EXPECT_EQ(request->voice, c.request.voice);
      EXPECT_EQ(request->rate, c.request.rate);
      EXPECT_EQ(request->pitch, c.request.pitch);
      EXPECT_EQ(request->kind, c.request.kind);
      EXPECT_EQ(speech::State().selectedEngineKind, c.request.kind);
    } else {
      EXPECT_EQ(speech::State().selectedEngineKind, speech::kEngineKindDefault);
    }
    speech::SpeechShutdown();
  }
}

// Without section "SINTETIZADOR" the database name is empty and the voice
// cannot load: the error lines with the settings file and the cause, said
// from the suite's recordings, a wait for Enter, and a failed end.
TEST_F(SpeechStartupTest, FatalStartSaysWhatFailedAndWaitsForEnter) {
  // The key script queues "a", "b" and then Enter. The zero pending-items check shows the wait
  // read every key through to Enter, and the timeout check shows it did not end by the clock.
  WriteSettings(BaseSettings());
  backend_->AppendKeys("a b Enter");
  // Starts at -1, so a start that threw nothing leaves a code that fails the check below.
  int code = -1;
  ::testing::internal::CaptureStderr();
  try {
    speech::SpeechInit(0, "");
  } catch (const platform::ProcessExit& exit) {
    code = exit.code;
  }
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, speech::kStartErrorExitCode);
  EXPECT_NE(code, 0);
  const std::string settings =
      "Arquivo de configura\xC3\xA7\xC3\xA3o: " + (root_ / "windows/TALIRA.INI").generic_string();
  const std::string cause = "Nenhum banco de dados de voz (chave DIFONES da se\xC3\xA7\xC3\xA3o SINTETIZADOR)";
  EXPECT_TRUE(LogHas("Erro de inicializa\xC3\xA7\xC3\xA3o: 1"));
  EXPECT_TRUE(LogHas("Banco de dados de voz: "));
  EXPECT_TRUE(LogHas(settings));
  EXPECT_TRUE(LogHas(cause));
  // The exact stderr text: four lines, in this order, each ending in a newline.
  EXPECT_EQ(errors, "Erro de inicializa\xC3\xA7\xC3\xA3o: 1\nBanco de dados de voz: \n" + settings + "\n" + cause + "\n");
  // The three spoken pieces of the error come from the letters folder under drive C.
  EXPECT_TRUE(LogHas("quiral/som/letras/_ERRINI.wav"));
  EXPECT_TRUE(LogHas("quiral/som/letras/_um.wav"));
  EXPECT_TRUE(LogHas("quiral/som/letras/_BANCOV.wav"));
  EXPECT_TRUE(LogHas("key\tEnter"));
  EXPECT_EQ(backend_->PendingScriptItems(), 0u);
  EXPECT_FALSE(backend_->TimedOut());
  EXPECT_FALSE(recorded::DiphoneSynthReady());
}

// A drive C that does not exist is said plainly, and the pieces come from
// the installed recordings.
TEST_F(SpeechStartupTest, FatalStartSaysAMissingDriveC) {
  // Points drive C at a folder that is never created, so the start fails before it can read any
  // settings.
  platform::SetDriveCRoot((root_ / "no-such-drive").string());
  backend_->AppendKeys("Enter");
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(speech::SpeechInit(3, ""), platform::ProcessExit);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("A pasta do drive C n\xC3\xA3o existe: " + (root_ / "no-such-drive").string()),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("Arquivo de configura\xC3\xA7\xC3\xA3o n\xC3\xA3o encontrado"), std::string::npos);
#ifndef _WIN32  // there the default drive C is the machine's own, which need not hold the recordings
  EXPECT_TRUE(LogHas("play\t" + platform::DefaultDriveCRoot() + "/quiral/som/letras/_ERRINI.wav"));
  EXPECT_TRUE(LogHas("play\t" + platform::DefaultDriveCRoot() + "/quiral/som/letras/_SEMDRVC.wav"));
#endif
}

TEST_F(SpeechStartupTest, FatalStartNamesTheDatabaseAndTheCode) {
  // NENHUM matches no database file written by the fixture, so the start stops with code 1.
  WriteSettings(Synth("DIFONES3=NENHUM\r\n"));
  backend_->AppendKeys("Enter");
  EXPECT_THROW(speech::SpeechInit(3, ""), platform::ProcessExit);
  EXPECT_TRUE(LogHas("Erro de inicializa\xC3\xA7\xC3\xA3o: 1"));
  EXPECT_TRUE(LogHas("Banco de dados de voz: NENHUM"));

  StartNewProgram();
  std::filesystem::remove(root_ / "quiral/som/difones/portug.exc");
  WriteSettings(Synth("DIFONES3=DIFONES3\r\n"));
  backend_->AppendKeys("Enter");
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(speech::SpeechInit(3, ""), platform::ProcessExit);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(LogHas("Erro de inicializa\xC3\xA7\xC3\xA3o: 2"));
  EXPECT_TRUE(LogHas("Banco de dados de voz: DIFONES3"));
  EXPECT_NE(std::string::npos, errors.find("N\xC3\xA3o foi poss\xC3\xADvel carregar c:\\quiral\\som\\difones\\portug.exc (" +
                     (root_ / "quiral/som/difones/portug.exc").generic_string() + "): n\xC3\xA3o existe"))
      << errors;
  EXPECT_FALSE(backend_->TimedOut());
}

// The cause said is the failure the voice's start met, with the folder or
// file it used: a folder setting longer than the start reads names the folder
// it looked in, although the whole setting's folder exists.
TEST_F(SpeechStartupTest, FatalStartSaysTheFailureTheStartMet) {
  const std::string longName(90, 'd');
  const auto native = [this](const std::string& relative) { return (root_ / relative).generic_string(); };
  struct Case {
    const char* what;
    std::function<void(SpeechStartupTest&)> arrange;
    std::string cause;
  } const cases[] = {
      {"no letters folder", [](SpeechStartupTest& t) { std::filesystem::remove_all(t.root_ / "quiral/som/letras"); },
       "A pasta das letras n\xC3\xA3o existe: c:\\quiral\\som\\letras\\ (" + native("quiral/som/letras") + ")"},
      {"no diphone folder", [](SpeechStartupTest& t) { std::filesystem::remove_all(t.root_ / "quiral/som/difones"); },
       "A pasta dos difones n\xC3\xA3o existe: c:\\quiral\\som\\difones\\ (" + native("quiral/som/difones") + ")"},
      {"no index", [](SpeechStartupTest& t) { std::filesystem::remove(t.root_ / "quiral/som/difones/DIFONES3.IND"); },
       "N\xC3\xA3o foi poss\xC3\xADvel carregar c:\\quiral\\som\\difones\\DIFONES3.IND (" +
           native("quiral/som/difones/DIFONES3.IND") + "): n\xC3\xA3o existe"},
      {"a damaged index", [](SpeechStartupTest& t) { t.WriteFile("quiral/som/difones/DIFONES3.IND", "cut"); },
       "N\xC3\xA3o foi poss\xC3\xADvel carregar o banco de dados de voz: the diphone index "
       "c:\\quiral\\som\\difones\\DIFONES3.IND (" + native("quiral/som/difones/DIFONES3.IND") +
           ") is damaged: 3 bytes, not a whole number of 15-byte records"},
      {"a folder setting too long", [&longName](SpeechStartupTest& t) {
         // Copies the whole diphone folder under the full long name, so the folder the setting
         // names does exist.
         std::filesystem::copy(t.root_ / "quiral/som/difones", t.root_ / ("quiral/som/" + longName),
                               std::filesystem::copy_options::recursive);
         t.WriteSettings("[TRADUTOR]\r\nDIRLETRAS=c:\\quiral\\som\\letras\\\r\nDIRDIFONES=c:\\quiral\\som\\" +
                         longName + "\r\n[SINTETIZADOR]\r\nDIFONES3=DIFONES3\r\n");
       },
       "A pasta dos difones n\xC3\xA3o existe: c:\\quiral\\som\\" + longName.substr(0, 65) + " (" +
           native("quiral/som/" + longName.substr(0, 65)) + ")"},
  };
  // Each case recreates the folders, the database and the settings, because the arrange step of an
  // earlier case may have removed or overwritten them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartNewProgram();  // each case is a program of its own
    std::filesystem::create_directories(root_ / "quiral/som/letras");
    std::filesystem::create_directories(root_ / "quiral/som/difones");
    WriteDatabase({{"$KA", 1000, 60}}, "DIFONES3");
    WriteSettings(Synth("DIFONES3=DIFONES3\r\n"));
    c.arrange(*this);
    backend_->AppendKeys("Enter");
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(speech::SpeechInit(3, ""), platform::ProcessExit);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // The cause is wrapped in newlines, so it must appear in stderr as a whole line of its own.
    EXPECT_NE(errors.find("\n" + c.cause + "\n"), std::string::npos) << errors;
  }
}

TEST_F(SpeechStartupTest, ShutdownLetsSpeechFinishUnlessAKeyCutsIt) {
  WriteSettings(Synth("DIFONES3=DIFONES3\r\n"));
  // 11025 samples at 11025 Hz play for one second, which the clock must reach before shutdown
  // returns.
  WriteBytes("quiral/som/tembrika/tbfim.wav", wavtest::MakeWav(wavtest::Constant(11025, 90)));
  speech::SpeechInit(3, "c:\\quiral\\som\\tembrika");
  const std::uint64_t before = backend_->VirtualMillis();
  speech::PlayPrompt("tbfim");
  speech::SpeechShutdown();
  EXPECT_GE(backend_->VirtualMillis() - before, 1000u);
  EXPECT_FALSE(recorded::WavPlaying());

  // A key cuts the wait; it stays queued.
  speech::SpeechInit(3, "c:\\quiral\\som\\tembrika");
  const std::uint64_t cutStart = backend_->VirtualMillis();
  // A queued key cuts the prompt, so shutdown returns in under a second, and the key is still
  // waiting afterwards.
  backend_->AppendKeys("!a");
  speech::PlayPrompt("tbfim");
  speech::SpeechShutdown();
  EXPECT_LT(backend_->VirtualMillis() - cutStart, 1000u);
  EXPECT_TRUE(LogHas("cut"));
  EXPECT_TRUE(console::KeyWaiting());

  // Started again, with another speed.
  WriteSettings(Synth("DIFONES3=DIFONES3\r\nDIFONES5=DIFONES5\r\n"));
  // Starts again after shutdown, at speed 5, which must load DIFONES5. TearDown stops the
  // synthesizer left running here.
  speech::SpeechInit(5, "");
  EXPECT_EQ(recorded::DiphoneDatabaseName(), "DIFONES5");
  EXPECT_TRUE(recorded::DiphoneSynthReady());
}

}  // namespace

namespace {

// A platform voice whose service goes away (every text refused, also on the
// one new connection the adapter makes): said once, written and spoken with
// the diphone synthesizer, which speaks that text and every later one.
TEST_F(SpeechStartupTest, ALostPlatformVoiceIsSaidOnceAndTheDiphonesSpeakOn) {
  for (const int kind : {4, 5, 54}) {
    SCOPED_TRACE(kind);
    // Kinds 4, 5 and 54 are each run through the same loss of the platform voice.
    WriteSettings(BaseSettings() + "SAPI=S\r\n[SERVFALA]\r\nTIPOSAPI=" + std::to_string(kind) +
                  "\r\n[SINTETIZADOR]\r\nDIFONES3=DIFONES3\r\n");
    Restart();
    // The first text is spoken with the voice answering, which shows the engine was working before
    // the loss.
    backend_->VoiceForTests().refuseSpeak = false;
    speech::SpeechInit(3, "");
    ASSERT_TRUE(speech::State().usingSpeechEngine);
    speech::SpeakText("um");
    speech::WaitWhileSpeechBusy();
    // Marks the log position, so only lines written after the voice starts refusing are counted.
    const std::size_t before = backend_->LogLines().size();
    backend_->VoiceForTests().refuseSpeak = true;
    speech::SpeakText("dois");
    speech::SpeakText("tres");
    speech::WaitWhileSpeechBusy();
    EXPECT_FALSE(speech::State().usingSpeechEngine);
    const std::vector<std::string> lines(backend_->LogLines().begin() + static_cast<std::ptrdiff_t>(before),
                                         backend_->LogLines().end());
    int said = 0, engineLines = 0, buffers = 0;
    for (const std::string& line : lines) {
      // Each match adds a bool to the count, 1 when the line matches.
      said += line.find("A voz do sistema parou de responder") != std::string::npos && line.starts_with("write");
      engineLines += line.starts_with("engine\t") && line.find("tres") != std::string::npos;
      buffers += line.starts_with("buffer\t");
    }
    EXPECT_EQ(said, 1);
    EXPECT_EQ(engineLines, 0) << "a text went to the lost voice";
    EXPECT_GE(buffers, 3) << "the message, dois and tres are spoken with the diphones";
    speech::SpeechShutdown();
    // Shutting down clears the lost state. Resetting refuseSpeak lets the next kind start with a
    // working voice.
    EXPECT_FALSE(speech::EngineLost()) << "the loss ends with the voice's session";
    backend_->VoiceForTests().refuseSpeak = false;
  }
}

}  // namespace
