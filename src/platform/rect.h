// A rectangle of pixels, as the window and its messages give it.
#pragma once

namespace platform {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

}  // namespace platform
