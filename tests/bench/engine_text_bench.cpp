// Speed of the built-in engine's text stages: a long Portuguese text to
// MBROLA lines (normalisation, tokens and contours, transcription, timings)
// with the shipped files. The figure is bytes of text per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine_text/engine_text.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

// About 1.2 kB of ordinary prose with numbers, abbreviations and punctuation (cp1252).
const char* const kParagraph =
    "O cron\xF4metro falante diz o tempo decorrido de cada evento: dias, horas, minutos, segundos e "
    "cent\xE9simos. Em 12 de mar\xE7o de 2026, \xE0s 14h30, o Sr. Silva marcou 3 voltas na Av. Paulista, "
    "n\xBA 1.578; a primeira levou 2,75 minutos, a segunda um pouco menos e a terceira, a mais r\xE1pida, "
    "apenas 98 segundos! Voc\xEA acredita? Depois disso, a Profa. Ana anotou tudo no caderno, p\xE1g. 21, "
    "e guardou os resultados para comparar com os da semana seguinte... Quando o tempo est\xE1 bom, as "
    "pessoas caminham mais depressa, conversam menos e chegam cansadas, mas felizes, ao fim do percurso. "
    "As crian\xE7" "as da escola pr\xF3xima tamb\xE9m participaram: correram, pularam, cantaram e "
    "ganharam medalhas de ouro, prata e bronze. Qual foi o melhor tempo do dia? Foi o do 1\xBA colocado, "
    "um jovem de 17 anos que treina todas as manh\xE3s antes do trabalho, perto do rio, com o irm\xE3o mais "
    "velho. Ele disse que o segredo \xE9 simples: dormir bem, comer frutas, beber \xE1gua e nunca desistir. ";

void BM_TextToMbrolaLines(benchmark::State& state) {
  platform::headless::Install();
  const std::string problem = tts::LoadEngineTextFiles(tts::EngineFilesIn("c:\\quiral\\dezizede\\", "portug"));
  if (!problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.emplace_back(kParagraph);  // about 48 kB, one line each
  std::size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size();
  std::size_t produced = 0;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      const std::vector<std::string> out = tts::TextToPhonemeLines(line, 1.0, 0.8);
      produced += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["lines_per_kB"] =
      static_cast<double>(produced) / static_cast<double>(state.iterations()) / (static_cast<double>(bytes) / 1000.0);
  tts::ReleaseEngineTextFiles();
}
BENCHMARK(BM_TextToMbrolaLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
