#include "tts/tarpe_voice.h"

namespace tts {

// The built-in engine cannot start yet: free text stays with the diphone
// synthesizer, and the dispatcher calls nothing else.
bool StartTarpeVoice(int, int, int, const std::string&) { return false; }
void SpeakTarpe(std::string_view) {}
bool TarpeBusy() { return false; }
void StopTarpe() {}
void FinishTarpeVoice() {}

}  // namespace tts
