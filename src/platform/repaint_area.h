// The part of a window waiting for the program's paint: every invalidated
// rectangle, clipped to the client area, gathered into one that holds them all.
#pragma once

#include <algorithm>

#include "platform/rect.h"

namespace platform {

class RepaintArea {
 public:
  void Add(const Rect& rect, const Rect& client, bool erase) {
    Rect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, client.right),
           std::min(rect.bottom, client.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (pending_) {
      r = {std::min(r.left, area_.left), std::min(r.top, area_.top), std::max(r.right, area_.right),
           std::max(r.bottom, area_.bottom)};
    }
    area_ = r;
    pending_ = true;
    erase_ = erase_ || erase;
  }

  bool Pending() const { return pending_; }

  // Takes the area; erase tells whether its background is to be painted first.
  bool Take(Rect& out, bool& erase) {
    if (!pending_) return false;
    out = area_;
    erase = erase_;
    Clear();
    return true;
  }

  void Clear() {
    pending_ = false;
    erase_ = false;
  }

 private:
  bool pending_ = false;
  bool erase_ = false;
  Rect area_{};
};

}  // namespace platform
