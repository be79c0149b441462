// The tables of operations a backend fills in, one for each concern, the way
// a driver fills in one table for video and another for audio.
//
// The program reaches the machine only through the platform layer's headers,
// one for each concern: messages.h, window.h, sound.h, clipboard.h, clock.h,
// shell.h, trace.h and message_box.h forward to the installed backend's
// tables (platform.cpp); process.h, drive_c.h, files.h and profile_files.h
// are the same for every backend. Texts are code page 1252 bytes in
// std::string; paths are program paths ("c:\quiral\som\letras\_65.wav",
// "TALIRA.INI", "eventos.tpo", "/native").
//
// The core calls the backend; a backend never calls the core of the program.
// A backend fills in the tables it has: without a trace, a message box, a
// braille display or speech services, the core does without them.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/braille/braille_display.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/sound.h"
#include "platform/speech/speech_service.h"
#include "platform/trace_lines.h"
#include "platform/window.h"

namespace platform {

// The program's message queue and the keyboard's state.
class MessageTable {
 public:
  virtual ~MessageTable() = default;
  virtual bool PeekMessage(Message& out, PeekFilter filter) = 0;
  virtual void WaitMessage(WaitReason reason) = 0;
  virtual void PostMessage(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) = 0;
  virtual void PostQuit(int exitCode) = 0;
  virtual void DefaultHandling(const Message& msg) = 0;
  virtual void Sleep(unsigned milliseconds) = 0;
  // the wake timer (kMsgWakeTimer); a backend without one never wakes for it
  virtual void SetWakeTimer(std::uint64_t /*milliseconds*/) {}
  virtual void CancelWakeTimer() {}
  virtual bool IsKeyDown(int virtualKey) = 0;
  // False when no key can ever come (the window cannot be shown).
  virtual bool KeysCanArrive() { return true; }
};

// The console window itself: its place, its size, its title, its focus.
class WindowTable {
 public:
  virtual ~WindowTable() = default;
  virtual Rect WorkArea() = 0;
  virtual FrameMetrics GetFrameMetrics() = 0;
  virtual void CreateConsoleWindow(const std::string& title, int width, int height, bool maximised) = 0;
  virtual void DestroyConsoleWindow() = 0;
  virtual bool ConsoleWindowExists() = 0;
  virtual void SetWindowTitle(const std::string& title) = 0;
  virtual void EnableCloseCommand() = 0;
  virtual bool IsActiveWindow() = 0;
  virtual int WindowBottomOnScreen() = 0;
};

// The console's font.
class FontTable {
 public:
  virtual ~FontTable() = default;
  virtual bool CreateConsoleFont(const FontSpec& spec) = 0;
  virtual FontMetrics ConsoleFontMetrics() = 0;
  virtual void DeleteConsoleFont() = 0;
};

// Drawing on the client area, the repaint area, and the magnifier's image.
class PaintTable {
 public:
  virtual ~PaintTable() = default;
  virtual void DrawTextRun(int x, int y, std::string_view cells, Rgb foreground, Rgb background) = 0;
  virtual void FillRect(const Rect& rect, Rgb colour) = 0;
  virtual void ScrollPixelsUp(const Rect& area, int pixels) = 0;
  virtual void Invalidate(const std::optional<Rect>& rect, bool erase) = 0;
  virtual bool TakeInvalidRect(Rect& out) = 0;
  virtual void CaptureWindowImage(int width, int height) = 0;
  virtual void StretchWindowImage(const Rect& source, const Rect& target) = 0;
  virtual void ReleaseWindowImage() = 0;
};

// The paint message a queue gives once it holds nothing else: the window's
// repaint area, taken from the paint table. False without a window or with
// nothing to repaint.
bool TakePaintMessage(WindowTable& window, PaintTable& paint, Message& out);

// The caret.
class CaretTable {
 public:
  virtual ~CaretTable() = default;
  virtual void CreateCaret(int width, int height) = 0;
  virtual void SetCaretPos(int x, int y) = 0;
  virtual void ShowCaret() = 0;
  virtual void DestroyCaret() = 0;
};

// The wave device.
class WaveTable {
 public:
  virtual ~WaveTable() = default;
  virtual int WaveOpen(const WaveFormat& format) = 0;
  virtual int WavePrepare(WaveBlock* block) = 0;
  virtual int WaveUnprepare(WaveBlock* block) = 0;
  virtual int WaveWrite(WaveBlock* block) = 0;
  virtual void WaveReset() = 0;
  virtual void WaveClose() = 0;
  virtual bool WaveIsOpen() = 0;
  // Why no sound device could be opened (the sound library's cause, UTF-8),
  // once for each time it stops working; empty otherwise.
  virtual std::string TakeSoundProblem() { return {}; }
};

// The looping tone and the default beep.
class ToneTable {
 public:
  virtual ~ToneTable() = default;
  virtual void StartLoopingSound(std::span<const std::uint8_t> wav, int frequencyHz) = 0;
  virtual void StopLoopingSound() = 0;
  virtual void DefaultBeep() = 0;
};

class ClipboardTable {
 public:
  virtual ~ClipboardTable() = default;
  virtual bool SetClipboardText(const std::string& cp1252) = 0;
  virtual ClipboardRead GetClipboardText(std::string& out) = 0;
};

class ClockTable {
 public:
  virtual ~ClockTable() = default;
  virtual LocalTime Now() = 0;
};

class ShellTable {
 public:
  virtual ~ShellTable() = default;
  virtual void ShellOpen(const std::string& program, const std::string& parameter,
                         const std::string& workingFolder) = 0;
};

// Where the trace lines (trace_lines.h) go, and how they show the program's
// texts and files; a backend fills it in only while it traces.
class TraceTable {
 public:
  virtual ~TraceTable() = default;
  virtual TraceStyle LineStyle() { return PlainTraceStyle(); }
  virtual void TraceLine(const std::string& utf8Line) = 0;
};

// The modal message box.
class MessageBoxTable {
 public:
  virtual ~MessageBoxTable() = default;
  virtual void ShowMessageBox(std::string_view cp1252) = 0;
};

class BrailleTable {
 public:
  virtual ~BrailleTable() = default;
  virtual BrailleDisplay& Braille() = 0;
};

class SpeechTable {
 public:
  virtual ~SpeechTable() = default;
  virtual std::unique_ptr<SpeechService> OpenSpeechService(SpeechServiceKind kind) = 0;
  // the platform voice forms: their stand-in services unless the backend has the forms' own
  virtual std::unique_ptr<SpeechService> OpenPlatformVoice(PlatformVoiceForm form) {
    return OpenSpeechService(StandInServiceKind(form));
  }
};

// The tables of the installed backend; each stays valid while it is
// installed. The optional ones are trace, messageBox, braille and speech.
struct BackendTables {
  MessageTable* messages = nullptr;
  WindowTable* window = nullptr;
  FontTable* font = nullptr;
  PaintTable* paint = nullptr;
  CaretTable* caret = nullptr;
  WaveTable* wave = nullptr;
  ToneTable* tone = nullptr;
  ClipboardTable* clipboard = nullptr;
  ClockTable* clock = nullptr;
  ShellTable* shell = nullptr;
  TraceTable* trace = nullptr;
  MessageBoxTable* messageBox = nullptr;
  BrailleTable* braille = nullptr;
  SpeechTable* speech = nullptr;
};

// A backend: owns what its tables need and gives them once, when installed.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual BackendTables Tables() = 0;
};

