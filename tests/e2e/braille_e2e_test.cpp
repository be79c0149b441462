// The braille display as a user with one meets the stopwatch through
// tembrika-sim: what the display shows when the program waits for a key,
// and what its keys do (panning, routing, typing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_harness.h"

namespace {

using namespace simharness;

const char* kBrailleClock = "2026-12-11T10:00:00.00";

// What the display shows ("<cells>|<cursor>", as logged) when the program
// takes the key after the nth (from 1) delivery of token; with no key after
// it, at the end of the run.
std::string ShownAfter(const std::vector<std::string>& log, const std::string& token, int nth = 1) {
  std::string shown = "<nothing shown>";
  int seen = 0;
  bool passed = false;
  for (const std::string& line : log) {
    if (line.rfind("braille\t", 0) == 0) shown = line.substr(8);
    if (line.rfind("key\t", 0) != 0) continue;
    if (passed) return shown;
    if (line.substr(4) == token && ++seen == nth) passed = true;
  }
  return passed ? shown : "<no key " + token + ">";
}

const std::string k45 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHI";

struct ShownCase {
  const char* what;
  std::string keys;
  std::string after;  // the key after which the display is read
  int cells;
  std::string shown;
  int nth = 1;  // after the nth delivery of that key
};

TEST_F(StopwatchE2E, WhatTheBrailleDisplayShows) {
  const std::vector<ShownCase> cases = {
      {"the command prompt and its cursor", "F2", "@start", 40, "Sua opcao|10"},
      {"an event opened", "F7 F2", "F7", 40, "j\xC3\xA1...|7"},
      {"the editor's line and caret", "a \"volta 1\" Enter F2", "1", 40, "volta 1|8"},
      {"the caret moved back in the editor", "a \"volta 1\" Left Left Enter F2", "Left", 40, "volta 1|7"},
      {"a line longer than the display: the window follows the cursor", "a \"" + k45 + "\" Enter F2", "I", 40,
       "EFGHI|6"},
      {"the same line on 30 cells", "a \"" + k45 + "\" Enter F2", "I", 30, "uvwxyzABCDEFGHI|16"},
      {"the cursor back in the first window", "a \"" + k45 + "\" Home Enter F2", "Home", 40,
       "0123456789abcdefghijklmnopqrstuvwxyzABCD|1"},
      {"panning right", "a \"" + k45 + "\" Home PanRight Enter F2", "PanRight", 40, "EFGHI|"},
      {"panning right at the line's end changes nothing", "a \"" + k45 + "\" PanRight PanRight Enter F2",
       "PanRight", 40, "EFGHI|6"},
      {"panning back", "a \"" + k45 + "\" Home PanRight PanLeft Enter F2", "PanLeft", 40,
       "0123456789abcdefghijklmnopqrstuvwxyzABCD|1"},
      {"the cursor moving brings the window back to it", "a \"" + k45 + "\" Home PanRight Right Enter F2", "Right",
       40, "0123456789abcdefghijklmnopqrstuvwxyzABCD|2"},
      {"review mode: the reviewed line at the review position",
       "a \"uma casa\" Ctrl+Alt+F9 Up Esc Enter F2", "Up", 40, "comente:|1"},
      {"review mode: End goes past the line's text", "a \"uma casa\" Ctrl+Alt+F9 Up End Esc Enter F2", "End", 40,
       "comente:|9"},
      {"leaving review mode: the editor's caret again", "a \"uma casa\" Ctrl+Alt+F9 Up Esc Enter F2", "Esc", 40,
       "uma casa|9"},
      {"the line above, without the cursor: the time written", "F7 F7 LineUp F2", "LineUp", 40, "Tempo: 0,28 s|"},
      {"two lines above", "F7 F7 LineUp LineUp F2", "LineUp", 40, "j\xC3\xA1...|", 2},
      {"back down to the cursor's line", "F7 F7 LineUp LineDown F2", "LineDown", 40, "Sua opcao|10"},
      {"a key the program takes brings the cursor's line back", "F7 F7 LineUp F4 F2", "F4", 40, "Sua opcao|10"},
      {"no line above the first", "LineUp LineUp LineUp LineUp LineUp LineUp LineUp LineUp LineUp LineUp F2",
       "LineUp", 40, "*****  *****  *   *  ****   ****   *****|", 10},
      {"no display: nothing is shown", "F7 F2", "F7", 0, "<nothing shown>"},
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.what);
    simOptions_ = " --braille-cells " + std::to_string(c.cells);
    fs::remove(dir_ / "eventos.tpo");
    const SimRun run = Run(c.keys, kBrailleClock);
    EXPECT_EQ(run.code, 0);
    if (c.after == "@start") {
      // Before the first key: the display as the program first waits.
      std::string first = "<nothing shown>";
      for (const std::string& line : run.log) {
        if (line.rfind("key\t", 0) == 0) break;
        if (line.rfind("braille\t", 0) == 0) first = line.substr(8);
      }
      EXPECT_EQ(first, c.shown);
    } else {
      EXPECT_EQ(ShownAfter(run.log, c.after, c.nth), c.shown);
    }
  }
}

