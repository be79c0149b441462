/*
 * Drives the line editor with keys scripted on the headless backend and checks the ending key
 * code, the final text, the recorded sounds in the backend log, the screen cells and the clipboard
 * and open requests. Edit queues the keys, then runs EditField at row 1, column 1 and returns what
 * it produced. When the script runs out while the editor is still waiting, platform::ProcessExit
 * is thrown. Tests use that to look at the screen in the middle of an edit. Settings files for F12
 * are written under the fixture's root_.
 */
#include "speech/line_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "sound/speech_state.h"
#include "unit/recorded/wav_fixture.h"
#include "unit/speech/sound_trace.h"

namespace {

class LineEditorTest : public wavtest::Fixture {
 protected:
  struct Outcome {
    int result = -1;
    std::string text;
  };

  // text is taken by value and edited in place; maxLength 255 and width 78 are the defaults most
  // cases use.
  Outcome Edit(const std::string& keys, std::string text = "", int maxLength = 255, int width = 78) {
    // Keys must be queued before EditField runs, since it reads them as it goes.
    Backend().AppendKeys(keys);
    Outcome outcome;
    outcome.result = speech::EditField(text, 1, 1, width, maxLength);
    outcome.text = text;
    return outcome;
  }

  // Each recorded sound appears as its name, separated by blanks, e.g. a typed 'a' gives "_97".
  std::string Heard() { return soundtrace::HeardText(Backend()); }

  std::string ScreenRow(int row, int columns) {
    std::string text;
    // Reads columns 1 to columns of one row as characters, for comparison with expected strings.
    for (int c = 1; c <= columns; ++c) text += static_cast<char>(console::ScreenCharAt(c, row));
    return text;
  }

  std::vector<std::string> LogLinesOf(const std::string& kind) { return LogOf(kind); }

