// The Windows backend: the window classes and procedures, the backend's start
// and end, the tables it fills in (see win32_backend_internal.h) and the
// platform's own voices.
#include "platform/win32/win32_backend.h"

#include <memory>
#include <string>

#include "platform/win32/sapi_services.h"
#include "platform/win32/win32_backend_internal.h"

namespace platform::win32 {

namespace {

// The constructor sets this before any window exists, and the destructor clears it last; a message
// that arrives while it is null gets default handling.
Win32Backend* g_backend = nullptr;  // the window procedures' way back to the backend

LRESULT CALLBACK ConsoleWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_backend != nullptr) return g_backend->ConsoleProc(hwnd, message, wParam, lParam);
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK NoticeWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_backend != nullptr) return g_backend->NoticeProc(hwnd, message, wParam, lParam);
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// The order here matters. g_backend is set first so that the messages CreateWindowExW sends
// already reach NoticeProc, and the notice window exists before the wave device, which is handed
// it as its timer and notice target.
Win32Backend::Win32Backend() {
  g_backend = this;
  WNDCLASSEXW notice{};
  notice.cbSize = sizeof(notice);
  notice.lpfnWndProc = NoticeWindowProcedure;
  notice.hInstance = instance_;
  notice.lpszClassName = kNoticeClass;
  ::RegisterClassExW(&notice);
  // HWND_MESSAGE makes this window message-only: it is never shown, and it only receives posted
  // messages and timers.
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
  // Each block the device returns is queued as kMsgWaveDone, with the block pointer as its second
  // value.
  wave_ = std::make_unique<WaveOutDevice>(notices_, [this](WaveBlock* block) {
    Queue(kMsgWaveDone, 0, reinterpret_cast<std::uintptr_t>(block));
  });
}

// Teardown undoes the constructor. The wave device goes while the notice window still exists,
// because its destructor kills timers on that window. The bitmap is deselected before it is
// deleted.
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

BackendTables Win32Backend::Tables() {
  BackendTables tables = TablesOf(*this);
  if (!trace_) tables.trace = nullptr;  // the trace lines are written only when asked for
  return tables;
}

std::unique_ptr<SpeechService> Win32Backend::OpenPlatformVoice(PlatformVoiceForm form) {
  // Sapi4 goes to the SAPI 4 opener; every other form goes to the SAPI 5 opener. A form that is
  // neither Sapi4 nor Sapi5 is traced as "54".
  VoiceOpening opened = form == PlatformVoiceForm::Sapi4 ? OpenSapi4Voice() : OpenSapi5Voice(form);
  if (!opened.service && trace_) {
    const char* name = form == PlatformVoiceForm::Sapi4 ? "4" : form == PlatformVoiceForm::Sapi5 ? "5" : "54";
    TraceLine(std::string("voice\t") + name + "\tunavailable: " + opened.failure);
  }
  return std::move(opened.service);
}

void Install() { InstallBackend(std::make_unique<Win32Backend>()); }

}  // namespace platform::win32
