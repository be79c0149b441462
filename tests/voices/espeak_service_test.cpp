// espeak-ng in process, the real library: a long text is made a piece at a
// time, never far ahead of what was taken, ends once, and a cancel drops the
// rest of it at once. The waits here are generous deadlines, never timings.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/messages.h"
#include "platform/speech/espeak/espeak_service.h"
#include "platform/speech/text_pieces.h"

namespace {

using namespace std::chrono_literals;
using platform::espeak::HoldingForTests;

constexpr auto kDeadline = 120s;  // a fault, not a slow machine, when passed

// Sentences of about 110 characters on one line, `size` characters in all.
std::string LongLine(std::size_t size) {
  const std::string sentence =
      "Este texto e longo de proposito, e a voz deve ler cada frase ate o fim; uma tecla deve calar a voz. ";
  std::string text;
  while (text.size() < size) text += sentence;
  text.resize(size);
  return text;
}

// The process's peak resident memory, in kB (VmHWM), 0 when unknown.
long PeakMemoryKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return 0;
}

class EspeakServiceTest : public ::testing::Test {
 protected:
  struct Notice {
    std::uintptr_t notice;
    std::uint32_t text;
  };

  void SetUp() override {
    platform::headless::Install({});  // the service's notices come back as its messages
    service_ = platform::espeak::Open();
    if (!service_) GTEST_SKIP() << "espeak-ng cannot start on this machine";
    ASSERT_TRUE(service_->SelectFirstVoice());
  }

  void TearDown() override { service_.reset(); }

  // The service's notices posted since the last call.
  std::vector<Notice> TakeNotices() {
    std::vector<Notice> out;
    platform::Message msg;
    while (platform::PeekMessage(msg)) {
      if (msg.id == platform::kMsgSpeechNotice) out.push_back({msg.a, static_cast<std::uint32_t>(msg.b)});
    }
    return out;
  }

  static int Count(const std::vector<Notice>& notices, std::uintptr_t notice, std::uint32_t text) {
    int n = 0;
    for (const Notice& x : notices) n += x.notice == notice && x.text == text ? 1 : 0;
    return n;
  }

  // Waits in real time until `done`; false at the deadline.
  static bool WaitUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  // Speaks a text and takes all its samples until its end; their number.
  std::size_t SamplesOf(std::string_view text) {
    const std::uint32_t id = service_->Speak(text);
    EXPECT_NE(id, 0u);
    std::size_t samples = 0;
    bool ended = false;
    EXPECT_TRUE(WaitUntil([&] {
      for (const Notice& n : TakeNotices()) ended = ended || (n.notice == platform::kNoticeEnd && n.text == id);
      for (const platform::SampleChunk& chunk : service_->TakeSamples()) samples += chunk.samples.size();
      return ended;
    }));
    return samples;
  }

  std::unique_ptr<platform::SpeechService> service_;
};

TEST_F(EspeakServiceTest, LongLineIsMadeAPieceAtATimeAndACancelDropsTheRest) {
  const std::uint32_t id = service_->Speak(LongLine(100000));
  ASSERT_NE(id, 0u);
  // A piece is at most about 45 s of speech: what waits untaken stays below 90 s.
  const std::size_t bound = 90 * static_cast<std::size_t>(service_->SampleRate());
  for (int piece = 0; piece < 3; ++piece) {
    SCOPED_TRACE(piece);
    // Nothing taken: the library makes one piece and then waits.
    platform::espeak::Holding held;
    ASSERT_TRUE(WaitUntil([&] {
      held = HoldingForTests();
      return !held.synthesising || held.samples > bound;
    }));
    EXPECT_GT(held.samples, 0u);
    ASSERT_LE(held.samples, bound);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(HoldingForTests().samples, held.samples);
    // Taken: the text goes on with its next piece.
    std::size_t taken = 0;
    for (const platform::SampleChunk& chunk : service_->TakeSamples()) {
      EXPECT_EQ(chunk.text, id);
      taken += chunk.samples.size();
    }
    EXPECT_EQ(taken, held.samples);
    EXPECT_TRUE(HoldingForTests().synthesising);
  }
  // Cancelled while a piece is being made: nothing more of the text comes.
  service_->Cancel();
  EXPECT_TRUE(service_->TakeSamples().empty());
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(HoldingForTests().samples, 0u);
  EXPECT_FALSE(HoldingForTests().synthesising);
  EXPECT_TRUE(service_->TakeSamples().empty());
  const std::vector<Notice> notices = TakeNotices();
  EXPECT_EQ(Count(notices, platform::kNoticeQueued, id), 1);
  EXPECT_EQ(Count(notices, platform::kNoticeCancel, id), 1);
  EXPECT_EQ(Count(notices, platform::kNoticeEnd, id), 0);
  // The next text is spoken at once.
  EXPECT_GT(SamplesOf("Bom dia."), 0u);
  const long peakKb = PeakMemoryKb();
  std::printf("peak memory %ld kB\n", peakKb);
  EXPECT_LT(peakKb, 60 * 1024);
}

TEST_F(EspeakServiceTest, TextInPiecesEndsOnceAfterAllItsSoundThenTheNextText) {
  ASSERT_TRUE(service_->SetRate(300));
  const std::string text = LongLine(1500);
  const std::vector<std::string_view> pieces = platform::SplitIntoPieces(text, platform::espeak::kPieceChars);
  ASSERT_GE(pieces.size(), 3u);
  const std::uint32_t first = service_->Speak(text);
  const std::uint32_t second = service_->Speak("Fim do teste.");
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  std::size_t firstSamples = 0, secondSamples = 0;
  std::vector<Notice> notices;
  ASSERT_TRUE(WaitUntil([&] {
    const bool firstEndedBefore = Count(notices, platform::kNoticeEnd, first) > 0;
    for (const Notice& n : TakeNotices()) notices.push_back(n);
    for (const platform::SampleChunk& chunk : service_->TakeSamples()) {
      if (chunk.text == first) {
        EXPECT_FALSE(firstEndedBefore) << "sound of the first text after its end";
        firstSamples += chunk.samples.size();
      } else {
        EXPECT_EQ(chunk.text, second);
        EXPECT_EQ(firstSamples > 0 && Count(notices, platform::kNoticeEnd, first) == 1, true)
            << "the second text spoken before the first ended";
        secondSamples += chunk.samples.size();
      }
    }
    return Count(notices, platform::kNoticeEnd, second) > 0;
  }));
  std::this_thread::sleep_for(300ms);
  for (const Notice& n : TakeNotices()) notices.push_back(n);
  for (std::uint32_t id : {first, second}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Count(notices, platform::kNoticeEnd, id), 1);
    EXPECT_EQ(Count(notices, platform::kNoticeCancel, id), 0);
  }
  EXPECT_GT(secondSamples, 0u);
  // All of the first text was made: as much sound as its pieces spoken alone.
  std::size_t alone = 0;
  for (std::string_view piece : pieces) alone += SamplesOf(piece);
  EXPECT_NEAR(static_cast<double>(firstSamples), static_cast<double>(alone), alone * 0.01);
}

}  // namespace
