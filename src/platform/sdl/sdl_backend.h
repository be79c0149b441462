// The real window's backend: an SDL2 window drawn with SDL2_ttf (the face
// found through fontconfig), SDL2 audio for the wave device and the tones,
// the SDL clipboard, and fork/exec for the shell's "open".
//
// Sound never stops the program: when no audio device can be opened, the
// wave device still opens and reports each block done after its playing time
// (a timer thread stands in for the device), and the tones are silent.
#pragma once

#include <string>

namespace platform::sdl {

// Creates the backend and installs it (platform::InstallBackend). SDL's event
// subsystem starts here; video starts with the first window or screen query,
// audio with the first sound.
void Install();

// True when a display can show the window (X11, Wayland, the console's own
// graphics). SDL would otherwise fall back to an invisible window that no key
// can reach; that happens only when SDL_VIDEODRIVER asks for it. When there
// is none, why says what was found, and the window made afterwards is the
// invisible one (the program can still speak, then end).
bool DisplayAvailable(std::string& why);

}  // namespace platform::sdl
