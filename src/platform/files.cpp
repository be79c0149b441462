// Files of the program, reached through the drive C mapping: reading,
// existence tests, deletion, and the safe replacement of a file's contents.
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "platform/drive_c.h"
#include "platform/files.h"
#include "platform/native_fs.h"

namespace platform {

namespace {

// The state shared by this file's writes. When quota holds a value, WriteAll stops at that many
// bytes and the Windows ReplaceFile hands it to native::ReplaceContents. An empty quota means no
// limit. OutputFile's writes never consult it.
struct FileWriteState {
  std::optional<std::uint64_t> quota;  // bytes still writable before the disk is "full"
};

// One state for the whole process, made on first use; SetWriteQuotaForTests sets its quota and
// WriteAll counts it down.
FileWriteState& WriteState() {
  static FileWriteState state;
  return state;
}

// The object behind an InputFile's opaque handle. It owns the stdio stream, keeps the size taken
// when the file was opened, and counts the bytes read or sought to, which Position and Skip use
// instead of asking the stream.
struct OpenFile {
  std::FILE* stream = nullptr;
  std::uint64_t size = 0;
  std::uint64_t position = 0;
};

OpenFile* AsFile(void* handle) { return static_cast<OpenFile*>(handle); }

#ifndef _WIN32
// stat follows symbolic links, so the kind reported is that of the link's target. On false, errno
// is left set for callers such as DeleteFile.
bool StatNative(std::string_view programPath, struct stat& info) {
  std::string native = NativePath(programPath);
  return ::stat(native.c_str(), &info) == 0;
}

// Writes all bytes, honouring the test quota; 0 or an error number.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  // Example: with a quota of 10 and 25 bytes to write, the first chunk is capped at 10 and the
  // quota drops to 0. The next pass returns ENOSPC, so 10 bytes have reached the file.
  FileWriteState& state = WriteState();
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t chunk = bytes.size() - done;
    if (state.quota) {
      if (*state.quota == 0) return ENOSPC;
      chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, *state.quota));
    }
    // write may take fewer bytes than asked; the loop carries on from done. A write interrupted by
    // a signal (EINTR) is tried again.
    ssize_t written = ::write(fd, bytes.data() + done, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing would loop forever, so it is reported as EIO.
    if (written == 0) return EIO;
    done += static_cast<std::size_t>(written);
    if (state.quota) *state.quota -= static_cast<std::uint64_t>(written);
  }
  return 0;
}

#endif

// The last separator of a native path (Windows has two).
std::size_t LastSeparator(const std::string& nativePath) {
#ifdef _WIN32
  return nativePath.find_last_of("/\\");
#else
  return nativePath.rfind('/');
#endif
}

// Examples: "notes.txt" gives ".", "/notes" gives "/", and "/a/b/c" gives "/a/b".
std::string FolderOf(const std::string& nativePath) {
  std::size_t slash = LastSeparator(nativePath);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return nativePath.substr(0, slash);
}

std::string BaseOf(const std::string& nativePath) {
  const std::size_t slash = LastSeparator(nativePath);
  return slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
}

#ifndef _WIN32
// The file a name designates: symbolic links followed to their target (which
// may not exist yet), as opening the name for writing would.
std::string DesignatedFile(std::string path) {
  // At most 40 links are followed, so a loop of links ends; the last name reached is then
  // returned.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    // A link that cannot be read, or whose target fills the whole 4096-byte buffer, is taken as
    // the file itself.
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(length));
    // A relative target is read from the link's own folder: the link "/d/a" pointing to "b/c"
    // gives "/d/b/c".
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  return path;
}
#endif

// Temporary files of a save: "." + the file's name (its first 200 bytes) +
// "." + the saving process's id + "." + six characters of mkstemp.
std::string TemporaryPrefix(const std::string& target) { return "." + BaseOf(target).substr(0, 200) + "."; }

#ifndef _WIN32
// A file the user may not write (read-only, or another's) stays as it is:
// 0 when it may be opened for writing, else the error.
int ProbeWritable(const std::string& target) {
  // Callers reach this only for an existing regular file. rename needs only the folder's
  // permission, so without this probe a read-only or foreign file would be replaced anyway.
  // O_NONBLOCK keeps the open from waiting.
  const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (probe < 0) return errno;
  ::close(probe);
  return 0;
}

