/*
 * Speaks free text. While the external engine is in use, the whole text goes to it, and if that
 * engine is lost the text falls through to the local path. On the local path, SpeakText walks a
 * Remaining copy from its front and chooses each piece by its first character: leading zeros as
 * the zero prompt, digit runs through SpeakNumberRun, runs of letters and blanks through
 * SpeakWordRun, and other signs as pauses, recordings or clicks. A waiting key is checked between
 * pieces and inside the helpers, so typing stops speech.
 */
#include "speech/speak_text.h"

#include <cstdio>
#include <string>

#include "console/console.h"
#include "letter_to_sound/letter_to_sound.h"
#include "platform/text_encoding.h"
#include "recorded/diphone_synth.h"
#include "recorded/number_words.h"
#include "sound/speech_prompts.h"
#include "sound/speech_state.h"
#include "speech/engine_dispatch.h"
#include "speech/speech_startup.h"

namespace speech {

namespace {

// The scratch lives in the shared speech state, so the last translation outlives SpeakWordRun and
// LastPhoneticText can hand out a reference to it.
std::string& PhoneticText() { return State().phoneticText; }

// Said once when the platform voice's service goes away for the session.
constexpr const char* kLostVoiceMessage =
    "A voz do sistema parou de responder: o texto segue com a voz do Tembrika.";
// Signs of code page 1252 that pasted text brings, heard by their own
// recordings (or as pauses) instead of going to the translator as letters.
constexpr char kEllipsis = '\x85';
constexpr char kEnDash = '\x96';
constexpr char kEmDash = '\x97';
constexpr char kNoBreakSpace = '\xA0';

// The letters above 127: accented and foreign letters (192..255 but the
// multiplication and division signs) and the few letters of 128..159.
bool IsUpperLetter(std::uint8_t u) {
  if (u >= 192) return u != 0xD7 && u != 0xF7;
  return u == 0x83 || u == 0x8A || u == 0x8C || u == 0x8E || u == 0x9A || u == 0x9C || u == 0x9E || u == 0x9F;
}

bool IsLetterOrBlank(char c) {
  const auto u = static_cast<std::uint8_t>(c);
  // Blanks count here so that one TakeWhile keeps words and the spaces between them together: 'bom
  // dia' goes to the translator as one run.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (u >= 128 && IsUpperLetter(u)) || c == ' ';
}

// A no-break space is a blank like any other.
std::string WithPlainBlanks(std::string_view text) {
  std::string plain(text);
  for (char& c : plain) {
    if (c == kNoBreakSpace) c = ' ';
  }
  return plain;
}

bool IsLetter(char c) { return c != ' ' && IsLetterOrBlank(c); }

// The text still to speak, consumed from its front.
class Remaining {
 public:
  explicit Remaining(std::string text) : text_(std::move(text)) {}
  bool Empty() const { return pos_ >= text_.size(); }
  std::size_t Size() const { return text_.size() - pos_; }
  char At(std::size_t i) const { return pos_ + i < text_.size() ? text_[pos_ + i] : '\0'; }
  std::string_view View() const { return std::string_view(text_).substr(pos_); }
  void Drop(std::size_t n = 1) { pos_ = std::min(text_.size(), pos_ + n); }
  template <typename Pred>
  std::string TakeWhile(Pred pred) {
    std::size_t end = pos_;
    while (end < text_.size() && pred(text_[end])) ++end;
    std::string run = text_.substr(pos_, end - pos_);
    pos_ = end;
    return run;
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

void SpeakNumberRun(const std::string& run) {
  // A run with a hyphen, or with seven or more digits, is spelled digit by digit; any other run is
  // at most 999999, fits stoi and is said as number words.
  if (run.find('-') != std::string::npos || run.size() >= 7) {
    SpellText(run);
    return;
  }
  recorded::SpeakNumberWords(recorded::NumberToWords(std::stoi(run)), false);
}

void SpeakWordRun(const std::string& run) {
  if (platform::Cp1252UpperCase(run) == "WWW") {
    SpellText(run);
    return;
  }
  std::string& phonetic = PhoneticText();
  phonetic = tts::TranslateToPhonetic(std::string_view(run).substr(0, kMaxTranslatedRun));
  recorded::SpeakPhonetic(phonetic, false);
}

}  // namespace

const std::string& LastPhoneticText() { return PhoneticText(); }

void PauseUnlessKey(int milliseconds) {
  // Only whole steps of 50 are taken: 120 gives two steps and anything under 50 gives none. Once a
  // key is waiting, the remaining steps pass without sleeping.
  for (int i = 0; i < milliseconds / 50; ++i) {
    if (!console::KeyWaiting()) console::Pause(50);
  }
}

void PunctuationPause(std::string_view text) {
  if (text.empty() || console::KeyWaiting()) return;
  const char c = text.front();
  const char next = text.size() > 1 ? text[1] : '\0';
  WaitWhileSpeechBusy();
  SpeakChar(static_cast<std::uint8_t>(c));
  const SpeedSettings& pauses = CurrentSpeedSettings();
  switch (c) {
    case '(': case ')': case ':': case ';':
      PauseUnlessKey(pauses.pauseColon);
      break;
    case ',': case '-': case kEnDash: case kEmDash:
      // Comma, hyphen and dashes pause only before a blank, so the comma of '1,5' is said without
      // a pause; the colon group always pauses.
      if (next == ' ') PauseUnlessKey(pauses.pauseComma);
      break;
    case '.': case kEllipsis:
      if (next == ' ') PauseUnlessKey(pauses.pauseFullStop);
      break;
    default:
      break;
  }
}

void SpellText(std::string_view text) {
  for (const char c : text) {
    if (console::KeyWaiting()) return;
    SpeakChar(static_cast<std::uint8_t>(c));
  }
}

void SpeakText(std::string_view input) {
  SpeechState& state = State();
  if (state.usingSpeechEngine) {
    WaitWhileSpeechBusy();
    if (console::KeyWaiting()) return;
    if (!EngineLost()) {
      EngineSpeak(input);
      state.awaitPending = true;
      // EngineLost is asked again after EngineSpeak, so a loss met while speaking also falls
      // through to the code below.
      if (!EngineLost()) return;
    }
    // The platform voice went away: said once, and this text and every one
    // after it are spoken with the diphone synthesizer.
    state.awaitPending = false;
    state.usingSpeechEngine = false;
    EngineFinish();
    const std::string message = kLostVoiceMessage;
    console::WriteLine(message);
    std::fputs((platform::Cp1252ToUtf8(message) + "\n").c_str(), stderr);
    std::fflush(stderr);
    // This call takes the diphone path because usingSpeechEngine is already false; afterwards the
    // original input is spoken the same way.
    SpeakText(message);
    WaitWhileSpeechBusy();
  }

  // The added blank gives every look-ahead a following character, so a final '.' or ',' still sees
  // the blank its pause needs.
  Remaining text(WithPlainBlanks(input) + " ");
  state.stopRequested = false;
  char previous = ' ';
  int repeats = 0;
  while (!state.stopRequested && !text.Empty()) {
    if (console::KeyWaiting()) {
      StopSpeech();
      return;
    }
    // Each leading zero is its own prompt: '007' is zero, zero, then seven as a number run.
    while (text.At(0) == '0') {
      PlayPrompt("_zero");
      text.Drop();
    }
    if (text.Empty()) break;
    const char first = text.At(0);
    if (first >= '1' && first <= '9') {
      SpeakNumberRun(text.TakeWhile([](char c) { return platform::AsciiIsDigit(c) || c == '-'; }));
    } else if (IsLetterOrBlank(first)) {
      SpeakWordRun(text.TakeWhile(IsLetterOrBlank));
      // A hyphen between letters is dropped, so 'guarda-chuva' becomes two translated runs with
      // nothing spoken between them.
      if (text.At(0) == '-' && text.Size() > 1 && IsLetter(text.At(1))) text.Drop();
    } else {
      char c = first;
      // Counts runs of the same sign: for '=====' four are spoken, and the fifth and later become
      // a click, with c set to a blank that the switch below passes over.
      if (c == previous) {
        if (++repeats > 3) {
          PlayClick();
          c = ' ';
        }
      } else {
        repeats = 0;
        previous = c;
      }
      // A hyphen is judged by the next character: a blank or another hyphen gives a dash pause, a
      // digit gives the minus prompt, and anything else is said as the sign. With two or fewer
      // characters left, the next one counts as a blank.
      if (first == '-') {
        const char n = text.Size() > 2 ? text.At(1) : ' ';
        if (n == ' ' || n == '-') {
          PunctuationPause(text.View());
        } else if (platform::AsciiIsDigit(n)) {
          PlayPrompt("_MENOS");
        } else {
          SpeakChar('-');
        }
      } else if (text.View().starts_with("://")) {
        SpellText(":");
      } else {
        switch (c) {
          case '(': case ')': case ',': case '.': case ':': case ';':
          case kEllipsis: case kEnDash: case kEmDash:
            PunctuationPause(text.View());
            break;
          case ' ': case '\t':
            break;
          default:
            if (!console::KeyWaiting()) SpeakChar(static_cast<std::uint8_t>(c));
            break;
        }
      }
      text.Drop();
    }
  }
}

void SpeakEngineMessage(std::string_view cp1252) {
  if (SpeechModuleStarted() && !State().usingSpeechEngine && recorded::DiphoneSynthReady()) {
    SpeakText(cp1252);
    WaitWhileSpeechBusy();
  }
}

void WriteAndSpeak(std::string_view text) {
  console::Write(text);
  SpeakText(text);
}

void WriteLineAndSpeak(std::string_view text) {
  WriteAndSpeak(text);
  console::WriteLine();
}

}  // namespace speech
