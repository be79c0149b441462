// The system's clipboard, UTF-16 at its edge.

#include <algorithm>
#include <string>

#include "platform/win32/win32_backend_internal.h"

namespace platform::win32 {

bool Win32Backend::SetClipboardText(const std::string& cp1252) {
  const std::wstring text = WideOfCp1252(cp1252);
  // Makes room for the UTF-16 text and its terminating null, in moveable memory as the clipboard
  // requires.
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (memory == nullptr) return false;
  auto* to = static_cast<wchar_t*>(::GlobalLock(memory));
  std::copy(text.begin(), text.end(), to);
  to[text.size()] = L'\0';
  ::GlobalUnlock(memory);
  // The clipboard is opened for the console window when it exists, else for the notice window.
  if (!::OpenClipboard(window_ != nullptr ? window_ : notices_)) {
    ::GlobalFree(memory);
    return false;
  }
  ::EmptyClipboard();
  const bool set = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  ::CloseClipboard();
  // Once SetClipboardData succeeds the system owns the memory, so it is freed here only on
  // failure.
  if (!set) ::GlobalFree(memory);
  return set;
}

ClipboardRead Win32Backend::GetClipboardText(std::string& out) {
  // Reports Unavailable when the clipboard cannot be opened, as when another window holds it open.
  if (!::OpenClipboard(window_ != nullptr ? window_ : notices_)) return ClipboardRead::Unavailable;
  ClipboardRead result = ClipboardRead::NoText;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT); data != nullptr) {
    if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(data)); text != nullptr) {
      const std::string converted = Cp1252OfWide(text);
      ::GlobalUnlock(data);
      // An empty or missing text reports NoText and leaves out unchanged.
      if (!converted.empty()) {
        out = converted;
        result = ClipboardRead::Text;
      }
    }
  }
  ::CloseClipboard();
  return result;
}

}  // namespace platform::win32
