// The window's path for the braille display: its X window id.
#pragma once

#include <SDL.h>

#include <optional>

namespace platform::sdl {

// The X id of an SDL window on X11; none on other display servers.
std::optional<unsigned long> XWindowId(SDL_Window* window);

}  // namespace platform::sdl
