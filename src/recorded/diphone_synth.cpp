/*
 * Speaks phonetic text by concatenating recorded diphones into an 8-bit mono WAV buffer at 11025
 * Hz, which is played each time it fills and once at the end. StartDiphoneSynth reads folder
 * settings from TALIRA.INI, loads the sorted diphone index (.IND), opens the sample file (.DIF)
 * and loads the letter rules and word exceptions. SpeakPhonetic splits the text into tokens;
 * SpeakPhoneticWord breaks each token into pieces, SpeakPhoneticPiece turns pieces into diphone
 * keys, and ConcatDiphone finds each key or falls back to smaller keys, a recorded letter, noise
 * or nothing. All of this works on one module-wide DiphoneSynthState, which DiphoneSynthStartUp
 * must create before any other call.
 */
#include "recorded/diphone_synth.h"

#include <algorithm>
#include <array>
#include <optional>

#include "console/pump.h"
#include "letter_to_sound/letter_to_sound.h"
#include "platform/module_state.h"
#include "platform/text_encoding.h"
#include "platform/drive_c.h"
#include "platform/files.h"
#include "platform/profile_files.h"
#include "sound/speech_prompts.h"
#include "sound/wav_output.h"

namespace recorded {

namespace {

// Written into every WAV header; FlushSpeech declares the samples as 8-bit mono.
constexpr std::uint32_t kRate = 11025;

// Pauses of the punctuation tokens, in samples.
constexpr std::size_t kPauseComma = 4000;
// These pauses apply only when punctuation is not being spelled out.
constexpr std::size_t kPauseFullStop = 8000;
constexpr std::size_t kPauseColon = 8000;
constexpr std::size_t kPauseSemicolon = 6000;

// Reached only through S(). text is a view that is valid only during SpeakPhonetic, which clears
// it before returning.
struct DiphoneSynthState {
  std::string databaseName = "DIFONES2";
  std::string lettersFolder;
  std::string diphoneFolder;
  std::vector<DiphoneRecord> index;
  std::optional<platform::InputFile> sampleFile;
  std::vector<std::uint8_t> output;  // the 64000-byte buffer while started
  // Index of the next free byte in output. The bytes before kSpeechHeaderBytes are kept for the
  // WAV header, and writePos returns here after each play.
  std::size_t writePos = kSpeechHeaderBytes;
  std::string_view text;  // the phonetic text being spoken
  std::size_t readPos = 0;  // 0-based position in text
  // Set to 1 at each '[' group, 2 once a piece holds a stressed vowel, and 0 after that piece. It
  // is passed to FindDiphone, where a level below 2 lets a diphone be shortened.
  int stressLevel = 1;
  DiphoneTiming timing;
  bool spellPunctuation = false;
  // Xorshift state that persists across calls, so each noise burst differs from the last.
  std::uint32_t noise = 0x9E3779B9u;
  // When non-null, each appended piece is recorded here; the caller owns the vector.
  std::vector<SynthEvent>* trace = nullptr;
  platform::Status startStatus;  // the last start's failure, where it was met
  // Set only by a StartDiphoneSynth that returns 0, and cleared by StopDiphoneSynth.
  bool ready = false;
};

platform::ModuleState<DiphoneSynthState> g_synth{"the diphone synthesizer"};

DiphoneSynthState& S() { return *g_synth; }

// ---- character classes of the phonetic text -------------------------------------
bool IsVowel(char c) {
  switch (c) {
    case 'A': case 'E': case 'I': case 'O': case 'U':
    case 'a': case 'e': case 'i': case 'o': case 'u': case 'w': case 'y':
      return true;
    default:
      return false;
  }
}
bool IsStressedVowel(char c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; }
// Only lower-case letters other than vowels, h and the glides count, so upper-case letters, marks
// and digits never split a word.
bool IsConsonant(char c) {
  return c >= 'a' && c <= 'z' && c != 'a' && c != 'e' && c != 'h' && c != 'i' && c != 'o' &&
         c != 'u' && c != 'w' && c != 'y';
}
bool IsGlide(char c) { return c == 'w' || c == 'y'; }
bool IsMark(char c) { return c == '^' || c == '~'; }

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string Cut(std::string_view s, std::size_t limit) {
  return std::string(s.substr(0, std::min(s.size(), limit)));
}

// a followed by b (appended in place: no temporaries to copy between).
std::string Joined(std::string_view a, std::string_view b) {
  std::string out;
  out.reserve(a.size() + b.size());
  out.append(a);
  out.append(b);
  return out;
}

std::string WithBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder.push_back('\\');
  return folder;
}

// A program path with the native path it maps to, for error texts.
std::string Located(const std::string& path) { return path + " (" + platform::NativePath(path) + ")"; }

void Trace(SynthEvent::Kind kind, std::string key, std::size_t samples) {
  if (S().trace != nullptr) S().trace->push_back(SynthEvent{kind, std::move(key), samples});
}

// Xorshift with shifts 13, 17 and 5; a nonzero state never becomes zero.
std::uint32_t NextNoise() {
  std::uint32_t& x = S().noise;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::uint16_t ReadLe16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// ---- the output buffer --------------------------------------------------------------
void EnsureBuffer() {
  DiphoneSynthState& s = S();
  if (s.output.size() != kSpeechBufferBytes) s.output.assign(kSpeechBufferBytes, 128);
}

// Does nothing when only the header is present. Otherwise it writes a header for the data bytes,
// plays the buffer up to writePos, waits for it, and starts the buffer over.
void FlushSpeech() {
  DiphoneSynthState& s = S();
  if (s.writePos <= kSpeechHeaderBytes) return;
  const auto data = static_cast<std::uint32_t>(s.writePos - kSpeechHeaderBytes);
  speech::FillWavHeader(s.output, data, kRate, 8, 1);
  speech::PlayBufferAndWait(std::span<std::uint8_t>(s.output.data(), s.writePos));
  s.writePos = kSpeechHeaderBytes;
}

// Makes room for n more samples: the buffer is played first when they would
// not fit. n never exceeds one part (callers cut longer pieces). True when the
// buffer was played.
bool EnsureRoom(std::size_t n) {
  if (S().writePos + n < kSpeechBufferBytes) return false;
  FlushSpeech();
  speech::WaitWhileSpeechBusy();
  return true;
}

// Appends n div 100 blocks of silence. A silence longer than the buffer is
// played part by part. Once a key waits, whatever is played next is cut at
// once: the silence is dropped (before it starts, or after the part that the
// key cut), so that a long pause never outlasts the key.
void AppendSilence(std::size_t n) {
  DiphoneSynthState& s = S();
  const std::size_t blocks = n / kSilenceStep;
  if (blocks == 0 || console::KeyWaiting()) return;
  std::size_t appended = 0;
  for (std::size_t i = 0; i < blocks; ++i) {
    if (EnsureRoom(kSilenceStep) && console::KeyWaiting()) break;
    std::fill_n(s.output.begin() + static_cast<std::ptrdiff_t>(s.writePos), kSilenceStep, 128);
    s.writePos += kSilenceStep;
    ++appended;
  }
  if (appended > 0) Trace(SynthEvent::Kind::Silence, {}, appended * kSilenceStep);
}

// Each byte is 88 plus a value from 0 to 79, so it lies between 88 and 167 around the silence
// level of 128.
void AppendNoise() {
  DiphoneSynthState& s = S();
  EnsureRoom(kNoiseSamples);
  for (std::size_t i = 0; i < kNoiseSamples; ++i) {
    s.output[s.writePos++] = static_cast<std::uint8_t>(88 + NextNoise() % 80);
  }
  Trace(SynthEvent::Kind::Noise, {}, kNoiseSamples);
}

// Appends up to count samples read from file at its current position; the
// samples actually read.
std::size_t AppendFromFile(platform::InputFile& file, std::size_t count) {
  DiphoneSynthState& s = S();
  count = std::min(count, kSpeechPartSamples);
  EnsureRoom(count);
  const std::size_t got = file.Read(std::span<std::uint8_t>(s.output.data() + s.writePos, count));
  s.writePos += got;
  return got;
}

// ---- diphones and recorded letters ---------------------------------------------------
// A diphone cut short ends wherever the cut falls, most often in the middle of a
// voice period, and the next piece starts near silence: the jump between them
// is a click. The last samples of a cut piece (the `count` just appended) fade
// to silence instead.
void FadeOutCut(std::size_t count) {
  DiphoneSynthState& s = S();
  const std::size_t fade = std::min(count, kCutFadeSamples);
  std::uint8_t* end = s.output.data() + s.writePos;
  for (std::size_t i = 1; i <= fade; ++i) {
    // The i-th sample from the end keeps (i - 1) / fade of its distance from 128.
    const int centred = static_cast<int>(end[-static_cast<std::ptrdiff_t>(i)]) - 128;
    const auto scaled = static_cast<int>(centred * static_cast<long>(i - 1) / static_cast<long>(fade));
    end[-static_cast<std::ptrdiff_t>(i)] = static_cast<std::uint8_t>(128 + scaled);
  }
}

// Binary search over the index in the order the file stores it, so the .IND records must already
// be sorted by DiphoneNameLess. An exact match is checked before the ordering.
const DiphoneRecord* FindRecord(const std::string& key) {
  const std::vector<DiphoneRecord>& index = S().index;
  std::size_t low = 0;
  std::size_t high = index.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (index[mid].name == key) return &index[mid];
    if (DiphoneNameLess(index[mid].name, key)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return nullptr;
}

bool FindDiphone(std::string key, int level, double share) {
  DiphoneSynthState& s = S();
  key = platform::AsciiUpperCase(key);
  const DiphoneRecord* record = FindRecord(key);
  if (record == nullptr) return false;
  const std::int64_t length = record->length;
  std::int64_t kept = length;
  if (level < 2 && key.size() > 2) {
    kept = length - s.timing.cut;
    if (kept < s.timing.minimum) kept = length < s.timing.minimum ? length : s.timing.minimum;
  }
  const auto wanted = static_cast<std::int64_t>(static_cast<double>(kept) * share);
  std::size_t got = 0;
  if (wanted > 0 && s.sampleFile && s.sampleFile->Seek(record->offset)) {
    got = AppendFromFile(*s.sampleFile, static_cast<std::size_t>(wanted));
  }
  if (static_cast<std::int64_t>(got) < length) FadeOutCut(got);
  Trace(SynthEvent::Kind::Diphone, key, got);
  return true;
}

// The size of the "data" chunk of a RIFF file, the file left at its first
// sample; 0 when the file is not such a file or ends early.
std::uint32_t FindWavData(platform::InputFile& file) {
  std::array<std::uint8_t, 20> head{};
  if (file.Read(head) != head.size()) return 0;
  const auto tagIs = [](std::span<const std::uint8_t> at, std::string_view tag) {
    return platform::AsciiEqualNoCase(std::string_view(reinterpret_cast<const char*>(at.data()), 4), tag);
  };
  const std::span<const std::uint8_t> bytes(head);
  if (!tagIs(bytes.subspan(0, 4), "RIFF") || !tagIs(bytes.subspan(12, 4), "fmt ")) return 0;
  if (!file.Skip(ReadLe32(bytes, 16))) return 0;
  for (;;) {
    std::array<std::uint8_t, 8> chunk{};
    if (file.Read(chunk) != chunk.size()) return 0;
    const std::uint32_t size = ReadLe32(chunk, 4);
    if (tagIs(std::span<const std::uint8_t>(chunk).subspan(0, 4), "data")) return size;
    if (!file.Skip(size) || file.Position() > file.Size()) return 0;
  }
}

// Opens lettersFolder + key + ".wav", for example "_65.wav". AppendFromFile caps the read, so at
// most one part of the recording is played.
bool AppendLetterPiece(const std::string& key) {
  std::optional<platform::InputFile> file = platform::InputFile::Open(S().lettersFolder + key + ".wav");
  if (!file) return false;
  const std::uint32_t size = FindWavData(*file);
  if (size == 0) return false;
  const std::size_t got = AppendFromFile(*file, size);
  Trace(SynthEvent::Kind::Letter, key, got);
  return true;
}

// Fallbacks when a key is missing. A 2-character key becomes noise. A key ending in a vowel is
// split: "$BAE" becomes "$BA" at 0.9 share, then "$E". A CIRC key longer than 6 is split:
// "$BACIRC" becomes "$B", then "$ACIRC". A TIL key plays its stem, as a CIRC key unless the stem
// ends in i or u, then "$nn" at a fixed 0.9 share. Any other long key appends nothing. Every split
// shortens the key, so the recursion ends.
void ConcatDiphone(std::string_view keyIn, int level, double share) {
  const std::string key = Cut(keyIn, kMaxDiphoneKey);
  const std::size_t n = key.size();
  if (n == 0) return;
  const bool found = key.front() == '_' ? AppendLetterPiece(key) : FindDiphone(key, level, share);
  if (found) return;
  if (n <= 2) {
    AppendNoise();
    return;
  }
  if (IsVowel(key.back())) {
    ConcatDiphone(std::string_view(key).substr(0, n - 1), level, 0.9 * share);
    ConcatDiphone(Joined("$", std::string_view(key).substr(n - 1)), level, share);
  } else if (EndsWith(key, "CIRC") && n > 6) {
    ConcatDiphone(std::string_view(key).substr(0, n - 5), level, 0.9 * share);
    ConcatDiphone(Joined("$", std::string_view(key).substr(n - 5)), level, share);
  } else if (EndsWith(key, "TIL")) {
    const std::string stem = key.substr(0, n - 3);
    const char last = stem.back();
    if (last == 'I' || last == 'i' || last == 'U' || last == 'u') {
      ConcatDiphone(stem, level, 0.9 * share);
    } else {
      ConcatDiphone(Joined(stem, "CIRC"), 2, 0.9 * share);
    }
    ConcatDiphone("$nn", 1, 0.9);
  }
}

// ---- pieces, words and tokens -----------------------------------------------------------
void SpeakPhoneticPiece(std::string_view pieceIn, double share) {
  DiphoneSynthState& s = S();
  const std::string piece = Cut(pieceIn, kMaxPhoneticPiece);
  if (piece.empty()) return;
  if (piece.front() == '_') {
    if (piece.size() < 2) return;  // "_" with nothing to spell
    // Spells the byte after '_' as a decimal number, for example "_A" becomes key "_65", which
    // leads to a recorded letter.
    ConcatDiphone(Joined("_", std::to_string(static_cast<std::uint8_t>(piece[1]))), s.stressLevel, share);
    return;
  }
  bool stressed = false;
  std::string key = "$";
  // Characters accumulate after "$". '^' closes the key with CIRC and '~' with TIL, then a new key
  // starts; characters past kMaxDiphoneKey are dropped. For example, "bA^" gives "$bACIRC" at
  // level 2.
  for (const char c : piece) {
    if (IsStressedVowel(c)) {
      stressed = true;
      s.stressLevel = 2;
    }
    if (c == '^') {
      ConcatDiphone(Joined(key, "CIRC"), s.stressLevel, share);
      key.assign(1, '$');
    } else if (c == '~') {
      ConcatDiphone(Joined(key, "TIL"), s.stressLevel, share);
      key.assign(1, '$');
    } else if (key.size() < kMaxDiphoneKey) {
      key.push_back(c);
    }
  }
  if (key != "$") ConcatDiphone(key, s.stressLevel, share);
  if (stressed) s.stressLevel = 0;
}

// The rules are tried in order. A leading consonant pair outside dj, nh, rr, ks and tch is peeled
// off, so "stra" becomes "s", "t", "ra". Then trailing "rr" is split off, then a trailing
// consonant ("bal" becomes "ba" and "l"), then a trailing glide after a vowel ("paw" becomes "pa"
// at 0.6, then "aw").
void SpeakPhoneticWord(std::string_view w, double share) {
  const std::size_t n = w.size();
  if (n == 0) return;
  if (n == 1) {
    SpeakPhoneticPiece(w, share);
    return;
  }
  const std::string_view two = w.substr(0, 2);
  if (n > 2 && IsConsonant(w[0]) && IsConsonant(w[1]) && two != "dj" && two != "nh" &&
      two != "rr" && two != "ks" && w.substr(0, 3) != "tch") {
    SpeakPhoneticPiece(w.substr(0, 1), 1.0);
    SpeakPhoneticWord(w.substr(1), share);
    return;
  }
  if (n > 2 && EndsWith(w, "rr")) {
    SpeakPhoneticWord(w.substr(0, n - 2), share);
    SpeakPhoneticPiece("rr", share);
    return;
  }
  const char last = w[n - 1];
  const char before = w[n - 2];
  if (n > 2 && IsConsonant(last)) {
    SpeakPhoneticWord(w.substr(0, n - 1), share);
    SpeakPhoneticWord(w.substr(n - 1), share);
    return;
  }
  if (IsGlide(last) && IsVowel(before) && n > 2) {
    SpeakPhoneticWord(w.substr(0, n - 1), 0.6);
    SpeakPhoneticPiece(w.substr(n - 2), share);
    return;
  }
  // A mark before a glide moves behind it: "pa~w" becomes the word "pa^" at 0.6, then the piece
  // "aw~"; "a~w" becomes "aw~".
  if (IsGlide(last) && IsMark(before)) {
    if (n > 3) {
      if (before == '~') {
        SpeakPhoneticWord(Joined(w.substr(0, n - 2), "^"), 0.6);
      } else {
        SpeakPhoneticWord(w.substr(0, n - 1), 0.6);
      }
      SpeakPhoneticPiece(std::string{w[n - 3], last, before}, share);
    } else if (n == 3) {
      SpeakPhoneticPiece(std::string{w[0], w[2], w[1]}, share);
    }
    // Two characters, a mark and a glide: no vowel to carry them.
    return;
  }
  // Reached only by two-character words such as "as", because a trailing consonant in a longer
  // word is caught above.
  if (w != "_s" && last == 's') {
    SpeakPhoneticWord(w.substr(0, n - 1), 0.7);
    SpeakPhoneticPiece("s", share);
    return;
  }
  SpeakPhoneticPiece(w, share);
}

// '[' resets stress to 1. A token ends at a space or ']', both of which are consumed. '/' is
// skipped, unless the token is already longer than kDiphoneNameMax, in which case it ends the
// token. '_' takes the next character literally, even a space. '|' replaces the token so far with
// "_TRACO". When punctuation is not spelled, its tokens become pauses and come back empty, which
// SpeakPhoneticWord ignores.
std::string NextPhoneticToken() {
  DiphoneSynthState& s = S();
  const std::string_view text = s.text;
  std::size_t& r = s.readPos;
  if (r < text.size() && text[r] == '[') {
    s.stressLevel = 1;
    ++r;
  }
  std::string token;
  const auto add = [&token](char c) {
    if (token.size() < kMaxPhoneticToken) token.push_back(c);
  };
  while (r < text.size() && text[r] != ' ' && text[r] != ']') {
    const char c = text[r];
    if (c == '/') {
      if (token.size() > kDiphoneNameMax) break;
      ++r;
    } else if (c == '_') {
      add('_');
      ++r;
      if (r < text.size()) add(text[r++]);
    } else if (c == '|') {
      token = "_TRACO";
      ++r;
    } else {
      add(c);
      ++r;
    }
  }
  if (r < text.size()) ++r;  // the delimiter
  if (!s.spellPunctuation) {
    std::size_t pause = 0;
    if (token == "_,") pause = kPauseComma;
    if (token == "_.") pause = kPauseFullStop;
    if (token == "_:") pause = kPauseColon;
    if (token == "_;") pause = kPauseSemicolon;
    if (pause > 0) {
      AppendSilence(pause);
      token.clear();
    }
  }
  return token;
}

}  // namespace

// ---- the index ------------------------------------------------------------------------------
std::vector<DiphoneRecord> ParseDiphoneIndex(std::span<const std::uint8_t> bytes) {
  std::vector<DiphoneRecord> records;
  const std::size_t count = bytes.size() / kDiphoneRecordSize;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::span<const std::uint8_t> raw = bytes.subspan(i * kDiphoneRecordSize, kDiphoneRecordSize);
    const std::size_t length = std::min<std::size_t>(raw[0], kDiphoneNameMax);
    DiphoneRecord record;
    record.name.assign(reinterpret_cast<const char*>(raw.data() + 1), length);
    record.length = ReadLe16(raw, 9);
    record.offset = ReadLe32(raw, 11);
    records.push_back(std::move(record));
  }
  return records;
}

// Compares unsigned bytes, and a prefix sorts first: "AB" < "ABC", and "AZ" < "B".
bool DiphoneNameLess(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<std::uint8_t>(a[i]);
    const auto y = static_cast<std::uint8_t>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// ---- module life ------------------------------------------------------------------------------
void DiphoneSynthStartUp() {
  if (!g_synth.Create()) return;
  SetDiphoneTiming(400, 0, 100, false, false);
}

void DiphoneSynthShutDown() { g_synth.Drop(); }

std::string LettersFolderSetting(std::size_t bufferSize) {
  return platform::GetProfileString("TRADUTOR", "DIRLETRAS", "c:\\quiral\\som\\letras", "TALIRA.INI", bufferSize);
}

namespace {

// The voice database and the letter rules' folder, from the settings file
// (section "TRADUTOR", no backslash added).
std::string DiphoneFolderSetting() {
  return platform::GetProfileString("TRADUTOR", "DIRDIFONES", "c:\\quiral\\som\\difones", "TALIRA.INI",
                                    kMaxFolderLength + 1);
}

// The failure kind is stored as an int next to a line number of 0.
platform::Error VoiceError(std::string cause, std::string file, VoiceStartFailure kind, int systemError = 0) {
  return platform::Error{std::move(cause), std::move(file), 0, static_cast<int>(kind), systemError};
}

// Reads the folders from the settings and opens the database files.
platform::Status LoadDiphoneVoice() {
  DiphoneSynthState& s = S();
  s.index.clear();
  s.sampleFile.reset();
  s.lettersFolder = LettersFolderSetting();
  if (!platform::FolderExists(s.lettersFolder)) {
    return VoiceError("the letters folder does not exist: " + Located(s.lettersFolder), s.lettersFolder,
                      VoiceStartFailure::kLettersFolder);
  }
  s.lettersFolder = WithBackslash(s.lettersFolder);
  s.diphoneFolder = DiphoneFolderSetting();
  if (!platform::FolderExists(s.diphoneFolder)) {
    return VoiceError("the diphone folder does not exist: " + Located(s.diphoneFolder), s.diphoneFolder,
                      VoiceStartFailure::kDiphoneFolder);
  }
  s.diphoneFolder = WithBackslash(s.diphoneFolder);
  const std::string indexPath = s.diphoneFolder + s.databaseName + ".IND";
  int error = 0;
  const std::optional<std::vector<std::uint8_t>> indexBytes = platform::ReadWholeFile(indexPath, &error);
  if (!indexBytes) {
    return VoiceError("cannot read " + Located(indexPath), indexPath, VoiceStartFailure::kUnreadable, error);
  }
  // An empty or cut index would leave every text almost silent: a damaged
  // voice is a voice that cannot start.
  if (indexBytes->size() < kDiphoneRecordSize || indexBytes->size() % kDiphoneRecordSize != 0) {
    return platform::Error{"the diphone index " + Located(indexPath) + " is damaged: " +
                               std::to_string(indexBytes->size()) + " bytes, not a whole number of " +
                               std::to_string(kDiphoneRecordSize) + "-byte records",
                           indexPath, 0};
  }
  s.index = ParseDiphoneIndex(*indexBytes);
  const std::string samplePath = s.diphoneFolder + s.databaseName + ".DIF";
  s.sampleFile = platform::InputFile::Open(samplePath, &error);
  if (!s.sampleFile) {
    s.index.clear();
    return VoiceError("cannot open " + Located(samplePath), samplePath, VoiceStartFailure::kUnreadable, error);
  }
  const std::uint64_t sampleBytes = s.sampleFile->Size();
  for (std::size_t i = 0; i < s.index.size(); ++i) {
    const DiphoneRecord& record = s.index[i];
    // Summed in 64 bits so the sum cannot wrap. For example, offset 1000 with length 500 needs at
    // least 1500 bytes.
    if (static_cast<std::uint64_t>(record.offset) + record.length > sampleBytes) {
      // The record's number stands for the line of the index.
      platform::Error damaged{"the diphone index " + Located(indexPath) + " is damaged: record " +
                                  std::to_string(i + 1) + " (" + record.name + ") points past the end of " +
                                  Located(samplePath),
                              indexPath, static_cast<int>(i + 1)};
      s.index.clear();
      s.sampleFile.reset();
      return damaged;
    }
  }
  return {};
}

}  // namespace

// Returns 0 when ready, 1 when the voice name or files fail, and 2 when the letter rules or word
// exceptions fail. DiphoneStartStatus reports why.
int StartDiphoneSynth() {
  DiphoneSynthState& s = S();
  s.startStatus = {};
  if (s.databaseName.empty()) {
    s.startStatus = VoiceError("no voice database name (key DIFONES of section SINTETIZADOR)", {},
                               VoiceStartFailure::kNoDatabaseName);
    return 1;
  }
  s.startStatus = LoadDiphoneVoice();
  if (!s.startStatus) return 1;
  const std::string rules = s.diphoneFolder + "regras.rgr";
  if (const platform::Status loaded = tts::LoadLetterRules(rules); !loaded) {
    s.startStatus = VoiceError("cannot read the letter rules " + Located(rules), rules, VoiceStartFailure::kUnreadable,
                               loaded.error().systemError);
    return 2;
  }
  const std::string exceptions = s.diphoneFolder + "portug.exc";
  if (const platform::Status loaded = tts::LoadWordExceptions(exceptions); !loaded) {
    s.startStatus = VoiceError("cannot read the word exceptions " + Located(exceptions), exceptions,
                               VoiceStartFailure::kUnreadable, loaded.error().systemError);
    return 2;
  }
  EnsureBuffer();
  s.writePos = kSpeechHeaderBytes;
  s.ready = true;
  return 0;
}

// Frees the buffer's memory; EnsureBuffer allocates it again before the next speech.
void StopDiphoneSynth() {
  DiphoneSynthState& s = S();
  s.output.clear();
  s.output.shrink_to_fit();
  tts::ReleaseLetterRules();
  s.sampleFile.reset();
  s.index.clear();
  s.ready = false;
}

bool DiphoneSynthReady() { return S().ready; }
const platform::Status& DiphoneStartStatus() { return S().startStatus; }

// ---- settings -------------------------------------------------------------------------------------
void SetDiphoneTiming(std::int32_t cut, std::int32_t minimum, std::int32_t wordGap,
                      bool shortenSpeech, bool raisedRate) {
  DiphoneSynthState& s = S();
  // Negative values become 0, and the word gap is held between 0 and kMaxWordGap.
  s.timing.cut = std::max(cut, 0);
  s.timing.minimum = std::max(minimum, 0);
  s.timing.wordGap = std::clamp<std::int32_t>(wordGap, 0, kMaxWordGap);
  SetShortenSpeech(shortenSpeech);
  SetRaisedRate(raisedRate);
}

DiphoneTiming CurrentDiphoneTiming() { return S().timing; }

// The name is truncated to kDatabaseNameMax; an empty name makes StartDiphoneSynth return 1.
void SetDiphoneDatabaseName(std::string_view name) { S().databaseName = Cut(name, kDatabaseNameMax); }
const std::string& DiphoneDatabaseName() { return S().databaseName; }
std::size_t DiphoneRecordCount() { return S().index.size(); }

// Only the pointer is kept, so the vector must outlive the speech it traces; nullptr stops
// tracing.
void SetSynthTrace(std::vector<SynthEvent>* trace) { S().trace = trace; }

// ---- speaking ------------------------------------------------------------------------------------
void SpeakPhonetic(std::string_view phonetic, bool spellPunctuation) {
  DiphoneSynthState& s = S();
  EnsureBuffer();
  s.text = phonetic;
  s.spellPunctuation = spellPunctuation;
  s.writePos = kSpeechHeaderBytes;
  s.readPos = 0;
  s.stressLevel = 1;
  while (s.readPos < s.text.size()) {
    const std::string token = NextPhoneticToken();
    SpeakPhoneticWord(token, 1.0);
    // A word gap follows a token only when it ended at ']' or at a '/' split rather than a space,
    // and more text follows.
    if (s.readPos < s.text.size() && s.readPos > 0 && s.text[s.readPos - 1] != ' ') {
      AppendSilence(static_cast<std::size_t>(s.timing.wordGap));
    }
  }
  FlushSpeech();
  s.text = {};
}

}  // namespace recorded
