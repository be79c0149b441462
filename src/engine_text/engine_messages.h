// Errors of the built-in engine's files that the user must know about: shown
// in the platform's message box and spoken.
#pragma once

#include <string_view>

namespace tts {

// Speaks the message through the diphone voice when the program's own speech
// is running, then shows it in the message box (modal).
void ShowEngineMessage(std::string_view cp1252);

}  // namespace tts