// A new temporary file beside TARGET, named after it and this process (so
// that a later start can tell a left-over file from a save in progress, and
// within the name length limit however long the name is): its descriptor
// and name, or -1 and the error (ENOTDIR when the folder is missing).
int CreateTemporaryBeside(const std::string& target, std::string& temp, int& error) {
  // mkstemp fills in the trailing XXXXXX in place, which is why temp is passed as writable data. A
  // missing folder (ENOENT) is reported as ENOTDIR, so it is not mistaken for a missing target.
  temp = FolderOf(target) + "/" + TemporaryPrefix(target) + std::to_string(::getpid()) + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) error = errno == ENOENT ? ENOTDIR : errno;
  return fd;
}

// Makes a rename in FOLDER durable.
void SyncFolder(const std::string& folder) {
  // Failures here are ignored: the rename has already taken effect and the save counts as done.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}
#endif

#ifdef _WIN32
constexpr long long kLargestProcessId = 0xFFFFFFFFLL;
#else
// The largest number TemporaryOwner accepts as a process id, so the value always fits pid_t when
// it is handed to kill.
constexpr long long kLargestProcessId = std::numeric_limits<pid_t>::max();
#endif

// The process id of a temporary file name of ours, or -1 for any other name.
long long TemporaryOwner(const std::string& name, const std::string& prefix) {
  // Example: with prefix ".notes.txt." the name ".notes.txt.1234.aB3xYz" leaves "1234.aB3xYz". The
  // dot is at 4, and six characters follow it, so the result is 1234.
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  const std::string rest = name.substr(prefix.size());
  const std::size_t dot = rest.find('.');
  // The id is 1 to 10 characters, checked as digits below. The suffix is exactly six letters or
  // digits, as mkstemp fills in.
  if (dot == 0 || dot == std::string::npos || dot > 10 || rest.size() - dot - 1 != 6) return -1;
  long long pid = 0;
  for (std::size_t i = 0; i < dot; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return -1;
    pid = pid * 10 + (rest[i] - '0');
  }
  for (std::size_t i = dot + 1; i < rest.size(); ++i) {
    const char c = rest[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return -1;
  }
  // An id of 0 is refused, as is one beyond what a process id can hold; either makes the name
  // someone else's.
  return pid > 0 && pid <= kLargestProcessId ? pid : -1;
}

}  // namespace

// Words an error number, or the module's kNotRegularFile, for the user as cp1252 text. Any number
// not listed falls back to the number followed by the C library's text for it.
std::string FileErrorText(int error) {
  switch (error) {
    case 0: return "sem erro";
    case kNotRegularFile: return "n\xE3o \xE9 um arquivo comum";
    case ENOENT: return "n\xE3o existe";
    case ENOTDIR: return "a pasta n\xE3o existe";
    case EACCES:
    case EPERM: return "permiss\xE3o negada";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "disco cheio";
    case EROFS: return "disco somente para leitura";
    case EISDIR: return "\xE9 uma pasta, n\xE3o um arquivo comum";
    case EIO: return "erro de leitura ou grava\xE7\xE3o do disco";
    case ELOOP: return "liga\xE7\xF5\x65s simb\xF3licas demais";
    case ENAMETOOLONG: return "nome longo demais";
#ifdef ENXIO
    case ENXIO: return "ningu\xE9m l\xEA do pipe";
#endif
    case EMFILE:
    case ENFILE: return "arquivos abertos demais";
    default: return "erro " + std::to_string(error) + " do sistema (" + std::strerror(error) + ")";
  }
}

// Both count as the file not being there. ENOTDIR also comes from CreateTemporaryBeside when the
// folder is missing.
bool IsMissingFileError(int error) { return error == ENOENT || error == ENOTDIR; }

#ifdef _WIN32
bool FileExists(std::string_view programPath) { return native::KindOf(NativePath(programPath)) == native::Kind::File; }

bool FolderExists(std::string_view programPath) {
  return native::KindOf(NativePath(programPath)) == native::Kind::Folder;
}

bool DeleteFile(std::string_view programPath, int* error) {
  const int code = native::RemoveFile(NativePath(programPath));
  if (error != nullptr) *error = code;
  return code == 0;
}
#else
bool FileExists(std::string_view programPath) {
  struct stat info {};
  return StatNative(programPath, info) && S_ISREG(info.st_mode);
}

bool FolderExists(std::string_view programPath) {
  struct stat info {};
  return StatNative(programPath, info) && S_ISDIR(info.st_mode);
}

// Only a regular file is removed. stat follows links, so a link to a regular file passes and
// unlink then removes the link, not its target. The error code is written on success too, as 0.
bool DeleteFile(std::string_view programPath, int* error) {
  int code = 0;
  struct stat info {};
  if (!StatNative(programPath, info)) {
    code = errno;
  } else if (!S_ISREG(info.st_mode)) {
    code = S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFile;
  } else if (::unlink(NativePath(programPath).c_str()) != 0) {
    code = errno;
  }
  if (error != nullptr) *error = code;
  return code == 0;
}
#endif

// Reads the file in one piece. Open's error reaches the caller through error; a size too large to
// hold gives ENOMEM.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::string_view programPath, int* error) {
  std::optional<InputFile> file = InputFile::Open(programPath, error);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  // A size above half of size_t's range is refused rather than tried, so the resize never asks for
  // an impossible buffer.
  if (file->Size() > std::numeric_limits<std::size_t>::max() / 2) {
    if (error != nullptr) *error = ENOMEM;
    return std::nullopt;
  }
  bytes.resize(static_cast<std::size_t>(file->Size()));
  std::size_t got = file->Read(bytes);
  // Trims to what arrived when the file got shorter after it was opened.
  bytes.resize(got);
  // A file that grew while it was read: take the rest as well.
  std::uint8_t more[4096];
  while (std::size_t n = file->Read(more)) bytes.insert(bytes.end(), more, more + n);
  return bytes;
}

