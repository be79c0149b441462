// Files of the program, reached through the drive C mapping: reading,
// existence tests, deletion, and the safe replacement of a file's contents.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/native_fs.h"
#include "platform/platform.h"

namespace platform {

namespace {

struct FileWriteState {
  std::optional<std::uint64_t> quota;  // bytes still writable before the disk is "full"
};

FileWriteState& WriteState() {
  static FileWriteState state;
  return state;
}

struct OpenFile {
  std::FILE* stream = nullptr;
  std::uint64_t size = 0;
  std::uint64_t position = 0;
};

OpenFile* AsFile(void* handle) { return static_cast<OpenFile*>(handle); }

native::Kind KindOfProgramPath(std::string_view programPath) { return native::KindOf(NativePath(programPath)); }

}  // namespace

bool FileExists(std::string_view programPath) { return KindOfProgramPath(programPath) == native::Kind::File; }

bool FolderExists(std::string_view programPath) { return KindOfProgramPath(programPath) == native::Kind::Folder; }

bool DeleteFile(std::string_view programPath) {
  if (!FileExists(programPath)) return false;
  return native::RemoveFile(NativePath(programPath));
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::string_view programPath) {
  std::optional<InputFile> file = InputFile::Open(programPath);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  if (file->Size() > std::numeric_limits<std::size_t>::max() / 2) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(file->Size()));
  std::size_t got = file->Read(bytes);
  bytes.resize(got);
  // A file that grew while it was read: take the rest as well.
  std::uint8_t more[4096];
  while (std::size_t n = file->Read(more)) bytes.insert(bytes.end(), more, more + n);
  return bytes;
}

std::optional<InputFile> InputFile::Open(std::string_view programPath) {
  std::string nativePath = NativePath(programPath);
  std::uint64_t size = 0;
  std::FILE* stream = native::OpenForReading(nativePath, size);
  if (stream == nullptr) return std::nullopt;
  auto* file = new OpenFile{stream, size, 0};
  return InputFile(file);
}

InputFile::InputFile(InputFile&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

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
  if (position > file->size || !native::SeekTo(file->stream, position)) return false;
  file->position = position;
  return true;
}

bool InputFile::Skip(std::uint64_t count) {
  if (handle_ == nullptr) return false;
  std::uint64_t position = AsFile(handle_)->position;
  if (count > std::numeric_limits<std::uint64_t>::max() - position) return false;
  return Seek(position + count);
}

std::uint64_t InputFile::Size() const { return handle_ == nullptr ? 0 : AsFile(handle_)->size; }

std::uint64_t InputFile::Position() const { return handle_ == nullptr ? 0 : AsFile(handle_)->position; }

int ReplaceFile(std::string_view programPath, std::span<const std::uint8_t> contents) {
  return native::ReplaceContents(NativePath(programPath), contents, WriteState().quota);
}

void SetWriteQuotaForTests(std::optional<std::uint64_t> bytes) { WriteState().quota = bytes; }

}  // namespace platform
