// The platform's own voices on Windows as speech services: the SAPI 5
// Automation voice in its SAPI 5 and SAPI 5.4 classes, and the SAPI 4
// engines through their enumerator. Each service is opened, and used, on the
// program's thread (its component library initialised there); what it
// reports comes back as kMsgSpeechNotice messages.
#pragma once

#include <memory>
#include <string>

#include "platform/speech/speech_service.h"

struct ISpeechVoice;

namespace platform::win32 {

struct VoiceOpening {
  std::unique_ptr<SpeechService> service;  // nullptr when the voices cannot speak
  std::string failure;                     // then, the step that failed and its result
};

// A SAPI 5 voice object of the SAPI 5 or the SAPI 5.4 class. Opened only when
// it lists at least one voice and gives its speak-complete event; selecting a
// voice also makes it speak a blank, so that a voice that cannot speak is not
// selected.
VoiceOpening OpenSapi5Voice(PlatformVoiceForm form);
// The same over a voice object already made; takes over the caller's reference.
VoiceOpening OpenSapi5VoiceObject(ISpeechVoice* voice);

// The SAPI 4 engines: their modes are the voices. Opened only when the audio
// destination and the enumerator exist and the enumerator lists a mode (never
// in a 64-bit program: SAPI 4 engines are 32-bit).
VoiceOpening OpenSapi4Voice();

}  // namespace platform::win32
