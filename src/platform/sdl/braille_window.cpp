/*
 * Asks SDL's window-manager info for the X11 window id behind an SDL window; any failure gives
 * nothing.
 */
#include "platform/sdl/braille_window.h"

#include <SDL_syswm.h>

namespace platform::sdl {

std::optional<unsigned long> XWindowId(SDL_Window* window) {
  if (window == nullptr) return std::nullopt;
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the version field filled in before the call.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return std::nullopt;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
  return std::nullopt;
}

}  // namespace platform::sdl
