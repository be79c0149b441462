// Files by program path: reading, safe replacement, identity, locks, and
// the files the program writes for its user. Texts are code page 1252 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why a file could not be opened, read or written: the system's error
// number, or kNotRegularFile for a name that is a folder, a pipe, a device or
// anything else that is not a plain file.
inline constexpr int kNotRegularFile = -1;
// The cause in words (cp1252), as the user is told it: "o arquivo não existe",
// "permissão negada", "disco cheio", "não é um arquivo comum", ...
std::string FileErrorText(int error);
// True for the errors of a name that does not exist (nor its folder).
bool IsMissingFileError(int error);

bool FileExists(std::string_view programPath);
bool FolderExists(std::string_view programPath);
// error, when given, receives the cause of a failure.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::string_view programPath, int* error = nullptr);
// error, when given, receives the cause of a failure.
bool DeleteFile(std::string_view programPath, int* error = nullptr);

// A file open for reading, closed when it goes out of scope.
class InputFile {
 public:
  // Only plain files are opened (a pipe or a device never blocks the
  // program); error, when given, receives the cause of a failure.
  static std::optional<InputFile> Open(std::string_view programPath, int* error = nullptr);
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();
  // Bytes read (fewer at the end of the file or on an error).
  std::size_t Read(std::span<std::uint8_t> into);
  bool Seek(std::uint64_t position);
  bool Skip(std::uint64_t count);
  std::uint64_t Size() const;
  std::uint64_t Position() const;

 private:
  explicit InputFile(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

// Replaces a file's contents safely: writes a temporary file beside the file
// the name designates (through symbolic links, to their target), flushes it
// to the disk and renames it over the old one, which keeps its permissions
// and owner. Returns 0, or an error number (an old file that cannot be opened
// for writing is refused, as a program writing it in place would be); on
// failure the old file stays as it was.
int ReplaceFile(std::string_view programPath, std::span<const std::uint8_t> contents);

// Removes the temporary files ReplaceFile left beside the file when its
// process was killed during a save; a save of a running process is left alone.
void RemoveStaleTemporaryFiles(std::string_view programPath);

// Which file a name designates now (through links): its device and number,
// its size and the time of its last change. nullopt when nothing (or not a
// plain file) is there.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds (Windows: its own ticks)
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentifyFile(std::string_view programPath);

// An advisory lock on a file, held while the object lives: the lock file
// "." + name + ".lock" beside the file the name designates (a lock on the
// file itself would not survive its replacement by a save), removed when
// the lock is let go.
class FileLock {
 public:
  enum class Result { Held, Busy, Unavailable };
  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
  // Busy: another process holds it; Unavailable: the lock file cannot be
  // made (a folder the user cannot write, where no save can happen either).
  Result Take(std::string_view programPath);
  void Release();
  bool Held() const { return handle_ != kNone; }

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
  std::string path_;
};

// A file the program writes for its user or a script (a log, a screen, a
// sound), by native path. "-" is the standard output; a character device or
// a pipe (FIFO) is written as a stream, never removed nor truncated (a pipe
// without a reader is waited for a few seconds, not forever); a folder, a
// block device or a socket is refused. Anything else (a plain file, a new
// name) is written to a temporary file beside the file the name designates
// (through links) and renamed over it by Commit only when whole, keeping the
// old file's permissions; without Commit the temporary file goes and the old
// file stays as it was. Errors are errno numbers or kNotRegularFile.
class OutputFile {
 public:
  static std::optional<OutputFile> Open(const std::string& nativePath, int& error);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();
  // True for the standard output, a device or a pipe: nothing can be
  // rewritten there, and what is written goes out at once.
  bool IsStream() const { return stream_; }
  // 0 or an error number (the first error sticks).
  int Write(std::span<const std::uint8_t> bytes);
  int Write(std::string_view text) {
    return Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  // Rewrites bytes already written (not on a stream).
  int WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Puts the file in place (a stream: flushes it). 0 or an error number.
  int Commit();

 private:
  OutputFile() = default;
  void Abandon();
  std::FILE* file_ = nullptr;
  bool stream_ = false;
  bool owned_ = true;       // false for the standard output
  int error_ = 0;
  std::string target_;      // the file the name designates
  std::string temporary_;   // empty for a stream
  std::uint32_t mode_ = 0644;
};

// The user's own data folder for a program, made (with its parents) when
// missing: $XDG_DATA_HOME/<name> (default ~/.local/share/<name>; Windows:
// %APPDATA%\<name>). nullopt when there is no home to put it in or it
// cannot be made.
std::optional<std::string> UserDataFolder(std::string_view name);
// True when files can be made in the working directory.
bool WorkingDirectoryWritable();
// Makes a native folder the working directory; false when it cannot.
bool ChangeWorkingDirectory(const std::string& nativeFolder);

// For tests: every write after this many more bytes fails as a full disk.
void SetWriteQuotaForTests(std::optional<std::uint64_t> bytes);

}  // namespace platform
