// Errors of the built-in engine's files that the user must know about: shown
// in the platform's message box and spoken.
#pragma once

#include <string_view>

namespace tts {

// How a message is heard before its box shows it. The speech front end, a
// layer above, gives its voice at the program's start-up; without one the
// message is only shown.
using EngineMessageVoice = void (*)(std::string_view cp1252);
void SetEngineMessageVoice(EngineMessageVoice voice);

// Speaks the message through the voice given, then shows it in the message
// box (modal).
void ShowEngineMessage(std::string_view cp1252);

}  // namespace tts
