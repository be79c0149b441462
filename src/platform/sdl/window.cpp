// The real window: its place and size on the screen, its creation (with the
// braille display it brings), its title and its focus.

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/process.h"
#include "platform/sdl/braille_window.h"
#include "platform/sdl/sdl_backend_internal.h"
#include "platform/text_encoding.h"

namespace platform::sdl {

Rect SdlBackend::WorkArea() {
  SDL_Rect r{0, 0, 1024, 734};
  if (EnsureVideo()) {
    const int display = window_ != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
    if (SDL_GetDisplayUsableBounds(display, &r) != 0) SDL_GetDisplayBounds(display, &r);
  }
  return {r.x, r.y, r.x + r.w, r.y + r.h};
}

FrameMetrics SdlBackend::GetFrameMetrics() {
  // The window manager draws its frame outside the client area, so the
  // window's size is its client size.
  FrameMetrics f;
  if (EnsureVideo()) {
    const int display = window_ != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(display, &r) == 0) {
      f.screenWidth = r.w;
      f.screenHeight = r.h;
    }
  }
  return f;
}

void SdlBackend::CreateConsoleWindow(const std::string& title, int width, int height, bool maximised) {
  if (!EnsureVideo()) {
    std::fputs("tembrika: the console window cannot be shown without a display\n", stderr);
    ExitProcess(1);
  }
  DestroyConsoleWindow();
  const Rect work = WorkArea();
  // Never larger than the screen (as the window's size limits keep it on
  // the platform the program was made for), whatever the font asked.
  const FrameMetrics screen = GetFrameMetrics();
  width = std::clamp(width, 1, std::max(1, screen.screenWidth));
  height = std::clamp(height, 1, std::max(1, screen.screenHeight));
  int x = SDL_WINDOWPOS_UNDEFINED;
  int y = SDL_WINDOWPOS_UNDEFINED;
  if (maximised) {
    // A maximised console sits at the top left at the size of its grid,
    // clamped to the screen.
    x = work.left;
    y = work.top;
    width = std::min(width, work.right - work.left);
    height = std::min(height, work.bottom - work.top);
  }
  window_ = SDL_CreateWindow(Cp1252ToUtf8(title).c_str(), x, y, width, height,
                             SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    std::fprintf(stderr, "tembrika: the console window cannot be created: %s\n", SDL_GetError());
    ExitProcess(1);
  }
  windowId_ = SDL_GetWindowID(window_);
  // Without a font the window stays blank: its title (what a screen reader
  // reads first) and standard error say why.
  if (const std::string problem = font_.Problem(); !problem.empty()) {
    std::fprintf(stderr, "tembrika: the window cannot show its text: %s\n", problem.c_str());
    SDL_SetWindowTitle(window_, ("Tembrika - sem fonte para o texto: " + problem).c_str());
  }
  SDL_SetWindowMaximumSize(window_, width, height);
  const FontMetrics& m = font_.Metrics();
  SDL_SetWindowMinimumSize(window_, std::min(width, 16 * m.averageWidth),
                           std::min(height, 4 * (m.height + m.externalLeading)));
  SDL_GetWindowSize(window_, &clientWidth_, &clientHeight_);
  canvas_.Free();
  canvas_.Resize(std::max(width, clientWidth_), std::max(height, clientHeight_));
  SDL_StartTextInput();
  invalid_ = false;
  Invalidate(std::nullopt, false);
  if (!braille_) {
    braille_ = brlapi::Open(
        [this](std::uint32_t id, std::uintptr_t a, std::uintptr_t b) { PostFromAnyThread(id, a, b, false); },
        [](const std::string& line) {
          if (TraceRequested()) std::fprintf(stderr, "%s\n", line.c_str());
        });
  }
  braille_->WindowShown(XWindowId(window_));
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0) braille_->FocusChanged(true);
}

void SdlBackend::DestroyConsoleWindow() {
  if (window_ == nullptr) return;
  if (braille_) braille_->WindowClosed();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  windowId_ = 0;
  clientWidth_ = clientHeight_ = 0;
  canvas_.Free();
  invalid_ = false;
  caretExists_ = caretShown_ = false;
}

void SdlBackend::SetWindowTitle(const std::string& title) {
  if (window_ != nullptr) SDL_SetWindowTitle(window_, Cp1252ToUtf8(title).c_str());
}

bool SdlBackend::IsActiveWindow() {
  return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

int SdlBackend::WindowBottomOnScreen() {
  if (window_ == nullptr) return 0;
  int x = 0, y = 0, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) bottom = 0;
  return y + clientHeight_ + bottom;
}

}  // namespace platform::sdl