#ifdef _WIN32
std::optional<InputFile> InputFile::Open(std::string_view programPath, int* error) {
  std::uint64_t size = 0;
  int code = 0;
  std::FILE* stream = native::OpenForReading(NativePath(programPath), size, code);
  if (error != nullptr) *error = code;
  if (stream == nullptr) return std::nullopt;
  return InputFile(new OpenFile{stream, size, 0});
}
#else
std::optional<InputFile> InputFile::Open(std::string_view programPath, int* error) {
  const auto fail = [error](int code) -> std::optional<InputFile> {
    if (error != nullptr) *error = code;
    return std::nullopt;
  };
  std::string native = NativePath(programPath);
  // Only a plain file is opened: opening a pipe for reading waits for a
  // writer, and a device may do anything. The name is checked first and the
  // opened file again (it may have been replaced in between); the open itself
  // never waits.
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0) return fail(errno);
  if (!S_ISREG(info.st_mode)) return fail(S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFile);
  // With the name already checked as regular, O_NONBLOCK only ensures the open itself cannot wait.
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(kNotRegularFile);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Blocking is restored so that later reads wait for data as usual.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* stream = ::fdopen(fd, "rb");
  if (stream == nullptr) {
    const int code = errno;
    ::close(fd);
    return fail(code);
  }
  if (error != nullptr) *error = 0;
  // The size is fixed here; Seek and ReadWholeFile rely on this value, not on later growth.
  auto* file = new OpenFile{stream, static_cast<std::uint64_t>(info.st_size), 0};
  return InputFile(file);
}
#endif

InputFile::InputFile(InputFile&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

// Closes the file this object held before taking the other's. The other is left empty, so its
// destructor closes nothing.
InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) {
      std::fclose(AsFile(handle_)->stream);
      delete AsFile(handle_);
    }
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

InputFile::~InputFile() {
  if (handle_ != nullptr) {
    std::fclose(AsFile(handle_)->stream);
    delete AsFile(handle_);
  }
}

// Position advances by exactly what fread delivered. The result is 0 at the end of the file, on a
// read error, for an empty span or for an empty InputFile.
std::size_t InputFile::Read(std::span<std::uint8_t> into) {
  if (handle_ == nullptr || into.empty()) return 0;
  OpenFile* file = AsFile(handle_);
  std::size_t got = std::fread(into.data(), 1, into.size(), file->stream);
  file->position += got;
  return got;
}

