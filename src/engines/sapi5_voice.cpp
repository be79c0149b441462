#include "engines/sapi5_voice.h"

namespace engines {

// No platform voice can start yet: free text stays with the diphone
// synthesizer, and the dispatcher calls nothing else.
bool StartSapi5Voice(int, int, int, const std::string&) { return false; }
void SpeakSapi5(std::string_view) {}
bool Sapi5Busy() { return false; }
void StopSapi5() {}
void FinishSapi5Voice() {}

bool StartSapi54Voice(int, int, int, const std::string&) { return false; }
void SpeakSapi54(std::string_view) {}
bool Sapi54Busy() { return false; }
void StopSapi54() {}
void FinishSapi54Voice() {}

}  // namespace engines
