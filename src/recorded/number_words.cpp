/*
 * Turns a signed 32-bit number into Brazilian Portuguese words and speaks them from recorded
 * pieces. The magnitude is padded to fifteen digits and cut into five groups of three, each named
 * by GroupWords and followed by its scale word, then joined with a single "e" before the last
 * group that has words. Speaking splits such a text at spaces, maps each word to a piece file in
 * the letters folder and appends its samples behind one shared WAV header. The buffer is played
 * and waited for whenever the next piece would not fit, and once more at the end.
 */
#include "recorded/number_words.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "platform/platform.h"
#include "sound/speech_prompts.h"
#include "sound/speech_state.h"

namespace recorded {

namespace {

constexpr std::array<const char*, 10> kUnits = {"zero", "um",   "dois", "tres", "quatro",
                                                "cinco", "seis", "sete", "oito", "nove"};
constexpr std::array<const char*, 10> kTeens = {"dez",      "onze",      "doze",      "treze",
                                                "quatorze", "quinze",    "dezesseis", "dezessete",
                                                "dezoito",  "dezenove"};
// Entries 0 and 1 stay empty: a tens digit of 1 goes through kTeens, and a 0 adds no tens word.
constexpr std::array<const char*, 10> kTens = {"",         "",          "vinte",    "trinta",
                                               "quarenta", "cinquenta", "sessenta", "setenta",
                                               "oitenta",  "noventa"};
// Index 1 "cento" is used only when more words follow, because GroupWords returns "cem" for "100"
// before reaching this table.
constexpr std::array<const char*, 10> kHundreds = {
    "cem",        "cento",      "duzentos",   "trezentos",  "quatrocentos",
    "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

struct ScaleWords {
  const char* singular;
  const char* plural;
};
// Groups 0..3 of the fifteen digits: 10^12, 10^9, 10^6, 10^3 (cp1252 ã, õ).
constexpr std::array<ScaleWords, 4> kScales = {{{"trilh\xE3o ", "trilh\xF5" "es "},
                                                {"bilh\xE3o ", "bilh\xF5" "es "},
                                                {"milh\xE3o ", "milh\xF5" "es "},
                                                {"mil ", "mil "}}};

// Piece names, underscore included, are cut to this many characters.
constexpr std::size_t kPieceNameLength = 8;
// Each piece file starts with a WAV header of this size, which is skipped when read; the output
// buffer keeps the same space free for its own header.
constexpr std::size_t kPieceHeader = 44;

// Expects a character from '0' to '9'.
int Digit(char c) { return c - '0'; }

// The words of one group of three digits.
std::string GroupWords(std::string_view g) {
  // An all-zero group yields no words, so the caller also leaves out its scale word.
  if (g == "000") return {};
  if (g == "100") return "cem";
  // For example, "215" gives "duzentos e quinze" and "340" gives "trezentos e quarenta".
  const char h = g[0], t = g[1], u = g[2];
  std::string words;
  if (h != '0') {
    words = kHundreds[static_cast<std::size_t>(Digit(h))];
    if (t == '0' && u == '0') return words;
    words += " e ";
  }
  // Teens end the group. For example, "112" gives "cento e doze".
  if (t == '1') return words + kTeens[static_cast<std::size_t>(Digit(u))];
  if (t != '0') {
    words += kTens[static_cast<std::size_t>(Digit(t))];
    if (u == '0') return words;
    words += " e ";
  }
  if (u != '0') words += kUnits[static_cast<std::size_t>(Digit(u))];
  return words;
}

std::string MagnitudeToWords(std::uint64_t n) {
  if (n == 0) return "zero";
  // Pads the number to 15 digits. For example, 1230 becomes "000000000001230", which gives the
  // groups "000", "000", "000", "001" and "230".
  std::string digits = std::string(14, '0') + std::to_string(n);
  digits = digits.substr(digits.size() - 15);

  std::array<std::string, 5> groups;
  int last = -1;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::string_view group = std::string_view(digits).substr(3 * i, 3);
    groups[i] = GroupWords(group);
    // Only groups 0 to 3 carry a scale word. The singular is used only for the exact group "001",
    // so 2 000 000 gives "dois milhões ".
    if (!groups[i].empty() && i < kScales.size()) {
      groups[i] += ' ';
      groups[i] += group == "001" ? kScales[i].singular : kScales[i].plural;
    }
    if (!groups[i].empty()) last = static_cast<int>(i);
  }

  std::string result;
  std::string separator;
  // Earlier groups are appended as they are, since their scale word ends with a space. Tracing
  // 1230: "um mil " is appended first, then "e " and "duzentos e trinta" for the last group, and
  // the prefix "um " is stripped afterwards.
  for (int i = 0; i <= last; ++i) {
    const std::string& words = groups[static_cast<std::size_t>(i)];
    if (i == last) {
      result += separator + words;
    } else {
      result += words;
    }
    if (!words.empty()) separator = "e ";
  }
  // "um mil" is said "mil" ("um milhão" stays as it is).
  if (result.starts_with("um mil") && !result.starts_with("um milh")) result.erase(0, 3);
  return result;
}

// Plays the fill samples behind the header and waits for their end.
void PlayJoined(std::vector<std::uint8_t>& buffer, std::uint32_t fill) {
  // The header declares only the fill bytes, and only header plus fill bytes are played, so stale
  // samples behind them are never heard.
  speech::FillWavHeader(buffer, fill, 11025, 8, 1);
  speech::PlayBufferAndWait(std::span(buffer).first(kPieceHeader + fill));
  speech::WaitWhileSpeechBusy();
}

}  // namespace

std::string NumberToWords(std::int32_t n) {
  // Negation happens in 64 bits, so -2147483648 gives the magnitude 2147483648 without overflow.
  if (n < 0) return "menos " + MagnitudeToWords(static_cast<std::uint64_t>(-static_cast<std::int64_t>(n)));
  return MagnitudeToWords(static_cast<std::uint64_t>(n));
}

// Only the cp1252 bytes for ã and õ are mapped to plain letters. For example, "milhões" gives
// "_milhoes" (8 characters) and "quatrocentos" gives "_quatroc".
std::string NumberPieceName(std::string_view word, bool feminineLast) {
  std::string plain;
  for (const char c : word) {
    if (c == '\xE3') {
      plain += 'a';
    } else if (c == '\xF5') {
      plain += 'o';
    } else {
      plain += c;
    }
  }
  // Cut to 8 characters, "dezessete" and "dezesseis" would both give "_dezesse"; the rename keeps
  // them apart.
  if (plain == "dezessete") plain = "dezeset";
  std::string piece = ("_" + plain).substr(0, kPieceNameLength);
  // The swap happens after the cut and only for exact matches, so "vinte e um" ends with "_uma".
  if (feminineLast) {
    if (piece == "_um") piece = "_uma";
    if (piece == "_dois") piece = "_duas";
  }
  return piece;
}

void SpeakNumberWords(std::string_view words, bool feminine) {
  std::vector<std::string_view> list;
  // Runs of spaces and the trailing space after "mil " produce no empty words.
  for (std::size_t at = 0; at < words.size();) {
    const std::size_t end = std::min(words.find(' ', at), words.size());
    if (end > at) list.push_back(words.substr(at, end - at));
    at = end + 1;
  }
  if (list.empty()) return;

  // The folder is joined directly to the piece name, so it has to end with a separator.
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
    // A single piece is capped at the buffer's capacity.
    const auto samples = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(size - kPieceHeader, kNumberPieceSamples));
    // For example, with 25000 samples held, an 8000-sample piece first flushes those 25000 and is
    // then read to the buffer's start.
    if (fill + samples > kNumberPieceSamples) {
      PlayJoined(buffer, fill);  // heard to its end before the next pieces are read
      fill = 0;
    }
    // The fill advances by the bytes actually read, which can be fewer than samples.
    fill += static_cast<std::uint32_t>(
        file->Read(std::span(buffer).subspan(kPieceHeader + fill, samples)));
  }
  if (fill > 0) PlayJoined(buffer, fill);
}

void SpeakNumber(std::int32_t n, bool feminine) { SpeakNumberWords(NumberToWords(n), feminine); }

}  // namespace recorded
