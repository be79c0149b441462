#include "engine_text/engine_messages.h"

#include "platform/module_state.h"
#include "platform/message_box.h"

namespace tts {

namespace {

struct MessagesState {
  EngineMessageVoice voice = nullptr;
};

platform::ModuleState<MessagesState> g_messages{"the engine's messages"};

EngineMessageVoice& Voice() { return g_messages->voice; }

}  // namespace

void SetEngineMessageVoice(EngineMessageVoice voice) { Voice() = voice; }

void EngineMessagesStartUp() { g_messages.Create(); }
void EngineMessagesShutDown() { g_messages.Drop(); }

void ShowEngineMessage(std::string_view cp1252) {
  // Heard first, so that a user who cannot see the box knows why the program
  // waits.
  if (Voice() != nullptr) Voice()(cp1252);
  platform::ShowMessageBox(cp1252);
}

}  // namespace tts
