// Drive C and the mapping of the program's Windows paths to native paths.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/drive_c.h"
#include "platform/native_fs.h"
#include "platform/process.h"
#include "platform/text_encoding.h"

namespace platform {

namespace {

struct DriveCState {
  std::string rootOverride;  // empty: environment, installed data, source tree
};

DriveCState& State() {
  static DriveCState state;
  return state;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A directory entry's name as cp1252, for comparing with a program path
// component: UTF-8 names are converted, other names compared as bytes.
std::string EntryNameAsCp1252(const std::string& name) {
  return Utf8FitsCp1252(name) ? Utf8ToCp1252(name) : name;
}

// The entry of folder whose name equals component without regard to case.
bool FindEntryNoCase(const std::string& folder, const std::string& component, std::string& found) {
  for (const std::string& name : native::FolderEntries(folder)) {
    if (Cp1252EqualNoCase(EntryNameAsCp1252(name), component) || Cp1252EqualNoCase(name, component)) {
      found = name;
      return true;
    }
  }
  return false;
}

// A native path the program names directly: "/..." here, and on Windows also
// a drive other than C ("d:\...") or a network path ("\\server\...").
std::size_t NativeRootLength(std::string_view path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':' && path[0] != 'c' && path[0] != 'C') return 2;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return 2;
#endif
  return !path.empty() && path[0] == '/' ? 1 : 0;
}

// The length of the part of path that names drive C's root folder itself
// (0 when it does not): on Windows a native path of drive C reads like a
// program path, and one that lies in drive C's folder names that file.
std::size_t DriveCRootLength([[maybe_unused]] std::string_view path, [[maybe_unused]] const std::string& root) {
#ifdef _WIN32
  auto same = [](char a, char b) {
    if (IsSeparator(a) && IsSeparator(b)) return true;
    return Cp1252Lower(static_cast<std::uint8_t>(a)) == Cp1252Lower(static_cast<std::uint8_t>(b));
  };
  std::size_t length = root.size();
  while (length > 0 && IsSeparator(root[length - 1])) --length;
  if (length <= 3 || path.size() < length) return 0;  // the machine's own drive maps to itself anyway
  for (std::size_t i = 0; i < length; ++i) {
    if (!same(path[i], root[i])) return 0;
  }
  return path.size() == length || IsSeparator(path[length]) ? length : 0;
#else
  return 0;
#endif
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

const char* DriveCEnvironment() {
  const char* env = std::getenv("TALIRA_DRIVE_C");
  return env != nullptr && *env != '\0' ? env : nullptr;
}

}  // namespace

std::string DriveCRoot() {
  const DriveCState& state = State();
  if (!state.rootOverride.empty()) return state.rootOverride;
  if (const char* env = DriveCEnvironment()) return WithoutTrailingSlash(env);
  return DefaultDriveCRoot();
}

bool DriveCRootFromEnvironment() { return State().rootOverride.empty() && DriveCEnvironment() != nullptr; }

std::string DefaultDriveCRoot() {
  // On Windows drive C is the machine's own.
  if (std::optional<std::string> own = native::SystemDriveC()) return *own;
  // The installed data folder: beside the installed program (so that an
  // installation moved to another prefix keeps its data), else where the
  // build said it would be.
  if (const std::string program = ExecutablePath(); !program.empty()) {
    const std::string installed = program.substr(0, program.rfind('/')) + "/../share/tembrika/drive_c";
    if (native::KindOf(installed) == native::Kind::Folder) return installed;
  }
#ifdef TEMBRIKA_INSTALLED_DRIVE_C
  if (native::KindOf(TEMBRIKA_INSTALLED_DRIVE_C) == native::Kind::Folder) return WithoutTrailingSlash(TEMBRIKA_INSTALLED_DRIVE_C);
#endif
#ifdef TEMBRIKA_SOURCE_DRIVE_C
  return WithoutTrailingSlash(TEMBRIKA_SOURCE_DRIVE_C);
#else
  return WithoutTrailingSlash(CurrentDirectory() + "/drive_c");
#endif
}

// An empty folder brings back the default root.
void SetDriveCRoot(const std::string& nativeFolder) {
  State().rootOverride = nativeFolder.empty() ? std::string() : WithoutTrailingSlash(nativeFolder);
}

// The machine's own Windows folder when drive C is the machine's drive C.
std::string WindowsFolder() {
  if (std::optional<std::string> own = native::SystemWindowsFolder(); own && native::DriveCIsSystemDrive()) return *own;
  return "c:\\windows";
}

bool native::DriveCIsSystemDrive() {
  std::optional<std::string> own = native::SystemDriveC();
  return own && DriveCRoot() == *own;
}

std::string CurrentDirectory() { return native::WorkingDirectory(); }

std::string NativePath(std::string_view programPath) {
  std::string start;  // native folder the components are walked from; "" = working directory
  std::string_view rest = programPath;
  bool fromDriveRoot = false;
  const std::string root = DriveCRoot();
  if (std::size_t inRoot = DriveCRootLength(rest, root); inRoot > 0) {
    start = root;
    rest.remove_prefix(inRoot);
    fromDriveRoot = true;
  } else if (rest.size() >= 2 && (rest[0] == 'c' || rest[0] == 'C') && rest[1] == ':') {
    start = root;
    rest.remove_prefix(2);
    fromDriveRoot = true;
  } else if (std::size_t nativeRoot = NativeRootLength(rest); nativeRoot > 0) {
    start = nativeRoot == 2 && IsSeparator(rest[0]) ? std::string("//") : std::string(rest.substr(0, nativeRoot));
    rest.remove_prefix(nativeRoot);
  } else if (!rest.empty() && rest[0] == '\\') {
    // Rooted on the current drive, which is drive C for the program.
    start = root;
    fromDriveRoot = true;
  }

  std::string path = start;
  std::size_t rootLength = path.size();
  bool walking = true;  // false once a component does not exist: the rest is only appended
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsSeparator(rest[i])) ++i;
    std::size_t end = i;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end == i) break;
    std::string component(rest.substr(i, end - i));
    i = end;
    if (component == ".") continue;
    if (component == ".." && fromDriveRoot) {
      // On drive C ".." is taken by name, one component up and never above the
      // drive's root, so no path of the drive climbs out of it.
      if (path.size() > rootLength) {
        path.resize(std::max(path.rfind('/'), rootLength));
        walking = native::EntryExists(path);
      }
      continue;
    }
    std::string chosen;
    if (walking) {
      std::string utf8 = Cp1252ToUtf8(component);
      if (std::optional<std::string> name = native::EntryName(path, component)) {
        chosen = *name;
      } else if (std::optional<std::string> utf8Name = utf8 != component ? native::EntryName(path, utf8) : std::nullopt) {
        chosen = *utf8Name;
      } else if (component != ".." && FindEntryNoCase(path, component, chosen)) {
        // matched without regard to case
      } else {
        chosen = utf8;
        walking = false;
      }
    } else {
      chosen = Cp1252ToUtf8(component);
    }
    path = Join(path, chosen);
  }
  if (path.empty()) return ".";
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '\\', '/');  // one separator throughout, as elsewhere
#endif
  return path;
}

}  // namespace platform
