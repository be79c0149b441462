// The Windows backend's object: it fills in the tables, each in a file of its
// own (messages.cpp, window.cpp, painting.cpp, caret.cpp, sound.cpp,
// clipboard.cpp, clock.cpp, shell.cpp), around the state they share: the
// thread's message queue, the console window and its image, the wave device.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/repaint_area.h"
#include "platform/trace_lines.h"
#include "platform/win32/native_messages.h"
#include "platform/win32/system_headers.h"
#include "platform/win32/wave_out_device.h"

namespace platform::win32 {

inline constexpr wchar_t kConsoleClass[] = L"TembrikaConsole";
inline constexpr wchar_t kNoticeClass[] = L"TembrikaNotices";

inline COLORREF ColourOf(Rgb c) { return RGB(c.r, c.g, c.b); }

inline RECT NativeRect(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

class Win32Backend final : public Backend,
                           public MessageTable,
                           public WindowTable,
                           public FontTable,
                           public PaintTable,
                           public CaretTable,
                           public WaveTable,
                           public ToneTable,
                           public ClipboardTable,
                           public ClockTable,
                           public ShellTable,
                           public TraceTable,
                           public MessageBoxTable,
                           public SpeechTable {
 public:
  Win32Backend();
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  BackendTables Tables() override;

  // messages (messages.cpp)
  bool PeekMessage(Message& out, PeekFilter filter) override;
  void WaitMessage(WaitReason reason) override;
  void PostMessage(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
  void PostQuit(int exitCode) override;
  void DefaultHandling(const Message& msg) override;
  void Sleep(unsigned milliseconds) override { ::Sleep(milliseconds); }
  void SetWakeTimer(std::uint64_t milliseconds) override { wakeAt_ = ::GetTickCount64() + milliseconds; }
  void CancelWakeTimer() override { wakeAt_.reset(); }
  bool IsKeyDown(int virtualKey) override { return (::GetKeyState(virtualKey) & 0x8000) != 0; }

  // window (window.cpp)
  Rect WorkArea() override;
  FrameMetrics GetFrameMetrics() override;
  void CreateConsoleWindow(const std::string& title, int width, int height, bool maximised) override;
  void DestroyConsoleWindow() override;
  bool ConsoleWindowExists() override { return window_ != nullptr; }
  void SetWindowTitle(const std::string& title) override;
  void EnableCloseCommand() override;
  bool IsActiveWindow() override { return window_ != nullptr && ::GetForegroundWindow() == window_; }
  int WindowBottomOnScreen() override;

  // font and painting on the window's image (painting.cpp)
  bool CreateConsoleFont(const FontSpec& spec) override;
  FontMetrics ConsoleFontMetrics() override { return fontMetrics_; }
  void DeleteConsoleFont() override;
  void DrawTextRun(int x, int y, std::string_view cells, Rgb foreground, Rgb background) override;
  void FillRect(const Rect& rect, Rgb colour) override;
  void ScrollPixelsUp(const Rect& area, int pixels) override;
  void Invalidate(const std::optional<Rect>& rect, bool erase) override;
  bool TakeInvalidRect(Rect& out) override;
  void CaptureWindowImage(int width, int height) override;
  void StretchWindowImage(const Rect& source, const Rect& target) override;
  void ReleaseWindowImage() override;

  // caret (caret.cpp)
  void CreateCaret(int width, int height) override;
  void SetCaretPos(int x, int y) override;
  void ShowCaret() override;
  void DestroyCaret() override;

  // wave device (wave_out_device.h), tone and beep (sound.cpp)
  int WaveOpen(const WaveFormat& format) override { return wave_->Open(format); }
  int WavePrepare(WaveBlock* block) override { return wave_->Prepare(block); }
  int WaveUnprepare(WaveBlock* block) override { return wave_->Unprepare(block); }
  int WaveWrite(WaveBlock* block) override { return wave_->Write(block); }
  void WaveReset() override { wave_->Reset(); }
  void WaveClose() override { wave_->Close(); }
  bool WaveIsOpen() override { return wave_->IsOpen(); }
  void StartLoopingSound(std::span<const std::uint8_t> wav, int frequencyHz) override;
  void StopLoopingSound() override;
  void DefaultBeep() override { ::MessageBeep(MB_OK); }

  // clipboard (clipboard.cpp), clock (clock.cpp), shell (shell.cpp)
  bool SetClipboardText(const std::string& cp1252) override;
  ClipboardRead GetClipboardText(std::string& out) override;
  LocalTime Now() override;
  void ShellOpen(const std::string& program, const std::string& parameter,
                 const std::string& workingFolder) override;

  // trace lines: to standard error, filled in only with TEMBRIKA_TRACE=1
  void TraceLine(const std::string& utf8Line) override { std::fprintf(stderr, "%s\n", utf8Line.c_str()); }

  void ShowMessageBox(std::string_view cp1252) override {
    ::MessageBoxW(window_, WideOfCp1252(cp1252).c_str(), L"Tembrika", MB_OK | MB_ICONINFORMATION);
  }

  // the platform's own voices (no other speech services)
  std::unique_ptr<SpeechService> OpenSpeechService(SpeechServiceKind) override { return nullptr; }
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

}  // namespace platform::win32
