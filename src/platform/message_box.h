// The modal message box.
#pragma once

#include <string_view>

namespace platform {

// Shows a text in a modal message box and returns once it is dismissed (the
// simulator logs "message <text>" and returns at once).
void ShowMessageBox(std::string_view cp1252);

}  // namespace platform
