/*
 * Keeps the window's picture as one persistent 32-bit surface that the drawing calls paint into,
 * each clipping to the image and widening a single changed rectangle (changed_, meaningful only
 * while anyChange_ is set). Present later copies just that rectangle to the window's surface and
 * inverts the caret there. Resize grows the image while keeping its pixels, Capture snapshots its
 * top left for Stretch to scale back over it, and Free drops both surfaces.
 */
#include "platform/sdl/window_canvas.h"

#include <algorithm>
#include <cstring>

namespace platform::sdl {

namespace {

constexpr Uint32 kFormat = SDL_PIXELFORMAT_XRGB8888;

// Red in bits 16-23, green in 8-15, blue in 0-7, top byte set: {255, 128, 0} packs to 0xFFFF8000.
Uint32 Pack(Rgb c) {
  return 0xFF000000u | static_cast<Uint32>(c.r) << 16 | static_cast<Uint32>(c.g) << 8 | c.b;
}

// Rectangles are half-open (right and bottom excluded), so equal edges hold no pixel and inverted
// edges count as empty too.
bool IsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

Rect Union(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Steps by pitch in bytes, which can exceed width * 4, before treating the row as pixels.
Uint32* Row(SDL_Surface* s, int y) {
  return reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
}

}  // namespace

WindowCanvas::~WindowCanvas() { Free(); }

// The capture goes as well, and clearing anyChange_ makes Present do nothing until something is
// drawn again.
void WindowCanvas::Free() {
  ReleaseCapture();
  if (image_ != nullptr) SDL_FreeSurface(image_);
  image_ = nullptr;
  anyChange_ = false;
  caretShown_ = false;
}

bool WindowCanvas::Resize(int width, int height) {
  // Never shrinks: the size is raised to the current one, so an existing image asked for less
  // comes back unchanged with true.
  width = std::max(width, Width());
  height = std::max(height, Height());
  if (width <= 0 || height <= 0) return false;
  if (image_ != nullptr && width == image_->w && height == image_->h) return true;
  SDL_Surface* grown = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kFormat);
  if (grown == nullptr) return false;
  SDL_FillRect(grown, nullptr, Pack({}));
  if (image_ != nullptr) {
    // Without blending the old pixels are copied as they are into the top left of the black new
    // surface.
    SDL_SetSurfaceBlendMode(image_, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(image_, nullptr, grown, nullptr);
    SDL_FreeSurface(image_);
  }
  image_ = grown;
  MarkAllChanged();
  return true;
}

Rect WindowCanvas::ClipToImage(const Rect& r) const {
  return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, Width()), std::min(r.bottom, Height())};
}

void WindowCanvas::MarkChanged(const Rect& rect) {
  const Rect r = ClipToImage(rect);
  if (IsEmpty(r)) return;
  // The bounding box of both: {0,0,10,10} then {20,20,30,30} gives {0,0,30,30}, so the gap between
  // them is copied too.
  changed_ = anyChange_ ? Union(changed_, r) : r;
  anyChange_ = true;
}

void WindowCanvas::MarkAllChanged() { MarkChanged({0, 0, Width(), Height()}); }

void WindowCanvas::DrawCells(int x, int y, std::string_view cells, Rgb foreground, Rgb background,
                             ConsoleFont& font) {
  if (image_ == nullptr || cells.empty()) return;
  const FontMetrics& m = font.Metrics();
  const int cw = m.averageWidth;
  // A cell is the glyph's height plus the external leading; rows from m.height down are painted in
  // the background only.
  const int ch = m.height + m.externalLeading;
  const Uint32 fg = Pack(foreground);
  const Uint32 bg = Pack(background);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int left = x + static_cast<int>(i) * cw;
    // Stops at the first cell that starts past the right edge; a cell only partly inside is
    // clipped pixel by pixel below.
    if (left >= image_->w) break;
    const std::vector<std::uint8_t>& glyph = font.Glyph(static_cast<std::uint8_t>(cells[i]));
    for (int row = 0; row < ch; ++row) {
      const int py = y + row;
      if (py < 0 || py >= image_->h) continue;
      Uint32* line = Row(image_, py);
      const bool inGlyph = row < m.height;
      for (int col = 0; col < cw; ++col) {
        const int px = left + col;
        if (px < 0 || px >= image_->w) continue;
        // The glyph is read as cw bytes per row, row after row, any nonzero byte being ink.
        const bool ink = inGlyph && glyph[static_cast<std::size_t>(row * cw + col)] != 0;
        line[px] = ink ? fg : bg;
      }
    }
  }
  MarkChanged({x, y, x + static_cast<int>(cells.size()) * cw, y + ch});
}

void WindowCanvas::Fill(const Rect& rect, Rgb colour) {
  if (image_ == nullptr) return;
  const Rect r = ClipToImage(rect);
  if (IsEmpty(r)) return;
  SDL_Rect sr{r.left, r.top, r.right - r.left, r.bottom - r.top};
  SDL_FillRect(image_, &sr, Pack(colour));
  MarkChanged(r);
}

