// The simulator's collected sound: blocks converted to 11025 Hz 8-bit mono.
#include "platform/headless/collected_sound.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cstdio>

namespace platform::headless {

namespace {

// No bounds checks here: ParseWavImage makes sure, through its loop condition and chunk checks,
// that the four bytes exist.
std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t ReadLe16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutLe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Compares four bytes without regard to ASCII case, so "riff" or "FMT " match too; the caller
// guarantees the four bytes are there.
bool Tag(std::span<const std::uint8_t> bytes, std::size_t at, const char* tag) {
  return AsciiEqualNoCase(std::string_view(reinterpret_cast<const char*>(bytes.data() + at), 4),
                          std::string_view(tag, 4));
}

// The mono 8-bit value of one frame.
std::uint8_t FrameValue(std::span<const std::uint8_t> bytes, std::size_t frame, const WaveFormat& format) {
  // A 16-bit sample keeps its high byte, shifted from signed to unsigned: -32768 gives 0, 0 gives
  // 128, 32767 gives 255. Stereo values are averaged: 200 and 100 give 150.
  int bytesPerSample = format.bits / 8;
  std::size_t at = frame * static_cast<std::size_t>(bytesPerSample * format.channels);
  int sum = 0;
  for (int ch = 0; ch < format.channels; ++ch) {
    std::size_t p = at + static_cast<std::size_t>(ch * bytesPerSample);
    if (format.bits == 16) {
      auto sample = static_cast<std::int16_t>(ReadLe16(bytes, p));
      sum += (sample >> 8) + 128;
    } else {
      sum += bytes[p];
    }
  }
  return static_cast<std::uint8_t>(sum / format.channels);
}

}  // namespace

bool ParseWavImage(std::span<const std::uint8_t> wav, WaveFormat& format,
                   std::span<const std::uint8_t>& data) {
  // Twenty bytes cover the 12-byte RIFF/WAVE header and the first chunk's 8-byte header.
  if (wav.size() < 20 || !Tag(wav, 0, "RIFF") || !Tag(wav, 8, "WAVE")) return false;
  std::size_t at = 12;
  bool haveFormat = false;
  while (at + 8 <= wav.size()) {
    std::uint32_t size = ReadLe32(wav, at + 4);
    std::size_t body = at + 8;
    if (Tag(wav, at, "fmt ")) {
      // The fmt body needs 16 bytes, and only format tag 1 (integer PCM) is accepted.
      if (size < 16 || body + 16 > wav.size()) return false;
      if (ReadLe16(wav, body) != 1) return false;
      format.channels = ReadLe16(wav, body + 2);
      // Rates above a million are read as a million.
      format.rate = static_cast<int>(std::min<std::uint32_t>(ReadLe32(wav, body + 4), 1'000'000));
      format.bits = ReadLe16(wav, body + 14);
      haveFormat = true;
    } else if (Tag(wav, at, "data")) {
      if (!haveFormat) return false;
      // A data chunk claiming more than the image holds is cut to what remains. The format is only
      // judged here, once data is found, so a fmt chunk after the data is never read.
      std::size_t length = std::min<std::size_t>(size, wav.size() - body);
      data = wav.subspan(body, length);
      return format.rate > 0 && (format.bits == 8 || format.bits == 16) &&
             (format.channels == 1 || format.channels == 2);
    }
    // Odd chunk sizes are followed by a pad byte: a 5-byte chunk puts the next chunk 6 bytes after
    // its body.
    if (size > wav.size() - body) return false;
    at = body + size + (size & 1);
  }
  return false;
}

void CollectedSound::AddBlock(std::span<const std::uint8_t> bytes, const WaveFormat& format) {
  if (!enabled_ || format.rate <= 0 || (format.bits != 8 && format.bits != 16) ||
      (format.channels != 1 && format.channels != 2)) {
    return;
  }
  // A new format starts a new run; the same format keeps the counters, so split blocks resample as
  // one stream.
  if (format.rate != runFormat_.rate || format.bits != runFormat_.bits || format.channels != runFormat_.channels) {
    runFormat_ = format;
    runSourceFrames_ = 0;
    runOutputSamples_ = 0;
  }
  // A trailing partial frame is ignored; 16-bit stereo frames are 4 bytes.
  std::size_t frameBytes = static_cast<std::size_t>(format.bits / 8 * format.channels);
  std::uint64_t frames = bytes.size() / frameBytes;
  if (frames == 0) return;
  auto rate = static_cast<std::uint64_t>(format.rate);
  // Counted over the whole run: at 22050 Hz a first block of 100 frames ends at sample 50, and a
  // next one of 101 ends at 201 * 11025 / 22050 = 100.
  std::uint64_t endOutput = (runSourceFrames_ + frames) * kRate / rate;
  for (std::uint64_t k = runOutputSamples_; k < endOutput; ++k) {
    // Past kLimit kept samples the rest of the block is dropped, but the run counters still
    // advance.
    if (samples_.size() >= kLimit) break;
    // The source frame at or before output sample k: k = 50 at 22050 Hz is frame 100, the first of
    // the second block above; the clamp absorbs rounding at the block's edges.
    std::uint64_t source = k * rate / kRate;
    std::uint64_t inBlock = source >= runSourceFrames_ ? source - runSourceFrames_ : 0;
    if (inBlock >= frames) inBlock = frames - 1;
    samples_.push_back(FrameValue(bytes, static_cast<std::size_t>(inBlock), format));
  }
  runSourceFrames_ += frames;
  runOutputSamples_ = endOutput;
  Drain();
}

void CollectedSound::Drain() {
  if (!sink_ || samples_.empty()) return;
  sink_(samples_);
  samples_.clear();
}

void CollectedSound::AddSilence(std::uint64_t micros) {
  if (!enabled_) return;
  // The fraction carries over: 1000 microseconds gives 11,025,000, so 11 samples with 25,000 kept;
  // forty such calls add one more sample.
  const std::uint64_t scaled = silenceRemainder_ + micros * kRate;
  silenceRemainder_ = scaled % 1'000'000;
  // Kept samples stop at the limit; a sink takes any length.
  const std::uint64_t room = sink_ ? UINT64_MAX : kLimit - std::min(kLimit, samples_.size());
  std::uint64_t count = std::min(scaled / 1'000'000, room);
  // A long pause goes to a sink a piece at a time.
  while (count > 0) {
    // With a sink, silence goes out 65536 samples at a time, each piece drained before the next.
    const std::uint64_t piece = sink_ ? std::min<std::uint64_t>(count, 1u << 16) : count;
    samples_.insert(samples_.end(), static_cast<std::size_t>(piece), 128);
    count -= piece;
    Drain();
  }
}

void CollectedSound::AddLoopedWav(std::span<const std::uint8_t> wav, std::uint64_t micros) {
  if (!enabled_) return;
  WaveFormat format;
  std::span<const std::uint8_t> data;
  if (!ParseWavImage(wav, format, data) || data.empty()) return;
  std::size_t frameBytes = static_cast<std::size_t>(format.bits / 8 * format.channels);
  // Frames wanted in the image's own rate: half a second at 22050 Hz is 11025 frames.
  std::uint64_t frames = micros * static_cast<std::uint64_t>(format.rate) / 1'000'000;
  // No more than the collection has room for.
  std::uint64_t room = sink_ ? UINT64_MAX / 2 / kRate : kLimit - std::min(kLimit, samples_.size());
  // Output room is turned into source frames rounding up: room for 100 samples at 22050 Hz allows
  // 200 frames.
  std::uint64_t maxFrames = (room * static_cast<std::uint64_t>(format.rate) + kRate - 1) / kRate;
  frames = std::min(frames, maxFrames);
  std::vector<std::uint8_t> looped;
  looped.reserve(static_cast<std::size_t>(frames * frameBytes));
  // The data is repeated whole, the last copy cut to fill exactly frames * frameBytes bytes; data
  // is not empty here, so each pass adds bytes.
  while (looped.size() < frames * frameBytes) {
    std::size_t take = std::min<std::size_t>(data.size(), static_cast<std::size_t>(frames * frameBytes - looped.size()));
    looped.insert(looped.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
  }
  AddBlock(looped, format);
}

int CollectedSound::WriteWav(OutputFile& file) const {
  // The 44-byte header counts the RIFF size as the data length plus the 36 header bytes after the
  // size field.
  auto length = static_cast<std::uint32_t>(samples_.size());
  std::vector<std::uint8_t> header;
  header.insert(header.end(), {'R', 'I', 'F', 'F'});
  PutLe32(header, length + 36);
  header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe32(header, 16);
  PutLe16(header, 1);      // PCM
  PutLe16(header, 1);      // mono
  PutLe32(header, kRate);  // samples per second
  PutLe32(header, kRate);  // bytes per second
  PutLe16(header, 1);      // block align
  PutLe16(header, 8);      // bits per sample
  header.insert(header.end(), {'d', 'a', 't', 'a'});
  PutLe32(header, length);
  file.Write(header);
  file.Write(samples_);
  return file.Commit();
}

}  // namespace platform::headless
