// The braille display of brltty, through its client library BrlAPI. Where
// brltty is and how to reach it come from BRLAPI_HOST and BRLAPI_AUTH, as for
// every BrlAPI client. The display is taken only while the program's window
// has the focus, through the window's path (the session's WINDOWPATH, which
// the library puts first, then the window's X id), and given back when the
// focus goes or the window closes. No brltty, or a brltty that goes away, is
// no error: the program runs without the display, tries again from time to
// time, and the trace (TEMBRIKA_TRACE=1) says why.
//
// A thread of the service owns the connection; what the display reports is
// posted to the program's thread (kMsgBrailleKey, kMsgBrailleChanged).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/braille/braille_display.h"

namespace platform::brlapi {

using PostFunction = std::function<void(std::uint32_t id, std::uintptr_t a, std::uintptr_t b)>;
using TraceFunction = std::function<void(const std::string& line)>;

class BrlapiDisplay : public BrailleDisplay {
 public:
  // The window the display belongs to: its X id (none on a display server
  // without X ids: the path is then the session's own), and its focus.
  virtual void WindowShown(std::optional<unsigned long> xWindow) = 0;
  virtual void FocusChanged(bool focused) = 0;
  virtual void WindowClosed() = 0;
};

// Starts the service (its thread connects at once and then retries).
std::unique_ptr<BrlapiDisplay> Open(PostFunction post, TraceFunction trace);

}  // namespace platform::brlapi
