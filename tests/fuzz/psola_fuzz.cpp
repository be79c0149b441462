// libFuzzer target: the synthesizer library's phoneme-line reader and voice
// database loader (see psola_fuzz_input.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/psola_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::RunPsolaInput(std::span<const std::uint8_t>(data, size));
  return 0;
}
