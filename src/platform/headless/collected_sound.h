// Every sound the simulator played, as one 11025 Hz 8-bit mono stream, for
// the --wav file of the simulator.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sound.h"

namespace platform::headless {

class CollectedSound {
 public:
  static constexpr int kRate = 11025;
  // Four hours of sound at most; later sounds are not kept.
  static constexpr std::size_t kLimit = static_cast<std::size_t>(kRate) * 3600 * 4;

  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // From now on the samples go here as they are made, none is kept, and no
  // limit applies.
  void SetSink(std::function<void(std::span<const std::uint8_t>)> sink) { sink_ = std::move(sink); }

  // Appends PCM bytes of the given format (whole frames only).
  void AddBlock(std::span<const std::uint8_t> bytes, const WaveFormat& format);

  // Appends silence lasting the given time (fractions of a sample carried over).
  void AddSilence(std::uint64_t micros);

  // Appends a looping in-memory WAV image played for the given time; an image
  // that is not a PCM WAV is ignored.
  void AddLoopedWav(std::span<const std::uint8_t> wav, std::uint64_t micros);

  const std::vector<std::uint8_t>& Samples() const { return samples_; }

  // Writes a canonical 44-byte-header WAV file; 0 or why it could not be
  // written (the file is not put in place then).
  int WriteWav(OutputFile& file) const;

 private:
  void Drain();
  bool enabled_ = false;
  std::function<void(std::span<const std::uint8_t>)> sink_;
  std::vector<std::uint8_t> samples_;
  // Resampling position of the current run of one format.
  WaveFormat runFormat_;
  std::uint64_t runSourceFrames_ = 0;
  std::uint64_t runOutputSamples_ = 0;
  std::uint64_t silenceRemainder_ = 0;  // micros * kRate not yet a whole sample
};

// Reads the format and the sample data of an in-memory PCM WAV image; false
// when the image is not one (every field bounds-checked).
bool ParseWavImage(std::span<const std::uint8_t> wav, WaveFormat& format,
                   std::span<const std::uint8_t>& data);

}  // namespace platform::headless
