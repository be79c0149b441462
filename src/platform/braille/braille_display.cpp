/*
 * Gives callers the installed backend's braille display, or one with no cells when the backend has
 * none, and the window and panning arithmetic used to show a modal message's text.
 */
#include "platform/braille/braille_display.h"

#include <algorithm>

#include "platform/backend.h"

namespace platform {

namespace {

class NoDisplay final : public BrailleDisplay {
 public:
  int Cells() override { return 0; }
  void Show(std::string_view, int) override {}
  void BeginMessage(std::string_view) override {}
  void EndMessage() override {}
};

}  // namespace

BrailleDisplay& Braille() {
  BrailleTable* braille = ActiveTables().braille;
  return braille != nullptr ? braille->Braille() : NoBrailleDisplay();
}

BrailleDisplay& NoBrailleDisplay() {
  static NoDisplay none;
  return none;
}

std::string BrailleMessageWindow(std::string_view cp1252, int start, int cells) {
  std::string window;
  if (cells <= 0 || start < 0) return window;
  // A start past the end clamps to the size, giving an empty window: "abc" from 5 for 4 cells is
  // "".
  const std::size_t from = std::min(static_cast<std::size_t>(start), cp1252.size());
  window = std::string(cp1252.substr(from, static_cast<std::size_t>(cells)));
  for (char& c : window) {
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return window;
}

int PanBrailleMessage(std::string_view cp1252, int start, int cells, bool right) {
  if (cells <= 0) return start;
  // Moves right only while the next window begins inside the text: size 10, cells 4, start 4 goes
  // to 8, start 8 stays.
  if (right) return start + cells < static_cast<int>(cp1252.size()) ? start + cells : start;
  return std::max(0, start - cells);
}

}  // namespace platform
