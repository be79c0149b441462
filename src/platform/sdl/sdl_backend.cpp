// The real window's backend: SDL started and stopped, the tables it fills in
// (see sdl_backend_internal.h), and whether a display can show the window.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/sdl/library_noise.h"
#include "platform/sdl/sdl_backend_internal.h"

namespace platform::sdl {

bool g_noDisplay = false;

SdlBackend::SdlBackend()
    : wave_(audio_,
            [this](WaveBlock* block) {
              PostFromAnyThread(kMsgWaveDone, 0, reinterpret_cast<std::uintptr_t>(block), false);
            }),
      looping_(audio_),
      beeper_(audio_) {
  // Ctrl+C in a terminal ends the process as usual; closing the window is
  // the program's own business, not a quit.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window shows text cells drawn by the program itself: its surface is
  // copied to the screen as it is, with no OpenGL (whose software stack alone
  // would take more memory than the rest of the program). The environment's
  // SDL_FRAMEBUFFER_ACCELERATION still chooses otherwise.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_EVENTS) == 0) {
    const Uint32 first = SDL_RegisterEvents(2);
    if (first != static_cast<Uint32>(-1)) {
      windowPostEvent_ = first;
      threadPostEvent_ = first + 1;
      eventsReady_ = true;
    }
  }
  if (!eventsReady_) std::fprintf(stderr, "tembrika: SDL events: %s\n", SDL_GetError());
}

SdlBackend::~SdlBackend() {
  braille_.reset();  // the display is given back
  looping_.Stop();
  wave_.Finish();
  beeper_.Close();
  DestroyConsoleWindow();
  font_.Delete();
  if (TTF_WasInit() != 0) TTF_Quit();
  ReleaseFontLookup();
  SDL_Quit();
}

bool SdlBackend::EnsureVideo() {
  if (videoTried_) return videoReady_;
  videoTried_ = true;
  {
    const LibraryNoiseMuted quiet;
    videoReady_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (!videoReady_) std::fprintf(stderr, "tembrika: no display: %s\n", SDL_GetError());
  return videoReady_;
}

BackendTables SdlBackend::Tables() {
  BackendTables tables = TablesOf(*this);
  if (!trace_) tables.trace = nullptr;  // the trace lines are written only when asked for
  return tables;
}

void Install() { InstallBackend(std::make_unique<SdlBackend>()); }

bool DisplayAvailable(std::string& why) {
  int started = 0;
  {
    const LibraryNoiseMuted quiet;
    started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  if (started != 0) {
    why = SDL_GetError();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    g_noDisplay = true;
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver != nullptr ? driver : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // SDL's stand-ins show nothing: a window on them is never seen.
  const bool standIn = name == "offscreen" || name == "dummy" || name == "evdev";
  if (!standIn || (asked != nullptr && *asked != '\0')) return true;  // stays started for the window
  why = "no X11 or Wayland display (DISPLAY and WAYLAND_DISPLAY are not set, or cannot be reached)";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_noDisplay = true;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  return false;
}

}  // namespace platform::sdl