bool InputFile::Seek(std::uint64_t position) {
  if (handle_ == nullptr) return false;
  OpenFile* file = AsFile(handle_);
#ifdef _WIN32
  if (position > file->size || !native::SeekTo(file->stream, position)) return false;
#else
  // Only positions up to the size seen at open are accepted: seeking to exactly the end succeeds
  // and one byte past it fails. The off_t bound keeps the cast below from overflowing.
  if (position > file->size || position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return false;
  }
  if (::fseeko(file->stream, static_cast<off_t>(position), SEEK_SET) != 0) return false;
#endif
  file->position = position;
  return true;
}

bool InputFile::Skip(std::uint64_t count) {
  if (handle_ == nullptr) return false;
  std::uint64_t position = AsFile(handle_)->position;
  // Example: at position 10 a count near the uint64 maximum is refused here rather than wrapping
  // around to a small position.
  if (count > std::numeric_limits<std::uint64_t>::max() - position) return false;
  return Seek(position + count);
}

// An empty (moved-from) InputFile reports size and position 0.
std::uint64_t InputFile::Size() const { return handle_ == nullptr ? 0 : AsFile(handle_)->size; }

std::uint64_t InputFile::Position() const { return handle_ == nullptr ? 0 : AsFile(handle_)->position; }

#ifdef _WIN32
int ReplaceFile(std::string_view programPath, std::span<const std::uint8_t> contents) {
  const std::string target = NativePath(programPath);
  const std::string temporary = FolderOf(target) + "/" + TemporaryPrefix(target) + std::to_string(native::OwnProcessId()) + ".";
  return native::ReplaceContents(target, temporary, contents, WriteState().quota);
}

