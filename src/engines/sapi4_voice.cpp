#include "engines/sapi4_voice.h"

namespace engines {

// No platform voice can start yet: free text stays with the diphone
// synthesizer, and the dispatcher calls nothing else.
bool StartSapi4Voice(int, int, int, const std::string&) { return false; }
void SpeakSapi4(std::string_view) {}
bool Sapi4Busy(bool) { return false; }
void StopSapi4() {}
void FinishSapi4Voice() {}

}  // namespace engines