  void WriteSettings(const std::string& contents) {
    std::filesystem::create_directories(root_ / "windows");
    // Written where the editor's F12 lookup finds it, under root_/windows.
    std::ofstream(root_ / "windows" / "TALIRA.INI") << contents;
  }
};

TEST_F(LineEditorTest, TypedLettersAreHeardAndEnterEndsTheEdit) {
  const Outcome o = Edit("a b c Enter");
  // 13 is the code of the Enter that ended the edit.
  EXPECT_EQ(o.result, 13);
  EXPECT_EQ(o.text, "abc");
  EXPECT_EQ(Heard(), "_97 _98 _99");
}

TEST_F(LineEditorTest, EndingKeysGiveTheirCodes) {
  struct Case {
    const char* keys;
    int result;
  };
  // Plain keys and Ctrl or extended keys alike end the edit, each returning its own code.
  const Case cases[] = {{"Tab", 9},  {"Esc", 27},     {"Ctrl+Enter", 10}, {"Up", 72},
                        {"Ctrl+Up", 113}, {"F2", 60}, {"PgDn", 81},       {"Ctrl+F9", 102}};
  for (const Case& c : cases) {
    EXPECT_EQ(Edit(c.keys).result, c.result) << c.keys;
  }
}

TEST_F(LineEditorTest, AFullFieldRefusesTheNextCharacter) {
  // A quoted string types each of its characters; with maxLength 3 the fourth one, 'd', is refused
  // with a beep.
  const Outcome o = Edit("\"abc\" d Enter", "", 3);
  EXPECT_EQ(o.text, "abc");
  EXPECT_EQ(Heard(), "_97 _98 _99 beep");
}

TEST_F(LineEditorTest, LimitsOfTheCursorBeep) {
  // Left and Backspace at position 0 beep, and so does Right at the end of the two-character text.
  const Outcome o = Edit("Left Backspace \"ab\" Right Enter", "", 2);
  EXPECT_EQ(o.text, "ab");
  EXPECT_EQ(Heard(), "beep beep _97 _98 beep");
}

TEST_F(LineEditorTest, ALongTextScrollsInsideTheField) {
  std::string typed;
  // 100 characters cycling through 'a' to 'z', longer than the 78-column field.
  for (int i = 0; i < 100; ++i) typed += static_cast<char>('a' + i % 26);
  Backend().AppendKeys("\"" + typed + "\"");
  Backend().AppendKeys("Enter");
  std::string text;
  // Watch the screen just before Enter: the field shows the last 78 characters.
  speech::State().echo = false;
  // Echo is off so the hundred letters are not spoken.
  EXPECT_EQ(speech::EditField(text, 1, 1, 78, 255), 13);
  EXPECT_EQ(text, typed);
  // The edit's end shows the text from its start again.
  EXPECT_EQ(ScreenRow(1, 78), typed.substr(0, 78));
}

TEST_F(LineEditorTest, ScrolledWindowKeepsTheCursorInTheField) {
  std::string typed(100, 'x');
  Backend().AppendKeys("\"" + typed + "\" y");
  speech::State().echo = false;
  std::string text;
  // The script ends while the editor waits: the window is closed.
  EXPECT_THROW(speech::EditField(text, 1, 1, 78, 255), platform::ProcessExit);
  // After 101 characters the window shows the last 77 x's and the y; the cursor sits at column 79,
  // right after them.
  EXPECT_EQ(console::CursorColumn(), 79);
  EXPECT_EQ(ScreenRow(1, 78), std::string(77, 'x') + "y");
}

TEST_F(LineEditorTest, EscInReadSpokenLineBlanksTheTypedText) {
  Backend().AppendKeys("\"abc\" Esc");
  console::Write("comente:");
  console::WriteLine();
  // "old" stands in the field before the edit; Esc must leave it empty.
  std::string text = "old";
  speech::ReadSpokenLine(text);
  EXPECT_EQ(text, "");
  // Row 2 is blanked and the cursor moves to the start of row 3.
  EXPECT_EQ(ScreenRow(2, 3), "   ");
  EXPECT_EQ(console::CursorRow(), 3);
  EXPECT_EQ(console::CursorColumn(), 1);
}

TEST_F(LineEditorTest, F4TogglesTheEcho) {
  // The first F4 turns echo off, so 'a' and 'b' are silent; the second turns it back on for 'c'.
  // Each toggle plays its own recording.
  const Outcome o = Edit("F4 a b F4 c Enter");
  EXPECT_EQ(o.text, "abc");
  EXPECT_EQ(Heard(), "_FALDLG _FALACI _99");
  EXPECT_TRUE(speech::State().echo);
}

TEST_F(LineEditorTest, ShiftSelectsOnBackground8) {
  Backend().AppendKeys("\"abcdef\" Home Shift+Right Shift+Right Shift+Right");
  speech::State().echo = false;
  std::string text;
  EXPECT_THROW(speech::EditField(text, 1, 1, 78, 255), platform::ProcessExit);
  // The selection shows on background 8, the rest in the normal colours.
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(console::ScreenAttrAt(c, 1) >> 4, 8) << c;
  // The upper four bits of the attribute are the background; column 4, outside the selection,
  // keeps background 0.
  EXPECT_EQ(console::ScreenAttrAt(4, 1) >> 4, 0);
}

TEST_F(LineEditorTest, ShiftDeleteRemovesTheSelectionAndDeleteOneCharacter) {
  // Each Shift+Right speaks the character it selects; Shift+Del then removes all three.
  const Outcome o = Edit("Home Shift+Right Shift+Right Shift+Right Shift+Del Enter", "abcdef");
  EXPECT_EQ(o.text, "def");
  EXPECT_EQ(Heard(), "_97 _98 _99 _DEL _97 _98 _99");

  Backend().ClearLog();
  // Plain Del ignores the selection and removes only the 'd' under the cursor at position 3,
  // speaking it as "_100".
  const Outcome plain = Edit("Home Shift+Right Shift+Right Shift+Right Del Enter", "abcdef");
  EXPECT_EQ(plain.text, "abcef");
  EXPECT_EQ(Heard(), "_97 _98 _99 _DEL _100");
}

TEST_F(LineEditorTest, PasteReplacesTheSelection) {
  // Only the clipboard text before the line break is pasted.
  Backend().SetClipboardForTests(platform::ClipboardRead::Text, "XY\r\nrest");
  const Outcome o = Edit("End Left Left Shift+Left Shift+Left Shift+Left Ctrl+v Enter", "abcdef");
  // From position 5 three to the left selects 2..4, which becomes XY.
  EXPECT_EQ(o.text, "aXYef");
}

TEST_F(LineEditorTest, CopyPutsTheTextOnTheClipboard) {
  Edit("Ctrl+c Enter", "abc");
  auto clips = LogLinesOf("clipboard");
  ASSERT_EQ(clips.size(), 1u);
  // Copy adds CR LF; the log shows them escaped.
  EXPECT_EQ(clips[0], "clipboard\tabc\\r\\n");

  Backend().ClearLog();
  // A field filled to the 255-character limit is copied whole.
  const std::string full(255, 'z');
  Edit("Ctrl+c Enter", full);
  clips = LogLinesOf("clipboard");
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0], "clipboard\t" + full + "\\r\\n");
}

