// A WAV file written as the sound is made: any length in little memory, up to
// the format's own limit (a 32-bit data length). A plain file gets its true
// lengths at the end and is put in place only when whole; a stream (standard
// output, a pipe, a device) gets the lengths streaming writers give, the
// largest values, since nothing can be rewritten there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.h"

namespace recorded {

class WavFileWriter {
 public:
  // The most data bytes a WAV file holds: its 32-bit RIFF size counts them
  // and 36 more.
  static constexpr std::uint64_t kMostDataBytes = 0xFFFFFFFFull - 36;

  // Opens the file (platform::OutputFile rules) and writes the header; error
  // set when it cannot be written.
  static std::optional<WavFileWriter> Open(const std::string& nativePath, int rate, int bits, int channels,
                                           int& error);

  // Appends samples (whole frames are kept); what passes the limit is
  // dropped and Full becomes true.
  void Add(std::span<const std::uint8_t> bytes);
  bool Full() const { return full_; }
  std::uint64_t DataBytes() const { return dataBytes_; }
  bool IsStream() const { return file_.IsStream(); }

  // Writes the true lengths (a plain file) and puts the file in place; 0 or
  // an error number. Without it the old file stays as it was.
  int Finish();

  // Tests: a smaller limit, so that reaching it needs no 4 GiB.
  void SetLimitForTests(std::uint64_t bytes) { limit_ = bytes - bytes % blockAlign_; }

 private:
  explicit WavFileWriter(platform::OutputFile file) : file_(std::move(file)) {}
  platform::OutputFile file_;
  std::uint64_t dataBytes_ = 0;
  std::uint64_t limit_ = kMostDataBytes;
  unsigned blockAlign_ = 1;
  bool full_ = false;
};

}  // namespace recorded
