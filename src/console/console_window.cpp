// The console window: its creation, size limits, window procedure, painting,
// caret, magnifier, and the ways the program ends through it.
#include <algorithm>

#include "console/console_internal.h"
#include "platform/text_encoding.h"

namespace console {
namespace detail {

namespace {

// The state that every function here works on, and what Window() hands to the other console files.
WindowState g_window;

int MagnifierFactor() {
  // A factor of 0 (an "AMPLIF" whose low three bits are 0) cannot divide:
  // it shows the image at its own size.
  const int factor = Settings().values.magnification;
  return factor <= 0 ? 1 : factor;
}

// Stretches a region 1/f of the window's size onto the whole window; a and b carry the pointer in
// their low 16 bits. Starting the region at x - x/f keeps the point under the pointer in place:
// with f 2, x 400 and an 800-pixel width, the source is 200..600 and x lands at (400 - 200) * 2 =
// 400.
void MagnifyAt(std::uintptr_t a, std::uintptr_t b) {
  const WindowState& w = g_window;
  const int f = MagnifierFactor();
  const int x = static_cast<int>(a & 0xFFFF);
  const int y = static_cast<int>(b & 0xFFFF);
  const int sx = std::max(0, x - x / f);
  const int sy = std::max(0, y - y / f);
  platform::StretchWindowImage({sx, sy, sx + w.windowWidth / f, sy + w.windowHeight / f},
                               {0, 0, w.windowWidth, w.windowHeight});
}

// The magnifier lasts while the right button is held: the press captures the window image once,
// moves stretch it again, and the release frees the capture and invalidates the window so the real
// text is painted. A repeated press or an unmatched release is ignored.
void HandleMagnifier(const platform::Message& msg) {
  WindowState& w = g_window;
  switch (msg.id) {
    case platform::kMsgRightButtonDown:
      if (w.magnifierActive) return;
      w.magnifierActive = true;
      platform::CaptureWindowImage(w.windowWidth, w.windowHeight);
      MagnifyAt(msg.a, msg.b);
      break;
    case platform::kMsgMouseMove:
      if (w.magnifierActive) MagnifyAt(msg.a, msg.b);
      break;
    case platform::kMsgRightButtonUp:
      if (!w.magnifierActive) return;
      w.magnifierActive = false;
      platform::ReleaseWindowImage();
      platform::Invalidate(std::nullopt, true);
      break;
    default:
      break;
  }
}

}  // namespace

WindowState& Window() { return g_window; }

std::string ConsoleTitle(std::string_view nativePath) {
  // Native paths are UTF-8; the title is cp1252 like every text of the program.
  std::string title = platform::Utf8ToCp1252(nativePath);
  if (title.size() > 79) title.resize(79);
  return title;
}

// Takes the cell size from the font and builds the window limits from it: at most 80 x 25 cells
// and no more than the screen, at least 16 columns by 4 rows, with the frame (and for heights the
// caption) added.
void HandleMinMaxInfo() {
  WindowState& w = g_window;
  const platform::FontMetrics font = platform::ConsoleFontMetrics();
  w.cellWidth = font.averageWidth;
  w.cellHeight = font.height + font.externalLeading;
  w.caretYOffset = font.ascent;
  const platform::FrameMetrics frame = platform::GetFrameMetrics();
  w.limits.maxWidth = std::min(kColumns * w.cellWidth, frame.screenWidth) + 2 * frame.frameWidth;
  w.limits.maxHeight =
      std::min(frame.captionHeight + kRows * w.cellHeight, frame.screenHeight) + 2 * frame.frameHeight;
  w.limits.minTrackWidth = 2 * frame.frameWidth + 16 * w.cellWidth;
  w.limits.minTrackHeight = 2 * frame.frameHeight + 4 * w.cellHeight + frame.captionHeight;
}

void HandleCreate() {
  g_window.created = true;
  ScreenState& s = Screen();
  // The text window starts as the whole grid, columns 0..79 and rows 0..24.
  s.window = {0, 0, kColumns - 1, kRows - 1};
  FillScreenBuffers();
}

// Blanks the grid, homes the cursor and posts a quit message with code 0.
void HandleDestroy() {
  ScreenState& s = Screen();
  s.chars.fill(' ');
  s.attrs.fill(0);
  s.cursorX = 0;
  s.cursorY = 0;
  platform::PostQuit(0);
  g_window.created = false;
}

void HandlePaint(const platform::Rect& area) {
  WindowState& w = g_window;
  if (!w.created) return;
  w.painting = true;
  // Cell sizes stay 0 until HandleMinMaxInfo runs; the floor of 1 keeps the divisions below
  // defined.
  const int cw = std::max(w.cellWidth, 1);
  const int ch = std::max(w.cellHeight, 1);
  // The dirty pixel rectangle becomes a cell range rounded outward: with 8-pixel cells, left 10
  // and right 20 give columns 1 and 2 (x2 is 3, exclusive).
  const int x1 = std::max(0, area.left / cw);
  const int x2 = std::min(kColumns, (area.right + cw - 1) / cw);
  const int y1 = std::max(0, area.top / ch);
  const int y2 = std::min(kRows, (area.bottom + ch - 1) / ch);
  const TextWindow& tw = Screen().window;
  // Columns and rows are passed relative to the text window's origin.
  for (int row = y1; row < y2; ++row) PaintRowCells(x1 - tw.left, x2 - tw.left, row - tw.top);
  w.painting = false;
}

void UpdateWindow() {
  platform::Rect area;
  if (platform::TakeInvalidRect(area)) HandlePaint(area);
}

// cursorX may be 80, which puts the 2-pixel caret just past the last column; it sits at the font's
// ascent below the top of the cell.
void ShowCaretAtCursor() {
  WindowState& w = g_window;
  const ScreenState& s = Screen();
  platform::CreateCaret(w.cellWidth, 2);
  platform::SetCaretPos((s.window.left + s.cursorX) * w.cellWidth,
                        (s.window.top + s.cursorY) * w.cellHeight + w.caretYOffset);
  platform::ShowCaret();
  w.caretShown = true;
}

void HideCaret() {
  if (!g_window.caretShown) return;
  platform::DestroyCaret();
  g_window.caretShown = false;
}

// Ends with code 255; the caret is removed only when it can be showing, that is while the focused
// window waits for a key.
void AbortProgram() {
  if (g_window.focused && g_window.reading) HideCaret();
  ConsoleExitHandler();
  platform::ExitProcess(255);
}

void ConsoleExitHandler(bool runTimeError) {
  WindowState& w = g_window;
  if (w.exitHandlerDone) return;  // runs once, as a link of the exit chain
  w.exitHandlerDone = true;
  // After a run-time error or without a window the handler only marks itself done. Otherwise
  // detaching the handler sends every later message, keys included, to default handling.
  if (!w.created || runTimeError) return;
  platform::SetWindowTitle("Programa terminado");
  platform::EnableCloseCommand();
  w.breakEnabled = false;
  w.handlerAttached = false;
}

}  // namespace detail

using namespace detail;

// Creates the window on first use; the settings are read first because they create the font whose
// metrics size the window.
void EnsureConsole() {
  WindowState& w = Window();
  if (w.created) return;
  ReadDisplaySettings();
  const platform::FontMetrics font = platform::ConsoleFontMetrics();
  const platform::FrameMetrics frame = platform::GetFrameMetrics();
  w.windowWidth = 2 * frame.frameWidth + kColumns * font.averageWidth;
  w.windowHeight = 2 * frame.frameHeight + kRows * (font.height + font.externalLeading) + frame.captionHeight;
  w.textXOffset = font.overhang;
  if (w.title.empty()) w.title = ConsoleTitle(platform::ExecutablePath());
  // A new window has the console's procedure and knows nothing of a wait
  // that a closed one may have left behind.
  w.handlerAttached = true;
  w.closing = false;
  w.focused = false;
  w.reading = false;
  w.caretShown = false;
  platform::CreateConsoleWindow(w.title, w.windowWidth, w.windowHeight, Settings().values.maximise);
  // What the platform would send while it creates the window, in its order.
  HandleMinMaxInfo();
  HandleCreate();
  UpdateWindow();
  // Applies the settings file's braille entry mode to the new window.
  SetBrailleMode(Settings().values.brailleMode);
}

// waveHookSet stays true even when an empty handler is given; the window procedure checks both
// before calling it.
void SetWaveDoneHook(WaveDoneHandler handler) {
  WindowState& w = Window();
  w.waveDone = std::move(handler);
  w.waveHookSet = true;
}

void SetSpeechNoticeHook(SpeechNoticeHandler handler) { Window().speechNotice = std::move(handler); }

void ConsoleWindowProc(const platform::Message& msg) {
  WindowState& w = Window();
  if (!w.handlerAttached) {
    platform::DefaultHandling(msg);
    return;
  }
  switch (msg.id) {
    case platform::kMsgFocusGained:
      w.focused = true;
      if (w.reading) ShowCaretAtCursor();
      break;
    case platform::kMsgFocusLost:
      if (w.reading) HideCaret();
      w.focused = false;
      ForgetBrailleChord();
      break;
    case platform::kMsgPaint:
      HandlePaint(msg.rect);
      break;
    case platform::kMsgClose:
      // A second close while the queue is being drained, or while the
      // program says what closing means, changes nothing.
      if (!w.closing) {
        int code = 0;
        if (w.windowClose) {
          w.closing = true;
          // A copy, so the handler may replace the hook while it runs; closing set meanwhile makes
          // a nested close message change nothing.
          const WindowCloseHandler handler = w.windowClose;
          code = handler();
          w.closing = false;
        }
        CloseConsole(code);
      }
      break;
    case platform::kMsgKeyDown:
      TranslateKeyDown(static_cast<std::uint8_t>(msg.a & 0xFF));
      break;
    case platform::kMsgSysKeyDown: {
      const auto vk = static_cast<std::uint8_t>(msg.a & 0xFF);
      // While break is enabled, system-key presses go to default handling, except Left and Right,
      // which reach the key translation like ordinary keys.
      if (w.breakEnabled && vk != platform::kVkLeft && vk != platform::kVkRight) {
        platform::DefaultHandling(msg);
      } else {
        TranslateKeyDown(vk);
      }
      break;
    }
    case platform::kMsgKeyUp:
      // A key release is consumed only in a braille entry mode, and only when the chord handler
      // takes it.
      if (Braille().mode == 0 || !BrailleChordUp(static_cast<std::uint8_t>(msg.a & 0xFF))) {
        platform::DefaultHandling(msg);
      }
      break;
    case platform::kMsgChar:
      QueueTypedChar(static_cast<std::uint8_t>(msg.a & 0xFF));
      break;
    case platform::kMsgMouseMove:
    case platform::kMsgRightButtonDown:
    case platform::kMsgRightButtonUp:
      HandleMagnifier(msg);
      break;
    case platform::kMsgWaveDone:
      if (w.waveHookSet && w.waveDone) {
        w.waveDone(msg.a, reinterpret_cast<platform::WaveBlock*>(msg.b));
      } else {
        platform::DefaultHandling(msg);
      }
      break;
    case platform::kMsgBrailleKey:
      HandleBrailleKey(msg.a, msg.b);
      break;
    case platform::kMsgBrailleChanged:
      HandleBrailleChanged();
      break;
    case platform::kMsgSpeechNotice:
      if (w.speechNotice) {
        // The handler may pump messages itself: it must not be replaced under it.
        const SpeechNoticeHandler handler = w.speechNotice;
        handler(msg.a, msg.b);
      }
      break;
    default:
      platform::DefaultHandling(msg);
      break;
  }
}

void SetWindowCloseHook(WindowCloseHandler handler) { Window().windowClose = std::move(handler); }

// Detaches the procedure before destroying the window, so messages sent during destruction get
// default handling; without a window it only runs the exit handler and exits.
void CloseConsole(int exitCode) {
  WindowState& w = Window();
  if (w.created) {
    w.closing = true;
    DrainQueue();
    if (w.fontExists) {
      platform::DeleteConsoleFont();
      w.fontExists = false;
    }
    w.handlerAttached = false;
    platform::DestroyConsoleWindow();
    w.created = false;
  }
  ConsoleExitHandler();
  platform::ExitProcess(exitCode);
}

}  // namespace console
