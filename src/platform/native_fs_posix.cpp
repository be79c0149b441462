// The POSIX side of native_fs.h.
#ifndef _WIN32
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/native_fs.h"

namespace platform::native {

namespace {

// Writes all bytes, honouring the test quota; 0 or an error number.
int WriteAll(int fd, std::span<const std::uint8_t> bytes, std::optional<std::uint64_t>& quota) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t chunk = QuotaChunk(quota, bytes.size() - done);
    if (chunk == 0) return ENOSPC;
    ssize_t written = ::write(fd, bytes.data() + done, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    done += static_cast<std::size_t>(written);
    if (quota) *quota -= static_cast<std::uint64_t>(written);
  }
  return 0;
}

std::string FolderOf(const std::string& nativePath) {
  std::size_t slash = nativePath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return nativePath.substr(0, slash);
}

}  // namespace

Kind KindOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Kind::Missing;
  if (S_ISREG(info.st_mode)) return Kind::File;
  if (S_ISDIR(info.st_mode)) return Kind::Folder;
  return Kind::Other;
}

bool EntryExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::optional<std::string> EntryName(const std::string& folder, const std::string& name) {
  const std::string path = folder.empty() ? name : folder.back() == '/' ? folder + name : folder + "/" + name;
  if (!EntryExists(path)) return std::nullopt;
  return name;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

std::string WorkingDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::FILE* OpenForReading(const std::string& path, std::uint64_t& size) {
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) return nullptr;
  struct stat info {};
  if (::fstat(::fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(stream);
    return nullptr;
  }
  size = static_cast<std::uint64_t>(info.st_size);
  return stream;
}

bool SeekTo(std::FILE* stream, std::uint64_t position) {
  if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return ::fseeko(stream, static_cast<off_t>(position), SEEK_SET) == 0;
}

int ReplaceContents(const std::string& target, std::span<const std::uint8_t> contents,
                    std::optional<std::uint64_t>& quota) {
  struct stat old {};
  bool hadOld = ::stat(target.c_str(), &old) == 0;
  if (hadOld && !S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;

  std::string folder = FolderOf(target);
  std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  // The temporary name stays within the name length limit however long the file's name is.
  std::string temp = folder + "/." + base.substr(0, 200) + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return errno;

  int error = WriteAll(fd, contents, quota);
  if (error == 0) {
    // The new file keeps the old one's permissions; a new file gets the usual ones.
    mode_t mode = hadOld ? (old.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0) error = errno;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  // Make the rename itself durable.
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return 0;
}

std::string OwnExecutable() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::string();
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    if (buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

void* OpenLibrary(const std::string& nameOrPath) { return ::dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* LibrarySymbol(void* library, const char* name) { return ::dlsym(library, name); }
void CloseLibrary(void* library) { ::dlclose(library); }

std::optional<std::string> SystemDriveC() { return std::nullopt; }
std::optional<std::string> SystemWindowsFolder() { return std::nullopt; }
std::optional<std::string> ReadSystemRegistry(std::string_view, std::string_view) { return std::nullopt; }

}  // namespace platform::native
#endif
