// The Windows side of native_fs.h: native paths are UTF-8 in the program and
// UTF-16 at the system's calls.
#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>

#include "platform/native_fs.h"
#include "platform/files.h"

namespace platform::native {

namespace {

// The errno number closest to a system error.
int ErrnoOf(DWORD error) {
  // Sharing and lock violations are reported as EACCES, the same as denied access; any system code
  // not listed here becomes EIO.
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_NOT_FOUND: return ENOENT;
    case ERROR_PATH_NOT_FOUND: return ENOTDIR;  // a folder of the path is missing
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
  }
}

// Writes all bytes, honouring the test quota; 0 or an error number.
int WriteAll(HANDLE file, std::span<const std::uint8_t> bytes, std::optional<std::uint64_t>& quota) {
  // The quota shrinks by every write's bytes, so once it reaches 0 the next pass returns ENOSPC
  // with part of the data written; e.g. a quota of 10 and 25 bytes writes 10, then stops with
  // ENOSPC.
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t chunk = QuotaChunk(quota, bytes.size() - done);
    if (chunk == 0) return ENOSPC;
    // WriteFile takes a DWORD count, so each call is capped at 1 GiB and the loop carries on with
    // the rest.
    if (chunk > (1u << 30)) chunk = 1u << 30;
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, static_cast<DWORD>(chunk), &written, nullptr)) {
      return ErrnoOf(::GetLastError());
    }
    // A write that succeeds with zero bytes would make the loop spin forever, so it is reported as
    // EIO.
    if (written == 0) return EIO;
    done += written;
    if (quota) *quota -= written;
  }
  return 0;
}

