// The built-in engine's adapter, as the engine dispatcher calls it (kind 3).
#pragma once

#include <string>
#include <string_view>

namespace tts {

// Starts the engine with the rate and pitch of the settings; true when ready.
bool StartTarpeVoice(int voice, int rate, int pitch, const std::string& outputFile);
// Speaks text; returns while its sound plays.
void SpeakTarpe(std::string_view text);
// True while the engine's sound plays; a waiting key stops it.
bool TarpeBusy();
// Silences the engine at once.
void StopTarpe();
// Waits for the end of the sound, then releases the engine.
void FinishTarpeVoice();

}  // namespace tts
