// The SAPI 4 form of the platform voices, as the engine dispatcher calls it
// (kind 4 and every kind other than 3, 5 and 54).
#pragma once

#include <string>
#include <string_view>

namespace engines {

bool StartSapi4Voice(int voice, int rate, int pitch, const std::string& outputFile);
void SpeakSapi4(std::string_view text);
// The starting flag is true only in the wait of the dispatcher's start.
bool Sapi4Busy(bool starting);
void StopSapi4();
void FinishSapi4Voice();
// The service went away (a text refused, and again after one new connection):
// the adapter is closed, and the program speaks with its own voice instead.
bool Sapi4Lost();

// The module's start-up and shut-down steps: its state is created and dropped.
void Sapi4VoiceStartUp();
void Sapi4VoiceShutDown();

}  // namespace engines
