#include "recorded/number_words.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "language/cardinal_words.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "sound/speech_prompts.h"
#include "sound/speech_state.h"

namespace recorded {

namespace {

constexpr std::size_t kPieceNameLength = 8;
constexpr std::size_t kPieceHeader = 44;

// The words of a magnitude: the groups joined by "e" before the last one,
// each group above the units with its scale word and a trailing space.
std::string MagnitudeToWords(std::uint64_t n) {
  if (n == 0) return "zero";
  const language::DigitGroups groups = language::SplitIntoGroups(n);

  std::array<std::string, 5> words;
  int last = -1;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    words[i] = language::GroupWords(groups[i]);
    if (!words[i].empty() && i + 1 < groups.size()) {
      words[i] += ' ';
      words[i] += language::ScaleWord(i, groups[i] == 1);
    }
    if (!words[i].empty()) last = static_cast<int>(i);
  }

  std::string result;
  std::string separator;
  for (int i = 0; i <= last; ++i) {
    const std::string& group = words[static_cast<std::size_t>(i)];
    if (i == last) {
      result += separator + group;
    } else {
      result += group;
    }
    if (!group.empty()) separator = "e ";
  }
  // "um mil" is said "mil" ("um milhão" stays as it is).
  if (result.starts_with("um mil") && !result.starts_with("um milh")) result.erase(0, 3);
  return result;
}

// Plays the fill samples behind the header and waits for their end.
void PlayJoined(std::vector<std::uint8_t>& buffer, std::uint32_t fill) {
  speech::FillWavHeader(buffer, fill, 11025, 8, 1);
  speech::PlayBufferAndWait(std::span(buffer).first(kPieceHeader + fill));
  speech::WaitWhileSpeechBusy();
}

}  // namespace

std::string NumberToWords(std::int32_t n) {
  if (n < 0) return "menos " + MagnitudeToWords(static_cast<std::uint64_t>(-static_cast<std::int64_t>(n)));
  return MagnitudeToWords(static_cast<std::uint64_t>(n));
}

std::string NumberPieceName(std::string_view word, bool feminineLast) {
  std::string plain;
  for (const char c : word) {
    // The pieces are named without accents.
    switch (c) {
      case '\xE3': plain += 'a'; break;
      case '\xEA': plain += 'e'; break;
      case '\xF5': plain += 'o'; break;
      case '\xFC': plain += 'u'; break;
      default: plain += c;
    }
  }
  if (plain == "dezessete") plain = "dezeset";
  std::string piece = ("_" + plain).substr(0, kPieceNameLength);
  if (feminineLast) {
    if (piece == "_um") piece = "_uma";
    if (piece == "_dois") piece = "_duas";
  }
  return piece;
}

void SpeakNumberWords(std::string_view words, bool feminine) {
  std::vector<std::string_view> list;
  for (std::size_t at = 0; at < words.size();) {
    const std::size_t end = std::min(words.find(' ', at), words.size());
    if (end > at) list.push_back(words.substr(at, end - at));
    at = end + 1;
  }
  if (list.empty()) return;

  const std::string& folder = speech::State().lettersFolder;
  std::vector<std::uint8_t> buffer(kPieceHeader + kNumberPieceSamples);
  std::uint32_t fill = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string piece = NumberPieceName(list[i], feminine && i + 1 == list.size());
    const std::string path = folder + piece + ".wav";
    std::optional<platform::InputFile> file = platform::InputFile::Open(path);
    if (!file) {
      platform::TraceMissing(path);  // the word is left out
      continue;
    }
    // The header is skipped unread; a file too short to hold one is no piece,
    // and a piece longer than the buffer is cut to fit it.
    const std::uint64_t size = file->Size();
    if (size < kPieceHeader || !file->Seek(kPieceHeader)) continue;
    const auto samples = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(size - kPieceHeader, kNumberPieceSamples));
    if (fill + samples > kNumberPieceSamples) {
      PlayJoined(buffer, fill);  // heard to its end before the next pieces are read
      fill = 0;
    }
    fill += static_cast<std::uint32_t>(
        file->Read(std::span(buffer).subspan(kPieceHeader + fill, samples)));
  }
  if (fill > 0) PlayJoined(buffer, fill);
}

}  // namespace recorded
