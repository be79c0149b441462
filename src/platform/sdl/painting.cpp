// Drawing on the real window: cells and fills on its canvas, the area to
// repaint, and the canvas shown on the screen.

#include <algorithm>

#include "platform/sdl/sdl_backend_internal.h"

namespace platform::sdl {

void SdlBackend::DrawTextRun(int x, int y, std::string_view cells, Rgb foreground, Rgb background) {
  canvas_.DrawCells(x, y, cells, foreground, background, font_);
}

Rect SdlBackend::ClientRect() const { return {0, 0, clientWidth_, clientHeight_}; }

void SdlBackend::Invalidate(const std::optional<Rect>& rect, bool erase) {
  if (window_ == nullptr) return;
  const Rect client = ClientRect();
  Rect r = rect.value_or(client);
  r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, client.right), std::min(r.bottom, client.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (invalid_) {
    r = {std::min(r.left, invalidRect_.left), std::min(r.top, invalidRect_.top),
         std::max(r.right, invalidRect_.right), std::max(r.bottom, invalidRect_.bottom)};
  }
  invalidRect_ = r;
  invalid_ = true;
  eraseInvalid_ = eraseInvalid_ || erase;
}

bool SdlBackend::TakeInvalidRect(Rect& out) {
  if (!invalid_) return false;
  out = invalidRect_;
  // Erasing paints the window's background (black) under the coming paint.
  if (eraseInvalid_) canvas_.Fill(out, Rgb{});
  invalid_ = false;
  eraseInvalid_ = false;
  return true;
}

void SdlBackend::Present() { canvas_.Present(window_); }

}  // namespace platform::sdl
