#include "engine_text/engine_messages.h"

#include "platform/platform.h"

namespace tts {

namespace {

EngineMessageVoice& Voice() {
  static EngineMessageVoice voice = nullptr;
  return voice;
}

}  // namespace

void SetEngineMessageVoice(EngineMessageVoice voice) { Voice() = voice; }

void ShowEngineMessage(std::string_view cp1252) {
  // Heard first, so that a user who cannot see the box knows why the program
  // waits.
  if (Voice() != nullptr) Voice()(cp1252);
  platform::ShowMessageBox(cp1252);
}

}  // namespace tts
