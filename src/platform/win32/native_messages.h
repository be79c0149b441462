// The program's messages as the system's window messages: what the backend
// posts through the system's queue, and how it reads them back. The program's
// own numbers 1123 and 2980 lie in the range the system leaves to
// applications and travel as they are; the backend's small numbers are moved
// above the system's range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/native_fs.h"

namespace platform::win32 {

// The system's first numbers free for applications (WM_USER and WM_APP).
constexpr std::uint32_t kNativeUserFirst = 0x0400;
constexpr std::uint32_t kNativeAppFirst = 0x8000;

std::uint32_t NativeMessageOf(std::uint32_t programMessage);
// The program's number of a posted native message; false when the message is
// not one the backend posts.
bool ProgramMessageOf(std::uint32_t nativeMessage, std::uint32_t& programMessage);

// One argument of a command line, quoted so that the started program's
// run-time library reads it back unchanged (no command interpreter is
// involved: the system passes the line to the program as it is).
std::wstring QuoteArgument(std::wstring_view argument);

// A cp1252 text as UTF-16, and back (characters cp1252 lacks become '?').
std::wstring WideOfCp1252(std::string_view cp1252);
std::string Cp1252OfWide(std::wstring_view wide);
// A native path (UTF-8) as UTF-16, and a system's text (UTF-16) as UTF-8.
using native::Utf8OfWide;
using native::WideOfUtf8;

}  // namespace platform::win32
