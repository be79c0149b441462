// The simulator's window: nothing is drawn, but its size, its font's metrics
// and its repaint area are kept as a real window's are.
#include <algorithm>

#include "platform/headless/simulator.h"

namespace platform::headless {

FrameMetrics Simulator::GetFrameMetrics() {
  FrameMetrics metrics;
  // The screen is at least 1024 by 768, and larger when a test sets a bigger work area.
  metrics.screenWidth = std::max(1024, workWidth_);
  metrics.screenHeight = std::max(768, workHeight_);
  return metrics;
}

void Simulator::SetWorkArea(int width, int height) {
  workWidth_ = width;
  workHeight_ = height;
}

bool Simulator::CreateConsoleFont(const FontSpec& spec) {
  font_ = FontMetrics{};
  // No face is made larger than a screen (kMaxFontPixels), whatever was asked.
  font_.averageWidth = spec.width > 0 ? std::min(spec.width, kMaxFontPixels) : 8;
  font_.height = spec.height > 0 ? std::min(spec.height, kMaxFontPixels) : 16;
  font_.ascent = font_.height * 3 / 4;
  return true;
}

void Simulator::CreateConsoleWindow(const std::string& title, int width, int height, bool maximised) {
  windowExists_ = true;
  title_ = title;
  clientWidth_ = std::max(0, width);
  clientHeight_ = std::max(0, height);
  // A maximised window is clipped to the work area; other windows keep the size asked for.
  if (maximised) {
    clientWidth_ = std::min(clientWidth_, workWidth_);
    clientHeight_ = std::min(clientHeight_, workHeight_);
  }
  invalid_.reset();
  // A new window needs a full first paint. A window with zero width or height has nothing to
  // repaint.
  if (clientWidth_ > 0 && clientHeight_ > 0) invalid_ = Rect{0, 0, clientWidth_, clientHeight_};
  // Posted as a real window gains focus when it is created.
  Post(kMsgFocusGained, 0, 0, false);
}

void Simulator::DestroyConsoleWindow() {
  windowExists_ = false;
  invalid_.reset();
}

void Simulator::Invalidate(const std::optional<Rect>& rect, bool) {
  if (!windowExists_) return;
  // No rectangle means the whole client area. The area is clipped to the client, and an area that
  // clips to nothing is ignored. Otherwise the pending area grows to the bounding box:
  // (10,10,50,20) then (40,5,80,15) gives (10,5,80,20).
  Rect r = rect.value_or(Rect{0, 0, clientWidth_, clientHeight_});
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, clientWidth_);
  r.bottom = std::min(r.bottom, clientHeight_);
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (!invalid_) {
    invalid_ = r;
  } else {
    invalid_->left = std::min(invalid_->left, r.left);
    invalid_->top = std::min(invalid_->top, r.top);
    invalid_->right = std::max(invalid_->right, r.right);
    invalid_->bottom = std::max(invalid_->bottom, r.bottom);
  }
}

bool Simulator::TakeInvalidRect(Rect& out) {
  // Taking the area clears it, so each invalidation yields at most one repaint.
  if (!invalid_) return false;
  out = *invalid_;
  invalid_.reset();
  return true;
}

}  // namespace platform::headless
