// The stressed letter of a word: an accented vowel, else the one the ending
// of the word chooses, found by a scan from the end.
#include "engine_text/word_stress.h"

#include <string>

#include "engine_text/engine_characters.h"

namespace tts {

namespace {

// Lower-case plain and accented vowels of the stress scan.
bool IsPlainVowel(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'w' || c == 'y' || c == '\xFC';
}

bool IsAccentedVowel(char c) {
  switch (engine_chars::Byte(c)) {
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE9: case 0xEA: case 0xED:
    case 0xF3: case 0xF4: case 0xF5: case 0xFA:
      return true;
    default:
      return false;
  }
}

bool IsAEO(char c) { return c == 'a' || c == 'e' || c == 'o'; }
bool IsGQ(char c) { return c == 'g' || c == 'q'; }

// The states name what the backward scan has just passed, starting at the last letter.
enum class Scan {
  End, AfterVowel, Penultimate, AfterPenultimateIU, AfterVowelU, AfterPenultimateUIU,
  AfterU, AfterI, AfterUI, AfterConsonant, AfterM, Stop,
};

}  // namespace

// Positions count from 1 in the lower-cased word. The first pass returns at once the accented
// vowel nearest the end; only without one does the state scan choose.
int FindStressPosition(std::string_view input) {
  const std::string word = engine_chars::LowerCase(input);
  const int n = static_cast<int>(word.size());
  bool plainVowel = false;
  for (int p = n; p >= 1; --p) {
    const char c = word[static_cast<std::size_t>(p - 1)];
    if (IsAccentedVowel(c)) return p;
    if (IsPlainVowel(c)) plainVowel = true;
  }
  if (!plainVowel) return 0;

  Scan state = Scan::End;
  int r = 0;
  for (int p = n; p >= 1 && state != Scan::Stop; --p) {
    const char c = word[static_cast<std::size_t>(p - 1)];
    switch (state) {
      case Scan::End:
        // "casa": the a at 4 leads to AfterVowel, the s to Penultimate, and the a at 2 stops the
        // scan, giving 2. "casas" skips its final s and also gives 2, while "falar" ends in r, so
        // the a at 4 is taken.
        if (IsAEO(c)) {
          r = p;
          state = Scan::AfterVowel;
        } else if (c == 'i') {
          r = p;
          state = Scan::AfterI;
        } else if (c == 'u') {
          r = p;
          state = Scan::AfterU;
        } else if (c == 's') {
          // a final s is skipped
        } else if (c == 'm') {
          state = Scan::AfterM;
        } else {
          state = Scan::AfterConsonant;
        }
        break;
      case Scan::AfterVowel:
        if (c == 'u') {
          state = Scan::AfterVowelU;
        } else if (c == 'i' && p > 1 && IsAEO(word[static_cast<std::size_t>(p - 2)])) {
          // An i between vowels closes the diphthong before it: "maio", "praia", "meio".
          r = p - 1;
          state = Scan::Stop;
        } else if (IsPlainVowel(c)) {
          r = p;
          state = Scan::Stop;
        } else {
          state = Scan::Penultimate;
        }
        break;
      case Scan::Penultimate:
        if (IsAEO(c)) {
          r = p;
          state = Scan::Stop;
        } else if (c == 'i' || c == 'u') {
          r = p;
          state = Scan::AfterPenultimateIU;
        }
        break;
      case Scan::AfterPenultimateIU:
        if (IsAEO(c)) {
          r = p;
          state = Scan::Stop;
        } else if (c == 'u') {
          state = Scan::AfterPenultimateUIU;
        } else {
          state = Scan::Stop;
        }
        break;
      case Scan::AfterVowelU:
        // A u between a vowel and g or q is skipped: "lingua" goes on to Penultimate, takes the i
        // at 2, and the l stops it, giving 2. Otherwise the u is stressed: "rua" gives 2.
        if (IsGQ(c)) {
          r = p + 2;
          state = Scan::Penultimate;
        } else {
          r = p + 1;
          state = Scan::Stop;
        }
        break;
      case Scan::AfterPenultimateUIU:
      case Scan::AfterUI:
        // "aqui": the i at 4 leads to AfterI, the u to AfterUI, and the q at 2 gives 2 + 2 = 4.
        r = IsGQ(c) ? p + 2 : p + 1;
        state = Scan::Stop;
        break;
      case Scan::AfterU:
        if (IsAEO(c) || c == 'i') r = p;
        state = Scan::Stop;
        break;
      case Scan::AfterI:
        // The scan records a, e or o here and goes on: "sai" takes the a at 2, then the s stops
        // it.
        if (IsAEO(c)) {
          r = p;
        } else if (c == 'u') {
          state = Scan::AfterUI;
        } else {
          state = Scan::Stop;
        }
        break;
      case Scan::AfterConsonant:
        if (IsPlainVowel(c)) {
          r = p;
          state = Scan::Stop;
        }
        break;
      // "jardim" gives 5; "falam" takes the a at 4 and continues as after a final vowel, reaching
      // 2. Any other letter is consumed and the ending scan restarts at the letter before it.
      case Scan::AfterM:
        if (c == 'i' || c == 'o' || c == 'u') {
          r = p;
          state = Scan::Stop;
        } else if (c == 'a' || c == 'e') {
          r = p;
          state = Scan::AfterVowel;
        } else {
          state = Scan::End;
        }
        break;
      case Scan::Stop:
        break;
    }
  }
  // The result can stay 0 even when the first pass saw a vowel: "xy" ends in y, which End treats
  // as a consonant, and no vowel precedes it.
  return r;
}

}  // namespace tts
