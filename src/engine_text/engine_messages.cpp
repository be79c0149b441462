#include "engine_text/engine_messages.h"

#include "platform/message_box.h"
#include "recorded/diphone_synth.h"
#include "sound/speech_prompts.h"
#include "sound/speech_state.h"
#include "speech/speak_text.h"

namespace tts {

void ShowEngineMessage(std::string_view cp1252) {
  // Heard first, so that a user who cannot see the box knows why the program
  // waits. The engine itself is what failed: speak through the diphone voice,
  // which SpeakText uses while no external engine runs.
  if (speech::SpeechModuleStarted() && !speech::State().usingSpeechEngine && recorded::DiphoneSynthReady()) {
    speech::SpeakText(cp1252);
    speech::WaitWhileSpeechBusy();
  }
  platform::ShowMessageBox(cp1252);
}

}  // namespace tts
