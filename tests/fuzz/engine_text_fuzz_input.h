// One fuzz input for the built-in engine's text stages, shared by the libFuzzer
// target and the replay test: "<nrl>\0<exc>\0<abr>\0<pro>\0<dfn>\0<text>".
// An empty file part takes a small valid file that uses every rule context and
// every prosody section, so that texts alone reach the stages.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine_text/diphone_list.h"
#include "engine_text/prosody.h"
#include "engine_text/text_normalisation.h"
#include "engine_text/transcription.h"
#include "fuzz/letter_to_sound_fuzz_input.h"

namespace fuzzing {

inline constexpr std::string_view kEngineRules =
    "#(A)%=a|\n%](B)&=b|\n_(C)*=k|\n|(D)+=dZ|\n(E)[=e|\n(F)\\=f|\n#_(G)#=g|\n(QU)+=k|\n(NH)=J|\n"
    "(O)%=U|\n#(S)#=z|\n(S)%=s2|\n(R)%=r2|\n(\xC3O)=6~&w~|\n(\xC9)=>\xA8" "E|\n(H)=|\n(X)=l&a&b&c&d&e|\n";
inline constexpr std::string_view kEngineExceptions = "CASA=KAZA\nCOISA=KOIZA|x\n";
inline constexpr std::string_view kEngineAbbreviations = "SR=senhor\nn\xBA=n\xFAmero\n";
inline constexpr std::string_view kEngineProsody =
    "[DURA\xC7\xC3O]\na=90\n_,=200\n[CHAVES]\nque=QU\n[PROS\xD3" "DIA]\nHERTZ=100\n"
    "TABHERTZ=0,70,80,88,94,100,106,113,122,132\n||..=541\n||?" "?=?49\n--|XX|=565\n";
inline constexpr std::string_view kEngineDiphones = "_ a\na _\na b\nb y\nr2 _\n";

// Loads the parts and runs the stages on the text; returns the MBROLA lines
// joined by line feeds (empty when a file failed to load).
inline std::string RunEngineTextInput(std::span<const std::uint8_t> input) {
  std::string_view rest(reinterpret_cast<const char*>(input.data()), input.size());
  std::string parts[5];
  const std::string_view defaults[5] = {kEngineRules, kEngineExceptions, kEngineAbbreviations, kEngineProsody,
                                        kEngineDiphones};
  for (int i = 0; i < 5; ++i) {
    parts[i] = TakePart(rest);
    if (parts[i].empty()) parts[i] = defaults[i];
  }
  const std::string text(rest);
  const bool loaded = tts::LoadTranscriptionData(AsBytes(parts[0]), AsBytes(parts[1])) &&
                      tts::LoadAbbreviations(AsBytes(parts[2])) && tts::LoadProsody(AsBytes(parts[3])) &&
                      tts::LoadDiphoneList(AsBytes(parts[4]));
  if (!loaded) return {};
  std::string out;
  for (const double factor : {1.0, 0.47}) {
    const std::string normalised = tts::NormalizeText(text);
    const std::vector<std::string> coded = tts::ApplyProsodyPatterns(tts::Tokenize(normalised), true);
    for (const std::string& line : tts::ComputeTimings(tts::Transcribe(coded), factor, factor)) out += line + "\n";
  }
  // The stages also take lines they were not written for.
  const std::vector<std::string> raw = {text, ";" + text, ">" + text, "\xA8" + text, "_" + text, ""};
  for (const std::string& line : tts::ComputeTimings(raw, 1.0, 1.0)) out += line + "\n";
  for (const std::string& line : tts::Transcribe(raw)) out += line + "\n";
  for (const std::string& line : tts::ApplyProsodyPatterns(raw, true)) out += line + "\n";
  return out;
}

}  // namespace fuzzing
