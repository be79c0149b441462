// The spoken line editor. The text is kept padded with blanks to its maximum
// length while it is edited; a window of it is shown on one screen row and
// scrolls with the cursor. Positions are 1-based.
#include "speech/line_editor.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/text_encoding.h"
#include "platform/drive_c.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "recorded/spoken_dates.h"
#include "settings/settings_lookup.h"
#include "sound/speech_prompts.h"
#include "sound/speech_state.h"
#include "speech/screen_review.h"
#include "speech/speak_text.h"
#include "speech/speech_startup.h"

namespace speech {

namespace {

// Pads text_ to maxLength_, so every position from 1 to maxLength_ holds a character; lastCode_
// also starts at its value, 32.
constexpr char kBlank = ' ';

// Letters of the word movements: A-Z, a-z and every character from 128 up.
bool IsWordLetter(char c) {
  // Read as unsigned, so bytes from 128 up compare as large rather than negative.
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 128;
}

// Edits a copy, text_; the caller's string, held in result_, is written only by Finish. cursor_
// runs from 1 to maxLength_ + 1, the last meaning past the final cell; anchor_ and selectionEnd_
// are 0 when no selection is set, and a selection covers from the smaller to one before the
// larger.
class LineEdit {
 public:
  LineEdit(std::string& text, int column, int row, int width, int maxLength)
      : result_(text), column_(column), row_(row) {
    // maxLength is kept within 1..kMaxEditLength and the width within 1..maxLength_; "abc" with a
    // maximum of 5 becomes "abc  ", and that padded text is kept in initial_ for key 21.
    maxLength_ = std::clamp(maxLength, 1, kMaxEditLength);
    width_ = std::clamp(width, 1, maxLength_);
    text_ = text.substr(0, static_cast<std::size_t>(maxLength_));
    text_.resize(static_cast<std::size_t>(maxLength_), kBlank);
    initial_ = text_;
  }

  // Each pass shows the field, reads a key and dispatches it; a 0 key means an extended code
  // follows in the next GetKey. The routing scope lasts the whole edit.
  int Run() {
    const console::BrailleRoutingScope routing;
    for (;;) {
      Show();
      const std::uint32_t interruptions = console::KeyWaitInterruptions();
      std::uint8_t key = console::GetKey();
      if (console::KeyWaitInterruptions() != interruptions) {
        // Timed work wrote lines while the key was awaited (an alarm): the
        // field moves to the cursor's row, below them.
        row_ = console::CursorRow();
        Show();
      }
      // Cuts whatever the previous key left speaking before this one is handled.
      StopSpeech();
      shift_ = platform::IsKeyDown(platform::kVkShift);
      bool ended = false;
      if (key == 0) {
        const std::uint8_t code = console::GetKey();
        if (code == 16 || code == 17 || code == 18) {
          // Alt+Q, Alt+W, Alt+E: the next key is handled, the result stays.
          lastCode_ = code;
          key = console::GetKey();
          // A 0 after Alt+Q/W/E ends the edit at once, returning the Alt code.
          if (key == 0) return Finish();
          // false: lastCode_ keeps the Alt code, so the edit reports Alt+Q/W/E rather than the key
          // that followed.
          ended = PlainKey(key, false);
        } else {
          ended = ExtendedKey(code);
        }
      } else {
        ended = PlainKey(key, true);
      }
      // Cleared after any key, so FirstKeyRule and the blanking in Paste act on the first key
      // only.
      firstKey_ = false;
      if (ended) return Finish();
    }
  }

 private:
  // 1-based; pos must lie within text_'s current length, which some methods stretch for a while
  // with end markers.
  char At(int pos) const { return text_[static_cast<std::size_t>(pos - 1)]; }

  // The length up to the last non-blank, 0 when all is blank: "ab  " gives 2.
  int LastNonBlank() const {
    const std::size_t last = text_.find_last_not_of(kBlank);
    return last == std::string::npos ? 0 : static_cast<int>(last) + 1;
  }

  bool SelectionSet() const { return anchor_ >= 1 && selectionEnd_ >= 1; }
  void UnsetSelection() { anchor_ = selectionEnd_ = 0; }
  void OrderSelection() {
    if (anchor_ > selectionEnd_) std::swap(anchor_, selectionEnd_);
  }

