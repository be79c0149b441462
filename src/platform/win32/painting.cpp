// Painting on the window's image (a memory DC the window shows at each
// repaint): the font, cells, fills, scrolls, the repaint area, the magnifier's copy.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/win32_backend_internal.h"

namespace platform::win32 {

// When no console font has been created, the stock ANSI fixed font stands in, so measuring and
// drawing always have a font to select.
HFONT Win32Backend::FontInUse() const {
  return font_ != nullptr ? font_ : static_cast<HFONT>(::GetStockObject(ANSI_FIXED_FONT));
}

void Win32Backend::MeasureFont() {
  ::SelectObject(imageDc_, FontInUse());
  TEXTMETRICW tm{};
  // If the metrics cannot be read, the previous metrics stay as they were.
  if (!::GetTextMetricsW(imageDc_, &tm)) return;
  // Width and height are kept at 1 or more, because cell arithmetic multiplies by them, as in
  // DrawTextRun's box of cell times byte count.
  fontMetrics_.averageWidth = std::max<int>(1, tm.tmAveCharWidth);
  fontMetrics_.height = std::max<int>(1, tm.tmHeight);
  fontMetrics_.externalLeading = tm.tmExternalLeading;
  fontMetrics_.ascent = tm.tmAscent;
  fontMetrics_.overhang = tm.tmOverhang;
}

bool Win32Backend::CreateConsoleFont(const FontSpec& spec) {
  // Any earlier font is deleted first. The face name is cut to LF_FACESIZE - 1 bytes so that it
  // fits the system's face field with its terminating zero. An empty face passes nullptr, which
  // leaves the choice of face to the system.
  DeleteConsoleFont();
  const std::wstring face = WideOfCp1252(spec.face.substr(0, LF_FACESIZE - 1));
  font_ = ::CreateFontW(spec.height, spec.width, 0, 0, spec.weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                        face.empty() ? nullptr : face.c_str());
  // The font is measured even when creation failed; the metrics then describe the stock font that
  // FontInUse falls back to.
  MeasureFont();
  return font_ != nullptr;
}

void Win32Backend::DeleteConsoleFont() {
  // The stock font is selected before the console font is deleted, so the DC never holds a deleted
  // object. Re-measuring then brings the metrics back to the stock font.
  if (font_ == nullptr) return;
  ::SelectObject(imageDc_, ::GetStockObject(ANSI_FIXED_FONT));
  ::DeleteObject(font_);
  font_ = nullptr;
  MeasureFont();
}

// The image grows to at least width x height (black), keeping what it shows.
bool Win32Backend::EnsureImage(int width, int height) {
  // The image never shrinks. For example, an 800x600 image asked for 640x700 becomes 800x700.
  // Asking for the current size returns true and changes nothing.
  width = std::max(width, imageWidth_);
  height = std::max(height, imageHeight_);
  if (width <= 0 || height <= 0) return false;
  if (image_ != nullptr && width == imageWidth_ && height == imageHeight_) return true;
  HDC screen = ::GetDC(nullptr);
  HBITMAP grown = ::CreateCompatibleBitmap(screen, width, height);
  ::ReleaseDC(nullptr, screen);
  if (grown == nullptr) return false;
  HDC copyDc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ copyOriginal = ::SelectObject(copyDc, grown);
  RECT all{0, 0, width, height};
  ::FillRect(copyDc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  // The old pixels are copied to the top-left corner, and the newly added strip stays black.
  if (image_ != nullptr) ::BitBlt(copyDc, 0, 0, imageWidth_, imageHeight_, imageDc_, 0, 0, SRCCOPY);
  ::SelectObject(copyDc, copyOriginal);
  ::DeleteDC(copyDc);
  // The first bitmap selected replaces the DC's own bitmap, which is kept in originalBitmap_.
  // After that, each old image is deleted only once the grown one has replaced it in the DC.
  HGDIOBJ previous = ::SelectObject(imageDc_, grown);
  if (image_ == nullptr) {
    originalBitmap_ = previous;
  } else {
    ::DeleteObject(image_);
  }
  image_ = grown;
  imageWidth_ = width;
  imageHeight_ = height;
  return true;
}

// The changed part of the image goes to the window at the system's next repaint.
void Win32Backend::ShowOnWindow(const Rect& area) {
  if (window_ == nullptr) return;
  const RECT r = NativeRect(area);
  ::InvalidateRect(window_, &r, FALSE);
}

// Each byte is one cell of the font's average width, whatever the glyph's own width.
void Win32Backend::DrawTextRun(int x, int y, std::string_view cells, Rgb foreground, Rgb background) {
  if (image_ == nullptr || cells.empty()) return;
  // For example, a cell of 8 with a height of 16 plus 0 leading gives "abc" a box of x to x+24.
  // ETO_OPAQUE fills that box with the background colour, and ETO_CLIPPED keeps wider glyphs
  // inside it.
  const int cell = fontMetrics_.averageWidth;
  const int height = fontMetrics_.height + fontMetrics_.externalLeading;
  const std::wstring text = WideOfCp1252(cells);
  // Each UTF-16 character advances exactly one cell.
  std::vector<INT> advances(text.size(), cell);
  const RECT box{x, y, x + cell * static_cast<int>(cells.size()), y + height};
  ::SelectObject(imageDc_, FontInUse());
  ::SetTextColor(imageDc_, ColourOf(foreground));
  ::SetBkColor(imageDc_, ColourOf(background));
  ::SetBkMode(imageDc_, OPAQUE);
  ::SetTextAlign(imageDc_, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  ::ExtTextOutW(imageDc_, x, y, ETO_OPAQUE | ETO_CLIPPED, &box, text.c_str(), static_cast<UINT>(text.size()),
                advances.data());
  ShowOnWindow({box.left, box.top, box.right, box.bottom});
}

void Win32Backend::FillRect(const Rect& rect, Rgb colour) {
  if (image_ == nullptr) return;
  const RECT r = NativeRect(rect);
  HBRUSH brush = ::CreateSolidBrush(ColourOf(colour));
  ::FillRect(imageDc_, &r, brush);
  ::DeleteObject(brush);
  ShowOnWindow(rect);
}

// The area's pixels move up; the strip it leaves behind keeps its pixels.
void Win32Backend::ScrollPixelsUp(const Rect& area, int pixels) {
  if (image_ == nullptr || pixels <= 0) return;
  // The area is first clipped to the image.
  const Rect a{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, imageWidth_),
               std::min(area.bottom, imageHeight_)};
  if (a.right <= a.left || a.bottom <= a.top) return;
  const int top = std::max(a.top, pixels);  // rows that land above the image are lost
  if (top >= a.bottom) return;
  ::BitBlt(imageDc_, a.left, top - pixels, a.right - a.left, a.bottom - top, imageDc_, a.left, top, SRCCOPY);
  ShowOnWindow({a.left, top - pixels, a.right, a.bottom - pixels});
}

void Win32Backend::Invalidate(const std::optional<Rect>& rect, bool erase) {
  if (window_ == nullptr) return;
  const Rect client = ClientRect();
  // With no rect, the whole client area is marked for repaint.
  repaint_.Add(rect.value_or(client), client, erase);
}

bool Win32Backend::TakeInvalidRect(Rect& out) {
  bool erase = false;
  if (!repaint_.Take(out, erase)) return false;
  // Erasing paints the window's background (black) under the coming paint.
  if (erase) FillRect(out, Rgb{});
  return true;
}

void Win32Backend::CaptureWindowImage(int width, int height) {
  // Any earlier copy is released first. The new copy is a fixed snapshot of the image, black
  // wherever the image is smaller than width x height.
  ReleaseWindowImage();
  if (image_ == nullptr || width <= 0 || height <= 0) return;
  HDC screen = ::GetDC(nullptr);
  capture_ = ::CreateCompatibleBitmap(screen, width, height);
  ::ReleaseDC(nullptr, screen);
  if (capture_ == nullptr) return;
  captureDc_ = ::CreateCompatibleDC(nullptr);
  captureOriginal_ = ::SelectObject(captureDc_, capture_);
  RECT all{0, 0, width, height};
  ::FillRect(captureDc_, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  ::BitBlt(captureDc_, 0, 0, std::min(width, imageWidth_), std::min(height, imageHeight_), imageDc_, 0, 0, SRCCOPY);
}

void Win32Backend::StretchWindowImage(const Rect& source, const Rect& target) {
  // Nothing is drawn unless a copy has been captured. Drawing from the copy lets the magnified
  // view overwrite the image without reading pixels it has already changed.
  if (image_ == nullptr || captureDc_ == nullptr) return;
  if (source.right <= source.left || source.bottom <= source.top) return;
  if (target.right <= target.left || target.bottom <= target.top) return;
  ::SetStretchBltMode(imageDc_, COLORONCOLOR);
  ::StretchBlt(imageDc_, target.left, target.top, target.right - target.left, target.bottom - target.top, captureDc_,
               source.left, source.top, source.right - source.left, source.bottom - source.top, SRCCOPY);
  ShowOnWindow(target);
}

void Win32Backend::ReleaseWindowImage() {
  // The copy's bitmap is taken out of its DC before it is deleted.
  if (captureDc_ == nullptr) return;
  ::SelectObject(captureDc_, captureOriginal_);
  ::DeleteObject(capture_);
  ::DeleteDC(captureDc_);
  captureDc_ = nullptr;
  capture_ = nullptr;
}

}  // namespace platform::win32
