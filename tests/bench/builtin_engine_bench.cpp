// Speed of the built-in engine on the shipped data: the synthesizer library
// alone on the phoneme lines of a long text, the whole path from text to
// queued samples (TtsSpeak, played on the headless device in virtual time),
// and the time from the start of a text (5000 characters, and a million) to
// its first block handed to the WAV output. "x_real_time" is the seconds of
// speech made per second of computing; the goal is at least 300.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "builtin_engine/mbrola_binding.h"
#include "builtin_engine/tarpe_engine.h"
#include "console/console.h"
#include "engine_text/engine_text.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "psola/synthesizer.h"
#include "sound/wav_output.h"

namespace {

// cp1252 text of about `size` characters.
std::string Text(std::size_t size) {
  const std::string paragraph =
      "O cron\xF4metro falante foi feito para quem n\xE3o enxerga a tela. Cada evento come\xE7"
      "a com uma tecla e termina com a mesma tecla; o tempo decorrido \xE9 dito em dias, horas, "
      "minutos, segundos e cent\xE9simos. Depois de medir, uma letra guarda a dura\xE7\xE3o com um "
      "coment\xE1rio curto, e a mesma letra l\xEA de volta o que foi guardado. ";
  std::string text;
  while (text.size() < size) text += paragraph;
  return text.substr(0, size);
}

void StartEngine() {
  static bool started = false;
  if (started) return;
  platform::headless::Options options;
  options.virtualHoursLimit = 1e9;
  options.stepLimit = UINT64_MAX;
  platform::headless::Install(options);
  platform::SetDriveCRoot(TEMBRIKA_SOURCE_DRIVE_C);
  console::ResetConsoleForTests();
  recorded::ResetWavOutputForTests();
  const tts::EngineFiles files = tts::EngineFilesFromSettings();
  if (!tts::TtsStart(files.database, files.rules, files.exceptions, files.abbreviations, files.prosody,
                     files.diphones)) {
    throw std::runtime_error("the built-in engine cannot start");
  }
  tts::TtsSetFactors(1.0, 0.8);
  started = true;
}

void BM_LibraryLinesToSamples(benchmark::State& state) {
  StartEngine();
  const std::vector<std::string> lines = tts::TextToPhonemeLines(Text(6000), 1.0, 0.8);
  const tts::MbrolaEntryPoints& mbr = tts::Mbrola();
  std::vector<short> buffer(16000);
  std::size_t samples = 0;
  for (auto _ : state) {
    mbr.reset();
    for (const std::string& line : lines) {
      std::string text = line + "\r\n";
      mbr.write(text.data());
      while (int n = mbr.read(buffer.data(), 16000)) samples += static_cast<std::size_t>(n);
    }
    mbr.flush();
    while (int n = mbr.read(buffer.data(), 16000)) samples += static_cast<std::size_t>(n);
  }
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(samples) / tts::kEngineRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LibraryLinesToSamples)->Unit(benchmark::kMillisecond);

void BM_TextToQueuedSamples(benchmark::State& state) {
  StartEngine();
  auto& backend = dynamic_cast<platform::headless::HeadlessBackend&>(platform::ActiveBackend());
  const std::string text = Text(6000);
  std::size_t bytes = 0;
  for (auto _ : state) {
    tts::TtsSpeak(text);
    while (recorded::WavPlaying()) platform::WaitMessage();
    for (const auto& block : backend.TakeWrittenBlocks()) bytes += block.bytes.size();
    backend.ClearLog();
  }
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(bytes) / 2 / tts::kEngineRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextToQueuedSamples)->Unit(benchmark::kMillisecond);

// What TtsSpeak does before its first PlayWavBuffer: the text stages on the
// first clauses, their lines written and read until 16000 bytes are
// collected. The argument is the text's length in characters: the time
// should not grow with it (the goal is at most 100 ms).
void BM_FirstBlock(benchmark::State& state) {
  StartEngine();
  const std::string text = Text(static_cast<std::size_t>(state.range(0)));
  const tts::MbrolaEntryPoints& mbr = tts::Mbrola();
  std::vector<short> buffer(16000);
  tts::ClauseStages stages;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    stages.Begin(text, 1.0, 0.8);
    mbr.reset();
    std::size_t fill = 0;
    std::vector<std::string> lines;
    for (bool more = true; more && fill < 16000;) {
      more = stages.Next(lines);
      for (std::size_t i = 0; i < lines.size() && fill < 16000; ++i) {
        std::string line = lines[i] + "\r\n";
        mbr.write(line.data());
        for (int n; fill < 16000 && (n = mbr.read(buffer.data(), 16000)) > 0;) fill += 2 * static_cast<std::size_t>(n);
      }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    benchmark::DoNotOptimize(fill);
  }
}
BENCHMARK(BM_FirstBlock)->Arg(5000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