  std::string Shown() const {
    return text_.substr(static_cast<std::size_t>(firstShown_ - 1), static_cast<std::size_t>(width_));
  }

  void WriteShownWindow() {
    console::MoveCursor(column_, row_);
    console::Write(Shown());
  }

  // One pass's display: the window of the text, the selection on background 8.
  void Show() {
    // Scrolls so the cursor is in view; it may stand one cell past the window. Width 10, first
    // shown 1, cursor 12: the window starts at 2.
    if (cursor_ < firstShown_) firstShown_ = cursor_;
    if (firstShown_ + width_ < cursor_) firstShown_ = cursor_ - width_;
    console::MoveCursor(column_, row_);
    const std::string shown = Shown();
    const int from = std::min(anchor_, selectionEnd_);
    const int to = std::max(anchor_, selectionEnd_);
    const int windowEnd = firstShown_ + width_;
    // Highlights only a non-empty selection that overlaps the window; a and b are offsets within
    // it. First shown 5, width 10, selection 3..8: a = 0, b = 3.
    if (selectionEnd_ != 0 && anchor_ != 0 && from < windowEnd && to > firstShown_ && from < to) {
      const int a = std::max(from, firstShown_) - firstShown_;
      const int b = std::min(to, windowEnd) - firstShown_;
      const auto sa = static_cast<std::size_t>(a);
      const auto sb = static_cast<std::size_t>(b);
      console::Write(shown.substr(0, sa));
      // The background is the attribute's high four bits, kept here and restored after the
      // highlight.
      const std::uint8_t background = console::CurrentAttribute() >> 4;
      console::SetBackground(8);
      console::Write(shown.substr(sa, sb - sa));
      console::SetBackground(background);
      console::Write(shown.substr(sb));
    } else {
      console::Write(shown);
    }
    if (width_ < console::kColumns) console::ClearToLineEnd();
    console::MoveCursor(column_ + cursor_ - firstShown_, row_);
  }

  // Redraws the field from its first cell, trims trailing blanks into the caller's string and
  // returns the code of the last key handled: 13, 27, an extended code, or 104 for Alt+F1.
  int Finish() {
    console::MoveCursor(column_, row_);
    console::Write(text_.substr(0, static_cast<std::size_t>(width_)));
    console::MoveCursor(column_, row_);
    text_.resize(static_cast<std::size_t>(LastNonBlank()));
    result_ = text_;
    return lastCode_;
  }

  // A proposed text is announced by two clicks and replaced by typing.
  void FirstKeyRule(std::uint8_t key) {
    if (!firstKey_) return;
    // Nothing happens when only blanks lie at and after the cursor.
    if (text_.find_first_not_of(kBlank, static_cast<std::size_t>(cursor_ - 1)) == std::string::npos) return;
    PlayClick();
    PlayClick();
    // Keys under 32 leave the text in place after the clicks.
    if (key >= 32) BlankAll();
  }

  void BlankAll() { text_.assign(static_cast<std::size_t>(maxLength_), kBlank); }

  void InsertTypedChar(char c) {
    if (cursor_ > maxLength_) {
      PlayBeep();
      return;
    }
    // Inserting and dropping the last cell keeps the length: maximum 4, "abc " with the cursor at
    // 2, x gives "axbc"; a character in the last cell is lost.
    text_.insert(static_cast<std::size_t>(cursor_ - 1), 1, c);
    text_.pop_back();
    // Only the typed character is drawn here; the shifted tail appears at the next Show.
    console::MoveCursor(column_ + cursor_ - firstShown_, row_);
    console::Write(std::string(1, c));
    if (State().echo) SpeakChar(static_cast<std::uint8_t>(c));
    ++cursor_;
  }

  void DeleteCharAtCursor(bool announce) {
    if (cursor_ > maxLength_) {
      PlayBeep();
      return;
    }
    const char removed = At(cursor_);
    // Erasing and appending a blank keeps the length at maxLength_.
    text_.erase(static_cast<std::size_t>(cursor_ - 1), 1);
    text_.push_back(kBlank);
    WriteShownWindow();
    if (announce) PlayPrompt("_DEL");
    SpeakChar(static_cast<std::uint8_t>(removed));
  }

