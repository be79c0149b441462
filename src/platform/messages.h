// The message queue of the program's thread (messages from the window, the
// keyboard, the wave device, other threads) and the keyboard's state.
#pragma once

#include <cstdint>

#include "platform/rect.h"

namespace platform {

// Message numbers. 957, 1123 and 2980 are the program's own numbers; the rest
// are ours.
enum MessageId : std::uint32_t {
  kMsgKeyDown = 1,       // a = virtual key
  kMsgKeyUp = 2,         // a = virtual key
  kMsgSysKeyDown = 3,    // a = virtual key (a key pressed with Alt, or F10)
  kMsgSysKeyUp = 4,      // a = virtual key
  kMsgChar = 5,          // a = character byte (cp1252)
  kMsgPaint = 6,         // rect = area to repaint, pixels
  kMsgFocusGained = 7,
  kMsgFocusLost = 8,
  kMsgClose = 9,         // the user asked to close the window
  kMsgQuit = 10,         // a = exit code; posted to the thread
  kMsgMouseMove = 11,    // a = x, b = y (client pixels)
  kMsgRightButtonDown = 12,
  kMsgRightButtonUp = 13,
  kMsgWaveDone = 957,    // b = the finished WaveBlock*
  kMsgSpeechStopped = 1123,
  kMsgEngineWake = 2980,
  kMsgSpeechNotice = 40,  // a = SpeechNotice, b = the text's number (speech/speech_service.h)
  kMsgWakeTimer = 41,      // the wake timer ran out (SetWakeTimer)
  kMsgBrailleKey = 42,     // a = BrailleKey, b = its value (braille/braille_display.h)
  kMsgBrailleChanged = 43, // the braille display's number of cells changed
};


struct Message {
  std::uint32_t id = 0;
  bool toThread = false;  // true for messages of the thread, not of the window
  std::uintptr_t a = 0;
  std::uintptr_t b = 0;
  Rect rect;
};

enum class PeekFilter { AnyMessage, ConsoleWindowOnly };

// Removes the next message without waiting; false when there is none.
bool PeekMessage(Message& out, PeekFilter filter = PeekFilter::AnyMessage);

// What the program is waiting for; the simulator delivers scripted keys by it.
enum class WaitReason { Anything, Key };

// Sleeps until a message can be taken (returns at once when one is queued).
void WaitMessage(WaitReason reason = WaitReason::Anything);

// Posts a message to the console window; callable from any thread.
void PostMessage(std::uint32_t id, std::uintptr_t a = 0, std::uintptr_t b = 0);

// Posts the quit message to the program's thread.
void PostQuit(int exitCode);

// The platform's default handling of a window message the console left alone
// (Alt+F4 closes the window, for instance).
void DefaultHandling(const Message& msg);

// Sleeps without dispatching; messages arriving meanwhile stay queued.
void Sleep(unsigned milliseconds);

// The program's one wake timer: kMsgWakeTimer is posted to the console window
// once, milliseconds from now, so that a message wait ends in time for timed
// work (an alarm). A new call replaces the pending one; Cancel forgets it.
void SetWakeTimer(std::uint64_t milliseconds);
void CancelWakeTimer();

// ---------------------------------------------------------------- keyboard
// Virtual keys, as the key translation tables number them.
enum VirtualKey : int {
  kVkCancel = 3,  // Ctrl+Break
  kVkBack = 8, kVkTab = 9, kVkReturn = 13,
  kVkShift = 16, kVkControl = 17, kVkMenu = 18,
  kVkEscape = 27, kVkSpace = 32,
  kVkPageUp = 33, kVkPageDown = 34, kVkEnd = 35, kVkHome = 36,
  kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40,
  kVkInsert = 45, kVkDelete = 46,
  kVk0 = 48, kVkA = 65,
  kVkF1 = 112, kVkF4 = 115, kVkF10 = 121, kVkF12 = 123,
};

// The current state of a key (Shift, Ctrl, Alt are what the program asks).
bool IsKeyDown(int virtualKey);

// False when no key can ever come: nothing may wait for one.
bool KeysCanArrive();

}  // namespace platform
