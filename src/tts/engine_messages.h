// Errors of the built-in engine's files that the user must know about: shown
// in the platform's message box and spoken.
#pragma once

#include <string_view>

namespace tts {

// Shows the message (modal) and, when the program's own speech is running,
// speaks it through the diphone voice.
void ShowEngineMessage(std::string_view cp1252);

}  // namespace tts
