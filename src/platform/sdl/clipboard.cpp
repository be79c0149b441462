// The SDL clipboard, UTF-8 at its edge.

#include <string>

#include "platform/sdl/sdl_backend_internal.h"
#include "platform/text_encoding.h"

namespace platform::sdl {

// The program's text is cp1252 and SDL's clipboard holds UTF-8, so text is converted on the way
// in; false when video cannot start or SDL refuses.
bool SdlBackend::SetClipboardText(const std::string& cp1252) {
  if (!EnsureVideo()) return false;
  return SDL_SetClipboardText(Cp1252ToUtf8(cp1252).c_str()) == 0;
}

ClipboardRead SdlBackend::GetClipboardText(std::string& out) {
  if (!EnsureVideo()) return ClipboardRead::Unavailable;
  if (SDL_HasClipboardText() == SDL_FALSE) return ClipboardRead::NoText;
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return ClipboardRead::Unavailable;
  // The copy is made before SDL_free releases SDL's buffer.
  const std::string utf8 = text;
  SDL_free(text);
  // An empty clipboard string counts as no text.
  if (utf8.empty()) return ClipboardRead::NoText;
  out = Utf8ToCp1252(utf8);
  return ClipboardRead::Text;
}

}  // namespace platform::sdl