void RemoveStaleTemporaryFiles(std::string_view programPath) {
  const std::string target = NativePath(programPath);
  const std::string folder = FolderOf(target);
  const std::string prefix = TemporaryPrefix(target);
  for (const std::string& name : native::FolderEntries(folder)) {
    const long long owner = TemporaryOwner(name, prefix);
    // A process that still runs may be saving right now.
    if (owner < 0 || native::ProcessRuns(owner)) continue;
    const std::string path = folder + "/" + name;
    if (native::KindOf(path) == native::Kind::File) native::RemoveFile(path);
  }
}
#else
int ReplaceFile(std::string_view programPath, std::span<const std::uint8_t> contents) {
  // The link is resolved so the rename replaces its target: the link stays a link and the new file
  // lands in the target's folder.
  const std::string target = DesignatedFile(NativePath(programPath));
  struct stat old {};
  bool hadOld = ::stat(target.c_str(), &old) == 0;
  // Anything but a regular file is refused before a temporary file is made.
  if (hadOld && !S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : kNotRegularFile;
  if (hadOld) {
    if (const int error = ProbeWritable(target); error != 0) return error;
  }

  std::string temp;
  int error = 0;
  const int fd = CreateTemporaryBeside(target, temp, error);
  if (fd < 0) return error;

  error = WriteAll(fd, contents);
  if (error == 0 && hadOld) {
    // The new file keeps the old one's owner (where the user may give it) and permissions.
    struct stat mine {};
    if (::fstat(fd, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // stays the user's own file
    }
  }
  if (error == 0) {
    // A new file gets the usual permissions.
    mode_t mode = hadOld ? (old.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0) error = errno;
  }
  // Synced before the rename, so the name never leads to a file whose contents have not yet
  // reached the disk.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // The rename swaps the name over in one step: a reader sees either the old contents or the new,
  // never a partial file.
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  // On any failure the temporary file is removed and the target keeps its old contents.
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  SyncFolder(FolderOf(target));
  return 0;
}

// Removes temporary files of this file's saves whose processes have ended; a save still in
// progress is left alone.
void RemoveStaleTemporaryFiles(std::string_view programPath) {
  const std::string target = DesignatedFile(NativePath(programPath));
  const std::string folder = FolderOf(target);
  const std::string prefix = TemporaryPrefix(target);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const long long owner = TemporaryOwner(name, prefix);
    if (owner < 0) continue;
    // A process that still runs may be saving right now.
    if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    const std::string path = folder + "/" + name;
    // lstat, so only regular files are removed and a link that happens to match the name pattern
    // is not.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) stale.push_back(path);
  }
  ::closedir(dir);
  // The files are unlinked after closedir, so the folder is not changed while readdir is walking
  // it.
  for (const std::string& path : stale) ::unlink(path.c_str());
}
#endif

namespace {
// Example: "/a/b.txt" gives "/a/.b.txt.lock". The file lives beside the real target, after links
// are followed on POSIX.
std::string LockFileOf(std::string_view programPath) {
#ifdef _WIN32
  const std::string target = NativePath(programPath);
#else
  const std::string target = DesignatedFile(NativePath(programPath));
#endif
  return FolderOf(target) + "/." + BaseOf(target) + ".lock";
}
}  // namespace

#ifdef _WIN32
std::optional<FileIdentity> IdentifyFile(std::string_view programPath) {
  return native::IdentifyFile(NativePath(programPath));
}

FileLock::Result FileLock::Take(std::string_view programPath) {
  Release();
  bool busy = false;
  handle_ = native::TakeLock(LockFileOf(programPath), busy);
  if (handle_ != kNone) return Result::Held;
  return busy ? Result::Busy : Result::Unavailable;
}

void FileLock::Release() {
  if (handle_ == kNone) return;
  native::ReleaseLock(handle_);
  handle_ = kNone;
}
#else
std::optional<FileIdentity> IdentifyFile(std::string_view programPath) {
  struct stat info {};
  if (!StatNative(programPath, info) || !S_ISREG(info.st_mode)) return std::nullopt;
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.number = static_cast<std::uint64_t>(info.st_ino);
  identity.size = static_cast<std::uint64_t>(info.st_size);
  identity.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return identity;
}

// Dropping any lock already held first means one FileLock holds at most one lock at a time.
FileLock::Result FileLock::Take(std::string_view programPath) {
  Release();
  const std::string path = LockFileOf(programPath);
  // The lock file is removed when the lock is let go; a process that opened
  // it just before then holds a lock on a removed file, so the name must
  // still lead to the locked file once locked, else the lock is taken anew.
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Never a pipe or a device: O_NOFOLLOW keeps a planted link from making
    // the lock file elsewhere, and the kind is checked once open.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    // flock works on a descriptor opened for reading, so an existing lock file this user cannot
    // write can still be locked.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
      fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0) return Result::Unavailable;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return Result::Unavailable;
    }
    // LOCK_NB makes a lock held elsewhere fail at once; EWOULDBLOCK is reported as Busy, not as an
    // error.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      return error == EWOULDBLOCK ? Result::Busy : Result::Unavailable;
    }
    struct stat named {};
    // The lock counts only if the name still leads to the same device and inode; otherwise another
    // process removed it in between and the loop opens the new file.
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == info.st_dev && named.st_ino == info.st_ino) {
      handle_ = fd;
      path_ = path;
      return Result::Held;
    }
    ::close(fd);
  }
  // After 20 rounds that each lost that race, the lock is reported as unavailable.
  return Result::Unavailable;
}

void FileLock::Release() {
  if (handle_ == kNone) return;
  ::unlink(path_.c_str());
  ::close(static_cast<int>(handle_));
  handle_ = kNone;
  path_.clear();
}
#endif

FileLock::FileLock(FileLock&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = kNone;
}

// The lock this object held is released, and its file removed, before the other's is taken over.
FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = kNone;
  }
  return *this;
}

FileLock::~FileLock() { Release(); }

// ---------------------------------------------------------------- output files

#ifndef _WIN32
namespace {
// How long a pipe without a reader is waited for.
constexpr int kPipeReaderWaitMillis = 5000;
}  // namespace
#endif

