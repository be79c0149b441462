// The voice database: diphones cut from recorded speech at a flat pitch, with
// the pitch marks of their periods. The file layout is described in
// tools/dezizede/README.txt; the loader checks every field against the size
// of the file, so a short or lying file is refused, never read past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace psola {

inline constexpr std::uint32_t kMarkVoiced = 0x80000000u;
inline constexpr std::uint32_t kMarkPosition = 0x7FFFFFFFu;

// One diphone: the samples from the middle of its first phoneme to the
// middle of its second; `boundary` is where the second phoneme begins.
struct Diphone {
  std::uint32_t firstSample = 0;
  std::uint32_t sampleCount = 0;
  std::uint32_t boundary = 0;
  std::uint32_t firstMark = 0;
  std::uint32_t markCount = 0;  // at least one
};

struct VoiceDatabase {
  std::uint32_t rate = 16000;
  double baseHz = 100;  // the flat pitch the units were recorded at
  std::string info;
  std::vector<std::string> phonemes;
  std::vector<Diphone> diphones;
  std::vector<std::int32_t> diphoneOf;  // [left * phonemes + right], -1 when missing
  std::vector<std::uint32_t> marks;     // positions in the unit, kMarkVoiced for voiced periods
  std::vector<std::int16_t> samples;

  int PhonemeIndex(std::string_view name) const;
  const Diphone* Find(int left, int right) const;
};

// Reads a database image; nullopt with a reason when it is not a valid one.
std::optional<VoiceDatabase> LoadVoiceDatabase(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace psola
