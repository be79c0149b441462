// Prosody: the prosody file, tokens with their classes, pitch contours from
// the patterns, and the timing of the phoneme lines.
#include "engine_text/prosody.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "engine_text/diphone_list.h"
#include "engine_text/engine_characters.h"
#include "engine_text/engine_file_lines.h"
#include "engine_text/engine_messages.h"
#include "platform/module_state.h"

namespace tts {

namespace {

using namespace engine_chars;

// Durations are asked for every phoneme line: names of at most two
// characters index this table (entry number + 1, 0 when not listed).
using DurationIndex = std::array<std::uint8_t, 65536>;

// Packs a name of up to two bytes into 16 bits: "ch" gives 'c' << 8 | 'h', "a" gives 'a' << 8. The
// empty name and every longer name share key 0.
std::size_t DurationKey(std::string_view name) {
  if (name.size() > 2) return 0;
  const std::size_t first = name.empty() ? 0 : Byte(name[0]);
  const std::size_t second = name.size() < 2 ? 0 : Byte(name[1]);
  return first << 8 | second;
}

// durations keeps the file's entries in order, and durationIndex maps a name's key to the 1-based
// position of its first entry. keys is kept sorted for the binary search in KeyClass, patterns
// stay in file order because ContourFor takes the first that fits, and levels hold the level for
// each contour digit 0..9.
struct ProsodyState {
  std::vector<DurationEntry> durations;
  // make_unique value-initialises the array, so a fresh state starts with every slot 0, that is,
  // no name listed.
  std::unique_ptr<DurationIndex> durationIndex = std::make_unique<DurationIndex>();
  std::vector<TChave> keys;  // sorted by key
  std::vector<TProsodia> patterns;
  std::array<int, 10> levels{};
  int hertz = kDefaultHertz;
};

platform::ModuleState<ProsodyState> g_prosody{"the prosody"};

ProsodyState& ProsodyData() { return *g_prosody; }

constexpr const char* kNotFound = "Configura\xE7\xE3o da pros\xF3" "dia n\xE3o foi achada";
constexpr const char* kNoDurations = "Dura\xE7\xE3o dos difones errada ou ausente";
constexpr const char* kBadPhoneme = "Configura\xE7\xE3o da pros\xF3" "dia: fonema errado: ";
constexpr const char* kNoKeys = "Pros\xF3" "dia: palavras chaves ausentes";
constexpr const char* kBadKey = "Configura\xE7\xE3o da pros\xF3" "dia: chave errada: ";
constexpr const char* kNoPatterns = "Pros\xF3" "dia: especifica\xE7\xF5" "es ausentes";
constexpr const char* kBadValue = "Configura\xE7\xE3o da pros\xF3" "dia: valor errado: ";
// Section headers are compared with the whole trimmed line.
constexpr const char* kDurationHeader = "[DURA\xC7\xC3O]";
constexpr const char* kKeysHeader = "[CHAVES]";
constexpr const char* kPatternsHeader = "[PROS\xD3" "DIA]";

// Every load error is both shown through ShowEngineMessage and returned.
platform::Error Fail(const std::string& message) {
  ShowEngineMessage(message);
  return {message, {}, 0};
}

std::string Cut(std::string_view text, std::size_t limit) { return std::string(text.substr(0, limit)); }

// A whole number with an optional sign, nothing else.
bool ParseInteger(std::string_view text, int& value) {
  // std::from_chars takes no '+', so one is removed first; trailing characters or a value outside
  // int fail: " +12 " gives 12, "12ms" fails.
  text = engine_files::Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The lines of a section: from the line after its header to the next line
// that begins with "[", without blank lines and "*" or ";" comments.
bool SectionLines(const std::vector<std::string>& lines, const char* header, std::vector<std::string_view>& out) {
  // Only the first line equal to the header starts the section; a header with no lines after it
  // still counts as found, with an empty section. The end test looks at the untrimmed line.
  const auto start = std::find_if(lines.begin(), lines.end(),
                                  [header](const std::string& l) { return engine_files::Trim(l) == header; });
  if (start == lines.end()) return false;
  for (auto it = start + 1; it != lines.end(); ++it) {
    const std::string_view line = engine_files::Trim(*it);
    if (!it->empty() && it->front() == '[') break;
    if (line.empty() || line.front() == '*' || line.front() == ';') continue;
    out.push_back(line);
  }
  return true;
}

// A leading '?' asks ApplyProsodyPatterns for the previous contour's last digit: "?35" is
// accepted, "5?5" is not.
bool IsContour(std::string_view contour) {
  if (contour.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!IsDigit(contour[i]) && !(i == 0 && contour[i] == '?')) return false;
  }
  return true;
}

// Each line is upper-cased before being read. HERTZ= sets the base, TABHERTZ= needs ten
// comma-separated integers (fewer fail, any beyond ten are ignored), and any other line is a
// pattern "previous|current|next=contour".
platform::Status LoadPatternSection(const std::vector<std::string_view>& section, ProsodyState& loaded) {
  for (const std::string_view raw : section) {
    const std::string line = Cp1252UpperCase(raw);
    if (line.starts_with("HERTZ=")) {
      if (!ParseInteger(std::string_view(line).substr(6), loaded.hertz)) {
        return Fail(kBadValue + std::string(raw));
      }
    } else if (line.starts_with("TABHERTZ=")) {
      std::string_view rest = std::string_view(line).substr(9);
      for (int& level : loaded.levels) {
        const std::size_t comma = rest.find(',');
        if (rest.empty() || !ParseInteger(rest.substr(0, comma), level)) {
          return Fail(kBadValue + std::string(raw));
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
    } else {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) return Fail(kBadKey + std::string(raw));
      TProsodia pattern;
      std::string_view fields = engine_files::Trim(std::string_view(line).substr(0, equals));
      std::string* targets[] = {&pattern.previous, &pattern.current, &pattern.next};
      // Fields missing after the last '|' stay empty, and an empty field fits any class in
      // ContourFor; each field is cut to three characters.
      for (std::string* target : targets) {
        const std::size_t bar = fields.find('|');
        *target = Cut(engine_files::Trim(fields.substr(0, bar)), 3);
        fields = bar == std::string_view::npos ? std::string_view() : fields.substr(bar + 1);
      }
      pattern.contour = std::string(engine_files::Trim(std::string_view(line).substr(equals + 1)));
      if (!IsContour(pattern.contour)) return Fail(kBadKey + std::string(raw));
      // Patterns beyond kMaxProsodyPatterns are dropped without error.
      if (loaded.patterns.size() < kMaxProsodyPatterns) loaded.patterns.push_back(std::move(pattern));
    }
  }
  return {};
}

}  // namespace

// Tokens are "[KL]text", so "[PR]de" gives "PR" and "[--]" gives "--"; tokens shorter than three
// characters give what follows their first character.
std::string_view TokenClass(std::string_view token) { return token.size() >= 3 ? token.substr(1, 2) : token.substr(std::min<std::size_t>(1, token.size())); }

namespace {

bool FieldFits(const std::string& field, std::string_view klass) { return field.empty() || field == klass; }

// The first pattern in file order whose three fields fit wins; with none, the flat "555". The
// reference points into the loaded patterns or to a static string.
const std::string& ContourFor(std::string_view previous, std::string_view current, std::string_view next) {
  static const std::string kFlat = "555";
  for (const TProsodia& p : ProsodyData().patterns) {
    if (FieldFits(p.previous, previous) && FieldFits(p.current, current) && FieldFits(p.next, next)) {
      return p.contour;
    }
  }
  return kFlat;
}

// The pitch range the synthesizer accepts, in Hz.
constexpr long long kLowestPitch = 40;
constexpr long long kHighestPitch = 1000;

using Timing = TimingState;

std::string PitchLevel(const Timing& t, char digit, const char* position);

// The pitch point of the phoneme at `index`, "position frequency", or empty.
std::string PitchPoint(Timing& t, const std::vector<std::string>& lines, std::size_t index) {
  // wordState tracks a word: 0 before its first phoneme, which takes contour[0] at 50; 2 on the
  // stressed phoneme, which takes contour[1] at 80; 3 after it, where only the word's last phoneme
  // gets contour[2]. Other phonemes get digit 0 and no point. Example: contour "358" over "k",
  // ">a", "z", "a" puts 3 on "k", 5 on the stressed "a", nothing on "z" and 8 on the last "a". A
  // word stressed on its first phoneme never uses contour[0], since TimePhoneme sets state 2
  // before this runs.
  char digit = 0;
  const char* position = "50";
  if (t.wordState == 0) {
    digit = t.contour[0];
    t.wordState = 1;
  } else if (t.wordState == 2) {
    digit = t.contour[1];
    position = "80";
    t.wordState = 3;
    // A word stressed on its last phoneme ("amanhã", "café") has no phoneme
    // left for its end level: both go on the stressed one, so that a
    // question still rises and a statement still falls there.
    if (index + 1 >= lines.size() || lines[index + 1].empty()) {
      const std::string stressed = PitchLevel(t, digit, "0");
      const std::string end = PitchLevel(t, t.contour[2], "50");
      return stressed + (!stressed.empty() && !end.empty() ? " " : "") + end;
    }
  } else if (t.wordState == 3 && (index + 1 >= lines.size() || lines[index + 1].empty())) {
    digit = t.contour[2];
  }
  return PitchLevel(t, digit, position);
}

// "position frequency" of a contour digit, or empty for a level of 0.
std::string PitchLevel(const Timing& t, char digit, const char* position) {
  // The frequency is level times pitchFactor times hertz, truncated, then divided by 100: level
  // 95, factor 1.0 and hertz 120 give 11400 / 100 = 114, so "50 114"; level 10 gives 12, raised to
  // 40.
  if (!IsDigit(digit)) return {};
  const int level = ProsodyData().levels[static_cast<std::size_t>(digit - '0')];
  if (level == 0) return {};
  // Any level and base are taken; a frequency the synthesizer cannot make
  // (none below 1 Hz, none outside 40..1000 Hz) gives no point or the
  // nearest it can make, so that the line is never refused.
  const auto frequency = static_cast<long long>(level * t.pitchFactor * ProsodyData().hertz) / 100;
  if (frequency <= 0) return {};
  return std::string(position) + " " + std::to_string(std::clamp(frequency, kLowestPitch, kHighestPitch));
}

// A filler before a pair of phonemes the voice cannot join.
void CheckDiphone(Timing& t, std::vector<std::string>& out) {
  // When the pair previous to current has no diphone, a filler line goes out before the line about
  // to be written: "_ 50" after "r2" when r2 to "_" exists, otherwise "y 50" if previous to "y"
  // exists, else "_ 50". An empty current (a word's end) returns early and leaves previous alone,
  // so a word's first phoneme is checked against the last phoneme of the word before.
  if (t.current.empty()) return;
  if (!HasDiphone(t.previous, t.current)) {
    if (t.previous == "r2" && HasDiphone("r2", "_")) {
      out.emplace_back("_ 50");
    } else {
      out.emplace_back(HasDiphone(t.previous, "y") ? "y 50" : "_ 50");
    }
  }
  t.previous = t.current;
}

// Rewrites a phoneme line as "name duration [position frequency]".
std::string TimePhoneme(Timing& t, std::string_view line, const std::vector<std::string>& lines, std::size_t index) {
  // '>' marks the stressed phoneme and sets factor 145; the byte 0xA8 alone sets 100. The factor
  // stays until the next such mark or the empty line at a word's end, so phonemes after the stress
  // are lengthened as well.
  if (line.front() == '>') {
    t.factor = 145;
    line.remove_prefix(1);
    if (!line.empty() && line.front() == '\xA8') line.remove_prefix(1);
    t.wordState = 2;
  } else if (line.front() == '\xA8') {
    line.remove_prefix(1);
    t.factor = 100;
  }
  if (line.empty()) {  // a stress mark with no phoneme after it
    t.current.clear();
    return {};
  }
  int d = 100;
  // A line "_ N" is a pause of N ms (100 when N is not a non-negative integer), a longer name
  // starting with '_' is looked up like any phoneme, and a bare "_" lasts 100 ms; all three are
  // named "_" for the diphone check.
  if (line.front() == '_') {
    if (line.size() >= 2 && line[1] == ' ') {
      if (!ParseInteger(line.substr(2), d) || d < 0) d = 100;
    } else if (line.size() >= 2) {
      d = DurationOf(line);
    }
    t.current = "_";
  } else {
    t.current = std::string(line);
    d = DurationOf(line);
    // Before the stress, long words are spoken faster: wordLength counts the marker's ";" plus the
    // word, so a 13-letter word (length 14) gets 80% and a 9-letter word (length 10) gets 90%.
    if (t.wordState < 2) {
      if (t.wordLength > 13) {
        d = d * 80 / 100;
      } else if (t.wordLength > 9) {
        d = d * 90 / 100;
      }
    }
  }
  // A duration of the file may be any integer; the synthesizer takes 1 ms
  // and more.
  const auto duration = std::max(1LL, static_cast<long long>(d * t.factor * t.durationFactor) / 100);
  // The duration above is d times factor times durationFactor over 100: d 80, factor 145 and
  // durationFactor 1.0 give 116 ms.
  std::string out = t.current + " " + std::to_string(duration);
  const std::string point = PitchPoint(t, lines, index);
  if (!point.empty()) out += " " + point;
  return out;
}

}  // namespace

// The state is reset before reading, so after any failure the prosody holds defaults: no
// durations, keys or patterns, all levels 0 and the default base.
platform::Status LoadProsody(std::string_view path) {
  ProsodyData() = ProsodyState{};
  const auto bytes = engine_files::ReadFile(path);
  if (!bytes) return platform::Status(Fail(kNotFound)).InFile(path);
  return LoadProsody(std::span<const std::uint8_t>(*bytes)).InFile(path);
}

platform::Status LoadProsody(std::span<const std::uint8_t> fileBytes) {
  ProsodyData() = ProsodyState{};
  // A binary file has no sections to find.
  const std::vector<std::string> lines =
      engine_files::LooksLikeText(fileBytes) ? engine_files::SplitLines(fileBytes) : std::vector<std::string>();
  // Everything is read into loaded and moved in only after all three sections succeed.
  ProsodyState loaded;

  std::vector<std::string_view> section;
  if (!SectionLines(lines, kDurationHeader, section)) return Fail(kNoDurations);
  for (const std::string_view line : section) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return Fail(kBadPhoneme + std::string(line));
    // Names are trimmed and cut to two characters; a bad value is the one recoverable error: it is
    // shown, and the entry kept at 100 ms.
    DurationEntry entry{Cut(engine_files::Trim(line.substr(0, equals)), 2), 100};
    if (!ParseInteger(line.substr(equals + 1), entry.milliseconds)) {
      ShowEngineMessage(kBadPhoneme + std::string(line));
      entry.milliseconds = 100;
    }
    if (loaded.durations.size() < kMaxDurations) {
      std::uint8_t& slot = (*loaded.durationIndex)[DurationKey(entry.name)];
      // For a duplicated name the first entry fills the slot, so DurationOf never sees the later
      // ones; entries beyond kMaxDurations are dropped.
      if (slot == 0) slot = static_cast<std::uint8_t>(loaded.durations.size() + 1);
      loaded.durations.push_back(std::move(entry));
    }
  }

