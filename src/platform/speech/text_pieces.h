// A long text cut into pieces for a voice that is handed it a piece at a time,
// so that the voice never makes much more sound than is about to be played.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace platform {

// Cuts a text into consecutive pieces of at most maxChars characters (maxChars
// > 0) which together are the whole text. A text of at most maxChars is one
// piece, unchanged (an empty text too). A longer one ends each piece as late
// as it can: after the end of a sentence (. ! or ? and a blank), else after a
// clause (, ; or : and a blank), else after a blank, else at maxChars.
std::vector<std::string_view> SplitIntoPieces(std::string_view text, std::size_t maxChars);

}  // namespace platform