// Only the four long root names are known; a short form such as "HKLM" or any other text gives
// nullptr, which ReadSystemRegistry turns into no value.
HKEY RootKey(std::string_view name) {
  if (name == "HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
  if (name == "HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
  if (name == "HKEY_CLASSES_ROOT") return HKEY_CLASSES_ROOT;
  if (name == "HKEY_USERS") return HKEY_USERS;
  return nullptr;
}

// Registry texts are UTF-16; the program reads cp1252, so characters beyond
// it become '?' (the conversion at this edge is the system's own).
std::string Cp1252Of(std::wstring_view wide) {
  // The first call only measures the output and the second fills it; a measurement of 0 (a failed
  // conversion) yields an empty string.
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int length = ::WideCharToMultiByte(1252, 0, wide.data(), size, nullptr, 0, "?", nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) ::WideCharToMultiByte(1252, 0, wide.data(), size, out.data(), length, "?", nullptr);
  return out;
}

// Same measure-then-convert pattern; the registry key path and value name arrive in cp1252 and are
// widened here.
std::wstring WideOfCp1252(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(1252, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) ::MultiByteToWideChar(1252, 0, text.data(), size, out.data(), length);
  return out;
}

}  // namespace

std::wstring WideOfUtf8(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  // With flags 0 the system substitutes invalid sequences instead of failing; the first call
  // measures, the second writes into a string of exactly that length.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), length);
  return out;
}

std::string Utf8OfWide(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  // No default character is passed, as UTF-8 can encode every UTF-16 unit; measurement and writing
  // are two calls as above.
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

Kind KindOf(const std::string& path) {
  // Only folders and devices are told apart; anything else that exists counts as File.
  const DWORD attributes = ::GetFileAttributesW(WideOfUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::Missing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Kind::Folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return Kind::Other;
  return Kind::File;
}

bool EntryExists(const std::string& path) { return ::GetFileAttributesW(WideOfUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::optional<std::string> EntryName(const std::string& folder, const std::string& name) {
  // Wildcards would let FindFirstFileW return some other entry that matches the pattern, so such
  // names are refused outright.
  if (name.find_first_of("*?") != std::string::npos) return std::nullopt;  // no patterns
  const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
  const std::string path = folder.empty() ? name : separated ? folder + name : folder + "/" + name;
  // "." and ".." are only checked for existence and returned as given, without going through the
  // search below.
  if (name == "." || name == "..") {
    if (!EntryExists(path)) return std::nullopt;
    return name;
  }
  WIN32_FIND_DATAW found{};
  // The search matches without regard to case and cFileName holds the stored spelling, e.g. asking
  // for "readme.txt" can return "README.TXT"; only the first match is used and the handle is
  // closed at once.
  HANDLE search = ::FindFirstFileW(WideOfUtf8(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(search);
  return Utf8OfWide(found.cFileName);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  // The "\*" pattern lists every entry; a missing or unreadable folder gives an empty list, the
  // same as an empty folder.
  const std::wstring pattern = WideOfUtf8(folder.empty() ? std::string(".") : folder) + L"\\*";
  HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8OfWide(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

std::string WorkingDirectory() {
  // Called with no buffer, the system returns the size needed including the terminating zero; the
  // second call returns the length without it, so a result at or above length means the directory
  // changed in between, answered with ".".
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return ".";
  std::wstring buffer(length, L'\0');
  const DWORD got = ::GetCurrentDirectoryW(length, buffer.data());
  if (got == 0 || got >= length) return ".";
  buffer.resize(got);
  return Utf8OfWide(buffer);
}

int RemoveFile(const std::string& path) {
  const std::wstring wide = WideOfUtf8(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoOf(::GetLastError());
  // Folders give EISDIR and devices kNotRegularFile before any delete is tried; a read-only file
  // makes DeleteFileW fail with access denied, reported as EACCES.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return kNotRegularFile;
  return ::DeleteFileW(wide.c_str()) ? 0 : ErrnoOf(::GetLastError());
}

// Opened so that others may still read, write, rename or delete the file
// meanwhile, as on the other systems.
std::FILE* OpenForReading(const std::string& path, std::uint64_t& size, int& error) {
  const std::wstring wide = WideOfUtf8(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = ErrnoOf(::GetLastError());
    return nullptr;
  }
  // Folders and devices are refused before opening, so callers get EISDIR or kNotRegularFile
  // instead of whatever CreateFileW would report.
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    error = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EISDIR : kNotRegularFile;
    return nullptr;
  }
  HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = ErrnoOf(::GetLastError());
    return nullptr;
  }
  LARGE_INTEGER length{};
  // Only disk files qualify: a pipe or console that passed the attribute check is closed and
  // reported as kNotRegularFile; size is set only on success.
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &length) || length.QuadPart < 0) {
    ::CloseHandle(file);
    error = kNotRegularFile;
    return nullptr;
  }
  // From here the descriptor owns the handle, so the handle is closed by hand only when this call
  // fails; once _fdopen succeeds, closing the stream closes both.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(file);
    error = EMFILE;
    return nullptr;
  }
  std::FILE* stream = ::_fdopen(fd, "rb");
  if (stream == nullptr) {
    // errno is read before _close, which may change it.
    error = errno;
    ::_close(fd);
    return nullptr;
  }
  error = 0;
  size = static_cast<std::uint64_t>(length.QuadPart);
  return stream;
}

bool SeekTo(std::FILE* stream, std::uint64_t position) {
  // _fseeki64 takes a signed 64-bit offset, so positions above INT64_MAX are refused rather than
  // turned negative.
  if (position > static_cast<std::uint64_t>(INT64_MAX)) return false;
  return ::_fseeki64(stream, static_cast<__int64>(position), SEEK_SET) == 0;
}

int ReplaceContents(const std::string& target, const std::string& temporaryPrefix,
                    std::span<const std::uint8_t> contents, std::optional<std::uint64_t>& quota) {
  const std::wstring wideTarget = WideOfUtf8(target);
  const DWORD attributes = ::GetFileAttributesW(wideTarget.c_str());
  // The existing target is checked first so that a refusal leaves it untouched and creates no
  // temporary file: folders, devices and read-only files are refused, and an open for writing
  // tests permissions and sharing.
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return kNotRegularFile;
    // A file the user may not write stays as it is.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
    HANDLE probe = ::CreateFileW(wideTarget.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return ErrnoOf(::GetLastError());
    ::CloseHandle(probe);
  }

  // A new file of a name nobody else uses, beside the target.
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  HANDLE file = INVALID_HANDLE_VALUE;
  std::wstring temp;
  // Mixing the tick count with the thread id gives two threads starting in the same tick different
  // name sequences; each character takes the seed's bits from 33 up, modulo the 36 letters.
  ULONGLONG seed = ::GetTickCount64() ^ (static_cast<ULONGLONG>(::GetCurrentThreadId()) << 20);
  for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    std::string name = temporaryPrefix;
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      name += kLetters[(seed >> 33) % (sizeof(kLetters) - 1)];
    }
    temp = WideOfUtf8(name);
    // CREATE_NEW fails on a name that exists, so taken names are skipped and any other failure
    // ends the call at once; after 100 taken names the answer is EEXIST.
    file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return ErrnoOf(::GetLastError());
  }
  if (file == INVALID_HANDLE_VALUE) return EEXIST;

  int error = WriteAll(file, contents, quota);
  // The contents are flushed to disk before the move, so the target is swapped only after the new
  // bytes are stored.
  if (error == 0 && !::FlushFileBuffers(file)) error = ErrnoOf(::GetLastError());
  ::CloseHandle(file);
  // MOVEFILE_REPLACE_EXISTING swaps the target in one step; MOVEFILE_WRITE_THROUGH returns only
  // after the move itself is on disk.
  if (error == 0 &&
      !::MoveFileExW(temp.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = ErrnoOf(::GetLastError());
  }
  // On any failure the temporary file is removed; the target was not touched.
  if (error != 0) ::DeleteFileW(temp.c_str());
  return error;
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  // Access 0 opens the file for its metadata only, and full sharing lets others keep using it
  // while the identity is read.
  HANDLE file = ::CreateFileW(WideOfUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(file, &info) != 0;
  ::CloseHandle(file);
  if (!ok || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return std::nullopt;
  FileIdentity identity;
  identity.device = info.dwVolumeSerialNumber;
  // Volume serial plus the 64-bit file index pick out the file; the last write time keeps its raw
  // 100-nanosecond ticks as a signed number.
  identity.number = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  identity.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                                info.ftLastWriteTime.dwLowDateTime);
  return identity;
}

std::intptr_t TakeLock(const std::string& path, bool& busy) {
  busy = false;
  // OPEN_ALWAYS makes the lock file when it is missing; DELETE_ON_CLOSE removes it once its last
  // handle closes, which the system also does for a process that dies.
  HANDLE file = ::CreateFileW(WideOfUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // busy is set only for a sharing violation here or a lock violation below; any other failure
    // returns -1 with busy false.
    busy = ::GetLastError() == ERROR_SHARING_VIOLATION;
    return -1;
  }
  OVERLAPPED at{};
  // An exclusive lock on byte 0 only, failing at once instead of waiting for the holder.
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    busy = ::GetLastError() == ERROR_LOCK_VIOLATION;
    ::CloseHandle(file);
    return -1;
  }
  return reinterpret_cast<std::intptr_t>(file);
}

// Closing the handle drops the lock and, through DELETE_ON_CLOSE, lets the file go once no other
// handle holds it.
void ReleaseLock(std::intptr_t handle) { ::CloseHandle(reinterpret_cast<HANDLE>(handle)); }

std::FILE* CreateTemporaryFile(const std::string& prefix, std::string& name, int& error) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  ULONGLONG seed = ::GetTickCount64() ^ (static_cast<ULONGLONG>(::GetCurrentThreadId()) << 20);
  // Same naming scheme as ReplaceContents; on return name holds the last name tried.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    name = prefix;
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      name += kLetters[(seed >> 33) % (sizeof(kLetters) - 1)];
    }
    HANDLE file = ::CreateFileW(WideOfUtf8(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      error = ErrnoOf(::GetLastError());
      return nullptr;
    }
    // From here the descriptor owns the handle; the half-made file is deleted on each failure path
    // below.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    if (fd < 0) {
      ::CloseHandle(file);
      ::DeleteFileW(WideOfUtf8(name).c_str());
      error = EIO;
      return nullptr;
    }
    std::FILE* stream = ::_fdopen(fd, "wb");
    // The null stream is returned as it is, with error EIO.
    if (stream == nullptr) {
      ::_close(fd);
      ::DeleteFileW(WideOfUtf8(name).c_str());
      error = EIO;
    }
    return stream;
  }
  error = EEXIST;
  return nullptr;
}

int MoveOver(const std::string& from, const std::string& to) {
  if (::MoveFileExW(WideOfUtf8(from).c_str(), WideOfUtf8(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return ErrnoOf(::GetLastError());
}

bool MakeFolder(const std::string& path) { return ::CreateDirectoryW(WideOfUtf8(path).c_str(), nullptr) != 0; }

bool FolderWritable(const std::string& path) {
  // A file can be made there: try one, and take it away.
  const std::wstring probe = WideOfUtf8(path + "\\.tembrika-probe-" + std::to_string(::GetCurrentProcessId()));
  // The process id in the probe's name keeps concurrent processes apart; DELETE_ON_CLOSE removes
  // the probe on close, and a leftover file of that name makes CREATE_NEW fail, so the folder then
  // counts as not writable.
  HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

bool ChangeDirectory(const std::string& path) { return ::SetCurrentDirectoryW(WideOfUtf8(path).c_str()) != 0; }

long long OwnProcessId() { return static_cast<long long>(::GetCurrentProcessId()); }

bool ProcessRuns(long long processId) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
  // Access denied means a process with that id exists; any other failure to open, such as an
  // unknown id, gives false.
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to see
  // A process handle is signalled once the process ends, so a zero wait that times out means it
  // still runs.
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

std::string OwnExecutable() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    // GetModuleFileNameW returns the buffer size when it cuts the path, so only a shorter result
    // is complete; the buffer doubles from MAX_PATH and gives up past 32768 characters.
    const DWORD got = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0) return std::string();
    if (got < buffer.size()) {
      buffer.resize(got);
      return Utf8OfWide(buffer);
    }
    if (buffer.size() > 32768) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

void StartComponentLibrary() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

void BinaryStandardOutput() {
  // Text still buffered is flushed first, so it goes out under the old mode before the switch to
  // binary.
  std::fflush(stdout);
  ::_setmode(::_fileno(stdout), _O_BINARY);
}

void* OpenLibrary(const std::string& nameOrPath) {
  return reinterpret_cast<void*>(::LoadLibraryW(WideOfUtf8(nameOrPath).c_str()));
}

void* LibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { ::FreeLibrary(static_cast<HMODULE>(library)); }

// The root of drive C, so that "c:" alone names the root, not drive C's working folder.
std::optional<std::string> SystemDriveC() { return std::string("C:/"); }

std::optional<std::string> SystemWindowsFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const UINT got = ::GetWindowsDirectoryW(buffer, MAX_PATH);
  // GetWindowsDirectoryW returns the size it needs when the buffer is too small, so a result above
  // MAX_PATH means nothing usable was written.
  if (got == 0 || got > MAX_PATH) return std::nullopt;
  return Utf8OfWide(std::wstring_view(buffer, got));
}

std::optional<std::string> ReadSystemRegistry(std::string_view keyPath, std::string_view valueName) {
  // The text before the first backslash names the root; without a backslash the subkey is empty
  // and the root key itself is opened.
  const std::size_t slash = keyPath.find('\\');
  HKEY root = RootKey(keyPath.substr(0, slash));
  if (root == nullptr) return std::nullopt;
  const std::wstring subKey = slash == std::string_view::npos ? std::wstring() : WideOfCp1252(keyPath.substr(slash + 1));
  const std::wstring value = WideOfCp1252(valueName);
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::string> result;
  DWORD type = 0;
  DWORD bytes = 0;
  // An empty value name selects the key's default value, which the call takes as nullptr.
  const wchar_t* name = value.empty() ? nullptr : value.c_str();
  // The first query only measures; only REG_SZ and REG_EXPAND_SZ are read, and expandable strings
  // come back unexpanded.
  if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // One character more than measured is allotted and the text is cut at its first zero, so
    // stored strings with or without a terminating zero both end cleanly; e.g. 12 bytes give 7
    // characters.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS) {
      text.resize(std::wcslen(text.c_str()));
      result = Cp1252Of(text);
    }
  }
  ::RegCloseKey(key);
  return result;
}

}  // namespace platform::native
#endif