  section.clear();
  if (!SectionLines(lines, kKeysHeader, section)) return Fail(kNoKeys);
  for (const std::string_view line : section) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return Fail(kBadKey + std::string(line));
    // Keys and classes are upper-cased, and classes cut to two characters like those TokenClass
    // returns.
    TChave key{Cp1252UpperCase(engine_files::Trim(line.substr(0, equals))),
               Cut(Cp1252UpperCase(engine_files::Trim(line.substr(equals + 1))), 2)};
    if (loaded.keys.size() < kMaxKeyWords) loaded.keys.push_back(std::move(key));
  }
  // A stable sort keeps equal keys in file order, and KeyClass's lower-bound search returns the
  // first of them.
  std::stable_sort(loaded.keys.begin(), loaded.keys.end(),
                   [](const TChave& a, const TChave& b) { return a.key < b.key; });

  section.clear();
  if (!SectionLines(lines, kPatternsHeader, section)) return Fail(kNoPatterns);
  // A pattern error returns here with loaded discarded.
  if (platform::Status patterns = LoadPatternSection(section, loaded); !patterns) return patterns;

  ProsodyData() = std::move(loaded);
  return {};
}

// Lower-bound binary search on the upper-cased word; an unknown word gives an empty class, which
// Tokenize writes as "XX".
std::string KeyClass(std::string_view word) {
  const std::string key = Cp1252UpperCase(word);
  const auto& keys = ProsodyData().keys;
  std::size_t low = 0;
  std::size_t high = keys.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (keys[middle].key < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return (low < keys.size() && keys[low].key == key) ? keys[low].klass : std::string();
}

// Returns the next token and moves pos past it, empty only at the text's end. Two or more dots
// become the one token ".-", any other non-letter character c becomes "cc", and a word is a run of
// word letters.
std::string NextToken(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos >= text.size()) return {};
  if (text[pos] == '.' && pos + 1 < text.size() && text[pos + 1] == '.') {
    while (pos < text.size() && text[pos] == '.') ++pos;
    return ".-";
  }
  if (!IsWordLetter(text[pos])) {
    const char c = text[pos++];
    return std::string(2, c);
  }
  const std::size_t start = pos;
  while (pos < text.size() && IsWordLetter(text[pos])) ++pos;
  return std::string(text.substr(start, pos - start));
}

