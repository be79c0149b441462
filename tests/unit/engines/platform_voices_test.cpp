// The SAPI-shaped adapters over the simulator's virtual voice: voice numbers,
// speed, rate and pitch, trimming, the busy rules, stop and finish, all in
// virtual time, and what happens when the service misbehaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "engines/platform_voice.h"
#include "engines/sapi4_sinks.h"
#include "engines/sapi4_voice.h"
#include "engines/sapi5_voice.h"
#include "platform/headless/headless.h"
#include "sound/wav_output.h"

namespace {

using platform::headless::VirtualVoiceControl;

// Fixture for the voice adapter tests. It installs the headless backend with default options, so
// every test starts with fresh virtual voices, a fresh virtual clock and an empty wave output.
// TearDown finishes all three adapters whichever ones the test started, so no voice stays started
// for the next test.
class PlatformVoicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::ResetConsoleForTests();
    backend_ = &platform::headless::Install({});
    recorded::ResetWavOutputForTests();
  }

  void TearDown() override {
    engines::FinishSapi4Voice();
    engines::FinishSapi5Voice();
    engines::FinishSapi54Voice();
    recorded::ResetWavOutputForTests();
    console::ResetConsoleForTests();
  }

  // Tests switch the virtual voice's behaviour through this control (available, refuseRate,
  // refuseSpeak, reportsEnds, the voice lists) and read back the calls the adapters made on it.
  VirtualVoiceControl& Voice() { return backend_->VoiceForTests(); }

  // Keeps the recorded calls that begin with prefix, in the order they were made. For example,
  // "voice" picks out "voice brazil" from a start.
  std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& call : Voice().calls) {
      if (call.starts_with(prefix)) out.push_back(call);
    }
    return out;
  }

  // Sleeps in the message wait, as the program's waits do, while busy says so.
  template <typename Busy>
  std::uint64_t MillisWhile(Busy busy) {
    // The time is virtual, so the result counts both the message waits and any waits the busy
    // callback makes itself.
    const std::uint64_t start = backend_->VirtualMillis();
    while (busy()) {
      platform::WaitMessage();
      console::PumpMessages();
    }
    return backend_->VirtualMillis() - start;
  }

  // Dispatches the queued messages; returns how many were the engines' wake-up.
  int WakeMessages() {
    // Drains the whole queue, passing every message to the console window procedure so notices
    // still take effect. Calling it once first empties what earlier steps queued, so a later count
    // covers only what came after.
    int count = 0;
    platform::Message msg;
    while (platform::PeekMessage(msg)) {
      if (msg.id == platform::kMsgEngineWake) ++count;
      console::ConsoleWindowProc(msg);
    }
    return count;
  }

  void PressKey() {
    // The ASSERT only leaves this helper; afterwards the adapters see a key waiting.
    platform::PostMessage(platform::kMsgChar, 'a');
    ASSERT_TRUE(console::KeyWaiting());
  }

  // Null until SetUp stores the address of the backend that Install returns.
  platform::headless::HeadlessBackend* backend_ = nullptr;
};

// ---------------------------------------------------------------- ordering, scales

TEST(VoiceOrderTest, BrazilianThenOtherPortugueseThenTheRestInServiceOrder) {
  // The expected order is c, f, g, then b, e, then a, d. c (pt-BR), f (pt_br) and g (Brazil in the
  // name, tag pt) come first. b and e, Portuguese only, come next, and English a keeps its place
  // before Galician d as the service listed them.
  const std::vector<platform::ServiceVoice> voices = {
      {"a", "English", "en"},          {"b", "Portuguese", "pt"},  {"c", "Brasil 1", "pt-BR"},
      {"d", "Galician", "gl"},         {"e", "European", "pt-PT"}, {"f", "Brasil 2", "pt_br"},
      {"g", "Portuguese (Brazil)", "pt"}};
  std::string order;
  for (const platform::ServiceVoice& v : platform::OrderVoices(voices)) order += v.id;
  EXPECT_EQ(order, "cfgbead");
}

