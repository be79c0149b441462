// The operating system's own file, folder, process and library calls that the
// shared platform code needs, one implementation per system
// (native_fs_posix.cpp, native_fs_windows.cpp). Native paths are UTF-8 on
// every system; the Windows side converts them at the call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform::native {

enum class Kind { Missing, File, Folder, Other };

// What the path names, following links.
Kind KindOf(const std::string& path);
// True when the entry itself exists (a link to nothing counts).
bool EntryExists(const std::string& path);
// The name on disk of folder's entry name ("" = the working directory) when
// the system finds it by that name: the name itself where names are exact,
// the stored spelling where the system matches them without regard to case.
std::optional<std::string> EntryName(const std::string& folder, const std::string& name);
// The names in a folder ("" = the working directory), without "." and "..".
std::vector<std::string> FolderEntries(const std::string& folder);
// The working directory; "." when it cannot be told.
std::string WorkingDirectory();
#ifdef _WIN32
// The system's UTF-16 texts and our UTF-8 ones (invalid sequences become
// U+FFFD).
std::wstring WideOfUtf8(std::string_view utf8);
std::string Utf8OfWide(std::wstring_view wide);

// The Windows side of the program's files (files.cpp has the POSIX side).
// Errors are errno numbers, or kNotRegularFile.

// 0, or why the file could not be deleted.
int RemoveFile(const std::string& path);
// Opens a plain file for reading (others may still write, rename or delete
// it); nullptr and error set otherwise. size is its length.
std::FILE* OpenForReading(const std::string& path, std::uint64_t& size, int& error);
bool SeekTo(std::FILE* stream, std::uint64_t position);
// Writes contents to a new file named temporaryPrefix + six characters,
// flushes it to the disk and moves it over target. 0 or an error number;
// target is unchanged on failure. quota, when set, is the number of bytes
// still writable (tests of a full disk).
int ReplaceContents(const std::string& target, const std::string& temporaryPrefix,
                    std::span<const std::uint8_t> contents, std::optional<std::uint64_t>& quota);
// Identity of the plain file at path (volume, file index, size, last write).
std::optional<FileIdentity> IdentifyFile(const std::string& path);
// Opens (creating) path and locks it for this process alone; -1 when it
// cannot, busy set when another process holds it.
std::intptr_t TakeLock(const std::string& path, bool& busy);
void ReleaseLock(std::intptr_t handle);
// A new file named prefix + six characters, open for writing; its name in
// name. nullptr and error set when it cannot be made.
std::FILE* CreateTemporaryFile(const std::string& prefix, std::string& name, int& error);
// Moves from over to (replacing it). 0 or an error number.
int MoveOver(const std::string& from, const std::string& to);
bool MakeFolder(const std::string& path);
bool FolderWritable(const std::string& path);
bool ChangeDirectory(const std::string& path);
long long OwnProcessId();
bool ProcessRuns(long long processId);

// How much of a write of wanted bytes the quota allows now (0: the disk is full).
inline std::size_t QuotaChunk(const std::optional<std::uint64_t>& quota, std::size_t wanted) {
  if (!quota) return wanted;
  return *quota < wanted ? static_cast<std::size_t>(*quota) : wanted;
}
#endif

std::string OwnExecutable();

// The component-object library for the program's thread (Windows: COM, in
// the single-threaded apartment the speech services' objects expect).
void StartComponentLibrary();
void BinaryStandardOutput();

// Run-time libraries by native name or path.
void* OpenLibrary(const std::string& nameOrPath);
void* LibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);

// The machine's own drive C and Windows folder, when the system has them.
std::optional<std::string> SystemDriveC();
std::optional<std::string> SystemWindowsFolder();

// True when drive C is the machine's own (drive_c.cpp): the Windows folder and
// the registry are then the system's.
bool DriveCIsSystemDrive();

// A string value of the system's registry (Windows only); keyPath begins with
// the root key's long name ("HKEY_LOCAL_MACHINE\...").
std::optional<std::string> ReadSystemRegistry(std::string_view keyPath, std::string_view valueName);

}  // namespace platform::native