TEST_F(LineEditorTest, F1ReadsWordByWordAndSpellsAbbreviations) {
  // Five F1 presses: "o", "CPF" spelled letter by letter, "da", "casa", then a beep, as there is
  // no word left.
  const Outcome o = Edit("F1 F1 F1 F1 F1 Enter", "o CPF da casa");
  EXPECT_EQ(o.text, "o CPF da casa");
  // o, C P F spelled, da, casa, then the end: a beep.
  const auto heard = soundtrace::Heard(Backend());
  std::vector<std::string> marks;
  for (const auto& item : heard) {
    // Whole words come out as "speech"; dropping those leaves only the letter and beep recordings.
    if (item != "speech") marks.push_back(item);
  }
  EXPECT_EQ(marks, (std::vector<std::string>{"_67", "_80", "_70", "beep"}));
}

TEST_F(LineEditorTest, F12OpensTheWordThroughTheSettings) {
  // PROG.TXT names the program for files whose name ends in ".txt".
  WriteSettings("[TALIRA]\nPROG.TXT=c:\\bin\\editor\n");
  // Four Rights put the cursor inside "<relatorio.txt>."; the angle brackets and the final full
  // stop are dropped from the opened name.
  Edit("Home Right Right Right Right F12 Enter", "ver <relatorio.txt>. agora");
  auto opens = LogLinesOf("open");
  ASSERT_EQ(opens.size(), 1u);
  // The log escapes backslashes, so each one shows doubled.
  EXPECT_EQ(opens[0], "open\tc:\\\\bin\\\\editor\trelatorio.txt");

  Backend().ClearLog();
  WriteSettings("[TALIRA]\n");
  // The leading parenthesis is dropped and the program field is empty.
  Edit("F12 Enter", "(nota.doc),");
  opens = LogLinesOf("open");
  ASSERT_EQ(opens.size(), 1u);
  // No program for the type: the word itself is opened; the comma stays.
  EXPECT_EQ(opens[0], "open\tnota.doc),\t");

  Backend().ClearLog();
  // A word with no letters opens nothing.
  Edit("F12 Enter", "---");
  EXPECT_TRUE(LogLinesOf("open").empty());
}

TEST_F(LineEditorTest, WordMovesAndCtrlBackspace) {
  // Ctrl+Backspace at the end removes "tres" and the blank before it.
  const Outcome o = Edit("End Ctrl+Backspace Enter", "um dois tres");
  EXPECT_EQ(o.text, "um dois");
  // Two Ctrl+Left from the end land on the start of "dois".
  const Outcome left = Edit("End Ctrl+Left Ctrl+Left x Enter", "um dois tres");
  EXPECT_EQ(left.text, "um xdois tres");
  // From the start, Ctrl+Right reaches "dois"; after the y, two more reach the end of the text.
  const Outcome right = Edit("Ctrl+Right y Ctrl+Right Ctrl+Right z Enter", "um dois");
  EXPECT_EQ(right.text, "um ydoisz");
}

TEST_F(LineEditorTest, EditingCommands) {
  struct Case {
    const char* keys;
    const char* start;
    const char* text;
  };
  // Ctrl+d cuts to the end, Ctrl+s cuts to the start, Ctrl+y clears, Ctrl+u brings back the
  // starting text after Del and typing, and Backspace after Right removes the 'a'.
  const Case cases[] = {
      {"Right Right Ctrl+d Enter", "abcdef", "ab"},
      {"Right Right Ctrl+s Enter", "abcdef", "cdef"},
      {"Ctrl+y Enter", "abcdef", ""},
      {"Del x Ctrl+u Enter", "abc", "abc"},
      {"Right Backspace Enter", "abc", "bc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Edit(c.keys, c.start).text, c.text) << c.keys;
  }
}

TEST_F(LineEditorTest, ClockKeysAndDialling) {
  // The fixture's clock: 2026-01-01 00:00, a Thursday.
  EXPECT_EQ(Edit("F8 Enter").result, 13);
  // F8 speaks the fixture's clock time and Ctrl+F8 its date.
  EXPECT_EQ(Heard(), "_zero _hora");
  Backend().ClearLog();
  Edit("Ctrl+F8 Enter");
  EXPECT_EQ(Heard(), "_Quinta _primeir _de _Janeiro _de _dois _mil _e _vinte _e _seis");
  Backend().ClearLog();
  Edit("Ctrl+\\ Enter", "1,#x*");
  EXPECT_EQ(Heard(), "dtmf_1 dtmf_# dtmf_X");
}

TEST_F(LineEditorTest, TypingReplacesAProposedText) {
  // Typing while the proposed "old" is shown replaces it whole; two clicks come before the letter.
  const Outcome o = Edit("x Enter", "old");
  EXPECT_EQ(o.text, "x");
  EXPECT_EQ(Heard(), "click click _120");
}

}  // namespace