// Each row maps one percentage onto the four service scales: dispatcher rate and pitch, in-process
// words per minute and in-process pitch. 100% is each scale's middle (0, 0, 175, 50), 300% its
// top, and 33% and 1% both land on the floor, for example 80 words per minute.
TEST(VoiceScaleTest, PercentagesOnEachServiceScale) {
  struct Case {
    int percent, dispatcherRate, dispatcherPitch, wordsPerMinute, espeakPitch;
  };
  const Case cases[] = {{100, 0, 0, 175, 50},   {300, 100, 100, 450, 100}, {33, -101 + 0, -100, 80, 0},
                        {200, 63, 100, 350, 100}, {50, -63, -100, 88, 0},  {1, -100, -100, 80, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    // The max turns the 33% row's -101 into -100, so that row checks that the dispatcher rate
    // never goes below -100.
    EXPECT_EQ(platform::DispatcherRate(c.percent), std::max(c.dispatcherRate, -100));
    EXPECT_EQ(platform::DispatcherPitch(c.percent), c.dispatcherPitch);
    EXPECT_EQ(platform::InProcessWordsPerMinute(c.percent), c.wordsPerMinute);
    EXPECT_EQ(platform::InProcessPitch(c.percent), c.espeakPitch);
  }
  // The adapters' own values: SAPI 4 steps around 5 or words per minute and
  // hertz; SAPI 5 rates -10..10.
  EXPECT_EQ(engines::Sapi4SpeedPercent(5), 100);
  // 350 read as words per minute gives 200%, the same pair that InProcessWordsPerMinute(200) gives
  // back. The SAPI 5 ends, 10 and -10, give 300% and 33%, the scale's top and the 33% row above.
  EXPECT_EQ(engines::Sapi4SpeedPercent(15), 300);
  EXPECT_EQ(engines::Sapi4SpeedPercent(350), 200);
  EXPECT_EQ(engines::Sapi4PitchPercent(15), 200);
  EXPECT_EQ(engines::Sapi4PitchPercent(60), 50);
  EXPECT_EQ(engines::Sapi5RatePercent(0), 100);
  EXPECT_EQ(engines::Sapi5RatePercent(10), 300);
  EXPECT_EQ(engines::Sapi5RatePercent(-10), 33);
}

// ---------------------------------------------------------------- SAPI 4

TEST_F(PlatformVoicesTest, Sapi4VoiceNumbersSelectModesTheLastAboveTheCount) {
  // The virtual voices in the service's order: english, portuguese, brazil.
  const std::pair<int, std::string> cases[] = {
      {0, "voice brazil"}, {1, "voice brazil"}, {-4, "voice brazil"},
      {2, "voice portuguese"}, {3, "voice english"}, {99, "voice english"}};
  // 0, 1 and negative numbers select the first voice in order (brazil), 2 and 3 select the second
  // and third, and any number above the count, such as 99, selects the last.
  for (const auto& [number, expected] : cases) {
    SCOPED_TRACE(number);
    // Clearing the calls compares only this start's calls, and the finish below lets the next
    // start begin from nothing.
    Voice().calls.clear();
    ASSERT_TRUE(engines::StartSapi4Voice(number, 0, 0, ""));
    EXPECT_EQ(Calls("voice"), std::vector<std::string>{expected});
    EXPECT_TRUE(Calls("rate").empty());   // speed 0: not set
    EXPECT_TRUE(Calls("pitch").empty());  // pitch 0: not set
    engines::FinishSapi4Voice();
  }
}

// Both an unavailable service and an empty dispatcher voice list make the start fail. Afterwards
// speak sends nothing and busy answers false.
TEST_F(PlatformVoicesTest, Sapi4StartFailsWithoutServiceOrVoices) {
  Voice().available = false;
  EXPECT_FALSE(engines::StartSapi4Voice(1, 0, 0, ""));
  Voice().available = true;
  Voice().dispatcherVoices.clear();
  EXPECT_FALSE(engines::StartSapi4Voice(1, 0, 0, ""));
  EXPECT_FALSE(engines::StartSapi4Voice(3, 0, 0, ""));
  // Nothing of a failed start answers afterwards.
  engines::SpeakSapi4("nada");
  EXPECT_TRUE(Calls("speak").empty());
  EXPECT_FALSE(engines::Sapi4Busy(false));
}

TEST_F(PlatformVoicesTest, Sapi4SpeedAndPitchAreSetWhenNotZeroAndTheirFailureIgnored) {
  // The refused rate does not fail the start. The calls are still made: speed 350 becomes 200% and
  // pitch 15 becomes 200%.
  Voice().refuseRate = true;
  ASSERT_TRUE(engines::StartSapi4Voice(1, 350, 15, ""));
  EXPECT_EQ(Calls("rate"), std::vector<std::string>{"rate 200"});
  EXPECT_EQ(Calls("pitch"), std::vector<std::string>{"pitch 200"});
}

TEST_F(PlatformVoicesTest, Sapi4TrimsTextsAndReadsALoneDigitAsANumber) {
  ASSERT_TRUE(engines::StartSapi4Voice(1, 0, 0, ""));
  // Spaces, tabs, control characters and line ends are trimmed from both ends. A lone digit gets a
  // period, so "7" is sent as "7.", while "12" is sent as it is. A text that is blank after
  // trimming sends nothing.
  const std::pair<std::string, std::string> cases[] = {
      {"7", "speak 7."}, {"  42 \t", "speak 42"}, {"\x01" "abc\r\n", "speak abc"}, {"12", "speak 12"},
      {"   ", ""},       {"", ""}};
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    Voice().calls.clear();
    engines::SpeakSapi4(text);
    EXPECT_EQ(Calls("speak"), expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
    // Stopping after each case leaves nothing pending, so the next text meets no pending rule.
    engines::StopSapi4();
  }
  // The log records the text as sent, period included.
  EXPECT_NE(std::find(backend_->LogLines().begin(), backend_->LogLines().end(), "engine\t4\t7."),
            backend_->LogLines().end());
}

TEST_F(PlatformVoicesTest, Sapi4BusyFollowsTheSinksInVirtualTime) {
  ASSERT_TRUE(engines::StartSapi4Voice(1, 0, 0, ""));
  const std::string text = "bom dia a todos";
  engines::SpeakSapi4(text);
  console::PumpMessages();  // the text-started notice
  EXPECT_TRUE(engines::Sapi4Busy(true));
  EXPECT_TRUE(engines::Sapi4Busy(false));
  // The sinks report the end in virtual time, so the measured time equals the virtual voice's
  // expected length at 100% exactly, with no margin.
  const std::uint64_t spoken = MillisWhile([] { return engines::Sapi4Busy(false); });
  EXPECT_EQ(spoken, platform::ExpectedSpeechMillis(text, 100));
  EXPECT_FALSE(engines::Sapi4Busy(true));
  EXPECT_EQ(backend_->LogLines().back(), "engine\t4\tbom dia a todos");
}

TEST_F(PlatformVoicesTest, Sapi4PausesWhilePendingAndSpeaksNothingWhileAKeyWaits) {
  ASSERT_TRUE(engines::StartSapi4Voice(1, 0, 0, ""));
  engines::SpeakSapi4("um");
  console::PumpMessages();
  const std::uint64_t before = backend_->VirtualMillis();
  // A text given while another is still pending costs exactly 20 ms of virtual time and is still
  // sent.
  engines::SpeakSapi4("dois");
  EXPECT_EQ(backend_->VirtualMillis() - before, 20u);
  EXPECT_EQ(Calls("speak"), (std::vector<std::string>{"speak um", "speak dois"}));
  PressKey();
  // With a key waiting the third text is never sent, so the speak calls stay at two.
  engines::SpeakSapi4("tres");
  EXPECT_EQ(Calls("speak").size(), 2u);
}

TEST_F(PlatformVoicesTest, Sapi4RefusedTextStopsTheAdapter) {
  ASSERT_TRUE(engines::StartSapi4Voice(1, 0, 0, ""));
  engines::SpeakSapi4("um");
  console::PumpMessages();
  ASSERT_TRUE(engines::Sapi4Busy(true));
  Voice().refuseSpeak = true;
  // The refused text leaves the adapter idle, even though "um" was busy a moment before.
  engines::SpeakSapi4("dois");
  EXPECT_FALSE(engines::Sapi4Busy(false));
}

TEST_F(PlatformVoicesTest, Sapi4StopCancelsAtOnceAndPausesOnlyWhenAudioPlays) {
  ASSERT_TRUE(engines::StartSapi4Voice(1, 0, 0, ""));
  // Nothing spoken: the service is not called and no time passes.
  std::uint64_t before = backend_->VirtualMillis();
  engines::StopSapi4();
  EXPECT_TRUE(Calls("cancel").empty());
  EXPECT_EQ(backend_->VirtualMillis(), before);

  // Audio playing: cancelled, then the settling pauses.
  engines::SpeakSapi4("uma frase bem comprida para cortar");
  // 300 ms of virtual time lets the long text's audio start; pumping delivers its notices.
  platform::Sleep(300);
  console::PumpMessages();
  ASSERT_TRUE(engines::Sapi4Busy(false));
  before = backend_->VirtualMillis();
  engines::StopSapi4();
  EXPECT_EQ(Calls("cancel").size(), 1u);
  // One cancel call, then exactly 200 ms of settling pauses.
  EXPECT_EQ(backend_->VirtualMillis() - before, 200u);
  EXPECT_FALSE(engines::Sapi4Busy(false));
  console::PumpMessages();  // the cancel notices of the stopped text change nothing
  EXPECT_FALSE(engines::Sapi4Busy(false));

  // Taken but not yet heard: cancelled too, without the pauses.
  engines::SpeakSapi4("outra");
  engines::SpeakSapi4("mais outra");
  console::PumpMessages();
  before = backend_->VirtualMillis();
  engines::StopSapi4();
  EXPECT_EQ(Calls("cancel").size(), 2u);
  EXPECT_FALSE(engines::Sapi4Busy(false));
}

TEST_F(PlatformVoicesTest, Sapi4TextWhoseEndNeverComesCountsAsSpokenAfterAMargin) {
  // Without end reports, busy lasts exactly the expected length plus SpeechEndMargin of it.
  Voice().reportsEnds = false;
  ASSERT_TRUE(engines::StartSapi4Voice(1, 0, 0, ""));
  const std::string text = "sem fim";
  engines::SpeakSapi4(text);
  console::PumpMessages();
  const std::uint64_t expected = platform::ExpectedSpeechMillis(text, 100);
  EXPECT_EQ(MillisWhile([] { return engines::Sapi4Busy(false); }), expected + platform::SpeechEndMargin(expected));
}

TEST(Sapi4SinksTest, OnlyPendingIgnoresTheAudioFlag) {
  // Both sinks update one shared counters object. Text start and done move pending, which never
  // drops below 0, while only AudioStart and AudioStop change audioActive.
  engines::Sapi4Counters counters;
  engines::TtsNotifySink engineSink(counters);
  engines::TtsBufNotifySink textSink(counters);
  textSink.TextDataStarted();
  engineSink.AudioStart();
  textSink.TextDataDone();
  EXPECT_EQ(counters.pending, 0);
  EXPECT_TRUE(counters.audioActive);
  textSink.TextDataDone();  // never below 0
  EXPECT_EQ(counters.pending, 0);
  engineSink.AudioStop();
  EXPECT_FALSE(counters.audioActive);
}

// ---------------------------------------------------------------- SAPI 5 and 5.4

struct Sapi5Form {
  const char* name;
  bool (*start)(int, int, int, const std::string&);
  void (*speak)(std::string_view);
  bool (*busy)();
  void (*stop)();
  void (*finish)();
  // Matched as the second field of the "engine<TAB>kind<TAB>text" log line.
  const char* logKind;
  // Only the SAPI 5 row sets it.
  bool inProcess;  // espeak-ng's form: samples through the wave output
};

// Each SAPI 5 test runs its checks once for each row, with SCOPED_TRACE naming the form.
const Sapi5Form kForms[] = {
    {"SAPI 5", engines::StartSapi5Voice, engines::SpeakSapi5, engines::Sapi5Busy, engines::StopSapi5,
     engines::FinishSapi5Voice, "5", true},
    {"SAPI 5.4", engines::StartSapi54Voice, engines::SpeakSapi54, engines::Sapi54Busy, engines::StopSapi54,
     engines::FinishSapi54Voice, "54", false},
};

TEST_F(PlatformVoicesTest, Sapi5VoiceNumbersOutOfRangeGiveVoiceOneAtRateZero) {
  for (const Sapi5Form& form : kForms) {
    SCOPED_TRACE(form.name);
    // Expected ids come from ordering the default voices of the service kind each form uses.
    const std::vector<platform::ServiceVoice> ordered = platform::OrderVoices(
        platform::headless::DefaultVirtualVoices(form.inProcess ? platform::SpeechServiceKind::InProcess
                                                                : platform::SpeechServiceKind::Dispatcher));
    struct Case {
      int voice, rate;
      std::string selected;
      std::vector<std::string> rateCalls;
    };
    // Voice numbers 0 and 99 fall back to the first voice at rate 0, which is why rate 5 gives
    // "rate 100". Rate -11, outside -10..10, is refused, so no rate call is made. Pitch 9 is
    // passed every time yet never set.
    const Case cases[] = {
        {0, 5, ordered[0].id, {"rate 100"}},
        {99, 5, ordered[0].id, {"rate 100"}},
        {2, -5, ordered[1].id, {"rate " + std::to_string(engines::Sapi5RatePercent(-5))}},
        {3, 10, ordered[2].id, {"rate 300"}},
        {1, -11, ordered[0].id, {}},  // refused: the voice keeps its own rate
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.voice);
      Voice().calls.clear();
      ASSERT_TRUE(form.start(c.voice, c.rate, 9, ""));
      EXPECT_EQ(Calls("voice"), std::vector<std::string>{"voice " + c.selected});
      EXPECT_EQ(Calls("rate"), c.rateCalls);
      EXPECT_TRUE(Calls("pitch").empty());  // these forms take no pitch
      form.finish();
    }
  }
}

