// The simulator's clipboard: kept in memory, each text set logged.
#include "platform/headless/simulator.h"

namespace platform::headless {

// Once the state is Unavailable the text is refused; any other state becomes Text, and each
// accepted text is logged escaped.
bool Simulator::SetClipboardText(const std::string& cp1252) {
  if (clipboardState_ == ClipboardRead::Unavailable) return false;
  clipboardState_ = ClipboardRead::Text;
  clipboard_ = cp1252;
  Log("clipboard\t" + EscapeForLog(cp1252));
  return true;
}

// out is left as it was unless the state is Text, so callers must look at the returned state
// first.
ClipboardRead Simulator::GetClipboardText(std::string& out) {
  if (clipboardState_ == ClipboardRead::Text) out = clipboard_;
  return clipboardState_;
}

// Text given with any state but Text is dropped, so the clipboard never holds text it would not
// return.
void Simulator::SetClipboardForTests(ClipboardRead state, const std::string& text) {
  clipboardState_ = state;
  clipboard_ = state == ClipboardRead::Text ? text : std::string();
}

}  // namespace platform::headless
