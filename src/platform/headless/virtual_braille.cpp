/*
 * Keeps two lines: the one the program asked for, and the one the cells actually show. A message
 * from `BeginMessage` covers the program's line until `EndMessage` brings it back. Every change
 * goes through `Present`, which pads or cuts the text to the cell count and logs a "braille" line
 * only when the cells or the cursor differ from what is shown.
 */
#include "platform/headless/virtual_braille.h"

#include "platform/headless/sim_log.h"

namespace platform::headless {

std::string VirtualBraille::LogText(std::string_view cells, int cursor) {
  const std::size_t last = cells.find_last_not_of(' ');
  const std::string_view text = last == std::string_view::npos ? std::string_view() : cells.substr(0, last + 1);
  // For example, with cells "ab  " and cursor 0 the result is "ab|1"; with cursor -1 it is "ab|".
  return EscapeForLog(text) + "|" + (cursor >= 0 ? std::to_string(cursor + 1) : std::string());
}

void VirtualBraille::Present(std::string cells, int cursor) {
  if (cells_ == 0) return;
  cells.resize(static_cast<std::size_t>(cells_), ' ');
  // A cursor past the last cell is treated as no cursor, so it is never logged.
  if (cursor >= cells_) cursor = -1;
  if (anyShown_ && cells == shown_ && cursor == shownCursor_) return;
  anyShown_ = true;
  shown_ = std::move(cells);
  shownCursor_ = cursor;
  log_("braille\t" + LogText(shown_, shownCursor_));
}

void VirtualBraille::Show(std::string_view cp1252, int cursor) {
  line_ = std::string(cp1252);
  lineCursor_ = cursor;
  if (!inMessage_) Present(line_, lineCursor_);
}

void VirtualBraille::BeginMessage(std::string_view cp1252) {
  inMessage_ = true;
  Present(BrailleMessageWindow(cp1252, 0, cells_), -1);
}

void VirtualBraille::EndMessage() {
  if (!inMessage_) return;
  inMessage_ = false;
  Present(line_, lineCursor_);
}

}  // namespace platform::headless