TEST_F(PlatformVoicesTest, Sapi5StartFailsWithoutServiceOrVoices) {
  for (const Sapi5Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Voice().available = false;
    EXPECT_FALSE(form.start(1, 0, 0, ""));
    Voice().available = true;
    // The lists are restored after the checks, so the next form still finds its voices.
    const auto saved = std::make_pair(Voice().dispatcherVoices, Voice().inProcessVoices);
    Voice().dispatcherVoices.clear();
    Voice().inProcessVoices.clear();
    EXPECT_FALSE(form.start(1, 0, 0, ""));
    EXPECT_FALSE(form.start(2, 0, 0, ""));
    std::tie(Voice().dispatcherVoices, Voice().inProcessVoices) = saved;
  }
}

TEST_F(PlatformVoicesTest, Sapi5BusyWaitsAtMost20MsAndPostsOneWakeWhileSpeaking) {
  for (const Sapi5Form& form : kForms) {
    SCOPED_TRACE(form.name);
    ASSERT_TRUE(form.start(1, 0, 0, ""));
    const std::string text = "bom dia";
    form.speak(text);
    EXPECT_EQ(backend_->LogLines().back(), std::string("engine\t") + form.logKind + "\tbom dia");
    WakeMessages();
    std::uint64_t before = backend_->VirtualMillis();
    EXPECT_TRUE(form.busy());
    // While speaking, each busy call waits exactly 20 ms and posts exactly one wake message.
    EXPECT_EQ(backend_->VirtualMillis() - before, 20u);
    EXPECT_EQ(WakeMessages(), 1);
    EXPECT_TRUE(form.busy());
    EXPECT_EQ(WakeMessages(), 1);
    // Heard to its end in virtual time (busy's own waits move it on).
    before = backend_->VirtualMillis();
    const std::uint64_t spoken = MillisWhile([&] { return form.busy(); });
    const std::uint64_t expected = platform::ExpectedSpeechMillis(text, 100);
    // The two busy calls above already used 40 ms of the speech, and each later call moves on in
    // 20 ms steps, which gives these two bounds.
    EXPECT_GE(spoken + 40, expected);
    EXPECT_LE(spoken, expected + 20);
    before = backend_->VirtualMillis();
    // Once the speech is over, busy answers at once, with no wait and no wake.
    EXPECT_FALSE(form.busy());
    EXPECT_EQ(backend_->VirtualMillis(), before);
    EXPECT_EQ(WakeMessages(), 0);
    form.finish();
  }
}

