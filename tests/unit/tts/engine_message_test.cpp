// A prosody file error is shown in the message box and, while the program's
// own speech runs, spoken through the diphone voice.
#include <gtest/gtest.h>

#include "recorded/diphone_synth.h"
#include "speech/speech_state.h"
#include "tts/prosody.h"
#include "unit/recorded/diphone_fixture.h"

namespace {

class EngineMessageTest : public diphonetest::SynthFixture {
 protected:
  void SetUp() override {
    SynthFixture::SetUp();
    WriteDatabase({{"$A", 500, 62}, {"$KA", 1000, 60}, {"$I", 410, 63}, {"$U", 430, 64}});
    ASSERT_EQ(recorded::StartDiphoneSynth(), 0);
    speech::SpeechModuleStartUp();
    backend_->ClearLog();
  }
  void TearDown() override {
    speech::SpeechModuleShutDown();
    tts::ResetProsodyForTests();
    SynthFixture::TearDown();
  }

  // The log from the message on: "message" first, then what was heard.
  std::vector<std::string> KindsAfterMessage() {
    std::vector<std::string> kinds;
    for (const std::string& line : backend_->LogLines()) {
      const std::string kind = line.substr(0, line.find('\t'));
      if (kind == "message" || (!kinds.empty() && (kind == "buffer" || kind == "play" || kind == "missing"))) {
        kinds.push_back(kind);
      }
    }
    return kinds;
  }
};

TEST_F(EngineMessageTest, ShownAndSpoken) {
  EXPECT_FALSE(tts::LoadProsody(std::string_view("c:\\quiral\\dezizede\\nada.pro")));
  const std::vector<std::string> kinds = KindsAfterMessage();
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.front(), "message");
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "buffer"), kinds.end()) << "the message was not spoken";
}

TEST_F(EngineMessageTest, NotSpokenThroughARunningEngine) {
  speech::State().usingSpeechEngine = true;  // the engine speaks free text: it is what failed
  EXPECT_FALSE(tts::LoadProsody(std::string_view("c:\\quiral\\dezizede\\nada.pro")));
  speech::State().usingSpeechEngine = false;
  EXPECT_EQ(KindsAfterMessage(), std::vector<std::string>{"message"});
}

}  // namespace