std::vector<std::string> Tokenize(std::string_view text) {
  TokenizeState state;
  return Tokenize(text, state);
}

// Each token becomes "[class]text": a word takes its KeyClass or "XX", a punctuation token its own
// two characters and its first: "," gives "[,,],". Example, with "Onde" of class "QU": "Onde
// fica?" gives "[--]", "[QU]Onde", "[XX]fica", "[?Q]?", "[--]". The state persists across calls so
// that a sentence split over several texts keeps its question word.
std::vector<std::string> Tokenize(std::string_view text, TokenizeState& state) {
  std::vector<std::string> tokens{"[--]"};
  std::size_t pos = 0;
  // A question that opens with a question word ("Onde...?", "De quem...?")
  // falls at its end where a yes/no question rises: its question mark gets
  // the class "?Q" instead of "??", so that the patterns can tell the two.
  for (std::string token = NextToken(text, pos); !token.empty(); token = NextToken(text, pos)) {
    if (!IsWordLetter(token.front())) {
      const bool whQuestion = token == "??" && state.questionWord;
      tokens.push_back("[" + (whQuestion ? std::string("?Q") : token) + "]" + token.front());
      state.afterPreposition = false;
    } else {
      std::string klass = KeyClass(token);
      // Only the first word, or the second right after a first of class "PR" ("De quem"), can mark
      // the sentence as opened by a question word.
      if (state.wordsInSentence == 0 || (state.wordsInSentence == 1 && state.afterPreposition)) {
        state.questionWord = state.questionWord || klass == "QU";
      }
      ++state.wordsInSentence;
      state.afterPreposition = klass == "PR";
      tokens.push_back("[" + (klass.empty() ? std::string("XX") : klass) + "]" + token);
    }
    // ".-" also starts with '.', so an ellipsis ends the sentence too; the state is reset for the
    // next.
    if (token.front() == '!' || token.front() == '.' || token.front() == '?') {
      tokens.emplace_back("[--]");
      state = TokenizeState{};
    }
  }
  return tokens;
}

