// The shell's "open": a document, an address or a program.
#pragma once

#include <string>

namespace platform {

// Opens a document or address, or runs a program, without a shell: the
// parameter is one argument, never parsed as a command.
void ShellOpen(const std::string& program, const std::string& parameter,
               const std::string& workingFolder);

}  // namespace platform
