// espeak-ng's library in process, in retrieval mode: the platform voice of the
// SAPI 5 form. Its samples are handed over (TakeSamples) for the program's own
// wave output to play.
#pragma once

#include <memory>

#include "platform/speech/speech_service.h"

namespace platform::espeak {

// nullptr when the library cannot start (no data files, for instance).
std::unique_ptr<SpeechService> Open();

}  // namespace platform::espeak
