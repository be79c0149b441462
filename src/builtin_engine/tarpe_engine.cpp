/*
 * Drives the bound synthesizer library through one static EngineState that holds the pitch and
 * duration factors, the text stages and the sample buffers. TtsStart binds the library, opens a
 * voice database and loads the stage files; TtsSpeak feeds the stages' phoneme lines to the
 * library, drains its samples into a play buffer behind a WAV header, and hands full blocks to the
 * WAV output. ReleaseLibrary calls close_MBR only when init_MBR succeeded. TtsFinish releases the
 * files and the library.
 */
#include "builtin_engine/tarpe_engine.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "builtin_engine/mbrola_binding.h"
#include "console/pump.h"
#include "engine_text/engine_text.h"
#include "engine_text/registry_reader.h"
#include "platform/platform.h"
#include "sound/speech_prompts.h"
#include "sound/wav_output.h"

namespace tts {
namespace {

// Size of the WAV header that FillWavHeader writes at the front of the play buffer; fill counts
// only the sample bytes after it.
constexpr std::size_t kHeaderBytes = 44;

struct EngineState {
  double pitchFactor = 1.0;
  double durationFactor = 1.0;
  EngineTextStages stages = DefaultEngineTextStages();
  bool initialised = false;  // init_MBR succeeded and close_MBR is owed
  std::array<short, kScratchSamples> scratch{};
  // Two bytes per 16-bit sample, so the buffer holds the header plus one full scratch read.
  std::array<std::uint8_t, kHeaderBytes + 2 * kScratchSamples> play{};
  std::size_t fill = 0;
};

EngineState& Engine() {
  static EngineState state;
  return state;
}

std::string OrDefault(const std::string& value, const char* fallback) { return value.empty() ? fallback : value; }

bool Blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Closes the library when it was opened, and unbinds it.
void ReleaseLibrary() {
  EngineState& e = Engine();
  if (e.initialised && Mbrola().close) Mbrola().close();
  e.initialised = false;
  UnbindMbrola();
}

void PlayCollected() {
  EngineState& e = Engine();
  // Each block is 16-bit mono at kEngineRate, with the header sized to the collected bytes.
  speech::FillWavHeader(e.play, static_cast<std::uint32_t>(e.fill), kEngineRate, 16, 1);
  recorded::PlayWavBuffer(std::span<std::uint8_t>(e.play.data(), kHeaderBytes + e.fill));
  // Fill goes back to 0, so the next block's samples start right after the header again.
  e.fill = 0;
}

// Bytes of the next read from the library; a failed read counts as none.
std::size_t ReadBytes() {
  const int samples = Mbrola().read(Engine().scratch.data(), static_cast<int>(kScratchSamples));
  // Samples are clamped to the scratch size and doubled to bytes: a read of 400 samples gives 800
  // bytes, while 0 or a negative result gives 0 and ends the drain loop.
  return samples > 0 ? 2 * static_cast<std::size_t>(std::min<int>(samples, kScratchSamples)) : 0;
}

// The text being spoken, one per engine.
ClauseStages& Clauses() {
  static ClauseStages clauses;
  return clauses;
}

}  // namespace

const EngineTextStages& DefaultEngineTextStages() {
  // The default stages send begin and next to the single ClauseStages, so only one text can be in
  // progress at a time.
  static const EngineTextStages stages{
      [](const std::string& rules, const std::string& exceptions, const std::string& abbreviations,
         const std::string& prosody, const std::string& diphones) {
        EngineFiles files;
        files.rules = rules;
        files.exceptions = exceptions;
        files.abbreviations = abbreviations;
        files.prosody = prosody;
        files.diphones = diphones;
        return LoadEngineTextFiles(files);
      },
      ReleaseEngineTextFiles,
      [](std::string_view text, double pitchFactor, double durationFactor) {
        Clauses().Begin(text, pitchFactor, durationFactor);
      },
      [](std::vector<std::string>& lines) { return Clauses().Next(lines); }};
  return stages;
}

void ReplaceEngineTextStagesForTests(const EngineTextStages& stages) { Engine().stages = stages; }

void ResetTarpeEngineForTests() {
  ReleaseLibrary();
  EngineState& e = Engine();
  e.pitchFactor = 1.0;
  e.durationFactor = 1.0;
  e.stages = DefaultEngineTextStages();
  e.fill = 0;
}

bool TtsStart(const std::string& database, const std::string& rules, const std::string& exceptions,
              const std::string& abbreviations, const std::string& prosody, const std::string& diphones) {
  EngineState& e = Engine();
  ReleaseLibrary();  // what a failed start left bound
  if (!BindMbrola()) return false;
  std::string path;
  // The database path is read from the registry under kDatabasesKey plus the database name ("br4"
  // when empty) plus a backslash; a missing or empty value takes kDefaultDatabasePath.
  if (!ReadRegistryString(kLocalMachine, kDatabasesKey + OrDefault(database, "br4") + "\\", path) || path.empty()) {
    path = kDefaultDatabasePath;
  }
  std::string nativePath = platform::NativePath(path);
  // A negative result from init is failure; initialised is still false, so the library is only
  // unbound and close_MBR is never called.
  if (Mbrola().init(nativePath.data()) < 0) {
    UnbindMbrola();
    return false;
  }
  e.initialised = true;
  Mbrola().setNoError(1);
  // Files loaded by an earlier start are released before the new ones load.
  e.stages.release();
  // load returns an empty string on success, so the start succeeds only when every file loaded; on
  // failure the library stays initialised.
  return e.stages.load(OrDefault(rules, "portug.nrl"), OrDefault(exceptions, "portug.exc"),
                       OrDefault(abbreviations, "portug.abr"), OrDefault(prosody, "portug.pro"),
                       OrDefault(diphones, "portug.dfn"))
      .empty();
}

void TtsSetFactors(double pitchFactor, double durationFactor) {
  Engine().pitchFactor = pitchFactor;
  Engine().durationFactor = durationFactor;
}

double PitchFactor() { return Engine().pitchFactor; }
double DurationFactor() { return Engine().durationFactor; }

bool TtsSpeak(std::string_view text) {
  // Blank text, or no bound library, speaks nothing and still counts as success.
  if (Blank(text) || !MbrolaBound()) return true;
  EngineState& e = Engine();
  // The engine's sound plays unchanged by the speed switches.
  const bool raisedRate = recorded::RaisedRate();
  const bool shortenSpeech = recorded::ShortenSpeech();
  recorded::SetRaisedRate(false);
  recorded::SetShortenSpeech(false);
  const MbrolaEntryPoints& mbr = Mbrola();
  bool result = true;
  // Reset drops anything left from an earlier text, whether it ended normally or was cut by a key.
  mbr.reset();
  e.fill = 0;
  e.stages.begin(text, e.pitchFactor, e.durationFactor);
  std::vector<std::string> lines;
  for (bool more = true; more;) {
    more = e.stages.next(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Empty lines are skipped except the very last one, so the flush that ends the text always
      // follows a write.
      const bool last = !more && i + 1 == lines.size();
      if (lines[i].empty() && !last) continue;
      std::string line = lines[i] + "\r\n";
      mbr.write(line.data());
      // An error resets the library and marks the result false, but the remaining lines are still
      // sent.
      if (mbr.lastError() != 0) {
        mbr.reset();
        result = false;
      }
      if (last) mbr.flush();
      for (std::size_t n = ReadBytes(); n > 0; n = ReadBytes()) {
        // Example: with 15200 bytes collected and an 800-byte read, 16000 reaches kPlayBlockBytes,
        // so the 15200 bytes play first and the read is copied to the buffer's start.
        if (e.fill + n >= kPlayBlockBytes) PlayCollected();
        std::memcpy(e.play.data() + kHeaderBytes + e.fill, e.scratch.data(), n);
        e.fill += n;
      }
    }
    // A key cut the sound: the rest of the text is neither made nor played,
    // so the key is taken now rather than after the whole text's synthesis.
    if (more && console::KeyWaiting()) {
      mbr.reset();
      e.fill = 0;
      break;
    }
  }
  if (e.fill > 0) {
    // A short tail is padded with zero samples, which are silence: a 100-byte tail gains 156 zero
    // bytes to make 256.
    if (e.fill < kMinPlayBytes) {
      std::fill(e.play.begin() + static_cast<std::ptrdiff_t>(kHeaderBytes + e.fill),
                e.play.begin() + static_cast<std::ptrdiff_t>(kHeaderBytes + kMinPlayBytes), std::uint8_t{0});
      e.fill = kMinPlayBytes;
    }
    PlayCollected();
  }
  // The speed switches saved at the start are restored on every path out of the loop.
  recorded::SetRaisedRate(raisedRate);
  recorded::SetShortenSpeech(shortenSpeech);
  return result;
}

// Busy means the WAV output still plays; synthesis itself has finished by the time TtsSpeak
// returns.
bool TtsBusy() { return recorded::WavPlaying(); }

void TtsStop() { recorded::StopWav(); }

void TtsFinish() {
  Engine().stages.release();
  ReleaseLibrary();
}

}  // namespace tts
