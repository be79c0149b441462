// WAV files written as the sound is made.
#include "sound/wav_file_writer.h"

#include <array>
#include <utility>

namespace recorded {

namespace {

// Stores the value lowest byte first, as RIFF fields are read, shifting one byte per step; 16
// becomes 10 00 00 00.
void PutLe32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutLe16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

std::optional<WavFileWriter> WavFileWriter::Open(const std::string& nativePath, int rate, int bits, int channels,
                                                 int& error) {
  std::optional<platform::OutputFile> file = platform::OutputFile::Open(nativePath, error);
  if (!file) return std::nullopt;
  WavFileWriter writer(std::move(*file));
  // Frame size in bytes: channels times whole bytes per sample, so 2 channels of 16 bits give 4; a
  // width under 8 bits gives 0, which is raised to 1 so the modulo below and the byte rate stay
  // defined.
  const unsigned blockAlign = static_cast<unsigned>(channels * (bits / 8));
  writer.blockAlign_ = blockAlign == 0 ? 1 : blockAlign;
  // The limit is rounded down to whole frames: with a frame of 4, 4294967259 becomes 4294967256.
  writer.limit_ = kMostDataBytes - kMostDataBytes % writer.blockAlign_;
  // The 44-byte header: the RIFF size at 4, the fmt chunk from 12 to 35, the data tag at 36 and
  // its length at 40, the two offsets Finish rewrites.
  std::array<std::uint8_t, 44> header{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  // A stream's lengths are unknown: the largest values, as streaming writers
  // give them; a plain file's are filled in by Finish.
  const std::uint32_t unknown = writer.IsStream() ? 0xFFFFFFFFu : 0;
  PutLe32(&header[4], unknown);
  // A PCM fmt body is 16 bytes.
  PutLe32(&header[16], 16);
  PutLe16(&header[20], 1);  // PCM
  PutLe16(&header[22], static_cast<std::uint16_t>(channels));
  PutLe32(&header[24], static_cast<std::uint32_t>(rate));
  // Bytes per second, rate times frame size: 44100 × 4 = 176400.
  PutLe32(&header[28], static_cast<std::uint32_t>(rate) * writer.blockAlign_);
  PutLe16(&header[32], static_cast<std::uint16_t>(writer.blockAlign_));
  PutLe16(&header[34], static_cast<std::uint16_t>(bits));
  header[36] = 'd';
  header[37] = 'a';
  header[38] = 't';
  header[39] = 'a';
  PutLe32(&header[40], unknown);
  error = writer.file_.Write(header);
  if (error != 0) return std::nullopt;
  return writer;
}

void WavFileWriter::Add(std::span<const std::uint8_t> bytes) {
  if (full_ || bytes.empty()) return;
  // Only the room left under limit_ is written; with limit 8, 6 bytes written and 4 offered, 2 go
  // in and full_ is set.
  if (bytes.size() > limit_ - dataBytes_) {
    bytes = bytes.first(static_cast<std::size_t>(limit_ - dataBytes_));
    full_ = true;
  }
  file_.Write(bytes);
  dataBytes_ += bytes.size();
}

int WavFileWriter::Finish() {
  // The RIFF size counts the data and the 36 header bytes after its own field: 1000 data bytes
  // give 1036 at offset 4 and 1000 at 40. A stream keeps the values written by Open.
  if (!file_.IsStream()) {
    std::array<std::uint8_t, 4> field{};
    PutLe32(field.data(), static_cast<std::uint32_t>(dataBytes_ + 36));
    file_.WriteAt(4, field);
    PutLe32(field.data(), static_cast<std::uint32_t>(dataBytes_));
    file_.WriteAt(40, field);
  }
  return file_.Commit();
}

}  // namespace recorded
