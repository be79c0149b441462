// Forwards the backend-specific operations to the installed backend's tables.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/backend.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/trace.h"

namespace platform {

namespace {

struct Installed {
  // Members are destroyed in reverse order, so the backend goes first and its destructor can still
  // reach the tables.
  BackendTables tables;  // declared first: still there while the backend goes at exit
  std::unique_ptr<Backend> backend;
};

Installed& Slot() {
  // Built on first use, so the slot exists even for calls made before any other static is set up.
  static Installed installed;
  return installed;
}

[[noreturn]] void Missing(const char* what) {
  std::fprintf(stderr, "tembrika: the platform backend has no %s\n", what);
  std::abort();
}

// Reads one table pointer from the active tables through a member pointer; e.g.
// Table(&BackendTables::caret, "caret") aborts with "has no caret" when the backend leaves that
// table null. Each forwarder below looks its table up again at every call, so a backend installed
// later is used from its next call on.
template <class T>
T& Table(T* BackendTables::*table, const char* what) {
  T* t = ActiveTables().*table;
  if (t == nullptr) Missing(what);
  return *t;
}

MessageTable& Messages() { return Table(&BackendTables::messages, "message queue"); }
WindowTable& Window() { return Table(&BackendTables::window, "window"); }
FontTable& Font() { return Table(&BackendTables::font, "font"); }
PaintTable& Paint() { return Table(&BackendTables::paint, "drawing"); }
CaretTable& Caret() { return Table(&BackendTables::caret, "caret"); }
WaveTable& Wave() { return Table(&BackendTables::wave, "wave device"); }
ToneTable& Tone() { return Table(&BackendTables::tone, "tone"); }
ClipboardTable& Clipboard() { return Table(&BackendTables::clipboard, "clipboard"); }
ClockTable& Clock() { return Table(&BackendTables::clock, "clock"); }
ShellTable& Shell() { return Table(&BackendTables::shell, "shell"); }

// The trace line, when the backend traces.
template <class MakeLine>
void Trace(MakeLine makeLine) {
  // makeLine runs only when the backend has a trace table, so no line is built otherwise; it
  // receives that table's line style.
  TraceTable* trace = ActiveTables().trace;
  if (trace != nullptr) trace->TraceLine(makeLine(trace->LineStyle()));
}

}  // namespace

void InstallBackend(std::unique_ptr<Backend> backend) {
  Installed& slot = Slot();
  // The new backend is the active one while the previous one is taken down.
  std::unique_ptr<Backend> previous = std::move(slot.backend);
  slot.backend = std::move(backend);
  slot.tables = slot.backend ? slot.backend->Tables() : BackendTables{};
  previous.reset();
}

// The only check of the slot that does not abort.
bool HasBackend() { return Slot().backend != nullptr; }

const BackendTables& ActiveTables() {
  // Every forwarder goes through here, so a call with no backend installed stops the program with
  // a message instead of returning empty tables.
  if (!Slot().backend) {
    std::fputs("tembrika: no platform backend installed\n", stderr);
    std::abort();
  }
  return Slot().tables;
}

bool PeekMessage(Message& out, PeekFilter filter) { return Messages().PeekMessage(out, filter); }
void WaitMessage(WaitReason reason) { Messages().WaitMessage(reason); }
void PostMessage(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) { Messages().PostMessage(id, a, b); }
void PostQuit(int exitCode) { Messages().PostQuit(exitCode); }
void DefaultHandling(const Message& msg) { Messages().DefaultHandling(msg); }
void Sleep(unsigned milliseconds) { Messages().Sleep(milliseconds); }
void SetWakeTimer(std::uint64_t milliseconds) { Messages().SetWakeTimer(milliseconds); }
void CancelWakeTimer() { Messages().CancelWakeTimer(); }
bool IsKeyDown(int virtualKey) { return Messages().IsKeyDown(virtualKey); }
bool KeysCanArrive() { return Messages().KeysCanArrive(); }

Rect WorkArea() { return Window().WorkArea(); }
FrameMetrics GetFrameMetrics() { return Window().GetFrameMetrics(); }
void CreateConsoleWindow(const std::string& title, int width, int height, bool maximised) { Window().CreateConsoleWindow(title, width, height, maximised); }
void DestroyConsoleWindow() { Window().DestroyConsoleWindow(); }
bool ConsoleWindowExists() { return Window().ConsoleWindowExists(); }
void SetWindowTitle(const std::string& title) { Window().SetWindowTitle(title); }
void EnableCloseCommand() { Window().EnableCloseCommand(); }
bool IsActiveWindow() { return Window().IsActiveWindow(); }
int WindowBottomOnScreen() { return Window().WindowBottomOnScreen(); }

bool CreateConsoleFont(const FontSpec& spec) { return Font().CreateConsoleFont(spec); }
FontMetrics ConsoleFontMetrics() { return Font().ConsoleFontMetrics(); }
void DeleteConsoleFont() { Font().DeleteConsoleFont(); }

void DrawTextRun(int x, int y, std::string_view cells, Rgb foreground, Rgb background) { Paint().DrawTextRun(x, y, cells, foreground, background); }
void FillRect(const Rect& rect, Rgb colour) { Paint().FillRect(rect, colour); }
void ScrollPixelsUp(const Rect& area, int pixels) { Paint().ScrollPixelsUp(area, pixels); }
void Invalidate(const std::optional<Rect>& rect, bool erase) { Paint().Invalidate(rect, erase); }
bool TakeInvalidRect(Rect& out) { return Paint().TakeInvalidRect(out); }

// Works on the tables it is given instead of the active ones; a paint message is made only when
// the window exists and an invalid area is pending.
bool TakePaintMessage(WindowTable& window, PaintTable& paint, Message& out) {
  Rect area;
  if (!window.ConsoleWindowExists() || !paint.TakeInvalidRect(area)) return false;
  // out is cleared first, so no field of an earlier message survives into the paint message.
  out = Message{};
  out.id = kMsgPaint;
  out.rect = area;
  return true;
}
void CaptureWindowImage(int width, int height) { Paint().CaptureWindowImage(width, height); }
void StretchWindowImage(const Rect& source, const Rect& target) { Paint().StretchWindowImage(source, target); }
void ReleaseWindowImage() { Paint().ReleaseWindowImage(); }

void CreateCaret(int width, int height) { Caret().CreateCaret(width, height); }
void SetCaretPos(int x, int y) { Caret().SetCaretPos(x, y); }
void ShowCaret() { Caret().ShowCaret(); }
void DestroyCaret() { Caret().DestroyCaret(); }

int WaveOpen(const WaveFormat& format) { return Wave().WaveOpen(format); }
int WavePrepare(WaveBlock* block) { return Wave().WavePrepare(block); }
int WaveUnprepare(WaveBlock* block) { return Wave().WaveUnprepare(block); }
int WaveWrite(WaveBlock* block) { return Wave().WaveWrite(block); }
void WaveReset() { Wave().WaveReset(); }
void WaveClose() { Wave().WaveClose(); }
bool WaveIsOpen() { return Wave().WaveIsOpen(); }
std::string TakeSoundProblem() { return Wave().TakeSoundProblem(); }

void StartLoopingSound(std::span<const std::uint8_t> wav, int frequencyHz) { Tone().StartLoopingSound(wav, frequencyHz); }
void StopLoopingSound() { Tone().StopLoopingSound(); }
void DefaultBeep() { Tone().DefaultBeep(); }

bool SetClipboardText(const std::string& cp1252) { return Clipboard().SetClipboardText(cp1252); }
ClipboardRead GetClipboardText(std::string& out) { return Clipboard().GetClipboardText(out); }
LocalTime Now() { return Clock().Now(); }
void ShellOpen(const std::string& program, const std::string& parameter, const std::string& workingFolder) { Shell().ShellOpen(program, parameter, workingFolder); }

void TraceWrite(std::string_view cp1252) {
  Trace([&](const TraceStyle& s) { return TraceWriteLine(s, cp1252); });
}
void TracePlay(const std::string& programPath, std::uint32_t dataBytes, const WaveFormat& format) {
  Trace([&](const TraceStyle& s) { return TracePlayLine(s, programPath, dataBytes, format); });
}
void TraceBuffer(std::uint32_t dataBytes, const WaveFormat& format) {
  // This line is built without the trace style.
  Trace([&](const TraceStyle&) { return TraceBufferLine(dataBytes, format); });
}
void TraceMissing(const std::string& programPath) {
  Trace([&](const TraceStyle& s) { return TraceMissingLine(s, programPath); });
}
void TraceEngine(const std::string& kind, std::string_view cp1252) {
  Trace([&](const TraceStyle& s) { return TraceEngineLine(s, kind, cp1252); });
}

// The braille display shows the box's text until the box is dismissed.
void ShowMessageBox(std::string_view cp1252) {
  BrailleDisplay& braille = Braille();
  braille.BeginMessage(cp1252);
  // messageBox may be null; BeginMessage and EndMessage then run back to back without a box in
  // between.
  if (MessageBoxTable* box = ActiveTables().messageBox) box->ShowMessageBox(cp1252);
  braille.EndMessage();
}

}  // namespace platform
