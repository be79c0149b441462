// Six-key braille entry: chords typed on the simulator's keyboard, the
// number and capital signs of mode 2, the resets, and the mode switches
// with their tones.
#include <string>
#include <vector>

#include "console_test_support.h"

namespace console_test {
namespace {

using platform::Message;

class BrailleEntryTest : public HeadlessConsoleTest {
 protected:
  // The mode is set after the window exists, and the log is cleared afterwards, so the switch
  // tones never reach a later check.
  void StartMode(int mode) {
    console::EnsureConsole();
    console::SetBrailleMode(mode);
    Backend().ClearLog();
  }
  std::vector<std::string> Tones() const {
    std::vector<std::string> tones;
    for (const std::string& line : backend_->LogLines()) {
      // Both "tone\t<frequency>" and "tone-stop" lines start with "tone", so Tones keeps both.
      if (line.rfind("tone", 0) == 0) tones.push_back(line);
    }
    return tones;
  }
  static std::vector<int> Chars(const std::string& text) {
    std::vector<int> codes;
    // The cast through uint8_t keeps bytes above 127 as 128 to 255 rather than negative, the same
    // as the codes GetKey returns.
    for (const char c : text) codes.push_back(static_cast<std::uint8_t>(c));
    return codes;
  }
};

struct ChordCase {
  std::string keys;
  std::string typed;
};

// "chord:" presses its keys together, and the order does not matter ("fd" and "df" both give b).
// In mode 1 the cells that are signs in mode 2 type their own characters.
TEST_F(BrailleEntryTest, ModeOneTypesTheCellsOfTheTable) {
  const ChordCase cases[] = {
      {"chord:fd", "b"},
      {"chord:df", "b"},
      {"chord:f chord:fs chord:fdsjkl", "ak\xe9"},
      {"chord:fj chord:fdj chord:djk", "cfj"},
      {"chord:fsjkl chord:s chord:jl chord:sjkl", "y'{#"},  // no signs in mode 1
      {"chord:sjk chord:fdjkl chord:dsjkl", "\xe3\xef\xfa"},
      {"Space", " "},
      {"q", " "},  // a letter that is not a chord key releases an empty chord
      {"1 , Enter", "1,\r"},
      {"Ctrl+c", "\x03"},
  };
  for (const ChordCase& c : cases) {
    // Each case starts from a fresh mode switch and an empty log.
    StartMode(1);
    EXPECT_EQ(CodesOf(c.keys), Chars(c.typed)) << c.keys;
  }
}

TEST_F(BrailleEntryTest, TheWholeTableThroughChords) {
  StartMode(1);
  const char keys[6] = {'f', 'd', 's', 'j', 'k', 'l'};
  // dots is a six-bit mask, with bit 0 for f through bit 5 for l. All 63 nonempty masks are typed
  // and compared with BrailleCell. The fixed entries below pin the table: 3 (f and d) is 'b', 40
  // (j and l) is '{', 60 (s, j, k, l) is '#', 24 (j, k) is 172 and 50 (d, k, l) is 255.
  for (int dots = 1; dots < 64; ++dots) {
    std::string chord = "chord:";
    for (int bit = 0; bit < 6; ++bit) {
      if (dots & (1 << bit)) chord += keys[bit];
    }
    EXPECT_EQ(CodesOf(chord), (std::vector<int>{console::detail::BrailleCell(dots)})) << chord;
  }
  EXPECT_EQ(console::detail::BrailleCell(0), ' ');
  EXPECT_EQ(console::detail::BrailleCell(3), 'b');
  EXPECT_EQ(console::detail::BrailleCell(40), '{');
  EXPECT_EQ(console::detail::BrailleCell(60), '#');
  EXPECT_EQ(console::detail::BrailleCell(24), 172);
  EXPECT_EQ(console::detail::BrailleCell(50), 255);
}

// A cell is typed only when its last key goes up, and Space counts as one of its keys. The first
// chord gives 'a' & 31 = 1. In the second, Space comes up before D and F, and the chord still
// gives 'b' & 31 = 2.
TEST_F(BrailleEntryTest, SpaceWithACellTypesAControlCharacter) {
  StartMode(2);
  const auto press = [](std::uintptr_t vk) { console::ConsoleWindowProc(Msg(platform::kMsgKeyDown, vk)); };
  const auto release = [](std::uintptr_t vk) { console::ConsoleWindowProc(Msg(platform::kMsgKeyUp, vk)); };
  press(' ');
  press('F');
  release('F');
  EXPECT_EQ(console::QueuedKeyCount(), 0);  // Space is still held
  release(' ');
  press(' ');
  press('F');
  press('D');
  release(' ');
  release('D');
  release('F');
  ASSERT_EQ(console::QueuedKeyCount(), 2);
  EXPECT_EQ(console::GetKey(), 1);   // a & 31
  EXPECT_EQ(console::GetKey(), 2);   // b & 31
}

// sjkl is the number sign, so a to j then type digits. jl is the capital sign: once, it
// capitalises one letter; twice, it capitalises letters until a space.
TEST_F(BrailleEntryTest, ModeTwoSigns) {
  const ChordCase cases[] = {
      {"chord:sjkl chord:f", "1"},
      {"chord:sjkl chord:f chord:fd chord:djk chord:s", "120."},
      {"chord:sjkl chord:k chord:f", "~a"},               // ~ ends number mode
      {"chord:sjkl chord:fs chord:f", "k1"},              // a letter beyond j keeps it
      {"chord:jl chord:f chord:f", "Aa"},                 // capital once
      {"chord:jl chord:jl chord:f chord:fd Space chord:f", "AB a"},  // twice: until a space
      {"chord:jl chord:jl chord:f chord:fk chord:f", "AEA"},
      {"chord:sjkl Enter chord:f", "\ra"},                // a non-letter key-up ends number mode
      {"chord:jl chord:jl Enter chord:f", "\ra"},         // and the capital state
      {"chord:jl Ctrl+a chord:f", "\x01" "a"},
      {"chord:sjkl chord:jl chord:f", "1"},               // number mode wins over capital
      {"chord:jl 1 chord:f", "1a"},
  };
  for (const ChordCase& c : cases) {
    StartMode(2);
    // Switching on again does not clear the sign flags (see the off/on test below), so each case
    // clears them itself to keep an earlier case from leaking in.
    console::detail::Braille().numberMode = false;
    console::detail::Braille().capital = false;
    console::detail::Braille().capsLock = false;
    EXPECT_EQ(CodesOf(c.keys), Chars(c.typed)) << c.keys;
  }
}

// In a braille mode, letters and space reach the queue only as chords, so their character messages
// are dropped; a digit and a byte above 127 still queue.
TEST_F(BrailleEntryTest, LettersAndSpaceTypeNothingThroughTheCharacterPath) {
  StartMode(1);
  console::ConsoleWindowProc(Msg(platform::kMsgChar, 'a'));
  console::ConsoleWindowProc(Msg(platform::kMsgChar, 'Z'));
  console::ConsoleWindowProc(Msg(platform::kMsgChar, ' '));
  EXPECT_EQ(console::QueuedKeyCount(), 0);
  console::ConsoleWindowProc(Msg(platform::kMsgChar, '7'));
  console::ConsoleWindowProc(Msg(platform::kMsgChar, 0xE7));
  EXPECT_EQ(console::QueuedKeyCount(), 2);
}

TEST_F(BrailleEntryTest, AFullQueueDropsTheCellAndResetsTheChord) {
  StartMode(1);
  // 64 queued characters fill the key queue, so the F chord's cell is dropped, yet the chord state
  // must still return to empty.
  for (int i = 0; i < 64; ++i) console::ConsoleWindowProc(Msg(platform::kMsgChar, '5'));
  console::ConsoleWindowProc(Msg(platform::kMsgKeyDown, 'F'));
  console::ConsoleWindowProc(Msg(platform::kMsgKeyUp, 'F'));
  EXPECT_EQ(console::QueuedKeyCount(), 64);
  EXPECT_EQ(console::detail::Braille().dots, 0);
  EXPECT_EQ(console::detail::Braille().keysDown, 0);
}

// Off to 1 sounds 800 and then 1600; 1 to 2 sounds 800 and then 400, using 400 ms of virtual time;
// going off sounds a single 100. Asking for the current mode is silent. 3 is taken as mode 1.
TEST_F(BrailleEntryTest, ModeSwitchesSoundTheirTones) {
  console::EnsureConsole();
  Backend().ClearLog();
  console::SetBrailleMode(0);  // already off: silent
  EXPECT_TRUE(Tones().empty());
  console::SetBrailleMode(1);
  EXPECT_EQ(Tones(), (std::vector<std::string>{"tone\t800", "tone-stop", "tone\t1600", "tone-stop"}));
  Backend().ClearLog();
  const std::uint64_t before = Backend().VirtualMillis();
  console::SetBrailleMode(2);
  EXPECT_EQ(Tones(), (std::vector<std::string>{"tone\t800", "tone-stop", "tone\t400", "tone-stop"}));
  EXPECT_EQ(Backend().VirtualMillis() - before, 400u);
  Backend().ClearLog();
  console::SetBrailleMode(0);
  EXPECT_EQ(Tones(), (std::vector<std::string>{"tone\t100", "tone-stop"}));
  console::SetBrailleMode(3);
  EXPECT_EQ(console::BrailleMode(), 1);
}

// A switch between two on modes keeps numberMode and the dots held so far; only switching off
// clears them.
TEST_F(BrailleEntryTest, SwitchingOffClearsTheChordStateButOnDoesNot) {
  StartMode(2);
  console::detail::Braille().numberMode = true;
  console::detail::Braille().dots = 5;
  console::SetBrailleMode(1);
  EXPECT_TRUE(console::detail::Braille().numberMode);
  EXPECT_EQ(console::detail::Braille().dots, 5);
  console::SetBrailleMode(0);
  EXPECT_FALSE(console::detail::Braille().numberMode);
  EXPECT_EQ(console::detail::Braille().dots, 0);
}

// Starting from off, Ctrl+Alt+F11 alternates between 1 and 2 and types no code. Ctrl+Alt+F12 turns
// braille off, after which 'a' types itself again.
TEST_F(BrailleEntryTest, CtrlAltF11CyclesAndCtrlAltF12SwitchesOff) {
  console::EnsureConsole();
  const int expected[] = {1, 2, 1, 2};
  for (const int mode : expected) {
    EXPECT_TRUE(CodesOf("Ctrl+Alt+F11").empty());
    EXPECT_EQ(console::BrailleMode(), mode);
  }
  EXPECT_TRUE(CodesOf("Ctrl+Alt+F12").empty());
  EXPECT_EQ(console::BrailleMode(), 0);
  EXPECT_EQ(CodesOf("a"), (std::vector<int>{'a'}));
}

TEST_F(BrailleEntryTest, TheSettingsModeIsAppliedWhenTheWindowOpens) {
  // MODO=2 is applied when the window is created, with the same tones as a switch from off.
  drive_.WriteSettings("[BRAILLE]\nMODO=2\n");
  console::EnsureConsole();
  EXPECT_EQ(console::BrailleMode(), 2);
  EXPECT_EQ(Tones(), (std::vector<std::string>{"tone\t800", "tone-stop", "tone\t400", "tone-stop"}));

  // Install restarts the console on a fresh backend, so the next EnsureConsole opens a new window
  // and reads the settings again; MODO=3 ends up as mode 1, as it does for SetBrailleMode(3).
  Install({});
  drive_.WriteSettings("[BRAILLE]\nMODO=3\n");
  console::EnsureConsole();
  EXPECT_EQ(console::BrailleMode(), 1);
}

}  // namespace
}  // namespace console_test