std::vector<std::string> ApplyProsodyPatterns(const std::vector<std::string>& tokens, bool usePatterns) {
  std::string previousContour;
  return ApplyProsodyPatterns(tokens, usePatterns, {}, {}, previousContour);
}

// Empty tokens are skipped. Each token's contour is chosen from its own class and its neighbours',
// with before and after standing in at the ends, and the line written is "contour|text" with the
// "[KL]" prefix removed: with usePatterns false, "[QU]Onde" gives "555|Onde" and "[--]" gives
// "555|".
std::vector<std::string> ApplyProsodyPatterns(const std::vector<std::string>& tokens, bool usePatterns,
                                              const std::string& before, const std::string& after,
                                              std::string& previousContour) {
  std::vector<const std::string*> lines;
  for (const std::string& t : tokens) {
    if (!t.empty()) lines.push_back(&t);
  }
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view previous = i > 0 ? TokenClass(*lines[i - 1]) : std::string_view(before);
    const std::string_view next = i + 1 < lines.size() ? TokenClass(*lines[i + 1]) : std::string_view(after);
    std::string contour = usePatterns ? ContourFor(previous, TokenClass(*lines[i]), next) : "555";
    // A '?' first digit continues from the previous contour's last digit, or 5 when there is none;
    // previousContour carries this across calls.
    if (contour.front() == '?') contour.front() = previousContour.size() >= 3 ? previousContour[2] : '5';
    out.push_back(contour + "|" + (lines[i]->size() > 4 ? lines[i]->substr(4) : std::string()));
    previousContour = std::move(contour);
  }
  return out;
}