// Opens an output target. "-" means standard output. An existing character device or pipe is
// written directly. Anything else is written to a temporary file beside the target, which Commit
// moves into place.
std::optional<OutputFile> OutputFile::Open(const std::string& nativePath, int& error) {
  error = 0;
  OutputFile out;
  if (nativePath.empty()) {
    error = ENOENT;
    return std::nullopt;
  }
  // Standard output is borrowed, not owned: it is flushed first so earlier text comes before these
  // bytes, and Abandon and Commit only flush it.
  if (nativePath == "-") {
    native::BinaryStandardOutput();
    std::fflush(stdout);
    out.file_ = stdout;
    out.stream_ = true;
    out.owned_ = false;
    out.target_ = "-";
    return out;
  }
  // Absolute, so that the file is put in place where it was named even when
  // the working directory changes in between.
#ifdef _WIN32
  const bool absolute = nativePath.size() > 1 && (nativePath[1] == ':' || nativePath[0] == '\\' || nativePath[0] == '/');
  const std::string target = absolute ? nativePath : native::WorkingDirectory() + "\\" + nativePath;
  out.target_ = target;
  if (native::KindOf(target) == native::Kind::Folder) {
    error = EISDIR;
    return std::nullopt;
  }
  const std::string prefix = FolderOf(target) + "/" + TemporaryPrefix(target) + std::to_string(native::OwnProcessId()) + ".";
  out.file_ = native::CreateTemporaryFile(prefix, out.temporary_, error);
  if (out.file_ == nullptr) return std::nullopt;
  return out;
#else
  // A relative name is fixed against the working directory now, and links are followed so Commit
  // replaces their target.
  const std::string target =
      DesignatedFile(nativePath.front() == '/' ? nativePath : native::WorkingDirectory() + "/" + nativePath);
  out.target_ = target;
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) {
    error = EISDIR;
    return std::nullopt;
  }
  if (exists && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
    // A stream: opened without truncating; a pipe's reader is waited for.
    int fd = -1;
    // A pipe with no reader fails the open with ENXIO. It is retried every 50 ms for up to 5000
    // ms, about a hundred tries, before that error is returned.
    for (int waited = 0;; waited += 50) {
      fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd >= 0 || errno != ENXIO || waited >= kPipeReaderWaitMillis) break;
      ::usleep(50 * 1000);
    }
    if (fd < 0) {
      error = errno;
      return std::nullopt;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Blocking is restored so writes wait for the reader instead of failing.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    out.file_ = ::fdopen(fd, "wb");
    if (out.file_ == nullptr) {
      error = errno;
      ::close(fd);
      return std::nullopt;
    }
    out.stream_ = true;
    return out;
  }
  if (exists && !S_ISREG(info.st_mode)) {
    error = kNotRegularFile;
    return std::nullopt;
  }
  if (exists) {
    error = ProbeWritable(target);
    if (error != 0) return std::nullopt;
    // Remembered so that Commit gives the replacement the old file's permissions.
    out.mode_ = info.st_mode & 07777;
  }
  std::string temp;
  const int fd = CreateTemporaryBeside(target, temp, error);
  if (fd < 0) return std::nullopt;
  out.file_ = ::fdopen(fd, "wb");
  if (out.file_ == nullptr) {
    error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return std::nullopt;
  }
  out.temporary_ = temp;
  return out;
#endif
}

// The temporary name is cleared in the moved-from object so its Abandon neither closes the stream
// nor deletes the file now owned here.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_(other.file_),
      stream_(other.stream_),
      owned_(other.owned_),
      error_(other.error_),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      mode_(other.mode_) {
  other.file_ = nullptr;
  other.temporary_.clear();
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    file_ = other.file_;
    stream_ = other.stream_;
    owned_ = other.owned_;
    error_ = other.error_;
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    mode_ = other.mode_;
    other.file_ = nullptr;
    other.temporary_.clear();
  }
  return *this;
}

OutputFile::~OutputFile() { Abandon(); }

// Drops uncommitted output: the owned stream is closed and the temporary file deleted, so the
// target is left untouched. Once Commit has succeeded there is no temporary file left to delete.
void OutputFile::Abandon() {
  if (file_ != nullptr) {
    if (owned_) {
      std::fclose(file_);
    } else {
      std::fflush(file_);
    }
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
#ifdef _WIN32
    native::RemoveFile(temporary_);
#else
    ::unlink(temporary_.c_str());
#endif
    temporary_.clear();
  }
}

// Errors stick: after the first failure every later Write returns that error without writing, and
// Commit reports it.
int OutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (error_ != 0) return error_;
  if (file_ == nullptr) return error_ = EBADF;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    error_ = errno != 0 ? errno : EIO;
  } else if (stream_ && std::fflush(file_) != 0) {
    error_ = errno != 0 ? errno : EIO;  // what is made goes out at once
  }
  return error_;
}

