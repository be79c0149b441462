// The Windows backend's message queue: the system's messages of the thread and
// of the console window turned into the program's, and the posts of other threads.

#include <algorithm>
#include <string>

#include "platform/win32/win32_backend_internal.h"
#include "platform/text_encoding.h"

namespace platform::win32 {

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
  return platform::TakePaintMessage(*this, *this, out);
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


}  // namespace platform::win32