  void WordRight() {
    const int length = maxLength_;
    // End markers: the blank stops the word loop and the @ stops the blank loop, so neither reads
    // past the text. Maximum 5, "ab   ", cursor 1: the word ends at 3, the blanks run to 7 (the
    // @), 7 > 6, so the cursor goes to 3 with a beep.
    text_ += " @";
    if (At(cursor_) != kBlank) {
      // A run of digits or of letters; the first character is passed whatever it is, so a mark
      // moves the cursor one cell.
      const bool digits = platform::AsciiIsDigit(At(cursor_));
      ++cursor_;
      while (digits ? platform::AsciiIsDigit(At(cursor_)) : IsWordLetter(At(cursor_))) ++cursor_;
    }
    if (At(cursor_) == kBlank) {
      while (At(cursor_) == kBlank) ++cursor_;
    }
    text_.resize(static_cast<std::size_t>(length));
    if (cursor_ > length + 1) {
      cursor_ = LastNonBlank() + 1;
      PlayBeep();
    } else {
      PlayClick();
    }
  }

  void WordLeft() {
    // Two leading marks shift positions by 2 and stop both loops at the @. The scan starts at the
    // character left of the cursor: "ab cd" with the cursor on c ends on a; at position 1 first
    // becomes 0 and the beep sounds.
    const std::string marked = " @" + text_;
    auto at = [&](int pos) { return marked[static_cast<std::size_t>(pos - 1)]; };
    int pos = cursor_ + 2 - 1;
    while (pos > 1 && at(pos) == kBlank) --pos;
    const bool digits = platform::AsciiIsDigit(at(pos));
    if (pos > 1) --pos;
    while (pos > 1 && (digits ? platform::AsciiIsDigit(at(pos)) : IsWordLetter(at(pos)))) --pos;
    // pos stands just before the word; its first character is pos + 1.
    const int first = pos + 1 - 2;
    if (first < 1) {
      cursor_ = 1;
      PlayBeep();
    } else {
      cursor_ = first;
      PlayClick();
    }
  }

  void DeleteWordBeforeCursor() {
    // From inside a word it first goes to that word's start a; WordRight then finds b past the
    // word and its blanks, WordLeft returns, and b - a cells are deleted, the first announced.
    // Maximum 6, "ab cd ", cursor 6: a = 4, b = 6, leaving "ab    ".
    if (cursor_ > 1 && At(cursor_ - 1) != kBlank) WordLeft();
    const int a = cursor_;
    WordRight();
    const int b = cursor_;
    WordLeft();
    for (int i = 0; i < b - a; ++i) DeleteCharAtCursor(i == 0);
  }

  // F1: reads the word from the cursor on and moves past it.
  void SpeakWordAtCursor() {
    const int remembered = cursor_;
    // A 0 marker stops the loops at the end; c is 0 only when nothing but blanks follows the
    // cursor. It is removed at the end.
    text_.push_back('\0');
    while (At(cursor_) == kBlank) ++cursor_;
    const auto c = static_cast<unsigned char>(platform::Cp1252UpperCase(std::string(1, At(cursor_)))[0]);
    if (c == 0) {
      PlayBeep();
      cursor_ = remembered;
    } else if (platform::AsciiIsDigit(static_cast<char>(c)) || c == '-') {
      const int start = cursor_++;
      while (platform::AsciiIsDigit(At(cursor_))) ++cursor_;
      SpeakText(text_.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(cursor_ - start)));
    } else if ((c >= 'A' && c <= 'Z') || c >= 128) {
      const int start = cursor_;
      auto isLetter = [](char ch) {
        const auto u = static_cast<unsigned char>(platform::Cp1252UpperCase(std::string(1, ch))[0]);
        return (u >= 'A' && u <= 'Z') || u >= 128;
      };
      while (isLetter(At(cursor_))) ++cursor_;
      const std::string word =
          text_.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(cursor_ - start));
      const std::string upper = platform::Cp1252UpperCase(word);
      // A word made only of these letters is spelled ("ftp" gives F, T, P); others are spoken.
      if (upper.find_first_not_of("BCDFGHJKLMNPQRSTVXZ") == std::string::npos) {
        SpellText(word);
      } else {
        SpeakText(word);
      }
    } else {
      // Any other character is spelled alone and passed.
      SpellText(std::string(1, At(cursor_)));
      ++cursor_;
    }
    text_.pop_back();
  }

