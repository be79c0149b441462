// The console window: its place on the screen, its creation, its title.

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/process.h"
#include "platform/win32/win32_backend_internal.h"

namespace platform::win32 {

Rect Win32Backend::WorkArea() {
  // r starts with a fixed rectangle, which is returned as it is if the system call does not fill
  // it in.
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

void Win32Backend::CreateConsoleWindow(const std::string& title, int width, int height, bool maximised) {
  DestroyConsoleWindow();
  const FrameMetrics screen = GetFrameMetrics();
  // Each size stays at least 1 and at most the screen's, even when a metric reads 0; for example,
  // width 3000 on a 1920-pixel screen becomes 1920. maxWidth_ and maxHeight_ keep these sizes
  // before any fitting to the work area.
  width = std::clamp(width, 1, std::max(1, screen.screenWidth));
  height = std::clamp(height, 1, std::max(1, screen.screenHeight));
  maxWidth_ = width;
  maxHeight_ = height;
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  // A "maximised" window is only placed at the work area's corner and shrunk to fit it; otherwise
  // the system chooses the position.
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
  // The program cannot run without its window, so the process ends with status 1 after the system
  // error is printed.
  if (window_ == nullptr) {
    std::fprintf(stderr, "tembrika: the console window cannot be created (error %lu)\n", ::GetLastError());
    ExitProcess(1);
  }
  // The image is sized to the client area and blackened before the window is shown, so the first
  // paint shows no stale pixels. The window class has no background brush, so the whole window is
  // invalidated without erasing.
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
  // window_ is cleared before DestroyWindow, so the window_ checks already see no window while
  // destruction's messages are handled; the caret and pending repaints go with it.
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

// Returns an empty rectangle when there is no window or the call fails.
Rect Win32Backend::ClientRect() const {
  RECT r{};
  if (window_ == nullptr || !::GetClientRect(window_, &r)) return {};
  return {r.left, r.top, r.right, r.bottom};
}

}  // namespace platform::win32
