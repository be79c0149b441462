// The clipboard's plain text.
#pragma once

#include <string>

namespace platform {

enum class ClipboardRead { Unavailable, NoText, Text };
bool SetClipboardText(const std::string& cp1252);
ClipboardRead GetClipboardText(std::string& out);

}  // namespace platform
