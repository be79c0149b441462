// The stressed letter of a Portuguese word, from its spelling.
#pragma once

#include <string_view>

namespace tts {

// The 1-based position of the stressed letter (the accented vowel, or the
// one the ending rules choose), or 0 when the word has no vowel.
int FindStressPosition(std::string_view word);

}  // namespace tts
