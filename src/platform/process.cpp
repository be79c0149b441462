// The process and run-time libraries: ending the program, its executable,
// the component-object library (nothing to do away from Windows) and
// run-time libraries.
#include <string>
#include <vector>

#include "platform/drive_c.h"
#include "platform/native_fs.h"
#include "platform/text_encoding.h"
#include "platform/process.h"

namespace platform {

namespace {

#ifndef _WIN32
bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (AsciiLower(text[text.size() - suffix.size() + i]) != suffix[i]) return false;
  }
  return true;
}
#endif

}  // namespace

void ExitProcess(int code) { throw ProcessExit{code}; }

std::string ExecutablePath() { return native::OwnExecutable(); }

void InitComponentLibrary() { native::StartComponentLibrary(); }

void UseBinaryStandardOutput() { native::BinaryStandardOutput(); }

// A program path with a folder goes through the drive C mapping; away from
// Windows, a library name "x.dll" is also looked for as "libx.so" and "x.so".
void* LoadSharedLibrary(const std::string& name) {
  if (name.empty()) return nullptr;
  std::vector<std::string> candidates;
  if (name.find_first_of("\\/:") != std::string::npos) {
    candidates.push_back(NativePath(name));
  } else {
    candidates.push_back(name);
  }
#ifndef _WIN32
  if (EndsWithNoCase(candidates.front(), ".dll")) {
    std::string stem = candidates.front().substr(0, candidates.front().size() - 4);
    std::size_t slash = stem.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : stem.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? stem : stem.substr(slash + 1);
    const std::string lower = AsciiLowerCase(base);
    candidates.push_back(folder + "lib" + lower + ".so");
    candidates.push_back(folder + lower + ".so");
  }
#endif
  for (const std::string& candidate : candidates) {
    if (void* library = native::OpenLibrary(candidate)) return library;
  }
#ifndef _WIN32  // Windows itself looks there first
  // A bare name is last looked for in the program's own folder, as Windows
  // looks first, and in the library folder of an installed program: the run
  // path names these, but a sanitizer's dlopen does not see it.
  const std::string program = ExecutablePath();
  const std::size_t slash = program.rfind('/');
  if (slash == std::string::npos || name.find_first_of("\\/:") != std::string::npos) return nullptr;
  const std::string folder = program.substr(0, slash + 1);
  for (const std::string& place : {folder, folder + "../lib/tembrika/"}) {
    for (const std::string& candidate : candidates) {
      if (void* library = native::OpenLibrary(place + candidate)) return library;
    }
  }
#endif
  return nullptr;
}

void* FindSymbol(void* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return native::LibrarySymbol(library, name);
}

void FreeSharedLibrary(void* library) {
  if (library != nullptr) native::CloseLibrary(library);
}

}  // namespace platform
