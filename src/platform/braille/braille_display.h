// The platform's braille display: one line of cells that shows text with a
// cursor, and the display's own keys. brltty's display through BrlAPI behind
// the real window, a virtual display in the simulator, none on Windows.
//
// What the display reports comes back only as messages on the program's
// thread: kMsgBrailleKey (a = BrailleKey, b = its value) for a key, and
// kMsgBrailleChanged when the number of cells the program may write changes
// (a display came or went, the window gained or lost it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum BrailleKey : std::uintptr_t {
  kBrailleKeyPanLeft = 1,   // the window moves one display width to the left
  kBrailleKeyPanRight = 2,  // ... to the right
  kBrailleKeyRoute = 3,     // b = the routing key's cell, 0 for the leftmost
  kBrailleKeyType = 4,      // b = a cp1252 character typed on the display's keyboard
                            //     (8 Backspace, 9 Tab, 13 Enter, 27 Esc among them)
  kBrailleKeyLineUp = 5,    // the window moves to the line above
  kBrailleKeyLineDown = 6,  // ... to the line below
};

class BrailleDisplay {
 public:
  virtual ~BrailleDisplay() = default;
  // The cells the program writes to now; 0 while it has no display.
  virtual int Cells() = 0;
  // Shows one line: text (cp1252; cut or padded with blanks to Cells()) and
  // the cursor's cell (0-based), or -1 for no cursor.
  virtual void Show(std::string_view cp1252, int cursor) = 0;
  // A modal message box's text: shown from BeginMessage until EndMessage,
  // which brings back the last line shown. While it is up the display pans
  // the text itself (the program's thread waits in the box meanwhile).
  virtual void BeginMessage(std::string_view cp1252) = 0;
  virtual void EndMessage() = 0;
};

// The installed backend's display.
BrailleDisplay& Braille();

// A display that is never there (Cells() is 0, nothing is shown).
BrailleDisplay& NoBrailleDisplay();

// One window of a message's text for a display of cells cells, starting at
// start: control characters become blanks.
std::string BrailleMessageWindow(std::string_view cp1252, int start, int cells);
// Where a panning key moves a message's window (the same start at either end).
int PanBrailleMessage(std::string_view cp1252, int start, int cells, bool right);

}  // namespace platform
