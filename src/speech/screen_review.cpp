// The screen review mode: a key loop of its own over a review position that
// reads the screen back cell by cell through the speech front end.
#include "speech/screen_review.h"

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/platform.h"
#include "sound/speech_prompts.h"
#include "sound/speech_state.h"
#include "speech/speak_text.h"

namespace console {

namespace {

// The review position plus what FindField and Search leave behind. One instance is shared by every
// command through Review(), and commands pass results to each other only through it. Row and
// column are 1-based, and the column may be kColumns + 1, just past the row.
struct ReviewState {
  int row = 1;
  int column = 1;  // 81 means just after the last column
  // Set by FindField. When there is no field, fieldFirst is two more than fieldLast, so any range
  // read from them is empty.
  int fieldFirst = 0;
  int fieldLast = 0;
  // Kept after Search returns, so SearchAgain can repeat the last search later.
  std::string searchText;
};

// The function-local static is created on first use and lives for the whole program.
// ResetScreenReviewForTests replaces it as a whole.
ReviewState& Review() {
  static ReviewState state;
  return state;
}

constexpr std::uint8_t kBlank = 32;

// Cells off the screen read as a blank. This lets scans step one cell past either edge without a
// separate bounds check.
std::uint8_t ReviewCharAt(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return kBlank;
  return ScreenCharAt(column, row);
}

// Cells off the screen read as attribute 0.
std::uint8_t ReviewAttrAt(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return 0;
  return ScreenAttrAt(column, row);
}

bool UsingSpeechEngine() { return speech::State().usingSpeechEngine; }

void DiscardWaitingKeys() {
  while (KeyWaiting()) GetKey();
}

// Three sounds keep a refused key distinct from the single beep used at an edge.
void RefuseKey() {
  speech::PlayBeep();
  speech::PlayClick();
  speech::PlayBeep();
}

// The range is inclusive. When from > to, the result is empty. Columns off the screen come back as
// blanks.
std::string RowText(int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    text += static_cast<char>(ReviewCharAt(row, column));
  }
  return text;
}

// Review column := 1 + the column of the last non-blank character of the row.
void GoToLineEnd() {
  // Example: if the last non-blank cell is column 2, the column becomes 3. A blank row gives
  // column 1.
  ReviewState& s = Review();
  int last = 0;
  for (int column = kColumns; column >= 1; --column) {
    if (ReviewCharAt(s.row, column) != kBlank) {
      last = column;
      break;
    }
  }
  s.column = last + 1;
}

// Speaks the next word from the review column and moves past it.
void ReadWord() {
  // Leading blanks are skipped first. If the row has nothing left, nothing is spoken and the
  // column stays at kColumns + 1.
  ReviewState& s = Review();
  while (s.column <= kColumns && ReviewCharAt(s.row, s.column) == kBlank) ++s.column;
  if (s.column > kColumns) return;
  std::string word;
  do {
    // The visible cursor follows each character as it joins the word.
    MoveCursor(s.column, s.row);
    word += static_cast<char>(ReviewCharAt(s.row, s.column));
    ++s.column;
  } while (s.column <= kColumns && IsWordChar(ReviewCharAt(s.row, s.column)));
  if (word.size() == 1) {
    // A run of one mark is spoken as at most three of them.
    const auto mark = static_cast<std::uint8_t>(word[0]);
    // Example: five dashes in a row give the one-character word "-". This loop then consumes the
    // other four, speaks "---", and leaves the column past all five.
    while (s.column <= kColumns && ReviewCharAt(s.row, s.column) == mark) {
      ++s.column;
      if (word.size() < 3) word += static_cast<char>(mark);
    }
    speech::SpeakText(word);
  } else if (IsConsonantsOnly(word)) {
    speech::SpellText(word);
  } else {
    speech::SpeakText(word);
  }
}

// The first row starts at fromColumn, later rows start at column 1, and only the last row stops at
// toColumn. A waiting key stops the reading after the current row. Without restore, the position
// stays where the reading stopped.
void ReadRange(int fromRow, int fromColumn, int toRow, int toColumn, bool restore) {
  ReviewState& s = Review();
  // Only a same-row range is checked. Example: reading up to the position at column 1 gives
  // toColumn 0, so the command just beeps.
  if (fromRow == toRow && toColumn < fromColumn) {
    speech::PlayBeep();
    return;
  }
  const int savedRow = s.row;
  const int savedColumn = s.column;
  s.column = fromColumn;
  for (int r = fromRow; r <= toRow; ++r) {
    s.row = r;
    const int last = r == toRow ? toColumn : kColumns;
    // The speech engine takes a whole row in one call. Otherwise the row is read word by word,
    // with a check for a waiting key between words so the user can interrupt.
    if (UsingSpeechEngine()) {
      speech::SpeakText(s.column <= last ? RowText(r, s.column, last) : std::string());
    } else if (s.column <= last) {
      do {
        ReadWord();
        while (s.column <= last && ReviewCharAt(s.row, s.column) == kBlank) ++s.column;
      } while (s.column <= last && !KeyWaiting());
    }
    if (KeyWaiting()) break;
    s.column = 1;
    speech::PlayClick();
  }
  speech::SpeechBusy();
  // A range that reaches the last column leaves the column just after the row's last non-blank
  // character instead of at kColumns + 1.
  if (toColumn >= kColumns) GoToLineEnd();
  if (restore) {
    s.row = savedRow;
    s.column = savedColumn;
  }
}

void ReadLine() { ReadRange(Review().row, 1, Review().row, kColumns, true); }

// The field around the review column: a run of cells of one attribute
// without separators. A separator under the column gives an empty field.
void FindField() {
  // The field grows left and right while the attribute matches and no separator appears. On a
  // separator, Tab and Shift+Tab therefore step a single cell.
  ReviewState& s = Review();
  const int column = s.column;
  if (column < 1 || column > kColumns || IsFieldSeparator(ReviewCharAt(s.row, column))) {
    s.fieldFirst = column + 1;
    s.fieldLast = column - 1;
    return;
  }
  const std::uint8_t attr = ReviewAttrAt(s.row, column);
  // Example: column 10, same attribute from 5 to 14, separator at 15. This gives fieldFirst 5 and
  // fieldLast 14. Tab then goes to 16 and Shift+Tab to 3.
  auto inField = [&](int c) {
    return c >= 1 && c <= kColumns && ReviewAttrAt(s.row, c) == attr &&
           !IsFieldSeparator(ReviewCharAt(s.row, c));
  };
  int first = column;
  while (inField(first - 1)) --first;
  int last = column;
  while (inField(last + 1)) ++last;
  s.fieldFirst = first;
  s.fieldLast = last;
}

// Steps left over blanks, then over the word, and lands on its first character. It clicks for a
// word found, or beeps when the scan reaches the row start. A word starting at column 1 also
// beeps, but the column ends on it.
void PreviousWordStart() {
  ReviewState& s = Review();
  --s.column;
  while (s.column >= 1 && ReviewCharAt(s.row, s.column) == kBlank) --s.column;
  if (s.column < 1) {
    speech::PlayBeep();
    s.column = 1;
    return;
  }
  while (s.column >= 1 && ReviewCharAt(s.row, s.column) != kBlank) --s.column;
  if (s.column < 1) {
    speech::PlayBeep();
  } else {
    speech::PlayClick();
  }
  ++s.column;
}

// Skips the rest of the current word and then the blanks after it. With no further word, it beeps
// and parks at the line end.
void NextWordStart() {
  ReviewState& s = Review();
  while (s.column <= kColumns && ReviewCharAt(s.row, s.column) != kBlank) ++s.column;
  while (s.column <= kColumns && ReviewCharAt(s.row, s.column) == kBlank) ++s.column;
  if (s.column == kColumns + 1) {
    speech::PlayBeep();
    GoToLineEnd();
  } else {
    speech::PlayClick();
  }
}

bool IsAsciiLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::uint8_t AsciiUpper(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c;
}

// Moves to the first letter of the screen (or the last, scanning backwards
// from the bottom right), then reads its line; with no letter the position
// stays.
void LetterOnScreen(bool last) {
  ReviewState& s = Review();
  // Cell i is row i / kColumns + 1, column i % kColumns + 1, so the index runs in reading order.
  // Backwards, it starts from the bottom-right cell.
  for (int i = 0; i < kRows * kColumns; ++i) {
    const int cell = last ? kRows * kColumns - 1 - i : i;
    const int r = cell / kColumns + 1;
    const int c = cell % kColumns + 1;
    if (IsAsciiLetter(ReviewCharAt(r, c))) {
      s.row = r;
      s.column = c;
      break;
    }
  }
  // The line is read even when no letter was found, so the user hears the unchanged line.
  ReadLine();
}

// F6: four digits give the row and the column.
void GoToLineAndColumn() {
  speech::SpeakText("Entre linha e coluna");
  // Example: keys 0 5 1 2 give row 5, column 12. Out-of-range values such as 99 are pulled back by
  // KeepInBounds after the command.
  int digits[4] = {0, 0, 0, 0};
  for (int& digit : digits) {
    const std::uint8_t key = GetKey();
    if (key < '0' || key > '9') {
      speech::PlayBeep();
      speech::PlayBeep();
      return;
    }
    speech::SpeakChar(key);
    digit = key - '0';
  }
  Review().row = 10 * digits[0] + digits[1];
  Review().column = 10 * digits[2] + digits[3];
}

// Finds SearchText after the review position, row by row down to the last,
// exactly and without wrapping.
void SearchAgain() {
  ReviewState& s = Review();
  if (s.searchText.empty()) {
    speech::PlayBeep();
    speech::PlayBeep();
    return;
  }
  for (int r = s.row; r <= kRows; ++r) {
    std::string text = RowText(r, 1, kColumns);
    if (r == s.row) {
      // Because the main loop puts the cursor on the review position, this blanks columns 1
      // through the review column. The match must therefore start after it, and repeating the
      // search moves on to the next match.
      const int hidden = CursorColumn() < kColumns ? CursorColumn() : kColumns;
      for (int i = 0; i < hidden; ++i) text[static_cast<std::size_t>(i)] = '\0';
    }
    // The match is exact and case-sensitive. A later row is searched in full.
    const std::size_t at = text.find(s.searchText);
    if (at != std::string::npos) {
      s.row = r;
      s.column = static_cast<int>(at) + 1;
      speech::PlayClick();
      return;
    }
  }
  speech::PlayBeep();
  speech::PlayBeep();
}

void Search() {
  ReviewState& s = Review();
  speech::SpeakText("Qual texto");
  s.searchText.clear();
  // Esc returns but keeps whatever was typed as the search text. Backspace speaks the character it
  // removes. Enter searches at once.
  for (;;) {
    const std::uint8_t key = GetKey();
    if (key == 27) return;
    if (key == 8) {
      if (!s.searchText.empty()) {
        speech::PlayPrompt("_DEL");
        speech::SpeakChar(static_cast<std::uint8_t>(s.searchText.back()));
        s.searchText.pop_back();
      }
      continue;
    }
    if (key == 13) {
      SearchAgain();
      return;
    }
    s.searchText += static_cast<char>(key);
    speech::SpeakChar(key);
  }
}

// Rows keep their trailing blanks and are joined with CR LF.
void CopyScreen() {
  std::string text;
  for (int r = 1; r <= kRows; ++r) {
    text += RowText(r, 1, kColumns);
    text += "\r\n";
  }
  CopyToClipboard(text);
}

// I, T, F or L (as T), then T, L or C: reads a range around the position.
void LetterCommand(std::uint8_t first) {
  ReviewState& s = Review();
  std::uint8_t from = AsciiUpper(first);
  if (from == 'L') from = 'T';
  if (from != 'I' && from != 'T' && from != 'F') {
    RefuseKey();
    return;
  }
  const std::uint8_t what = AsciiUpper(GetKey());
  if (what != 'T' && what != 'L' && what != 'C') {
    RefuseKey();
    return;
  }
  if (what == 'C') FindField();
  const int row = s.row;
  const int column = s.column;
  switch (from) {
    case 'I':
      if (what == 'T') ReadRange(1, 1, row, column - 1, false);
      if (what == 'L') ReadRange(row, 1, row, column - 1, true);
      // Example: field 5–14 with the column at 10 reads columns 5–10.
      if (what == 'C') ReadRange(row, s.fieldFirst, row, column, true);
      break;
    case 'T':
      if (what == 'T') ReadRange(1, 1, kRows, kColumns, false);
      if (what == 'L') ReadRange(row, 1, row, kColumns, true);
      if (what == 'C') ReadRange(row, s.fieldFirst, row, s.fieldLast, true);
      break;
    default:  // 'F'
      if (what == 'T') ReadRange(row, column, kRows, kColumns, false);
      if (what == 'L') ReadRange(row, column, row, kColumns, true);
      if (what == 'C') ReadRange(row, column, row, s.fieldLast, true);
      break;
  }
}

// The braille display's routing key: the review position goes to the cell
// routed on the row shown, and the character there is heard.
void RouteReviewPosition() {
  ReviewState& s = Review();
  // When no route is pending, nothing changes and nothing is spoken.
  const std::optional<BrailleRoute> route = TakeBrailleRoute();
  if (!route) return;
  s.row = route->row;
  s.column = route->column;
  speech::SpeakChar(ReviewCharAt(s.row, s.column));
}

void ExtendedCommand(std::uint8_t code) {
  ReviewState& s = Review();
  switch (code) {
    case kBrailleRoutingCode:
      RouteReviewPosition();
      break;
    case 15:  // Shift+Tab: to just before the field
      FindField();
      // At a field starting at column 1, this gives -1, which KeepInBounds turns into column 1
      // with a beep.
      s.column = s.fieldFirst - 2;
      speech::PlayClick();
      break;
    case 59:  // F1: next word
      // With keys already queued under the speech engine, the word is neither spoken nor passed,
      // so only the end-of-row check runs.
      if (!(KeyWaiting() && UsingSpeechEngine())) ReadWord();
      if (s.column >= kColumns) {
        speech::PlayClick();
        GoToLineEnd();
      }
      break;
    case 63: Search(); break;
    case 64: GoToLineAndColumn(); break;
    case 71: s.column = 1; break;
    case 72:
      // The column resets to 1. At the top, this beeps and stays on row 1.
      --s.row;
      s.column = 1;
      if (s.row >= 1) {
        ReadLine();
      } else {
        speech::PlayBeep();
        s.row = 1;
      }
      break;
    case 73:
      s.row = 1;
      s.column = 1;
      ReadLine();
      break;
    case 75:
      // Speaks the cell being moved onto. At column 1 it beeps and goes to 0, which KeepInBounds
      // corrects.
      if (s.column > 1) {
        speech::SpeakChar(ReviewCharAt(s.row, s.column - 1));
      } else {
        speech::PlayBeep();
      }
      --s.column;
      break;
    case 77:
      // Speaks the current cell, then moves. The column can reach kColumns + 1 legitimately.
      speech::SpeakChar(ReviewCharAt(s.row, s.column));
      ++s.column;
      break;
    case 79: GoToLineEnd(); break;
    case 80:
      ++s.row;
      s.column = 1;
      speech::PlayClick();
      if (s.row <= kRows) {
        ReadLine();
      } else {
        speech::PlayBeep();
        s.row = kRows;
      }
      break;
    case 81:
      s.row = kRows;
      s.column = 1;
      ReadLine();
      break;
    case 94:
      FindField();
      ReadRange(s.row, s.fieldFirst, s.row, s.fieldLast, true);
      break;
    case 98: SearchAgain(); break;
    case 115: PreviousWordStart(); break;
    case 116: NextWordStart(); break;
    case 118: LetterOnScreen(true); break;
    case 132: LetterOnScreen(false); break;
    default: RefuseKey(); break;
  }
}

void PlainCommand(std::uint8_t key) {
  ReviewState& s = Review();
  switch (key) {
    // Esc does nothing here; the loop in ReviewScreen ends on it.
    case 27: break;
    case 32: ReadLine(); break;
    // Moves down a row without reading it.
    case 13:
      ++s.row;
      s.column = 1;
      speech::PlayClick();
      break;
    case 8: ExtendedCommand(75); break;
    case 9:
      // Shift+Tab arrives as a Tab typed with Shift held: the previous field.
      if (platform::IsKeyDown(platform::kVkShift)) {
        ExtendedCommand(15);
        break;
      }
      FindField();
      // Moves to two past the field end, skipping the cell after it. Past the row, it goes to the
      // line end.
      s.column = s.fieldLast + 2;
      if (s.column > kColumns) {
        GoToLineEnd();
      } else {
        speech::PlayClick();
      }
      break;
    case 3: CopyScreen(); break;
    case 11:
    // Both keys speak the row and column numbers.
    case 12: speech::SpeakText(std::to_string(s.row) + " " + std::to_string(s.column)); break;
    default:
      if (IsAsciiLetter(key)) {
        LetterCommand(key);
      } else {
        RefuseKey();
      }
      break;
  }
}

// Puts the review position back on the screen after a command.
void KeepInBounds() {
  // Column kColumns + 1 is allowed, but anything beyond goes back to kColumns. Each correction
  // beeps and drops queued keys, so held-down keys stop at the edge.
  ReviewState& s = Review();
  if (s.column < 1) {
    speech::PlayBeep();
    DiscardWaitingKeys();
    s.column = 1;
  }
  if (s.column > kColumns + 1) {
    speech::PlayBeep();
    DiscardWaitingKeys();
    s.column = kColumns;
  }
  if (s.row < 1) {
    speech::PlayBeep();
    DiscardWaitingKeys();
    s.row = 1;
  }
  if (s.row > kRows) {
    speech::PlayBeep();
    DiscardWaitingKeys();
    s.row = kRows;
  }
}

}  // namespace