  void Copy() {
    // Copies cells from..to-1; with no selection, the text up to its last non-blank plus a line
    // break.
    if (SelectionSet()) {
      const int from = std::min(anchor_, selectionEnd_);
      const int to = std::max(anchor_, selectionEnd_);
      console::CopyToClipboard(text_.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from)));
    } else {
      console::CopyToClipboard(text_.substr(0, static_cast<std::size_t>(LastNonBlank())) + "\r\n");
    }
  }

  void Paste() {
    // Room for maxLength_ characters and the terminator; the clip is then cut at its first line
    // break.
    std::vector<char> buffer(static_cast<std::size_t>(maxLength_) + 1, '\0');
    console::PasteFromClipboard(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    std::string clip(buffer.data());
    const std::size_t lineEnd = clip.find_first_of("\r\n");
    if (lineEnd != std::string::npos) clip.resize(lineEnd);
    if (firstKey_) {
      PlayClick();
      PlayClick();
      BlankAll();
    }
    // A selection is replaced from its start; without one, an empty selection at the cursor makes
    // the paste an insertion.
    if (SelectionSet()) {
      OrderSelection();
      cursor_ = anchor_;
    } else {
      anchor_ = selectionEnd_ = cursor_;
    }
    // Text before the anchor, the clip, then the text from the selection's end (empty at
    // maxLength_ + 1), cut or padded to maxLength_: "abcdef", selection 2..4, clip "XY" gives
    // "aXYdef".
    std::string joined = text_.substr(0, static_cast<std::size_t>(anchor_ - 1)) + clip +
                         text_.substr(static_cast<std::size_t>(std::min(selectionEnd_, maxLength_ + 1) - 1));
    joined.resize(static_cast<std::size_t>(maxLength_), kBlank);
    text_ = joined;
    selectionEnd_ = anchor_ + static_cast<int>(clip.size());
  }

  // F12: the word under the cursor, stripped of marks, opened.
  void OpenWordUnderCursor() {
    // The word is bounded by blanks around the cursor, held to the last cell; the marks in kStrip
    // come off both ends, so "\"readme.txt.\"" opens readme.txt, and a word of only marks beeps.
    int start = std::min(cursor_, maxLength_);
    while (start > 1 && At(start - 1) != kBlank) --start;
    int end = std::min(cursor_, maxLength_);
    while (At(end) != kBlank && end < maxLength_) ++end;
    if (At(end) == kBlank) --end;
    std::string word = end >= start ? text_.substr(static_cast<std::size_t>(start - 1),
                                                   static_cast<std::size_t>(end - start + 1))
                                    : std::string();
    constexpr std::string_view kStrip = "\"(*-.<=>[_{";
    const std::size_t first = word.find_first_not_of(kStrip);
    if (first == std::string::npos) {
      PlayBeep();
      return;
    }
    word = word.substr(first, word.find_last_not_of(kStrip) - first + 1);
    OpenLinkOrFile(word);
  }

  // The braille display's routing key: the caret goes to the cell routed
  // (kept within the field's window) and the character there is heard.
  void RouteCaret() {
    const std::optional<console::BrailleRoute> route = console::TakeBrailleRoute();
    if (!route) return;
    if (route->row != row_) {
      PlayBeep();
      return;
    }
    // The offset is held to 0..width_ and the cursor to 1..maxLength_ + 1; the character is spoken
    // only in a real cell.
    const int offset = std::clamp(route->column - column_, 0, width_);
    cursor_ = std::clamp(firstShown_ + offset, 1, maxLength_ + 1);
    if (cursor_ <= maxLength_) SpeakChar(static_cast<std::uint8_t>(At(cursor_)));
  }

  void ChangeSpeed() {
    PlayPrompt("_VELOC");
    std::uint8_t key = 0;
    // Keys are read until none is waiting and the last one counts; Esc or Enter leave the speed
    // alone, any other restarts speech with key - 48 ('5' gives 5) and the prompt folder copied
    // before the shutdown.
    do {
      key = ReadKeySpoken();
    } while (console::KeyWaiting());
    if (key != 27 && key != 13) {
      const std::string promptFolder = State().promptFolder;
      SpeechShutdown();
      SpeechInit(key - 48, promptFolder);
    }
  }

  // Returns true when the key ends the edit.
  bool PlainKey(std::uint8_t key, bool setsLastCode) {
    // Ctrl+C, Ctrl+V and 222/223 keep the selection so they can act on it; any other key clears
    // it.
    if (key != 3 && key != 22 && key != 222 && key != 223) UnsetSelection();
    if (setsLastCode) lastCode_ = key;
    switch (key) {
      case 3: Copy(); break;
      case 4:
        // Blanks from the cursor to the end.
        std::fill(text_.begin() + (cursor_ - 1), text_.end(), kBlank);
        PlayPrompt("_APFCPO");
        break;
      case 8:
        if (cursor_ == 1) {
          PlayBeep();
        } else {
          --cursor_;
          DeleteCharAtCursor(true);
        }
        break;
      case 9:
      case 10:
      case 13:
      // Tab, line feed, Enter and Esc end the edit; the key is the returned code.
      case 27: return true;
      case 11: SpeakText(std::to_string(cursor_)); break;
      case 19:
        // Keeps the text from the cursor on, moved to the start.
        text_ = text_.substr(static_cast<std::size_t>(cursor_ - 1));
        text_.resize(static_cast<std::size_t>(maxLength_), kBlank);
        cursor_ = 1;
        PlayPrompt("_APICPO");
        break;
      case 21:
        text_ = initial_;
        cursor_ = 1;
        PlayBeep();
        PlayBeep();
        PlayBeep();
        break;
      case 22: Paste(); break;
      case 25:
        BlankAll();
        PlayPrompt("_CPOAPA");
        cursor_ = 1;
        break;
      case 28:
        // Every cell, trailing blanks included, goes to the tone player one at a time.
        for (char c : text_) PlayDtmfDigits(std::string(1, c));
        break;
      case 127: DeleteWordBeforeCursor(); break;
      case 222:
        WaitWhileSpeechBusy();
        SpeakText(text_);
        break;
      case 223: break;
      default:
        FirstKeyRule(key);
        // Control keys only go through FirstKeyRule; printable ones are inserted.
        if (key >= 32) InsertTypedChar(static_cast<char>(key));
        break;
    }
    return false;
  }

  bool ExtendedKey(std::uint8_t code) {
    // With Shift, a selection starts at the cursor before it moves, and the end is set to the new
    // cursor after the switch; 254 and 255 keep the selection without Shift.
    if (shift_ && anchor_ == 0) anchor_ = cursor_;
    if (!shift_ && code != 254 && code != 255) UnsetSelection();
    lastCode_ = code;
    const bool alt = platform::IsKeyDown(platform::kVkMenu);
    switch (code) {
      case 59:
        if (alt) {
          lastCode_ = 104;
          return true;
        }
        SpeakWordAtCursor();
        break;
      case 62:
        State().echo = !State().echo;
        PlayPrompt(State().echo ? "_FALACI" : "_FALDLG");
        break;
      case 66: recorded::SpeakTimeNow(); break;
      case 70: OpenWordUnderCursor(); break;
      case 71: cursor_ = 1; break;
      case 75:
        if (cursor_ == 1) {
          PlayBeep();
        } else {
          --cursor_;
          SpeakChar(static_cast<std::uint8_t>(At(cursor_)));
        }
        break;
      case 77:
        if (cursor_ > maxLength_) {
          PlayBeep();
        } else {
          const auto c = static_cast<std::uint8_t>(At(cursor_));
          if (alt && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            // Alt+Right on an ASCII letter plays the prompt named by its code: 'a' gives "_FON97".
            PlayPrompt("_FON" + std::to_string(c));
          } else {
            SpeakChar(c);
          }
          ++cursor_;
        }
        break;
      case 79: cursor_ = LastNonBlank() + 1; break;
      case 83:
        if (SelectionSet()) {
          // The ordered selection is deleted from its start under one announcement and left empty.
          OrderSelection();
          const int count = selectionEnd_ - anchor_;
          cursor_ = anchor_;
          PlayPrompt("_DEL");
          for (int i = 0; i < count; ++i) DeleteCharAtCursor(false);
          selectionEnd_ = anchor_;
        } else {
          DeleteCharAtCursor(true);
        }
        break;
      case 94: SpeakText(text_); break;
      case 97: ChangeSpeed(); break;
      case 101: recorded::SpeakDateNow(); break;
      case 102:
        // Without Alt this code ends the edit and is returned; with Alt the screen is reviewed.
        if (!alt) return true;
        console::ReviewScreen();
        break;
      case 115: WordLeft(); break;
      case 116: WordRight(); break;
      case 120: case 121: case 122: case 123: case 124:
      case 125: case 126: case 127: case 128: case 129: break;
      case console::kBrailleRoutingCode: RouteCaret(); break;
      case 254: Paste(); break;
      case 255: Copy(); break;
      // Any code not listed ends the edit and is returned.
      default: return true;
    }
    if (shift_) selectionEnd_ = cursor_;
    return false;
  }

  std::string& result_;
  std::string text_;
  std::string initial_;
  int column_;
  int row_;
  int width_ = 1;
  int maxLength_ = 1;
  int cursor_ = 1;
  int firstShown_ = 1;
  int anchor_ = 0;
  int selectionEnd_ = 0;
  bool firstKey_ = true;
  bool shift_ = false;
  int lastCode_ = kBlank;
};

