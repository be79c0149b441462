// The console window: its place on the screen, its font, drawing on its
// client area, the caret and the magnifier's copy of its image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rect.h"

namespace platform {

struct FontSpec {
  std::string face;  // empty: the platform chooses
  int width = 0;     // pixels, 0 = the face's own
  int height = 0;    // pixels
  int weight = 0;    // 0 = normal
};

// The largest cell a font may have, in pixels (a screen is not larger):
// a face asked for larger is made this size.
inline constexpr int kMaxFontPixels = 1024;

struct FontMetrics {
  int averageWidth = 8;
  int height = 16;
  int externalLeading = 0;
  int ascent = 12;
  int overhang = 0;
};

struct FrameMetrics {
  int frameWidth = 0;   // sizing frame, each side
  int frameHeight = 0;
  int captionHeight = 0;
  int screenWidth = 1024;
  int screenHeight = 768;
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The work area (screen minus task bar), pixels.
Rect WorkArea();
FrameMetrics GetFrameMetrics();

// Creates the console font; false when it cannot be made, and the stock fixed
// font is then used. The metrics are those of the font in use either way.
bool CreateConsoleFont(const FontSpec& spec);
FontMetrics ConsoleFontMetrics();
void DeleteConsoleFont();

// The console window. Only one exists.
void CreateConsoleWindow(const std::string& title, int width, int height, bool maximised);
void DestroyConsoleWindow();
bool ConsoleWindowExists();
void SetWindowTitle(const std::string& title);
void EnableCloseCommand();
bool IsActiveWindow();
int WindowBottomOnScreen();  // bottom edge of the window, screen pixels

// Drawing on the client area (pixels).
void DrawTextRun(int x, int y, std::string_view cells, Rgb foreground, Rgb background);
void FillRect(const Rect& rect, Rgb colour);
void ScrollPixelsUp(const Rect& area, int pixels);  // block copy within the window
void Invalidate(const std::optional<Rect>& rect = std::nullopt, bool erase = false);
// Takes the pending repaint area, if any (an update of the window).
bool TakeInvalidRect(Rect& out);

// The caret: a solid block shown at a cell.
void CreateCaret(int width, int height);
void SetCaretPos(int x, int y);
void ShowCaret();
void DestroyCaret();

// The magnifier's copy of the window image.
void CaptureWindowImage(int width, int height);
void StretchWindowImage(const Rect& source, const Rect& target);
void ReleaseWindowImage();

}  // namespace platform
