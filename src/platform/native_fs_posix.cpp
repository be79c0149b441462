// The POSIX side of native_fs.h.
#ifndef _WIN32
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native_fs.h"

namespace platform::native {

// stat follows symbolic links, so a link to a folder reports Folder and a link to nothing reports
// Missing; sockets, pipes and devices all fall to Other.
Kind KindOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Kind::Missing;
  if (S_ISREG(info.st_mode)) return Kind::File;
  if (S_ISDIR(info.st_mode)) return Kind::Folder;
  return Kind::Other;
}

// lstat looks at the entry itself and not at its target, so a dangling link counts as existing
// here while KindOf calls it Missing.
bool EntryExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Names are matched exactly on this side, so the name is returned as given whenever the joined
// path exists; a folder that already ends in '/' is not given a second one.
std::optional<std::string> EntryName(const std::string& folder, const std::string& name) {
  const std::string path = folder.empty() ? name : folder.back() == '/' ? folder + name : folder + "/" + name;
  if (!EntryExists(path)) return std::nullopt;
  return name;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  // Entries come in whatever order the system gives; nothing sorts them.
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

std::string WorkingDirectory() {
  std::vector<char> buffer(4096);
  // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles from 4096 until
  // it fits; any other error, or a need past 1 MiB, gives ".".
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string OwnExecutable() {
  std::vector<char> buffer(4096);
  for (;;) {
    // readlink adds no terminating zero and cuts silently, so a length equal to the buffer size
    // may be cut and the buffer is doubled; an error or a path past the 1 MiB bound gives an empty
    // string.
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::string();
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    if (buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

void StartComponentLibrary() {}

void BinaryStandardOutput() {}

// RTLD_NOW resolves every symbol at load, so a library with a missing dependency fails here and
// not at a later call; RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded later.
void* OpenLibrary(const std::string& nameOrPath) { return ::dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* LibrarySymbol(void* library, const char* name) { return ::dlsym(library, name); }
void CloseLibrary(void* library) { ::dlclose(library); }

// These systems have no drive C, Windows folder or registry, so all three answers are empty.
std::optional<std::string> SystemDriveC() { return std::nullopt; }
std::optional<std::string> SystemWindowsFolder() { return std::nullopt; }
std::optional<std::string> ReadSystemRegistry(std::string_view, std::string_view) { return std::nullopt; }

}  // namespace platform::native
#endif
