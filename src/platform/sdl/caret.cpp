// The real window's caret: a block drawn by the canvas.

#include <algorithm>

#include "platform/sdl/sdl_backend_internal.h"

namespace platform::sdl {

// Every caret change ends here: the canvas draws the block only while the caret exists and is
// shown, at its current position and size.
void SdlBackend::UpdateCaret() {
  canvas_.SetCaret(caretExists_ && caretShown_, {caretX_, caretY_, caretX_ + caretWidth_, caretY_ + caretHeight_});
}

void SdlBackend::CreateCaret(int width, int height) {
  caretExists_ = true;
  // A new caret starts hidden until ShowCaret.
  caretShown_ = false;
  // A zero or negative size still gives a one-pixel block.
  caretWidth_ = std::max(width, 1);
  caretHeight_ = std::max(height, 1);
  UpdateCaret();
}

void SdlBackend::SetCaretPos(int x, int y) {
  caretX_ = x;
  caretY_ = y;
  UpdateCaret();
}

void SdlBackend::ShowCaret() {
  if (!caretExists_) return;
  caretShown_ = true;
  UpdateCaret();
}

void SdlBackend::DestroyCaret() {
  caretExists_ = false;
  caretShown_ = false;
  UpdateCaret();
}

}  // namespace platform::sdl
