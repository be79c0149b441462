// What the SAPI-shaped adapters share: opening a platform speech service with
// its voices in the order their numbers count them, the adapters' speed and
// pitch values as percentages of a voice's own, and the voice list of
// talira-say.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/speech/speech_service.h"

namespace engines {

// What a voice number above the count of voices selects.
enum class AboveCount { LastVoice, FirstVoice };

// Selects the voice of a number (1 the first in OrderVoices' order); a number
// below 1 selects the first, a number above the count as `above` says, and
// outOfRange tells whether the number was outside 1..count. False when no
// voice can be selected (none installed, or the service refused).
bool SelectNumberedVoice(platform::SpeechService& service, int number, AboveCount above, bool& outOfRange);

// The platform voice form of an engine kind: SAPI 5 for 5, SAPI 5.4 for 54,
// the SAPI 4 form for every other kind.
platform::PlatformVoiceForm FormForEngineKind(int kind);

// The voices of an engine kind in the order their numbers count them; false
// when its service cannot be opened.
bool ListPlatformVoices(int kind, std::vector<platform::ServiceVoice>& out);

// The SAPI 4 form's speed and pitch: up to 20 they are steps around the
// voice's own (5), as on the suite's 0..10 scales, each speed step a tenth of
// a tripling and each pitch step a tenth of an octave; above 20 the speed is
// words per minute (175 the voice's own) and the pitch hertz (120).
int Sapi4SpeedPercent(int speed);
int Sapi4PitchPercent(int pitch);

// The SAPI 5 forms' rate, -10..10: three times as fast at 10, a third at -10.
int Sapi5RatePercent(int rate);

}  // namespace engines
