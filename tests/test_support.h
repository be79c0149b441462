// Small helpers the unit tests share: bytes of texts and files, little-endian
// fields, the source tree's drive C, random texts for the seeded rounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace testsupport {

using Lines = std::vector<std::string>;

// A string literal's bytes, its NUL bytes included.
template <std::size_t N>
std::string LiteralBytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// The bytes of a text, as the loaders take them; valid while the text lives.
inline std::span<const std::uint8_t> ByteSpan(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A whole file's bytes; empty when it cannot be read.
inline std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian fields at byte `at`; the caller has checked that they fit.
inline std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Up to maxPieces pieces drawn from `pieces`, each one an arbitrary byte
// instead with probability rawShare: inputs for the seeded random rounds.
inline std::string RandomPieces(std::mt19937& rng, std::span<const std::string> pieces, std::size_t maxPieces,
                                double rawShare = 0.15) {
  std::uniform_int_distribution<std::size_t> count(0, maxPieces);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::bernoulli_distribution raw(rawShare);
  std::string text;
  for (std::size_t n = count(rng); n > 0; --n) {
    if (raw(rng)) {
      text += static_cast<char>(byte(rng));
    } else {
      text += pieces[pick(rng)];
    }
  }
  return text;
}

#ifdef TEMBRIKA_SOURCE_DRIVE_C
// The shipped data's drive C in the source tree.
inline const std::filesystem::path kDriveC = TEMBRIKA_SOURCE_DRIVE_C;
#endif

}  // namespace testsupport