struct KeyCase {
  const char* what;
  std::string keys;
  std::string comment;  // memory A's comment afterwards
};

TEST_F(StopwatchE2E, TheBrailleDisplaysKeysInTheCommentEditor) {
  const std::vector<KeyCase> cases = {
      {"routing puts the caret on the cell routed", "a \"volta\" Route:3 X Enter F2", "voXlta"},
      {"routing to the first cell", "a \"volta\" Route:1 X Enter F2", "Xvolta"},
      {"routing past the text puts the caret there", "a \"ab\" Home Route:6 X Enter F2", "ab   X"},
      {"routing in a panned window counts from the window's start",
       "a \"" + k45 + "\" Home PanRight Route:2 X Enter F2", "0123456789abcdef"},
      {"characters typed on the display's keyboard", "a Brl:o Brl:k Brl:Space Brl:1 Brl:Enter F2", "ok 1"},
      {"the display's Backspace", "a Brl:o Brl:x Brl:Backspace Brl:k Brl:Enter F2", "ok"},
      {"the display's Esc leaves the comment empty", "a Brl:o Brl:Esc F2", ""},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "eventos.tpo");
    const SimRun run = Run(c.keys, kBrailleClock);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(CommentOfA(EventsFile()), c.comment);
  }
}

TEST_F(StopwatchE2E, RoutingInReviewModeMovesTheReviewPosition) {
  // Review mode from the editor: Up to the "comente:" row, the routing key
  // over its fourth cell: the letter there is heard and shown under the cursor;
  // Right then reads the next one.
  const SimRun run = Run("a \"uma casa\" Ctrl+Alt+F9 Up Route:4 Right Esc Enter F2", kBrailleClock);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(ShownAfter(run.log, "Route:4"), "comente:|4");
  EXPECT_EQ(ShownAfter(run.log, "Right"), "comente:|5");
  // c-o-m-e: "e" (101) heard after the routing key, "e" again by Right (it
  // reads the character under the position and moves past it).
  EXPECT_TRUE(InOrder(Short(run.log), {"key:Route:4", "p:_101", "key:Right", "p:_101", "key:Esc"}));
  EXPECT_EQ(CommentOfA(EventsFile()), "uma casa");
}

TEST_F(StopwatchE2E, TheBrailleDisplaysKeysAtTheCommandPrompt) {
  // Routing and panning mean nothing to the command loop: no "Função
  // invalida", nothing queued; a character typed on the display is a command
  // like a key of the keyboard (F7 then the letter b files the duration).
  const SimRun run = Run("Route:3 PanRight PanLeft F7 F7 Brl:b \"ok\" Enter F2", kBrailleClock);
  EXPECT_EQ(run.code, 0);
  const auto shortLog = Short(run.log);
  for (const std::string& entry : shortLog) EXPECT_EQ(entry.find("invalida"), std::string::npos) << entry;
  EXPECT_TRUE(InOrder(shortLog, {"key:Brl:b", "w:comente:\\r\\n", "key:Enter", "w:guardado\\r\\n"}));
}

}  // namespace
