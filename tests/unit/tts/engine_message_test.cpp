// A prosody file error is spoken through the diphone voice while the
// program's own speech runs, and shown in the message box.
#include <gtest/gtest.h>

#include "engine_text/engine_messages.h"
#include "engine_text/prosody.h"
#include "recorded/diphone_synth.h"
#include "sound/speech_state.h"
#include "speech/speak_text.h"
#include "unit/recorded/diphone_fixture.h"

namespace {

class EngineMessageTest : public diphonetest::SynthFixture {
 protected:
  void SetUp() override {
    SynthFixture::SetUp();
    WriteDatabase({{"$A", 500, 62}, {"$KA", 1000, 60}, {"$I", 410, 63}, {"$U", 430, 64}});
    ASSERT_EQ(recorded::StartDiphoneSynth(), 0);
    speech::SpeechModuleStartUp();
    tts::SetEngineMessageVoice(speech::SpeakEngineMessage);
    backend_->ClearLog();
  }
  void TearDown() override {
    tts::SetEngineMessageVoice(nullptr);
    speech::SpeechModuleShutDown();
    tts::ResetProsodyForTests();
    SynthFixture::TearDown();
  }

  // What the log shows of the error: "message" and what was heard, in order.
  std::vector<std::string> Kinds() {
    std::vector<std::string> kinds;
    for (const std::string& line : backend_->LogLines()) {
      const std::string kind = line.substr(0, line.find('\t'));
      if (kind == "message" || kind == "buffer") kinds.push_back(kind);
    }
    return kinds;
  }
};

TEST_F(EngineMessageTest, ShownAndSpoken) {
  EXPECT_FALSE(tts::LoadProsody(std::string_view("c:\\quiral\\dezizede\\nada.pro")));
  const std::vector<std::string> kinds = Kinds();
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(kinds.front(), "buffer") << "the message was not spoken before the box";
  EXPECT_EQ(kinds.back(), "message");
}

TEST_F(EngineMessageTest, NotSpokenThroughARunningEngine) {
  speech::State().usingSpeechEngine = true;  // the engine speaks free text: it is what failed
  EXPECT_FALSE(tts::LoadProsody(std::string_view("c:\\quiral\\dezizede\\nada.pro")));
  speech::State().usingSpeechEngine = false;
  EXPECT_EQ(Kinds(), std::vector<std::string>{"message"});
}

}  // namespace