bool BeginsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

int EditField(std::string& text, int column, int row, int width, int maxLength) {
  LineEdit edit(text, column, row, width, maxLength);
  return edit.Run();
}

int EditFieldAt(std::string& text, int column, int row, int maxLength) {
  return EditField(text, column, row, 79 - column, maxLength);
}

int ReadSpokenLine(std::string& text) {
  text.clear();
  const int result = EditFieldAt(text, console::CursorColumn(), console::CursorRow(), kSpokenLineLength);
  // Esc writes blanks over what was typed, from the field's first cell where Finish left the
  // cursor, and returns an empty line; a new line follows either way.
  if (result == 27) {
    console::Write(std::string(text.size(), kBlank));
    text.clear();
  }
  console::WriteLine();
  return result;
}

void OpenLinkOrFile(std::string_view word) {
  const std::string folder = platform::CurrentDirectory();
  std::string program;
  std::string parameter;
  if (BeginsWith(word, "http://") || BeginsWith(word, "https://") || BeginsWith(word, "www.")) {
    program = LookupSetting("TALIRA", "PROG.HTM");
    parameter = word;
  } else {
    const std::size_t dot = word.find('.');
    // The type is up to three characters after the first dot, or the first three of a word with
    // none: "notes.txt" gives TXT and looks up PROG.TXT.
    const std::string type =
        platform::Cp1252UpperCase(dot == std::string_view::npos ? word.substr(0, 3) : word.substr(dot + 1, 3));
    if (type == "EXE" || type == "COM") {
      // A drive letter or a leading slash counts as absolute; other program names are joined to
      // the current folder with a backslash.
      const bool absolute = (word.size() >= 2 && word[1] == ':') || BeginsWith(word, "\\") ||
                            BeginsWith(word, "/");
      program = absolute ? std::string(word)
                         : folder + (folder.empty() || folder.back() == '\\' || folder.back() == '/' ? "" : "\\") +
                               std::string(word);
    } else {
      program = LookupSetting("TALIRA", "PROG." + type);
      if (program.empty()) {
        program = word;
      } else {
        parameter = word;
      }
    }
  }
  // An address with no browser set is opened through the platform's own
  // associations, like any document.
  if (program.empty()) std::swap(program, parameter);
  // Waits for speech before and after, so the launch neither cuts it nor is talked over.
  WaitWhileSpeechBusy();
  platform::ShellOpen(program, parameter, folder);
  WaitWhileSpeechBusy();
}

}  // namespace speech