TEST_F(PlatformVoicesTest, Sapi5EmptyTextSpeaksASpaceAndARefusedOneLeavesItIdle) {
  for (const Sapi5Form& form : kForms) {
    SCOPED_TRACE(form.name);
    ASSERT_TRUE(form.start(1, 0, 0, ""));
    Voice().calls.clear();
    form.speak("");
    // An empty text is sent as a single space, so the call reads "speak" followed by two spaces.
    EXPECT_EQ(Calls("speak"), std::vector<std::string>{"speak  "});
    form.stop();
    Voice().refuseSpeak = true;
    form.speak("recusado");
    EXPECT_FALSE(form.busy());
    Voice().refuseSpeak = false;
    form.finish();
  }
}

TEST_F(PlatformVoicesTest, Sapi5StopCutsAtOnceThenPauses50Ms) {
  for (const Sapi5Form& form : kForms) {
    SCOPED_TRACE(form.name);
    ASSERT_TRUE(form.start(1, 0, 0, ""));
    // Nothing spoken: about 50 ms and no sound.
    std::uint64_t before = backend_->VirtualMillis();
    form.stop();
    // Even with nothing spoken, stop pauses exactly 50 ms.
    EXPECT_EQ(backend_->VirtualMillis() - before, 50u);

    backend_->ClearLog();
    form.speak("uma frase bem comprida que a tecla corta no meio");
    ASSERT_TRUE(form.busy());
    ASSERT_TRUE(form.busy());
    form.stop();
    EXPECT_FALSE(form.busy());
    if (form.inProcess) {
      // Its samples were playing through the wave output: cut there.
      EXPECT_NE(std::find(backend_->LogLines().begin(), backend_->LogLines().end(), "cut"), backend_->LogLines().end());
      EXPECT_EQ(recorded::QueuedWavBlocks(), 0);
    }
    // What the stopped text still reports changes nothing.
    platform::Sleep(5000);
    console::PumpMessages();
    EXPECT_FALSE(form.busy());
    form.finish();
  }
}