// Rewrites earlier bytes, for example a header whose lengths are known only at the end. This works
// only on the temporary file; a stream gets EBADF.
int OutputFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (error_ != 0) return error_;
  if (file_ == nullptr || stream_) return error_ = EBADF;
#ifdef _WIN32
  const bool placed = native::SeekTo(file_, offset);
#else
  const bool placed = ::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
  if (!placed || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    error_ = errno != 0 ? errno : EIO;
  }
#ifdef _WIN32
  if (error_ == 0 && ::_fseeki64(file_, 0, SEEK_END) != 0) error_ = EIO;
#else
  // Back to the end, so the next Write appends after everything written so far.
  if (error_ == 0 && ::fseeko(file_, 0, SEEK_END) != 0) error_ = errno;
#endif
  return error_;
}

// A second Commit, or one after a failed Open, finds no file and returns the stored error or
// EBADF.
int OutputFile::Commit() {
  if (file_ == nullptr) return error_ != 0 ? error_ : EBADF;
  if (error_ == 0 && std::fflush(file_) != 0) error_ = errno != 0 ? errno : EIO;
  if (stream_) {
    if (owned_ && std::fclose(file_) != 0 && error_ == 0) error_ = errno;
    file_ = nullptr;
    return error_;
  }
#ifdef _WIN32
  if (std::fclose(file_) != 0 && error_ == 0) error_ = EIO;
  file_ = nullptr;
  if (error_ == 0) error_ = native::MoveOver(temporary_, target_);
#else
  const int fd = ::fileno(file_);
  // Permissions, then fsync, then close, and only then the rename: the target name never leads to
  // unsynced contents or to the mkstemp mode.
  if (error_ == 0 && ::fchmod(fd, static_cast<mode_t>(mode_)) != 0) error_ = errno;
  if (error_ == 0 && ::fsync(fd) != 0) error_ = errno;
  if (std::fclose(file_) != 0 && error_ == 0) error_ = errno;
  file_ = nullptr;
  if (error_ == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error_ = errno;
  if (error_ == 0) SyncFolder(FolderOf(target_));
#endif
  // Once the temporary file has become the target, clearing the name stops Abandon from deleting
  // it. On failure Abandon removes the temporary file.
  if (error_ == 0) temporary_.clear();  // in place now
  Abandon();
  return error_;
}

// ---------------------------------------------------------------- the user's folders

#ifdef _WIN32
std::optional<std::string> UserDataFolder(std::string_view name) {
  const char* appData = std::getenv("APPDATA");
  if (appData == nullptr || *appData == '\0') return std::nullopt;
  const std::string folder = std::string(appData) + "\\" + std::string(name);
  if (native::KindOf(folder) != native::Kind::Folder && !native::MakeFolder(folder)) return std::nullopt;
  return folder;
}

bool WorkingDirectoryWritable() { return native::FolderWritable(native::WorkingDirectory()); }

bool ChangeWorkingDirectory(const std::string& nativeFolder) { return native::ChangeDirectory(nativeFolder); }
#else
std::optional<std::string> UserDataFolder(std::string_view name) {
  std::string base;
  // The folder is under XDG_DATA_HOME, or failing that HOME's ".local/share"; without either, no
  // folder is given.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // Only an absolute path counts (a relative one is to be ignored).
  if (dataHome != nullptr && dataHome[0] == '/') {
    base = dataHome;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::nullopt;
    base = std::string(home) + "/.local/share";
  }
  const std::string folder = base + "/" + std::string(name);
  // Each missing folder on the way is made for the user alone.
  for (std::size_t at = 1; at != std::string::npos;) {
    at = folder.find('/', at + 1);
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  }
  struct stat info {};
  // EEXIST is also returned when the name is a file, so the result must be checked as a folder.
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return folder;
}

// Creating files in a folder needs both write and search permission on it.
bool WorkingDirectoryWritable() { return ::access(".", W_OK | X_OK) == 0; }

bool ChangeWorkingDirectory(const std::string& nativeFolder) { return ::chdir(nativeFolder.c_str()) == 0; }
#endif

// An empty value removes the limit; a value of 0 makes the next WriteAll fail at once with ENOSPC.
void SetWriteQuotaForTests(std::optional<std::uint64_t> bytes) { WriteState().quota = bytes; }

}  // namespace platform
