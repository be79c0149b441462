// espeak-ng's library in process, in retrieval mode: the platform voice of the
// SAPI 5 form. Its samples are handed over (TakeSamples) for the program's own
// wave output to play.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/speech/speech_service.h"

namespace platform::espeak {

// A text up to this many characters goes to the library whole, its sound
// unchanged; a longer one in pieces of at most this many (SplitIntoPieces), the
// next one only once the sound of the one before was taken.
inline constexpr std::size_t kPieceChars = 600;

// nullptr when the library cannot start (no data files, for instance).
std::unique_ptr<SpeechService> Open();

// For tests: the samples made and not yet taken, and whether the library is
// still making the sound of a piece.
struct Holding {
  std::size_t samples = 0;
  bool synthesising = false;
};
Holding HoldingForTests();

}  // namespace platform::espeak