// Digits, ASCII letters, and a fixed set of byte values above 127 count as word characters.
bool IsWordChar(std::uint8_t c) {
  if ((c >= '0' && c <= '9') || IsAsciiLetter(c)) return true;
  switch (c) {
    case 192: case 193: case 194: case 195: case 199: case 201: case 202: case 205:
    case 209: case 211: case 212: case 213: case 218: case 224: case 225: case 226:
    case 227: case 231: case 233: case 234: case 237: case 241: case 243: case 244:
    case 245: case 250:
      return true;
    default:
      return false;
  }
}

// Any character outside the listed consonants, including digits and accented bytes, makes the
// result false. Empty text gives true.
bool IsConsonantsOnly(const std::string& text) {
  constexpr std::string_view kConsonants = "BCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz";
  for (char c : text) {
    if (kConsonants.find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool IsFieldSeparator(std::uint8_t c) {
  // Four single byte codes and the range 176 to 223 count as separators.
  return c == 33 || c == 58 || c == 63 || c == 124 || (c >= 176 && c <= 223);
}

const std::string& ReviewSearchText() { return Review().searchText; }

void ResetScreenReviewForTests() { Review() = ReviewState{}; }

// Review starts at the text cursor. A key of 0 announces an extended code, read by a second
// GetKey. The position is bounded after every command, before the cursor is moved again.
void ReviewScreen() {
  ReviewState& s = Review();
  speech::PlayBeep();
  s.row = CursorRow();
  s.column = CursorColumn();
  const int savedRow = s.row;
  const int savedColumn = s.column;
  std::uint8_t key = 0;
  // Held for the whole loop and released when the function returns.
  const BrailleRoutingScope routing;
  do {
    // Keeping the real cursor on the review position is what SearchAgain reads through
    // CursorColumn.
    MoveCursor(s.column, s.row);
    SetBrailleFocus(s.row, s.column);
    key = GetKey();
    if (key == 0) {
      ExtendedCommand(GetKey());
    } else {
      PlainCommand(key);
    }
    KeepInBounds();
  } while (key != 27);
  ClearBrailleFocus();
  speech::PlayBeep();
  speech::PlayBeep();
  // Esc ends review and returns the cursor to where review began.
  MoveCursor(savedColumn, savedRow);
}

}  // namespace console
