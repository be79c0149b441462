// The process: its end, its executable, its standard output, the
// component-object library and the shared libraries it loads.
#pragma once

#include <string>

namespace platform {

// Ends the program: throws ProcessExit, which main catches to run the module
// shut-down steps and return the code.
struct ProcessExit {
  int code = 0;
};
[[noreturn]] void ExitProcess(int code);

// The program's executable, a native path.
std::string ExecutablePath();

// The component-object library for the program's thread (Windows: a
// single-threaded apartment); nothing to do elsewhere.
void InitComponentLibrary();

// The standard output takes bytes as they are, so that lines end in LF on
// every system (Windows would write CR LF in its text mode).
void UseBinaryStandardOutput();

// Shared libraries loaded at run time.
void* LoadSharedLibrary(const std::string& name);
void* FindSymbol(void* library, const char* name);
void FreeSharedLibrary(void* library);

}  // namespace platform
