// The Windows backend: the program's message queue over the system's, the
// console window and its image, and the services around them.
#include "platform/win32/win32_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/repaint_area.h"
#include "platform/text_encoding.h"
#include "platform/trace_lines.h"
#include "platform/win32/native_messages.h"
#include "platform/win32/sapi_services.h"
#include "platform/win32/system_headers.h"
#include "platform/win32/wave_out_device.h"

namespace platform::win32 {

namespace {

const wchar_t kConsoleClass[] = L"TembrikaConsole";
const wchar_t kNoticeClass[] = L"TembrikaNotices";

COLORREF ColourOf(Rgb c) { return RGB(c.r, c.g, c.b); }

RECT NativeRect(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

class Win32Backend final : public Backend {
 public:
  Win32Backend();
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  // messages
  bool PeekMessage(Message& out, PeekFilter filter) override;
  void WaitMessage(WaitReason reason) override;
  void PostMessage(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
  void PostQuit(int exitCode) override;
  void DefaultHandling(const Message& msg) override;
  void Sleep(unsigned milliseconds) override { ::Sleep(milliseconds); }
  void SetWakeTimer(std::uint64_t milliseconds) override { wakeAt_ = ::GetTickCount64() + milliseconds; }
  void CancelWakeTimer() override { wakeAt_.reset(); }
  bool IsKeyDown(int virtualKey) override { return (::GetKeyState(virtualKey) & 0x8000) != 0; }

  // window
  Rect WorkArea() override;
  FrameMetrics GetFrameMetrics() override;
  bool CreateConsoleFont(const FontSpec& spec) override;
  FontMetrics ConsoleFontMetrics() override { return fontMetrics_; }
  void DeleteConsoleFont() override;
  void CreateConsoleWindow(const std::string& title, int width, int height, bool maximised) override;
  void DestroyConsoleWindow() override;
  bool ConsoleWindowExists() override { return window_ != nullptr; }
  void SetWindowTitle(const std::string& title) override;
  void EnableCloseCommand() override;
  bool IsActiveWindow() override { return window_ != nullptr && ::GetForegroundWindow() == window_; }
  int WindowBottomOnScreen() override;
  void DrawTextRun(int x, int y, std::string_view cells, Rgb foreground, Rgb background) override;
  void FillRect(const Rect& rect, Rgb colour) override;
  void ScrollPixelsUp(const Rect& area, int pixels) override;
  void Invalidate(const std::optional<Rect>& rect, bool erase) override;
  bool TakeInvalidRect(Rect& out) override;
  void CreateCaret(int width, int height) override;
  void SetCaretPos(int x, int y) override;
  void ShowCaret() override;
  void DestroyCaret() override;
  void CaptureWindowImage(int width, int height) override;
  void StretchWindowImage(const Rect& source, const Rect& target) override;
  void ReleaseWindowImage() override;
  void DefaultBeep() override { ::MessageBeep(MB_OK); }
  void ShowMessageBox(std::string_view cp1252) override {
    ::MessageBoxW(window_, WideOfCp1252(cp1252).c_str(), L"Tembrika", MB_OK | MB_ICONINFORMATION);
  }

  // sound
  int WaveOpen(const WaveFormat& format) override { return wave_->Open(format); }
  int WavePrepare(WaveBlock* block) override { return wave_->Prepare(block); }
  int WaveUnprepare(WaveBlock* block) override { return wave_->Unprepare(block); }
  int WaveWrite(WaveBlock* block) override { return wave_->Write(block); }
  void WaveReset() override { wave_->Reset(); }
  void WaveClose() override { wave_->Close(); }
  bool WaveIsOpen() override { return wave_->IsOpen(); }
  void StartLoopingSound(std::span<const std::uint8_t> wav, int frequencyHz) override;
  void StopLoopingSound() override;

  // clipboard, clock, shell
  bool SetClipboardText(const std::string& cp1252) override;
  ClipboardRead GetClipboardText(std::string& out) override;
  LocalTime Now() override;
  void ShellOpen(const std::string& program, const std::string& parameter,
                 const std::string& workingFolder) override;

  // log
  void TraceWrite(std::string_view cp1252) override;
  void TracePlay(const std::string& programPath, std::uint32_t dataBytes, const WaveFormat& format) override;
  void TraceBuffer(std::uint32_t dataBytes, const WaveFormat& format) override;
  void TraceMissing(const std::string& programPath) override;
  void TraceEngine(const std::string& kind, std::string_view cp1252) override;

  // the platform's own voices
  std::unique_ptr<SpeechService> OpenPlatformVoice(PlatformVoiceForm form) override;

  LRESULT ConsoleProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT NoticeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Queue(std::uint32_t id, std::uintptr_t a = 0, std::uintptr_t b = 0, bool toThread = false);
  // Moves every message the system holds for this thread into the program's queue.
  void Pump();
  bool EnsureImage(int width, int height);
  void ShowOnWindow(const Rect& area);
  HFONT FontInUse() const;
  void MeasureFont();
  Rect ClientRect() const;
  void Trace(const std::string& line);

  DWORD threadId_ = ::GetCurrentThreadId();
  std::optional<ULONGLONG> wakeAt_;  // tick count at which kMsgWakeTimer is queued
  HINSTANCE instance_ = ::GetModuleHandleW(nullptr);
  HWND notices_ = nullptr;  // message-only window: posted messages, wave and timer notices
  HWND window_ = nullptr;
  std::deque<Message> queue_;
  wchar_t highSurrogate_ = 0;  // the first half of a character typed as two

  HDC imageDc_ = nullptr;   // the window's image (memory DC), also used to measure the font
  HBITMAP image_ = nullptr;
  HGDIOBJ originalBitmap_ = nullptr;
  int imageWidth_ = 0, imageHeight_ = 0;
  HDC captureDc_ = nullptr;
  HBITMAP capture_ = nullptr;
  HGDIOBJ captureOriginal_ = nullptr;

  HFONT font_ = nullptr;
  FontMetrics fontMetrics_;

  RepaintArea repaint_;
  int maxWidth_ = 0, maxHeight_ = 0;

  bool caretExists_ = false;
  int caretWidth_ = 1, caretHeight_ = 1, caretX_ = 0, caretY_ = 0;
  bool caretShown_ = false;

  std::unique_ptr<WaveOutDevice> wave_;
  std::vector<std::uint8_t> loopingWav_;
  bool trace_ = TraceRequested();
};

Win32Backend* g_backend = nullptr;  // the window procedures' way back to the backend

LRESULT CALLBACK ConsoleWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_backend != nullptr) return g_backend->ConsoleProc(hwnd, message, wParam, lParam);
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK NoticeWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_backend != nullptr) return g_backend->NoticeProc(hwnd, message, wParam, lParam);
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

Win32Backend::Win32Backend() {
  g_backend = this;
  WNDCLASSEXW notice{};
  notice.cbSize = sizeof(notice);
  notice.lpfnWndProc = NoticeWindowProcedure;
  notice.hInstance = instance_;
  notice.lpszClassName = kNoticeClass;
  ::RegisterClassExW(&notice);
  notices_ = ::CreateWindowExW(0, kNoticeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, nullptr);

  WNDCLASSEXW console{};
  console.cbSize = sizeof(console);
  console.style = CS_DBLCLKS;
  console.lpfnWndProc = ConsoleWindowProcedure;
  console.hInstance = instance_;
  console.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  console.hIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  console.hbrBackground = nullptr;  // the image covers the whole client area
  console.lpszClassName = kConsoleClass;
  ::RegisterClassExW(&console);

  imageDc_ = ::CreateCompatibleDC(nullptr);
  MeasureFont();
  wave_ = std::make_unique<WaveOutDevice>(notices_, [this](WaveBlock* block) {
    Queue(kMsgWaveDone, 0, reinterpret_cast<std::uintptr_t>(block));
  });
}

Win32Backend::~Win32Backend() {
  StopLoopingSound();
  wave_.reset();
  DestroyConsoleWindow();
  ReleaseWindowImage();
  if (image_ != nullptr) {
    ::SelectObject(imageDc_, originalBitmap_);
    ::DeleteObject(image_);
  }
  DeleteConsoleFont();
  ::DeleteDC(imageDc_);
  if (notices_ != nullptr) ::DestroyWindow(notices_);
  g_backend = nullptr;
}

// ------------------------------------------------------------ messages

void Win32Backend::Queue(std::uint32_t id, std::uintptr_t a, std::uintptr_t b, bool toThread) {
  Message m;
  m.id = id;
  m.a = a;
  m.b = b;
  m.toThread = toThread;
  queue_.push_back(m);
}

void Win32Backend::Pump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    std::uint32_t id = 0;
    if (msg.hwnd == nullptr) {
      // A message of the thread: the quit, or one posted before the notice window existed.
      if (ProgramMessageOf(msg.message, id)) Queue(id, msg.wParam, static_cast<std::uintptr_t>(msg.lParam), true);
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

bool Win32Backend::PeekMessage(Message& out, PeekFilter filter) {
  Pump();
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (filter == PeekFilter::ConsoleWindowOnly && it->toThread) continue;
    out = *it;
    queue_.erase(it);
    return true;
  }
  return TakePaintMessage(out);
}

void Win32Backend::WaitMessage(WaitReason) {
  for (;;) {
    Pump();
    const ULONGLONG now = ::GetTickCount64();
    if (wakeAt_ && now >= *wakeAt_) {
      wakeAt_.reset();
      Queue(kMsgWakeTimer);
    }
    if (!queue_.empty() || (repaint_.Pending() && window_ != nullptr)) return;
    // Wakes for anything that arrives, posted messages of other threads
    // included, or when the wake timer runs out.
    DWORD timeout = INFINITE;
    if (wakeAt_) timeout = static_cast<DWORD>(std::min<ULONGLONG>(*wakeAt_ - now, 0x7FFFFFFF));
    ::MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

// Callable from any thread: the system's queue carries the message to the
// program's thread.
void Win32Backend::PostMessage(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
  const UINT native = NativeMessageOf(id);
  if (notices_ != nullptr && ::PostMessageW(notices_, native, a, static_cast<LPARAM>(b))) return;
  ::PostThreadMessageW(threadId_, native, a, static_cast<LPARAM>(b));
}

void Win32Backend::PostQuit(int exitCode) {
  ::PostThreadMessageW(threadId_, NativeMessageOf(kMsgQuit), static_cast<WPARAM>(exitCode), 0);
}

void Win32Backend::DefaultHandling(const Message& msg) {
  if (msg.id == kMsgSysKeyDown && msg.a == static_cast<std::uintptr_t>(kVkF4)) {
    Queue(kMsgClose);  // Alt+F4 asks to close the window
  } else if (msg.id == kMsgClose) {
    DestroyConsoleWindow();
    PostQuit(0);
  }
}

LRESULT Win32Backend::NoticeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == MM_WOM_DONE) {
    wave_->OnNativeDone(reinterpret_cast<const void*>(lParam));
    return 0;
  }
  if (message == WM_TIMER && wave_->OnTimer(wParam)) return 0;
  std::uint32_t id = 0;
  if (ProgramMessageOf(message, id)) {
    Queue(id, wParam, static_cast<std::uintptr_t>(lParam));
    return 0;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT Win32Backend::ConsoleProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A window being made or going away tells the program nothing.
  if (hwnd != window_) return message == WM_ERASEBKGND ? 1 : ::DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_KEYDOWN:
      Queue(kMsgKeyDown, wParam);
      return 0;
    case WM_KEYUP:
      Queue(kMsgKeyUp, wParam);
      return 0;
    case WM_SYSKEYDOWN:
      Queue(kMsgSysKeyDown, wParam);
      return 0;
    case WM_SYSKEYUP:
      Queue(kMsgSysKeyUp, wParam);
      return 0;
    case WM_CHAR: {
      // UTF-16 from the system; a surrogate pair's halves are joined.
      const auto unit = static_cast<wchar_t>(wParam);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        highSurrogate_ = unit;
        return 0;
      }
      const bool pair = unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate_ != 0;
      const std::wstring text = pair ? std::wstring{highSurrogate_, unit} : std::wstring{unit};
      highSurrogate_ = 0;
      Queue(kMsgChar, static_cast<std::uint8_t>(Cp1252OfWide(text)[0]));
      return 0;
    }
    case WM_SYSCHAR:
      return 0;  // Alt with a letter types nothing (and rings no menu's bell)
    case WM_SETFOCUS:
      Queue(kMsgFocusGained);
      if (caretExists_) {
        ::CreateCaret(hwnd, nullptr, caretWidth_, caretHeight_);
        ::SetCaretPos(caretX_, caretY_);
        if (caretShown_) ::ShowCaret(hwnd);
      }
      return 0;
    case WM_KILLFOCUS:
      Queue(kMsgFocusLost);
      if (caretExists_) ::DestroyCaret();
      return 0;
    case WM_CLOSE:
      Queue(kMsgClose);
      return 0;
    case WM_MOUSEMOVE: {
      const auto x = static_cast<std::uintptr_t>(std::max(0, static_cast<int>(static_cast<short>(LOWORD(lParam)))));
      const auto y = static_cast<std::uintptr_t>(std::max(0, static_cast<int>(static_cast<short>(HIWORD(lParam)))));
      // Moves not yet taken are replaced by the latest, as the system does.
      if (!queue_.empty() && queue_.back().id == kMsgMouseMove) {
        queue_.back().a = x;
        queue_.back().b = y;
      } else {
        Queue(kMsgMouseMove, x, y);
      }
      return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      Queue(message == WM_RBUTTONDOWN ? kMsgRightButtonDown : kMsgRightButtonUp,
            static_cast<std::uintptr_t>(std::max(0, static_cast<int>(static_cast<short>(LOWORD(lParam))))),
            static_cast<std::uintptr_t>(std::max(0, static_cast<int>(static_cast<short>(HIWORD(lParam))))));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the image covers everything
    case WM_PAINT: {
      // The system's repaint shows the image again; the program's own
      // painting comes through its paint message.
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      const RECT& r = ps.rcPaint;
      ::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, imageDc_, r.left, r.top, SRCCOPY);
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE: {
      const Rect client = ClientRect();
      EnsureImage(client.right, client.bottom);
      Invalidate(std::nullopt, false);
      return 0;
    }
    case WM_GETMINMAXINFO: {
      // Never larger than the window was made (the grid of 80 x 25 cells).
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (maxWidth_ > 0 && maxHeight_ > 0) {
        info->ptMaxTrackSize.x = maxWidth_;
        info->ptMaxTrackSize.y = maxHeight_;
        info->ptMaxSize.x = maxWidth_;
        info->ptMaxSize.y = maxHeight_;
      }
      return 0;
    }
    case WM_DESTROY:
      return 0;
    default:
      break;
  }
  std::uint32_t id = 0;
  if (ProgramMessageOf(message, id)) {
    Queue(id, wParam, static_cast<std::uintptr_t>(lParam));
    return 0;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// ------------------------------------------------------------ window

Rect Win32Backend::WorkArea() {
  RECT r{0, 0, 1024, 734};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return {r.left, r.top, r.right, r.bottom};
}

FrameMetrics Win32Backend::GetFrameMetrics() {
  FrameMetrics f;
  f.frameWidth = ::GetSystemMetrics(SM_CXSIZEFRAME);
  f.frameHeight = ::GetSystemMetrics(SM_CYSIZEFRAME);
  f.captionHeight = ::GetSystemMetrics(SM_CYCAPTION);
  f.screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  f.screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  return f;
}

HFONT Win32Backend::FontInUse() const {
  return font_ != nullptr ? font_ : static_cast<HFONT>(::GetStockObject(ANSI_FIXED_FONT));
}

void Win32Backend::MeasureFont() {
  ::SelectObject(imageDc_, FontInUse());
  TEXTMETRICW tm{};
  if (!::GetTextMetricsW(imageDc_, &tm)) return;
  fontMetrics_.averageWidth = std::max<int>(1, tm.tmAveCharWidth);
  fontMetrics_.height = std::max<int>(1, tm.tmHeight);
  fontMetrics_.externalLeading = tm.tmExternalLeading;
  fontMetrics_.ascent = tm.tmAscent;
  fontMetrics_.overhang = tm.tmOverhang;
}

bool Win32Backend::CreateConsoleFont(const FontSpec& spec) {
  DeleteConsoleFont();
  const std::wstring face = WideOfCp1252(spec.face.substr(0, LF_FACESIZE - 1));
  font_ = ::CreateFontW(spec.height, spec.width, 0, 0, spec.weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                        face.empty() ? nullptr : face.c_str());
  MeasureFont();
  return font_ != nullptr;
}

void Win32Backend::DeleteConsoleFont() {
  if (font_ == nullptr) return;
  ::SelectObject(imageDc_, ::GetStockObject(ANSI_FIXED_FONT));
  ::DeleteObject(font_);
  font_ = nullptr;
  MeasureFont();
}

// The image grows to at least width x height (black), keeping what it shows.
bool Win32Backend::EnsureImage(int width, int height) {
  width = std::max(width, imageWidth_);
  height = std::max(height, imageHeight_);
  if (width <= 0 || height <= 0) return false;
  if (image_ != nullptr && width == imageWidth_ && height == imageHeight_) return true;
  HDC screen = ::GetDC(nullptr);
  HBITMAP grown = ::CreateCompatibleBitmap(screen, width, height);
  ::ReleaseDC(nullptr, screen);
  if (grown == nullptr) return false;
  HDC copyDc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ copyOriginal = ::SelectObject(copyDc, grown);
  RECT all{0, 0, width, height};
  ::FillRect(copyDc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  if (image_ != nullptr) ::BitBlt(copyDc, 0, 0, imageWidth_, imageHeight_, imageDc_, 0, 0, SRCCOPY);
  ::SelectObject(copyDc, copyOriginal);
  ::DeleteDC(copyDc);
  HGDIOBJ previous = ::SelectObject(imageDc_, grown);
  if (image_ == nullptr) {
    originalBitmap_ = previous;
  } else {
    ::DeleteObject(image_);
  }
  image_ = grown;
  imageWidth_ = width;
  imageHeight_ = height;
  return true;
}

void Win32Backend::CreateConsoleWindow(const std::string& title, int width, int height, bool maximised) {
  DestroyConsoleWindow();
  const FrameMetrics screen = GetFrameMetrics();
  width = std::clamp(width, 1, std::max(1, screen.screenWidth));
  height = std::clamp(height, 1, std::max(1, screen.screenHeight));
  maxWidth_ = width;
  maxHeight_ = height;
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  if (maximised) {
    const Rect work = WorkArea();
    x = work.left;
    y = work.top;
    width = std::min(width, work.right - work.left);
    height = std::min(height, work.bottom - work.top);
  }
  const std::wstring caption = WideOfCp1252(title);
  window_ = ::CreateWindowExW(0, kConsoleClass, caption.c_str(), WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr,
                              nullptr, instance_, nullptr);
  if (window_ == nullptr) {
    std::fprintf(stderr, "tembrika: the console window cannot be created (error %lu)\n", ::GetLastError());
    ExitProcess(1);
  }
  const Rect client = ClientRect();
  EnsureImage(client.right, client.bottom);
  RECT all{0, 0, imageWidth_, imageHeight_};
  ::FillRect(imageDc_, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::SetForegroundWindow(window_);
  ::SetFocus(window_);
  repaint_.Clear();
  Invalidate(std::nullopt, false);
}

void Win32Backend::DestroyConsoleWindow() {
  if (window_ == nullptr) return;
  HWND going = window_;
  window_ = nullptr;
  caretExists_ = caretShown_ = false;
  repaint_.Clear();
  ::DestroyWindow(going);
}

void Win32Backend::SetWindowTitle(const std::string& title) {
  if (window_ != nullptr) ::SetWindowTextW(window_, WideOfCp1252(title).c_str());
}

void Win32Backend::EnableCloseCommand() {
  if (window_ != nullptr) ::EnableMenuItem(::GetSystemMenu(window_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
}

int Win32Backend::WindowBottomOnScreen() {
  RECT r{};
  if (window_ == nullptr || !::GetWindowRect(window_, &r)) return 0;
  return r.bottom;
}

Rect Win32Backend::ClientRect() const {
  RECT r{};
  if (window_ == nullptr || !::GetClientRect(window_, &r)) return {};
  return {r.left, r.top, r.right, r.bottom};
}

// The changed part of the image goes to the window at the system's next repaint.
void Win32Backend::ShowOnWindow(const Rect& area) {
  if (window_ == nullptr) return;
  const RECT r = NativeRect(area);
  ::InvalidateRect(window_, &r, FALSE);
}

// Each byte is one cell of the font's average width, whatever the glyph's own width.
void Win32Backend::DrawTextRun(int x, int y, std::string_view cells, Rgb foreground, Rgb background) {
  if (image_ == nullptr || cells.empty()) return;
  const int cell = fontMetrics_.averageWidth;
  const int height = fontMetrics_.height + fontMetrics_.externalLeading;
  const std::wstring text = WideOfCp1252(cells);
  std::vector<INT> advances(text.size(), cell);
  const RECT box{x, y, x + cell * static_cast<int>(cells.size()), y + height};
  ::SelectObject(imageDc_, FontInUse());
  ::SetTextColor(imageDc_, ColourOf(foreground));
  ::SetBkColor(imageDc_, ColourOf(background));
  ::SetBkMode(imageDc_, OPAQUE);
  ::SetTextAlign(imageDc_, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  ::ExtTextOutW(imageDc_, x, y, ETO_OPAQUE | ETO_CLIPPED, &box, text.c_str(), static_cast<UINT>(text.size()),
                advances.data());
  ShowOnWindow({box.left, box.top, box.right, box.bottom});
}

void Win32Backend::FillRect(const Rect& rect, Rgb colour) {
  if (image_ == nullptr) return;
  const RECT r = NativeRect(rect);
  HBRUSH brush = ::CreateSolidBrush(ColourOf(colour));
  ::FillRect(imageDc_, &r, brush);
  ::DeleteObject(brush);
  ShowOnWindow(rect);
}

// The area's pixels move up; the strip it leaves behind keeps its pixels.
void Win32Backend::ScrollPixelsUp(const Rect& area, int pixels) {
  if (image_ == nullptr || pixels <= 0) return;
  const Rect a{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, imageWidth_),
               std::min(area.bottom, imageHeight_)};
  if (a.right <= a.left || a.bottom <= a.top) return;
  const int top = std::max(a.top, pixels);  // rows that land above the image are lost
  if (top >= a.bottom) return;
  ::BitBlt(imageDc_, a.left, top - pixels, a.right - a.left, a.bottom - top, imageDc_, a.left, top, SRCCOPY);
  ShowOnWindow({a.left, top - pixels, a.right, a.bottom - pixels});
}

void Win32Backend::Invalidate(const std::optional<Rect>& rect, bool erase) {
  if (window_ == nullptr) return;
  const Rect client = ClientRect();
  repaint_.Add(rect.value_or(client), client, erase);
}

bool Win32Backend::TakeInvalidRect(Rect& out) {
  bool erase = false;
  if (!repaint_.Take(out, erase)) return false;
  // Erasing paints the window's background (black) under the coming paint.
  if (erase) FillRect(out, Rgb{});
  return true;
}

// The system's caret belongs to the window with the focus; the backend keeps
// its shape and place so that it comes back with the focus.
void Win32Backend::CreateCaret(int width, int height) {
  caretExists_ = true;
  caretShown_ = false;
  caretWidth_ = std::max(width, 1);
  caretHeight_ = std::max(height, 1);
  if (window_ != nullptr && ::GetFocus() == window_) ::CreateCaret(window_, nullptr, caretWidth_, caretHeight_);
}

void Win32Backend::SetCaretPos(int x, int y) {
  caretX_ = x;
  caretY_ = y;
  if (caretExists_) ::SetCaretPos(x, y);
}

void Win32Backend::ShowCaret() {
  if (!caretExists_) return;
  caretShown_ = true;
  if (window_ != nullptr) ::ShowCaret(window_);
}

void Win32Backend::DestroyCaret() {
  if (caretExists_) ::DestroyCaret();
  caretExists_ = false;
  caretShown_ = false;
}

void Win32Backend::CaptureWindowImage(int width, int height) {
  ReleaseWindowImage();
  if (image_ == nullptr || width <= 0 || height <= 0) return;
  HDC screen = ::GetDC(nullptr);
  capture_ = ::CreateCompatibleBitmap(screen, width, height);
  ::ReleaseDC(nullptr, screen);
  if (capture_ == nullptr) return;
  captureDc_ = ::CreateCompatibleDC(nullptr);
  captureOriginal_ = ::SelectObject(captureDc_, capture_);
  RECT all{0, 0, width, height};
  ::FillRect(captureDc_, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  ::BitBlt(captureDc_, 0, 0, std::min(width, imageWidth_), std::min(height, imageHeight_), imageDc_, 0, 0, SRCCOPY);
}

void Win32Backend::StretchWindowImage(const Rect& source, const Rect& target) {
  if (image_ == nullptr || captureDc_ == nullptr) return;
  if (source.right <= source.left || source.bottom <= source.top) return;
  if (target.right <= target.left || target.bottom <= target.top) return;
  ::SetStretchBltMode(imageDc_, COLORONCOLOR);
  ::StretchBlt(imageDc_, target.left, target.top, target.right - target.left, target.bottom - target.top, captureDc_,
               source.left, source.top, source.right - source.left, source.bottom - source.top, SRCCOPY);
  ShowOnWindow(target);
}

void Win32Backend::ReleaseWindowImage() {
  if (captureDc_ == nullptr) return;
  ::SelectObject(captureDc_, captureOriginal_);
  ::DeleteObject(capture_);
  ::DeleteDC(captureDc_);
  captureDc_ = nullptr;
  capture_ = nullptr;
}

// ------------------------------------------------------------ sound

// The whole WAV image plays from memory, again and again, until stopped.
void Win32Backend::StartLoopingSound(std::span<const std::uint8_t> wav, int) {
  StopLoopingSound();
  loopingWav_.assign(wav.begin(), wav.end());
  if (loopingWav_.empty()) return;
  ::PlaySoundW(reinterpret_cast<LPCWSTR>(loopingWav_.data()), nullptr, SND_MEMORY | SND_ASYNC | SND_LOOP | SND_NODEFAULT);
}

void Win32Backend::StopLoopingSound() {
  if (loopingWav_.empty()) return;
  ::PlaySoundW(nullptr, nullptr, 0);
  loopingWav_.clear();
}

// ------------------------------------------------------------ clipboard, clock, shell

bool Win32Backend::SetClipboardText(const std::string& cp1252) {
  const std::wstring text = WideOfCp1252(cp1252);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (memory == nullptr) return false;
  auto* to = static_cast<wchar_t*>(::GlobalLock(memory));
  std::copy(text.begin(), text.end(), to);
  to[text.size()] = L'\0';
  ::GlobalUnlock(memory);
  if (!::OpenClipboard(window_ != nullptr ? window_ : notices_)) {
    ::GlobalFree(memory);
    return false;
  }
  ::EmptyClipboard();
  const bool set = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  ::CloseClipboard();
  if (!set) ::GlobalFree(memory);
  return set;
}

ClipboardRead Win32Backend::GetClipboardText(std::string& out) {
  if (!::OpenClipboard(window_ != nullptr ? window_ : notices_)) return ClipboardRead::Unavailable;
  ClipboardRead result = ClipboardRead::NoText;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT); data != nullptr) {
    if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(data)); text != nullptr) {
      const std::string converted = Cp1252OfWide(text);
      ::GlobalUnlock(data);
      if (!converted.empty()) {
        out = converted;
        result = ClipboardRead::Text;
      }
    }
  }
  ::CloseClipboard();
  return result;
}

LocalTime Win32Backend::Now() {
  SYSTEMTIME st{};
  ::GetLocalTime(&st);
  LocalTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.dayOfWeek = st.wDayOfWeek;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = std::min<int>(st.wSecond, 59);
  t.millisecond = st.wMilliseconds;
  return t;
}

// The shell's "open": a document or address by itself, or a program with the
// parameter as its one argument. Never through a command interpreter.
void Win32Backend::ShellOpen(const std::string& program, const std::string& parameter,
                             const std::string& workingFolder) {
  const bool hasProgram = !program.empty();
  const std::string& target = hasProgram ? program : parameter;
  if (target.empty()) return;
  const bool isPath = target.find_first_of("\\/:") != std::string::npos && target.find("://") == std::string::npos;
  const std::wstring file = isPath ? WideOfUtf8(NativePath(target)) : WideOfCp1252(target);
  const std::wstring arguments = hasProgram && !parameter.empty() ? QuoteArgument(WideOfCp1252(parameter)) : L"";
  const std::wstring folder = workingFolder.empty() ? L"" : WideOfUtf8(NativePath(workingFolder));
  const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(window_, L"open", file.c_str(),
                                                                arguments.empty() ? nullptr : arguments.c_str(),
                                                                folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL));
  if (result <= 32) std::fprintf(stderr, "tembrika: cannot open \"%s\" (%d)\n", Cp1252ToUtf8(target).c_str(), static_cast<int>(result));
  Trace(TraceOpenLine(program, parameter));
}

// ------------------------------------------------------------ log

void Win32Backend::Trace(const std::string& line) {
  if (trace_) std::fprintf(stderr, "%s\n", line.c_str());
}

void Win32Backend::TraceWrite(std::string_view cp1252) {
  if (trace_) Trace(TraceWriteLine(cp1252));
}

void Win32Backend::TracePlay(const std::string& programPath, std::uint32_t dataBytes, const WaveFormat& f) {
  if (trace_) Trace(TracePlayLine(programPath, dataBytes, f));
}

void Win32Backend::TraceBuffer(std::uint32_t dataBytes, const WaveFormat& f) {
  if (trace_) Trace(TraceBufferLine(dataBytes, f));
}

void Win32Backend::TraceMissing(const std::string& programPath) {
  if (trace_) Trace(TraceMissingLine(programPath));
}

void Win32Backend::TraceEngine(const std::string& kind, std::string_view cp1252) {
  if (trace_) Trace(TraceEngineLine(kind, cp1252));
}

}  // namespace

std::unique_ptr<SpeechService> Win32Backend::OpenPlatformVoice(PlatformVoiceForm form) {
  VoiceOpening opened = form == PlatformVoiceForm::Sapi4 ? OpenSapi4Voice() : OpenSapi5Voice(form);
  if (!opened.service && trace_) {
    const char* name = form == PlatformVoiceForm::Sapi4 ? "4" : form == PlatformVoiceForm::Sapi5 ? "5" : "54";
    Trace(std::string("voice\t") + name + "\tunavailable: " + opened.failure);
  }
  return std::move(opened.service);
}

void Install() { InstallBackend(std::make_unique<Win32Backend>()); }

}  // namespace platform::win32
