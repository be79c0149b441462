// The SAPI 5 and SAPI 5.4 forms of the platform voices, as the engine
// dispatcher calls them (kinds 5 and 54).
#pragma once

#include <string>
#include <string_view>

namespace engines {

bool StartSapi5Voice(int voice, int rate, int pitch, const std::string& outputFile);
void SpeakSapi5(std::string_view text);
bool Sapi5Busy();
void StopSapi5();
void FinishSapi5Voice();

bool StartSapi54Voice(int voice, int rate, int pitch, const std::string& outputFile);
void SpeakSapi54(std::string_view text);
bool Sapi54Busy();
void StopSapi54();
void FinishSapi54Voice();
// The service went away (a text refused, and again after one new connection):
// the adapter is closed, and the program speaks with its own voice instead.
bool Sapi5Lost();
// talira-say's --pitch for the SAPI 5 forms (which the program itself gives
// no pitch): -10..10 steps, 100 x 2^(n / 10) % of the voice's own; false when
// out of range, not started or refused by the service.
bool SetSapi5FormPitch(int kind, int steps);
bool Sapi54Lost();

// The module's start-up and shut-down steps: both forms are created, and
// dropped (finishing a form still started).
void Sapi5VoicesStartUp();
void Sapi5VoicesShutDown();

}  // namespace engines
