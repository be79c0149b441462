#include "platform/speech/text_pieces.h"

namespace platform {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the piece from `from` ends, within `window` characters: after the last
// mark of `marks` followed by a blank (the blank included), 0 when none.
std::size_t AfterLastMark(std::string_view text, std::size_t from, std::size_t window, std::string_view marks) {
  for (std::size_t end = from + window; end >= from + 2; --end) {
    if (Blank(text[end - 1]) && marks.find(text[end - 2]) != std::string_view::npos) return end;
  }
  return 0;
}

std::size_t PieceEnd(std::string_view text, std::size_t from, std::size_t maxChars) {
  if (text.size() - from <= maxChars) return text.size();
  for (std::string_view marks : {std::string_view(".!?"), std::string_view(",;:")}) {
    if (const std::size_t end = AfterLastMark(text, from, maxChars, marks); end != 0) return end;
  }
  for (std::size_t end = from + maxChars; end > from + 1; --end) {
    if (Blank(text[end - 1])) return end;
  }
  return from + maxChars;
}

}  // namespace

std::vector<std::string_view> SplitIntoPieces(std::string_view text, std::size_t maxChars) {
  if (text.size() <= maxChars || maxChars == 0) return {text};
  std::vector<std::string_view> pieces;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = PieceEnd(text, from, maxChars);
    pieces.push_back(text.substr(from, end - from));
    from = end;
  }
  return pieces;
}

}  // namespace platform
