// Key translation through the simulator's keyboard, the key queue and its
// limits, waiting, pumping, pauses, tones, clipboard, date and time.
#include <string>
#include <vector>

#include "console_test_support.h"

namespace console_test {
namespace {

using platform::Message;

// The keyboard tests run on the HeadlessConsoleTest fixture, whose Backend() lets them append
// keys, read the log, the window title and the virtual clock, and set the clipboard.
class KeyboardTest : public HeadlessConsoleTest {};

// A key description as CodesOf takes it, with the codes it must leave in the queue in order; an
// empty vector means the key queues nothing at all.
struct KeyCase {
  std::string keys;
  std::vector<int> codes;
};

// Each special key yields two codes, a 0 and then its own code. Ctrl changes the second code for
// most keys, but Del keeps 83 with Ctrl or Shift, and Shift+F1, the Alt arrows and Ctrl+Alt+F9
// give the same codes as F1, the plain arrows and Ctrl+F9. F10 is left out because it never
// reaches the queue.
TEST_F(KeyboardTest, SpecialKeysGiveZeroAndTheirCode) {
  const KeyCase cases[] = {
      {"F1", {0, 59}},         {"Ctrl+F1", {0, 94}},      {"F2", {0, 60}},         {"Ctrl+F2", {0, 95}},
      {"F3", {0, 61}},         {"Ctrl+F3", {0, 96}},      {"F4", {0, 62}},         {"Ctrl+F4", {0, 97}},
      {"F5", {0, 63}},         {"Ctrl+F5", {0, 98}},      {"F6", {0, 64}},         {"Ctrl+F6", {0, 99}},
      {"F7", {0, 65}},         {"Ctrl+F7", {0, 100}},     {"F8", {0, 66}},         {"Ctrl+F8", {0, 101}},
      {"F9", {0, 67}},         {"Ctrl+F9", {0, 102}},     {"F11", {0, 69}},
      {"Ctrl+F11", {0, 104}},  {"F12", {0, 70}},          {"Ctrl+F12", {0, 105}},  {"Ins", {0, 82}},
      {"Shift+Ins", {0, 254}}, {"Ctrl+Ins", {0, 255}},    {"Ctrl+Shift+Ins", {0, 255}},
      {"Del", {0, 83}},        {"Ctrl+Del", {0, 83}},     {"Shift+Del", {0, 83}},  {"Home", {0, 71}},
      {"Ctrl+Home", {0, 119}}, {"End", {0, 79}},          {"Ctrl+End", {0, 117}},  {"PgUp", {0, 73}},
      {"Ctrl+PgUp", {0, 132}}, {"PgDn", {0, 81}},         {"Ctrl+PgDn", {0, 118}}, {"Up", {0, 72}},
      {"Ctrl+Up", {0, 113}},   {"Down", {0, 80}},         {"Ctrl+Down", {0, 114}}, {"Left", {0, 75}},
      {"Ctrl+Left", {0, 115}}, {"Right", {0, 77}},        {"Ctrl+Right", {0, 116}}, {"Shift+F1", {0, 59}},
      {"Alt+Left", {0, 75}},   {"Alt+Right", {0, 77}},    {"Ctrl+Alt+F9", {0, 102}},
  };
  // The key text goes into each failure message, so a failing case names itself in the loop.
  for (const KeyCase& c : cases) EXPECT_EQ(CodesOf(c.keys), c.codes) << c.keys;
}

// Ctrl+Alt with a letter yields 0 and then the table entry at the letter's offset from 'a'. With a
// digit it yields 0 and then 119 + d, except that 0 gives 129; for example, '3' gives 122 and '9'
// gives 128.
TEST_F(KeyboardTest, CtrlAltLettersAndDigitsGiveTheAltCodes) {
  const int letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i) {
    // Only lowercase letters are tried, "Ctrl+Alt+a" through "Ctrl+Alt+z".
    const std::string key = std::string("Ctrl+Alt+") + static_cast<char>('a' + i);
    EXPECT_EQ(CodesOf(key), (std::vector<int>{0, letters[i]})) << key;
  }
  for (int d = 0; d <= 9; ++d) {
    const std::string key = "Ctrl+Alt+" + std::to_string(d);
    EXPECT_EQ(CodesOf(key), (std::vector<int>{0, d == 0 ? 129 : 119 + d})) << key;
  }
}

// Printable keys queue their own byte, while Enter and Backspace change code under Ctrl (13
// becomes 10 and 8 becomes 127).
TEST_F(KeyboardTest, CharactersAndTheirCtrlForms) {
  const KeyCase cases[] = {
      {"a", {'a'}},          {"A", {'A'}},          {"Enter", {13}},   {"Ctrl+Enter", {10}},
      {"Backspace", {8}},    {"Ctrl+Backspace", {127}}, {"Tab", {9}},  {"Esc", {27}},
      {"Space", {32}},       {"Ctrl+c", {3}},       {"*", {'*'}},      {"\"\xc3\xa7\xc3\xa3\"", {0xE7, 0xE3}},
      // System keys queue nothing: Alt with a letter, F10; a modifier alone neither.
      // F10 is always a system key, so even Ctrl+F10 never reaches the queue.
      {"Alt+a", {}},         {"F10", {}},           {"Ctrl+F10", {}},  {"Alt+F9", {}},
  };
  // A key that queues several codes must produce them all, in order, for the case to pass.
  for (const KeyCase& c : cases) EXPECT_EQ(CodesOf(c.keys), c.codes) << c.keys;
}

TEST_F(KeyboardTest, AltF4ClosesTheWindowAndEndsTheProgramWithZero) {
  // Alt+F4 queues no code; ExitCodeOf captures the exit that the close causes, which must be 0,
  // and the window must be gone afterwards.
  EXPECT_EQ(ExitCodeOf([&] { CodesOf("Alt+F4"); }), 0);
  EXPECT_FALSE(platform::ConsoleWindowExists());
}

TEST_F(KeyboardTest, CloseWhileWaitingForAKeyEndsWithZero) {
  // With nothing queued, GetKey waits, and the close that ends the wait exits with 0 and destroys
  // the window.
  EXPECT_EQ(ExitCodeOf([] { console::GetKey(); }), 0);
  EXPECT_FALSE(platform::ConsoleWindowExists());
}

TEST_F(KeyboardTest, CtrlBreakEndsWith255) {
  Backend().AppendKeys("Ctrl+Break");
  // Ctrl+Break is read by the wait inside GetKey and exits with 255, leaving that title on the
  // window.
  EXPECT_EQ(ExitCodeOf([] { console::GetKey(); }), 255);
  EXPECT_EQ(Backend().WindowTitle(), "Programa terminado");
}

TEST_F(KeyboardTest, QuitMetByAPumpEndsWith255) {
  // The window must exist before the pumps are tried; PostQuit then queues a thread message
  // carrying 0.
  console::EnsureConsole();
  platform::PostQuit(0);
  EXPECT_EQ(ExitCodeOf([] { console::PumpWindowMessages(); }), -1);  // not the window's
  // Only the general pump takes the thread message, and it ends the program with 255 whatever code
  // was posted.
  EXPECT_EQ(ExitCodeOf([] { console::PumpMessages(); }), 255);
}

// The queue holds 64 codes, and a key that needs two slots is dropped whole rather than split.
// After 63 characters, Left needs 2 slots and finds only 1, so it is dropped; 'z' takes the last
// slot and 'y' finds none.
TEST_F(KeyboardTest, AFullQueueDropsKeysWhole) {
  console::EnsureConsole();
  // Using 'a' + i % 26 cycles the alphabet, so the 63 codes are a to z twice and then a to k.
  for (int i = 0; i < 63; ++i) console::ConsoleWindowProc(Msg(platform::kMsgChar, 'a' + i % 26));
  console::ConsoleWindowProc(Msg(platform::kMsgKeyDown, platform::kVkLeft));  // needs two slots
  EXPECT_EQ(console::QueuedKeyCount(), 63);
  console::ConsoleWindowProc(Msg(platform::kMsgChar, 'z'));
  EXPECT_EQ(console::QueuedKeyCount(), 64);
  console::ConsoleWindowProc(Msg(platform::kMsgChar, 'y'));
  EXPECT_EQ(console::QueuedKeyCount(), 64);
  // Codes come out in order; the last is the one that fitted.
  for (int i = 0; i < 63; ++i) ASSERT_EQ(console::GetKey(), 'a' + i % 26);
  EXPECT_EQ(console::GetKey(), 'z');
  EXPECT_EQ(console::QueuedKeyCount(), 0);
}

TEST_F(KeyboardTest, KeyWaitingCreatesTheWindowAndPumps) {
  // KeyWaiting creates the window when it is missing, so the check below succeeds even though
  // nothing was queued.
  EXPECT_FALSE(console::KeyWaiting());
  EXPECT_TRUE(platform::ConsoleWindowExists());
  platform::PostMessage(platform::kMsgChar, 'q');
  // The posted character counts only because KeyWaiting pumps messages before it looks at the
  // queue.
  EXPECT_TRUE(console::KeyWaiting());
  EXPECT_EQ(console::GetKey(), 'q');
}

TEST_F(KeyboardTest, PauseSleepsThenPumps) {
  console::EnsureConsole();
  const std::uint64_t before = Backend().VirtualMillis();
  platform::PostMessage(platform::kMsgChar, 'p');
  // The virtual clock must move by exactly the 250 ms asked for. The pump that follows queues the
  // posted 'p' but does not consume it.
  console::Pause(250);
  EXPECT_EQ(Backend().VirtualMillis() - before, 250u);
  EXPECT_EQ(console::QueuedKeyCount(), 1);
}

TEST_F(KeyboardTest, ToneBufferFor100Hz) {
  // The header fields follow the standard WAV layout for 8-bit mono PCM at 11025 samples per
  // second.
  const std::vector<std::uint8_t> wave = console::detail::BuildToneWave(100);
  ASSERT_EQ(wave.size(), 11071u);
  // WAV stores its fields little-endian, so these helpers assemble the value from the lowest byte
  // up.
  auto le32 = [&](std::size_t at) {
    return std::uint32_t{wave[at]} | std::uint32_t{wave[at + 1]} << 8 | std::uint32_t{wave[at + 2]} << 16 |
           std::uint32_t{wave[at + 3]} << 24;
  };
  auto le16 = [&](std::size_t at) { return std::uint32_t{wave[at]} | std::uint32_t{wave[at + 1]} << 8; };
  EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wave.begin() + 8, wave.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(std::string(wave.begin() + 36, wave.begin() + 40), "data");
  // P = 110, h = 55; period k starts at 44 + k * 11025 / 100 (110.25 on
  // average), and 100 periods fill the data, which ends on a boundary.
  EXPECT_EQ(le32(40), 11025u);
  // The RIFF size is the 36 header bytes after this field plus the data: 36 + 11025 = 11061.
  EXPECT_EQ(le32(4), 11061u);
  EXPECT_EQ(le32(16), 16u);
  EXPECT_EQ(le16(20), 1u);
  EXPECT_EQ(le16(22), 1u);
  EXPECT_EQ(le32(24), 11025u);
  EXPECT_EQ(le32(28), 11025u);
  EXPECT_EQ(le16(32), 1u);
  EXPECT_EQ(le16(34), 8u);
  // Integer division spreads the remainder across the periods, so each one spans 110 or 111
  // samples. For example, period 0 covers 44..153 and period 3 covers 374..484; the first 55
  // samples of a period are low (96) and the rest are high (160).
  for (std::size_t k = 0; k < 100; ++k) {
    const std::size_t b = 44 + (k * 11025) / 100;
    const std::size_t next = 44 + ((k + 1) * 11025) / 100;
    for (std::size_t at = b; at < next; ++at) {
      // The final data byte is excluded here because it is checked below at the level 128.
      if (at == 11068) continue;
      ASSERT_EQ(wave[at], at - b < 55 ? 96 : 160) << "period " << k << " sample " << at - b;
    }
  }
  EXPECT_EQ(wave[11068], 128);
}

// When 11025 is not a multiple of the frequency, every period start is computed from its index, so
// rounding errors do not add up across periods. At 400 Hz the period is 27 samples with a half of
// 13, and 400 periods fill all 11025 data bytes.
TEST_F(KeyboardTest, TonePeriodsDoNotDriftWhenTheRateIsNotAMultiple) {
  for (const std::uint16_t f : {std::uint16_t{400}, std::uint16_t{800}, std::uint16_t{1600}, std::uint16_t{3001}}) {
    SCOPED_TRACE(f);
    const std::vector<std::uint8_t> wave = console::detail::BuildToneWave(f);
    const int period = 11025 / f;
    const int half = period / 2;
    int k = 0;
    while ((k * 11025) / f <= 11025 - period) ++k;
    const std::size_t end = 44 + static_cast<std::size_t>((k * 11025) / f);
    // Only the low 16 bits of the data size are compared, which is enough for these lengths.
    EXPECT_EQ(std::uint32_t{wave[40]} | std::uint32_t{wave[41]} << 8, end - 44);
    EXPECT_EQ(wave[end - 1], 128);
    for (int j = 0; j < k; ++j) {
      const std::size_t b = 44 + static_cast<std::size_t>((j * 11025) / f);
      ASSERT_EQ(wave[b], 96) << j;
      ASSERT_EQ(wave[b + static_cast<std::size_t>(half) - 1], 96) << j;
      ASSERT_EQ(wave[b + static_cast<std::size_t>(half)], 160) << j;
      if (j > 0) {
        // The sample just before each later start must still be high, so no period is cut short by
        // the one that follows.
        ASSERT_EQ(wave[b - 1], 160) << j;
      }
    }
  }
}

// Starting a tone while another plays stops the first one before the new one starts. A second
// StopTone logs nothing, and a frequency of 0 neither plays a sound nor keeps a buffer.
TEST_F(KeyboardTest, TonesPlayAsALoopingSoundUntilStopped) {
  console::StartTone(800);
  console::StartTone(400);  // replaces the first
  console::StopTone();
  console::StopTone();  // nothing left to stop
  console::StartTone(0);  // no period: silent
  EXPECT_EQ(Backend().LogLines(), (std::vector<std::string>{"tone\t800", "tone-stop", "tone\t400", "tone-stop"}));
  EXPECT_TRUE(console::detail::Tone().buffer.empty());
}

// Text after the first NUL is not copied, and the log shows CR and LF escaped. While the clipboard
// is unavailable, a copy logs nothing.
TEST_F(KeyboardTest, CopyToClipboardStopsAtTheFirstNul) {
  console::CopyToClipboard("abc");
  console::CopyToClipboard(std::string("row\r\n\0rest", 10));
  EXPECT_EQ(Backend().LogLines(), (std::vector<std::string>{"clipboard\tabc", "clipboard\trow\\r\\n"}));
  Backend().SetClipboardForTests(platform::ClipboardRead::Unavailable, "");
  console::CopyToClipboard("lost");
  EXPECT_EQ(Backend().LogLines().size(), 2u);
}

// One clipboard state to paste from, the size passed in, and the C string expected in the buffer
// afterwards.
struct PasteCase {
  const char* name;
  platform::ClipboardRead state;
  std::string text;
  std::int32_t size;
  std::string expected;  // the buffer's C string afterwards ("untouched" keeps "old")
};

// PasteFromClipboard writes at most size - 1 characters and a terminator, so "abcdef" with size 4
// gives "abc". No text empties the buffer, while an unavailable clipboard or a size of 0 or less
// leaves it untouched.
TEST_F(KeyboardTest, PasteFromClipboardCuts) {
  const std::string longText(5000, 'w');
  const PasteCase cases[] = {
      {"size 1 gives an empty string", platform::ClipboardRead::Text, "abc", 1, ""},
      {"text shorter than the buffer", platform::ClipboardRead::Text, "abc", 8, "abc"},
      {"text that just fits", platform::ClipboardRead::Text, "abc", 4, "abc"},
      {"text cut to size - 1", platform::ClipboardRead::Text, "abcdef", 4, "abc"},
      {"a long clipboard", platform::ClipboardRead::Text, longText, 256, longText.substr(0, 255)},
      {"no text empties the buffer", platform::ClipboardRead::NoText, "", 8, ""},
      {"an unavailable clipboard leaves it", platform::ClipboardRead::Unavailable, "", 8, "old"},
      {"size 0 leaves it", platform::ClipboardRead::Text, "abc", 0, "old"},
      {"a negative size leaves it", platform::ClipboardRead::Text, "abc", -5, "old"},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Backend().SetClipboardForTests(c.state, c.text);
    // The 300 'x' bytes exceed the largest size tested (256), so the byte at index size can always
    // be compared. The "old" prefix shows when a buffer was left untouched.
    std::vector<char> buffer(300, 'x');
    buffer[0] = 'o';
    buffer[1] = 'l';
    buffer[2] = 'd';
    buffer[3] = 0;
    const std::vector<char> before = buffer;
    console::PasteFromClipboard(buffer.data(), c.size);
    EXPECT_EQ(std::string(buffer.data()), c.expected);
    // Nothing is written past the size given.
    if (c.size > 0) {
      EXPECT_EQ(buffer[static_cast<std::size_t>(c.size)], before[static_cast<std::size_t>(c.size)]);
    }
  }
}

// The clock is set to 789 ms, which yields 78 hundredths, so the value is truncated, not rounded.
// The weekday starts at 9 so that any write to it is visible.
TEST_F(KeyboardTest, DateAndTimeFromTheClock) {
  platform::headless::Options options;
  ASSERT_TRUE(platform::headless::ParseClock("2024-05-20T12:34:56", options.clock));
  options.clock.millisecond = 789;
  Install(options);
  std::uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
  console::GetTime(hour, minute, second, hundredths);
  EXPECT_EQ(hour, 12);
  EXPECT_EQ(minute, 34);
  EXPECT_EQ(second, 56);
  EXPECT_EQ(hundredths, 78);
  std::uint16_t year = 0, month = 0, day = 0, weekday = 9;
  console::GetDate(year, month, day, weekday);
  EXPECT_EQ(year, 2024);
  EXPECT_EQ(month, 5);
  EXPECT_EQ(day, 20);
  EXPECT_EQ(weekday, 1);  // a Monday
}

}  // namespace
}  // namespace console_test