void WindowCanvas::ScrollUp(const Rect& area, int pixels) {
  if (image_ == nullptr || pixels <= 0) return;
  const Rect source = ClipToImage(area);
  if (IsEmpty(source)) return;
  const int width = source.right - source.left;
  // Rows from the top down, so that each row is read before it is overwritten.
  for (int y = source.top; y < source.bottom; ++y) {
    const int to = y - pixels;
    // Rows that would land above the image are dropped rather than written.
    if (to < 0) continue;
    std::memmove(Row(image_, to) + source.left, Row(image_, y) + source.left,
                 static_cast<std::size_t>(width) * sizeof(Uint32));
  }
  // Marks where the pixels landed: area rows 100-200 moved up 20 mark rows 80-180, leaving the
  // unchanged strip unmarked.
  MarkChanged({source.left, std::max(0, source.top - pixels), source.right, source.bottom - pixels});
}

void WindowCanvas::Capture(int width, int height) {
  ReleaseCapture();
  if (image_ == nullptr || width <= 0 || height <= 0) return;
  capture_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kFormat);
  if (capture_ == nullptr) return;
  SDL_FillRect(capture_, nullptr, Pack({}));
  SDL_SetSurfaceBlendMode(image_, SDL_BLENDMODE_NONE);
  // A copy asked larger than the image keeps black beyond it.
  SDL_Rect from{0, 0, std::min(width, image_->w), std::min(height, image_->h)};
  SDL_BlitSurface(image_, &from, capture_, nullptr);
}

void WindowCanvas::Stretch(const Rect& source, const Rect& target) {
  if (image_ == nullptr || capture_ == nullptr || IsEmpty(source) || IsEmpty(target)) return;
  // Nearest-pixel stretch; parts of the source outside the copy are black.
  const Rect t = ClipToImage(target);
  const int sw = source.right - source.left;
  const int sh = source.bottom - source.top;
  const int tw = target.right - target.left;
  const int th = target.bottom - target.top;
  for (int y = t.top; y < t.bottom; ++y) {
    // Offsets come from the unclipped target, so clipping does not shift the mapping; 64-bit
    // products keep large sizes from overflowing. Source height 100 over target height 200: target
    // row 50 reads source row 25.
    const int sy = source.top + static_cast<int>(static_cast<long long>(y - target.top) * sh / th);
    Uint32* line = Row(image_, y);
    const Uint32* from = sy >= 0 && sy < capture_->h ? Row(capture_, sy) : nullptr;
    for (int x = t.left; x < t.right; ++x) {
      const int sx = source.left + static_cast<int>(static_cast<long long>(x - target.left) * sw / tw);
      line[x] = from != nullptr && sx >= 0 && sx < capture_->w ? from[sx] : Pack({});
    }
  }
  MarkChanged(t);
}

void WindowCanvas::ReleaseCapture() {
  if (capture_ != nullptr) SDL_FreeSurface(capture_);
  capture_ = nullptr;
}

void WindowCanvas::SetCaret(bool shown, const Rect& rect) {
  // Both the old and the new place are marked, so the next copy removes the old bar and draws the
  // new one.
  if (caretShown_) MarkChanged(caret_);
  caretShown_ = shown;
  caret_ = rect;
  if (caretShown_) MarkChanged(caret_);
}

void WindowCanvas::Present(SDL_Window* window) {
  if (window == nullptr || image_ == nullptr || !anyChange_) return;
  SDL_Surface* screen = SDL_GetWindowSurface(window);
  if (screen == nullptr) return;
  Rect r = changed_;
  if (caretShown_) r = Union(r, ClipToImage(caret_));  // the caret is drawn afresh on each copy
  // The window's surface can be smaller than the image, so the copy is clipped to it as well.
  r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, screen->w), std::min(r.bottom, screen->h)};
  // Cleared before the empty check, so a change lying wholly off the window is dropped, not kept
  // for later.
  anyChange_ = false;
  if (IsEmpty(r)) return;
  SDL_Rect sr{r.left, r.top, r.right - r.left, r.bottom - r.top};
  SDL_SetSurfaceBlendMode(image_, SDL_BLENDMODE_NONE);
  SDL_Rect dr = sr;
  SDL_BlitSurface(image_, &sr, screen, &dr);
  if (caretShown_) {
    const Rect c{std::max(caret_.left, 0), std::max(caret_.top, 0), std::min(caret_.right, screen->w),
                 std::min(caret_.bottom, screen->h)};
    if (!IsEmpty(c) && screen->format->BytesPerPixel == 4 && SDL_LockSurface(screen) == 0) {
      // XOR with the colour masks flips only the colour bits; the caret is skipped when the
      // surface is not 4 bytes per pixel or cannot be locked.
      const Uint32 invert = screen->format->Rmask | screen->format->Gmask | screen->format->Bmask;
      for (int y = c.top; y < c.bottom; ++y) {
        Uint32* line = Row(screen, y);
        for (int x = c.left; x < c.right; ++x) line[x] ^= invert;
      }
      SDL_UnlockSurface(screen);
    }
  }
  // Only the rectangle just copied is pushed to the window.
  SDL_UpdateWindowSurfaceRects(window, &sr, 1);
}

}  // namespace platform::sdl