// The tables an object implements itself (a backend that is one object).
template <class B>
BackendTables TablesOf(B& b) {
  BackendTables t;
  if constexpr (std::is_base_of_v<MessageTable, B>) t.messages = &b;
  if constexpr (std::is_base_of_v<WindowTable, B>) t.window = &b;
  if constexpr (std::is_base_of_v<FontTable, B>) t.font = &b;
  if constexpr (std::is_base_of_v<PaintTable, B>) t.paint = &b;
  if constexpr (std::is_base_of_v<CaretTable, B>) t.caret = &b;
  if constexpr (std::is_base_of_v<WaveTable, B>) t.wave = &b;
  if constexpr (std::is_base_of_v<ToneTable, B>) t.tone = &b;
  if constexpr (std::is_base_of_v<ClipboardTable, B>) t.clipboard = &b;
  if constexpr (std::is_base_of_v<ClockTable, B>) t.clock = &b;
  if constexpr (std::is_base_of_v<ShellTable, B>) t.shell = &b;
  if constexpr (std::is_base_of_v<TraceTable, B>) t.trace = &b;
  if constexpr (std::is_base_of_v<MessageBoxTable, B>) t.messageBox = &b;
  if constexpr (std::is_base_of_v<BrailleTable, B>) t.braille = &b;
  if constexpr (std::is_base_of_v<SpeechTable, B>) t.speech = &b;
  return t;
}

// Installs the backend every operation forwards to (replacing the previous
// one; nullptr removes it). Called once by main, and by each test fixture.
void InstallBackend(std::unique_ptr<Backend> backend);
bool HasBackend();
// The installed backend's tables (the program ends when none is installed).
const BackendTables& ActiveTables();

}  // namespace platform