TEST_F(PlatformVoicesTest, Sapi5SoundLongerThanTheWaveSlotsIsFedWhileTheProgramWaitsForAKey) {
  // espeak-ng's form: its samples go through the wave output's four blocks,
  // and the rest follows as each block comes back, with no busy test called.
  ASSERT_TRUE(engines::StartSapi5Voice(1, 0, 0, ""));
  std::string text;
  while (text.size() < 300) text += "uma frase comprida. ";
  engines::SpeakSapi5(text);
  const std::size_t expected =
      platform::ExpectedSpeechMillis(text, 100) * platform::headless::kVirtualSampleRate / 1000 * 2;
  ASSERT_GT(expected, recorded::kWavSlots * std::size_t{recorded::kWavBlockBytes});
  std::size_t written = 0;
  console::PumpMessages();
  do {
    platform::WaitMessage(platform::WaitReason::Key);
    console::PumpMessages();
    for (const auto& block : backend_->TakeWrittenBlocks()) written += block.bytes.size();
  } while (recorded::QueuedWavBlocks() > 0);
  EXPECT_GE(written, expected);
  // Every sample is written, and at most one minimum block's worth more.
  EXPECT_LE(written, expected + recorded::kWavMinBlockBytes);
}

TEST_F(PlatformVoicesTest, Sapi5FinishWaitsWhileBusyIn300MsSteps) {
  for (const Sapi5Form& form : kForms) {
    SCOPED_TRACE(form.name);
    ASSERT_TRUE(form.start(1, 0, 0, ""));
    const std::string text = "uma frase para o fim";
    form.speak(text);
    const std::uint64_t before = backend_->VirtualMillis();
    form.finish();
    const std::uint64_t waited = backend_->VirtualMillis() - before;
    EXPECT_GE(waited + 40, platform::ExpectedSpeechMillis(text, 100));
    // The upper bound allows one 300 ms step past the end of the speech, plus 40 ms.
    EXPECT_LE(waited, platform::ExpectedSpeechMillis(text, 100) + 320 + 20);
    EXPECT_FALSE(form.busy());
  }
}

TEST_F(PlatformVoicesTest, Sapi5TextWhoseEndNeverComesCountsAsSpokenAfterAMargin) {
  Voice().reportsEnds = false;
  for (const Sapi5Form& form : kForms) {
    SCOPED_TRACE(form.name);
    ASSERT_TRUE(form.start(1, 0, 0, ""));
    const std::string text = "sem fim";
    form.speak(text);
    const std::uint64_t expected = platform::ExpectedSpeechMillis(text, 100);
    const std::uint64_t waited = MillisWhile([&] { return form.busy(); });
    EXPECT_GE(waited, expected + platform::SpeechEndMargin(expected));
    // Both forms also count a text without end reports as spoken after the margin, within one 20
    // ms busy step.
    EXPECT_LE(waited, expected + platform::SpeechEndMargin(expected) + 20);
    form.finish();
  }
}

}  // namespace
