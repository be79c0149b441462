// speech-dispatcher through libspeechd: the platform voice of the SAPI 4 and
// SAPI 5.4 forms.
#pragma once

#include <memory>

#include "platform/speech/speech_service.h"

namespace platform::speechd {

// Connects as desktop clients do (SPEECHD_ADDRESS when set, else the user's
// own socket), never starting a server; nullptr when none answers in time.
std::unique_ptr<SpeechService> Open();

}  // namespace platform::speechd
