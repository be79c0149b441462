// The real window's message box.
#include <cstdio>
#include <string>

#include "platform/sdl/sdl_backend_internal.h"
#include "platform/text_encoding.h"

namespace platform::sdl {

// SDL's own message box, over the console window when there is one; it runs
// its own loop until the user dismisses it.
void SdlBackend::ShowMessageBox(std::string_view cp1252) {
  if (trace_) TraceLine(TraceMessageLine(PlainTraceStyle(), cp1252));
  const std::string text = Cp1252ToUtf8(cp1252);
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tembrika", text.c_str(), window_) != 0) {
    std::fprintf(stderr, "%s\n", text.c_str());  // no display to show it on
  }
}

}  // namespace platform::sdl