std::vector<std::string> ComputeTimings(const std::vector<std::string>& phonemes, double pitchFactor,
                                        double durationFactor) {
  TimingState t;
  t.pitchFactor = pitchFactor;
  t.durationFactor = durationFactor;
  return ComputeTimings(phonemes, t);
}

// Empty lines (word ends) reset the factor and pass through; a marker ";ccc|word" sets the
// contour, is written ";word" and starts a new word at state 0; other ';' lines pass unchanged;
// phoneme lines are timed, and a bare stress mark, which times to nothing, is dropped.
std::vector<std::string> ComputeTimings(const std::vector<std::string>& phonemes, TimingState& t) {
  std::vector<std::string> out;
  // The extra eighth leaves room for filler lines from CheckDiphone.
  out.reserve(phonemes.size() + phonemes.size() / 8);
  for (std::size_t i = 0; i < phonemes.size(); ++i) {
    const std::string& line = phonemes[i];
    std::string timed;
    if (line.empty()) {
      t.factor = 100;
      t.current.clear();
    } else if (line.front() == ';' && line.size() >= 5 && line[4] == '|') {
      t.contour = line.substr(1, 3);
      timed = ";" + line.substr(5);
      t.wordLength = timed.size();
      t.wordState = 0;
    } else if (line.front() == ';') {
      timed = line;  // a comment that is no marker stays as it is
    } else {
      timed = TimePhoneme(t, line, phonemes, i);
      if (timed.empty()) continue;
    }
    CheckDiphone(t, out);
    out.push_back(std::move(timed));
  }
  return out;
}

// Names unlisted or longer than two characters last 100 ms.
int DurationOf(std::string_view name) {
  const ProsodyState& state = ProsodyData();
  const std::uint8_t slot = name.size() > 2 ? 0 : (*state.durationIndex)[DurationKey(name)];
  return slot == 0 ? 100 : state.durations[slot - 1u].milliseconds;
}

int Hertz() { return ProsodyData().hertz; }
const std::array<int, 10>& ContourLevels() { return ProsodyData().levels; }
const std::vector<DurationEntry>& Durations() { return ProsodyData().durations; }
const std::vector<TChave>& KeyWords() { return ProsodyData().keys; }
const std::vector<TProsodia>& ProsodyPatterns() { return ProsodyData().patterns; }

void ProsodyStartUp() { g_prosody.Create(); }
void ProsodyShutDown() { g_prosody.Drop(); }

}  // namespace tts
