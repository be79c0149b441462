// The braille display: the screen row that holds the cursor (or the review
// position), in windows the display's width that follow it, the cursor
// marked; the display's keys pan the window along the row or to the rows
// around it (until the cursor moves), route the line editor's caret or the
// review position, and type characters.
#include <algorithm>

#include "console/console_internal.h"
#include "platform/braille/braille_display.h"

namespace console {
namespace detail {

namespace {

std::string_view GridRow(int row) {
  const ScreenState& s = Screen();
  return std::string_view(reinterpret_cast<const char*>(&s.chars[static_cast<std::size_t>(row) * kColumns]),
                          kColumns);
}

// The last column of a row holding something other than a blank, or -1.
int LastTextColumn(int row) {
  const std::size_t last = GridRow(row).find_last_not_of(' ');
  return last == std::string_view::npos ? -1 : static_cast<int>(last);
}

}  // namespace

int BrailleWindowStart(int focusColumn, int cells) {
  if (cells <= 0) return 0;
  return std::clamp(focusColumn, 0, kColumns) / cells * cells;
}

std::string BrailleWindowText(std::string_view row, int start, int cells) {
  std::string text;
  for (int i = 0; i < cells; ++i) {
    const int column = start + i;
    text += column >= 0 && column < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(column)] : ' ';
  }
  return text;
}

void HandleBrailleChanged() {
  BrailleOutput().shown = false;
  BrailleOutput().panned = false;
  BrailleOutput().lineMoved = false;
  RefreshBraille();
}

void HandleBrailleKey(std::uintptr_t key, std::uintptr_t value) {
  BrailleOutputState& o = BrailleOutput();
  const int cells = platform::Braille().Cells();
  if (cells <= 0) return;
  switch (key) {
    case platform::kBrailleKeyPanLeft:
      if (o.start > 0) {
        o.start = std::max(0, o.start - cells);
        o.panned = true;
      }
      break;
    case platform::kBrailleKeyPanRight:
      // Only as far as the row has text, or the cursor.
      if (o.focusRow >= 0 && o.start + cells <= (o.lineMoved ? LastTextColumn(o.shownRow)
                                                              : std::max(LastTextColumn(o.focusRow), o.focusColumn))) {
        o.start += cells;
        o.panned = true;
      }
      break;
    case platform::kBrailleKeyLineUp:
    case platform::kBrailleKeyLineDown: {
      // Another row of the screen, from its start, until the cursor moves.
      const int from = o.lineMoved ? o.shownRow : o.focusRow;
      const int to = from + (key == platform::kBrailleKeyLineUp ? -1 : 1);
      if (from >= 0 && to >= 0 && to < kRows) {
        o.shownRow = to;
        o.lineMoved = to != o.focusRow;
        o.start = o.lineMoved ? 0 : BrailleWindowStart(o.focusColumn, cells);
        o.panned = o.lineMoved;
      }
      break;
    }
    case platform::kBrailleKeyRoute: {
      // Only a reader of the keys that knows the routing key is given it.
      if (o.routingScopes == 0 || value >= static_cast<std::uintptr_t>(cells) || o.focusRow < 0) break;
      if (FreeQueueSlots() < 2) break;
      o.route = BrailleRoute{std::min(o.start + static_cast<int>(value), kColumns) + 1,
                             (o.lineMoved ? o.shownRow : o.focusRow) + 1};
      QueueCode(0);
      QueueCode(kBrailleRoutingCode);
      break;
    }
    case platform::kBrailleKeyType:
      // Typed as the keyboard types it, braille entry or not: the display's
      // own keyboard already made the character.
      if (value > 0 && value < 256 && FreeQueueSlots() >= 1) QueueCode(static_cast<std::uint8_t>(value));
      break;
    default:
      break;
  }
  RefreshBraille();
}

}  // namespace detail

using namespace detail;

void RefreshBraille() {
  if (!Window().created || BrailleOutput().refreshHolds > 0) return;
  platform::BrailleDisplay& display = platform::Braille();
  const int cells = display.Cells();
  if (cells <= 0) return;
  BrailleOutputState& o = BrailleOutput();
  const ScreenState& s = Screen();
  const int row = o.reviewFocus ? o.reviewRow : s.cursorY + s.window.top;
  const int column = o.reviewFocus ? o.reviewColumn : s.cursorX + s.window.left;
  if (row != o.focusRow || column != o.focusColumn) {
    // The cursor moved: the window follows it again.
    o.focusRow = row;
    o.focusColumn = column;
    o.panned = false;
    o.lineMoved = false;
  }
  if (!o.panned) o.start = BrailleWindowStart(column, cells);
  const int shownRow = o.lineMoved ? o.shownRow : row;
  const std::string text = BrailleWindowText(GridRow(shownRow), o.start, cells);
  const int cursor =
      shownRow == row && column >= o.start && column < o.start + cells ? column - o.start : -1;
  if (o.shown && text == o.shownCells && cursor == o.shownCursor) return;
  o.shown = true;
  o.shownCells = text;
  o.shownCursor = cursor;
  display.Show(text, cursor);
}

std::optional<BrailleRoute> TakeBrailleRoute() {
  std::optional<BrailleRoute> route = BrailleOutput().route;
  BrailleOutput().route.reset();
  return route;
}

BrailleRoutingScope::BrailleRoutingScope() { ++BrailleOutput().routingScopes; }
BrailleRoutingScope::~BrailleRoutingScope() { --BrailleOutput().routingScopes; }

void SetBrailleFocus(int row, int column) {
  BrailleOutputState& o = BrailleOutput();
  o.reviewFocus = true;
  o.reviewRow = std::clamp(row, 1, kRows) - 1;
  o.reviewColumn = std::clamp(column, 1, kColumns + 1) - 1;
}

void ClearBrailleFocus() { BrailleOutput().reviewFocus = false; }

}  // namespace console
