// The system's caret.

#include <algorithm>

#include "platform/win32/win32_backend_internal.h"

namespace platform::win32 {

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

}  // namespace platform::win32
