// The shell's "open" on Windows.
#include <cstdio>
#include <string>

#include "platform/drive_c.h"
#include "platform/text_encoding.h"
#include "platform/win32/win32_backend_internal.h"

namespace platform::win32 {

// The shell's "open": a document or address by itself, or a program with the
// parameter as its one argument. Never through a command interpreter.
void Win32Backend::ShellOpen(const std::string& program, const std::string& parameter,
                             const std::string& workingFolder) {
  const bool hasProgram = !program.empty();
  const std::string& target = hasProgram ? program : parameter;
  if (target.empty()) return;
  const bool isPath = target.find_first_of("\\/:") != std::string::npos && target.find("://") == std::string::npos;
  const std::wstring file = isPath ? WideOfUtf8(NativePath(target)) : WideOfCp1252(target);
  const std::wstring arguments = hasProgram && !parameter.empty() ? QuoteArgument(WideOfCp1252(parameter)) : L"";
  const std::wstring folder = workingFolder.empty() ? L"" : WideOfUtf8(NativePath(workingFolder));
  const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(window_, L"open", file.c_str(),
                                                                arguments.empty() ? nullptr : arguments.c_str(),
                                                                folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL));
  if (result <= 32) std::fprintf(stderr, "tembrika: cannot open \"%s\" (%d)\n", Cp1252ToUtf8(target).c_str(), static_cast<int>(result));
  if (trace_) TraceLine(TraceOpenLine(PlainTraceStyle(), program, parameter));
}

}  // namespace platform::win32
