// Speed of the recorded-sound paths: the period shortener on a full block,
// and joining the pieces of a long number into sounds on the headless device.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "console/console.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "recorded/number_words.h"
#include "sound/speech_prompts.h"
#include "sound/speech_state.h"
#include "sound/wav_output.h"

namespace {

// Something like voiced speech: a pitch of about 110 Hz with two harmonics.
std::vector<std::uint8_t> VoicedSamples(std::size_t count, int bits) {
  std::vector<std::uint8_t> out;
  out.reserve(count);
  const double pi = 3.14159265358979;
  // The loop stops on the output size, not on i: for 16 bits each i adds two bytes, so a count of
  // 3000 holds 1500 samples, and an odd count ends on a lone low byte.
  for (std::size_t i = 0; out.size() < count; ++i) {
    // Time always advances at 11025 samples per second, whatever rate the caller later passes to
    // the shortener.
    const double t = static_cast<double>(i) / 11025.0;
    const double v = 0.5 * std::sin(2 * pi * 110 * t) + 0.3 * std::sin(2 * pi * 220 * t) +
                     0.15 * std::sin(2 * pi * 330 * t);
    if (bits == 8) {
      // Unsigned 8-bit centred on 128; with |v| at most 0.95 the byte stays between 14 and 242.
      out.push_back(static_cast<std::uint8_t>(128 + 120 * v));
    } else {
      // Signed 16-bit, little-endian; 30000 * 0.95 = 28500 fits without clipping.
      const auto s = static_cast<std::int16_t>(30000 * v);
      out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
      if (out.size() < count) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
  }
  return out;
}

void BM_ShortenPeriods(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const int rate = static_cast<int>(state.range(1));
  const std::vector<std::uint8_t> block = VoicedSamples(recorded::kWavBlockBytes, bits);
  std::vector<std::uint8_t> work(block.size());
  std::uint32_t length = 0;
  for (auto _ : state) {
    // Each iteration starts from the unaltered block, even if the previous call rewrote the
    // contents of work.
    std::memcpy(work.data(), block.data(), block.size());
    length = recorded::ShortenPeriods(work.data(), static_cast<std::uint32_t>(work.size()), bits, rate);
    benchmark::DoNotOptimize(work.data());
  }
  // Only the length from the last iteration is reported.
  state.counters["out_bytes"] = length;
  // Throughput counts the input bytes, not the shortened output.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(block.size()));
}
// Each pair is the sample width in bits, then the rate in Hz.
BENCHMARK(BM_ShortenPeriods)->Args({8, 11025})->Args({8, 16537})->Args({16, 16000});

void BM_NumberToWords(benchmark::State& state) {
  std::int32_t n = 1987654321;
  for (auto _ : state) {
    benchmark::DoNotOptimize(recorded::NumberToWords(n));
    // Steps to a different number each iteration, so no single input is measured over and over.
    n = n == 2147483647 ? 0 : n + 7919;
  }
}
BENCHMARK(BM_NumberToWords);

// The pieces of "um bilhão novecentos e oitenta e sete milhões ..." (20 words,
// 3000 samples each: three joined sounds) read, joined and played in
// virtual time on the headless device.
void BM_SpeakLongNumber(benchmark::State& state) {
  std::random_device entropy;
  // A random suffix keeps runs at the same time out of each other's folders.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("tembrika-bench-" + std::to_string(entropy()));
  std::filesystem::create_directories(root / "letras");
  const std::string words = recorded::NumberToWords(1987654321);
  std::vector<std::uint8_t> piece(44 + 3000, 0);
  const std::vector<std::uint8_t> voiced = VoicedSamples(3000, 8);
  std::copy(voiced.begin(), voiced.end(), piece.begin() + 44);
  speech::FillWavHeader(piece, 3000, 11025, 8, 1);
  for (std::size_t at = 0; at < words.size();) {
    // find gives npos after the last space, and min turns that into the text's end, so the last
    // word is kept.
    const std::size_t end = std::min(words.find(' ', at), words.size());
    // Two spaces in a row give an empty piece, which is skipped.
    if (end > at) {
      const std::string name = recorded::NumberPieceName(words.substr(at, end - at), false);
      std::ofstream out(root / "letras" / (name + ".wav"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
    }
    at = end + 1;
  }
  platform::headless::Options options;
  options.virtualHoursLimit = 1e9;
  // High limits keep the headless device from ending a long benchmark early.
  options.stepLimit = UINT64_MAX;
  platform::headless::HeadlessBackend* backend = &platform::headless::Install(options);
  platform::SetDriveCRoot(root.string());
  console::ResetConsoleForTests();
  recorded::ResetWavOutputForTests();
  speech::ResetSpeechStateForTests();
  // The drive C root points at the temporary folder, so this path reaches the pieces written
  // above.
  speech::State().lettersFolder = "c:\\letras\\";
  for (auto _ : state) {
    recorded::SpeakNumberWords(words, false);
    // Draining the written blocks and the log is left out of the timing; without it, both would
    // grow with every iteration.
    state.PauseTiming();
    backend->TakeWrittenBlocks();
    backend->ClearLog();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_SpeakLongNumber)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
