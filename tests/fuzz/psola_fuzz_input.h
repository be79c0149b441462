// One fuzz input for the synthesizer library, shared by the libFuzzer target
// and the replay test. The first byte chooses: even, the rest is text written
// to a synthesizer of the small test voice in pieces cut at the bytes' own
// values, then flushed; odd, the rest is a voice database image for the
// loader, and a database that loads speaks a few lines of every phoneme.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "psola/synthesizer.h"
#include "psola/voice_database.h"
#include "unit/psola/test_voice.h"

namespace fuzzing {

struct PsolaFuzzResult {
  bool loaded = false;
  int error = 0;
  std::size_t samples = 0;
};

inline void PsolaRequire(bool condition) {
  if (!condition) std::abort();
}

inline std::size_t DrainSamples(psola::Synthesizer& synth) {
  std::vector<std::int16_t> buffer(4096);
  std::size_t total = 0;
  for (std::size_t n; (n = synth.Read(buffer)) > 0;) total += n;
  return total;
}

inline PsolaFuzzResult RunPsolaInput(std::span<const std::uint8_t> input) {
  PsolaFuzzResult result;
  if (input.empty()) return result;
  const std::span<const std::uint8_t> rest = input.subspan(1);
  std::string error;
  if ((input[0] & 1) == 0) {
    static const std::vector<std::uint8_t> voice = psolatest::MakeTestVoice({{"a", "s"}});
    psola::Synthesizer synth(*psola::LoadVoiceDatabase(voice, error));
    const std::string text(rest.begin(), rest.end());
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t piece = 1 + static_cast<std::uint8_t>(text[at]) % 64;
      synth.Write(std::string_view(text).substr(at, piece));
      at += piece;
      result.samples += DrainSamples(synth);
    }
    synth.Flush();
    result.samples += DrainSamples(synth);
    result.error = synth.LastError();
    result.loaded = true;
    return result;
  }
  std::optional<psola::VoiceDatabase> db = psola::LoadVoiceDatabase(rest, error);
  if (!db) {
    PsolaRequire(!error.empty());
    return result;
  }
  result.loaded = true;
  const std::vector<std::string> names = db->phonemes;
  psola::Synthesizer synth(std::move(*db));
  std::size_t expected = 0;
  for (const std::string& name : names) {
    synth.Write(name + " 40 0 90 100 150\n");
    expected += 40 * 16;
  }
  synth.Flush();
  result.samples = DrainSamples(synth);
  PsolaRequire(result.samples == expected);
  result.error = synth.LastError();
  return result;
}

}  // namespace fuzzing
