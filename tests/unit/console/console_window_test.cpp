// The console window: creation and its size, the window procedure's
// dispatch, the caret, the magnifier, and the ways the program ends.
#include <algorithm>
#include <string>

#include "console_test_support.h"
#include "platform/process.h"

namespace console_test {
namespace {

using console::detail::Window;
using platform::Message;

class ConsoleWindowTest : public RecordingConsoleTest {};

// The font values are used by position here: the cell height 16 is 15 + 1, the caret offset is the
// fourth value and the text overhang is the fifth. The window is 2 * 4 + 80 * 9 = 728 wide and 2 *
// 5 + 25 * 16 + 20 = 430 high. The smallest tracking size is 16 columns by 4 rows plus the frame,
// with the caption added to the height only.
TEST_F(ConsoleWindowTest, WindowSizeAndSizeLimitsFollowTheFontAndFrame) {
  rec_->font = {9, 15, 1, 12, 2};
  rec_->frame = {4, 5, 20, 1024, 768};
  Open();
  EXPECT_EQ(rec_->createdWidth, 2 * 4 + 80 * 9);
  EXPECT_EQ(rec_->createdHeight, 2 * 5 + 25 * 16 + 20);
  const auto& w = Window();
  EXPECT_EQ(w.cellWidth, 9);
  EXPECT_EQ(w.cellHeight, 16);
  EXPECT_EQ(w.caretYOffset, 12);
  EXPECT_EQ(w.limits.maxWidth, 720 + 8);
  EXPECT_EQ(w.limits.maxHeight, 420 + 10);
  EXPECT_EQ(w.limits.minTrackWidth, 8 + 16 * 9);
  EXPECT_EQ(w.limits.minTrackHeight, 10 + 4 * 16 + 20);
  // The overhang shifts every text position.
  console::WriteChars("ab");
  ASSERT_EQ(rec_->draws.size(), 1u);
  EXPECT_EQ(rec_->draws[0].x, 2);
  console::MoveCursor(3, 2);
  console::WriteChars("c");
  // Column 3 starts two cells in, so x is 2 * 9 plus the overhang of 2; row 2 starts one cell
  // height down.
  EXPECT_EQ(rec_->draws.back().x, 2 * 9 + 2);
  EXPECT_EQ(rec_->draws.back().y, 16);
}

// 80 * 16 and 25 * 40 exceed the 800 by 600 screen, so the text area is clamped to the screen
// first, and then the frame on both sides (2 * 3) is added.
TEST_F(ConsoleWindowTest, SizeLimitsAreClampedToTheScreen) {
  rec_->font = {16, 40, 0, 30, 0};
  rec_->frame = {3, 3, 18, 800, 600};
  Open();
  EXPECT_EQ(Window().limits.maxWidth, 800 + 6);
  EXPECT_EQ(Window().limits.maxHeight, 600 + 6);
}

// CANTOTELA=NAO makes the window start maximised. CORFUNDO=1 and CORLETRA=14 make attribute 0x1E,
// which fills the whole buffer along with blanks, down to the last cell.
TEST_F(ConsoleWindowTest, CreationUsesTheSettingsAndTheExecutableTitle) {
  drive_.WriteSettings("[VIDEO]\nCANTOTELA=NAO\nCORFUNDO=1\nCORLETRA=14\n");
  Open();
  EXPECT_TRUE(rec_->createdMaximised);
  EXPECT_EQ(rec_->title, console::detail::ConsoleTitle(platform::ExecutablePath()));
  EXPECT_FALSE(rec_->title.empty());
  EXPECT_EQ(console::ScreenAttrAt(1, 1), 0x1E);
  EXPECT_EQ(console::ScreenCharAt(80, 25), ' ');
  // The font asked for is the computed one (work area 1024 x 734: 80 cells
  // of 12 pixels fit it).
  ASSERT_TRUE(rec_->fontSpec.has_value());
  EXPECT_EQ(rec_->fontSpec->face, "Lucida Console");
  EXPECT_EQ(rec_->fontSpec->width, 12);
  EXPECT_EQ(rec_->fontSpec->height, 28);
  EXPECT_EQ(rec_->fontSpec->weight, 0);
}

// The UTF-8 path is turned into single-byte codes. A character without such a code becomes '?',
// and so does the lone byte 0xFF, which is never valid UTF-8. A longer path is cut to 79
// characters.
TEST_F(ConsoleWindowTest, TitleIsTheCp1252PathCutTo79Characters) {
  using console::detail::ConsoleTitle;
  EXPECT_EQ(ConsoleTitle("/opt/caf\xC3\xA9/tembrika"), "/opt/caf\xE9/tembrika");
  EXPECT_EQ(ConsoleTitle("/x/\xE2\x82\xAC"), "/x/\x80");
  EXPECT_EQ(ConsoleTitle("/x/\xE4\xB8\xAD/\xFF"), "/x/?/?");
  EXPECT_EQ(ConsoleTitle(std::string(100, 'p')), std::string(79, 'p'));
}

// Focus alone draws nothing; the caret exists only while GetKey waits with the focus. The position
// follows the two caret-at events: 0,12 at column 1, row 1 and 16,28 at column 3, row 2 mean 8
// pixels per column and 16 per row from a base of 0,12.
TEST_F(ConsoleWindowTest, CaretShowsOnlyWhileGetKeyWaitsWithTheFocus) {
  Open();
  console::ConsoleWindowProc(Msg(platform::kMsgFocusGained));
  EXPECT_TRUE(rec_->events.empty());  // focused but not reading
  console::MoveCursor(3, 2);
  rec_->arriveOnWait = {Msg(platform::kMsgChar, 'k')};
  EXPECT_EQ(console::GetKey(), 'k');
  EXPECT_EQ(rec_->events,
            (std::vector<std::string>{"caret 8x2", "caret-at 16,28", "caret-show", "caret-destroy"}));
  EXPECT_FALSE(Window().reading);

  // Losing the focus while waiting hides the caret once.
  rec_->events.clear();
  // The caret was shown before the focus went, so losing it destroys the caret once; the later
  // character draws no new caret.
  rec_->arriveOnWait = {Msg(platform::kMsgFocusLost), Msg(platform::kMsgChar, 'm')};
  EXPECT_EQ(console::GetKey(), 'm');
  EXPECT_EQ(rec_->events, (std::vector<std::string>{"caret 8x2", "caret-at 16,28", "caret-show", "caret-destroy"}));

  // Without the focus there is no caret at all.
  rec_->events.clear();
  rec_->arriveOnWait = {Msg(platform::kMsgChar, 'n')};
  EXPECT_EQ(console::GetKey(), 'n');
  EXPECT_TRUE(rec_->events.empty());
}

// The magnifier stretches a source of half the 640 by 400 image (factor 2) over the whole window.
// Its corner is the pointer divided by 2. At (100, 50) the source is 50,25 to 370,225, and the
// source point under the pointer is 50 + 100 / 2 = 100, so it stays in place.
TEST_F(ConsoleWindowTest, MagnifierKeepsThePointUnderThePointer) {
  Open();  // 640 x 400, factor 2
  console::ConsoleWindowProc(Msg(platform::kMsgMouseMove, 100, 50));  // not active: nothing
  console::ConsoleWindowProc(Msg(platform::kMsgRightButtonDown, 100, 50));
  console::ConsoleWindowProc(Msg(platform::kMsgRightButtonDown, 1, 1));  // already active
  console::ConsoleWindowProc(Msg(platform::kMsgMouseMove, 200, 100));
  console::ConsoleWindowProc(Msg(platform::kMsgRightButtonUp, 200, 100));
  EXPECT_EQ(rec_->events, (std::vector<std::string>{
                              "capture 640x400",
                              "stretch 50,25,370,225 -> 0,0,640,400",
                              "stretch 100,50,420,250 -> 0,0,640,400",
                              "release-image",
                          }));
  ASSERT_EQ(rec_->invalidations.size(), 1u);
  // The release must erase the background so the text is repainted over the zoomed image.
  EXPECT_TRUE(rec_->invalidations[0].second);  // erased, so the text returns
  console::ConsoleWindowProc(Msg(platform::kMsgRightButtonUp));  // no second release
  EXPECT_EQ(rec_->events.size(), 4u);
}

// AMPLIF=8 reads as factor 0, which shows the whole image at 1:1 wherever the pointer is.
TEST_F(ConsoleWindowTest, MagnifierFactorZeroShowsTheImageUnzoomed) {
  drive_.WriteSettings("[VIDEO]\nAMPLIF=8\n");
  Open();
  EXPECT_EQ(console::CurrentDisplaySettings().magnification, 0);
  console::ConsoleWindowProc(Msg(platform::kMsgRightButtonDown, 300, 200));
  EXPECT_EQ(rec_->events.back(), "stretch 0,0,640,400 -> 0,0,640,400");
}

// While Alt is held, F4, Alt+A and F10 go to default handling and queue nothing. Alt+Left and
// Alt+Right are kept and queue two codes each: 0 then 75, and 0 then 77.
TEST_F(ConsoleWindowTest, SystemKeysGoToDefaultHandlingExceptAltLeftAndRight) {
  Open();
  rec_->keysDown = {platform::kVkMenu};
  console::ConsoleWindowProc(Msg(platform::kMsgSysKeyDown, platform::kVkF4));
  console::ConsoleWindowProc(Msg(platform::kMsgSysKeyDown, 'A'));
  console::ConsoleWindowProc(Msg(platform::kMsgSysKeyDown, platform::kVkF10));
  EXPECT_EQ(rec_->defaultHandled.size(), 3u);
  EXPECT_EQ(console::QueuedKeyCount(), 0);
  console::ConsoleWindowProc(Msg(platform::kMsgSysKeyDown, platform::kVkLeft));
  console::ConsoleWindowProc(Msg(platform::kMsgSysKeyDown, platform::kVkRight));
  EXPECT_EQ(rec_->defaultHandled.size(), 3u);
  ASSERT_EQ(console::QueuedKeyCount(), 4);
  EXPECT_EQ(console::GetKey(), 0);
  EXPECT_EQ(console::GetKey(), 75);
  EXPECT_EQ(console::GetKey(), 0);
  EXPECT_EQ(console::GetKey(), 77);
}

TEST_F(ConsoleWindowTest, OtherMessagesGetTheDefaultHandling) {
  Open();
  for (const std::uint32_t id : {std::uint32_t{platform::kMsgSpeechStopped}, std::uint32_t{platform::kMsgEngineWake},
                                 std::uint32_t{platform::kMsgSysKeyUp}, std::uint32_t{platform::kMsgKeyUp},
                                 std::uint32_t{platform::kMsgWaveDone}}) {
    // Clearing the list each time checks that every id is passed on exactly once with its own id.
    rec_->defaultHandled.clear();
    console::ConsoleWindowProc(Msg(id, 'A'));
    ASSERT_EQ(rec_->defaultHandled.size(), 1u) << id;
    EXPECT_EQ(rec_->defaultHandled[0].id, id);
  }
  EXPECT_EQ(console::QueuedKeyCount(), 0);
}

TEST_F(ConsoleWindowTest, WaveDoneGoesToTheInstalledHook) {
  Open();
  platform::WaveBlock block;
  // seenA starts at 99, so reading 0 afterwards proves the hook received the message's first
  // argument.
  std::uintptr_t seenA = 99;
  platform::WaveBlock* seenBlock = nullptr;
  console::SetWaveDoneHook([&](std::uintptr_t a, platform::WaveBlock* b) {
    seenA = a;
    seenBlock = b;
  });
  console::ConsoleWindowProc(Msg(platform::kMsgWaveDone, 0, reinterpret_cast<std::uintptr_t>(&block)));
  EXPECT_EQ(seenA, 0u);
  EXPECT_EQ(seenBlock, &block);
  EXPECT_TRUE(rec_->defaultHandled.empty());
}

// The key queued before the close and the character waiting in the platform queue are both
// drained. The second close in the queue does not run another teardown: the events hold one font
// deletion and one destroy.
TEST_F(ConsoleWindowTest, CloseDrainsTheKeysDestroysTheWindowAndExitsWithZero) {
  Open();
  console::ConsoleWindowProc(Msg(platform::kMsgChar, 'a'));
  rec_->queue.push_back(Msg(platform::kMsgChar, 'b'));
  rec_->queue.push_back(Msg(platform::kMsgClose));  // a second close while draining
  EXPECT_EQ(ExitCodeOf([] { console::ConsoleWindowProc(Msg(platform::kMsgClose)); }), 0);
  EXPECT_EQ(console::QueuedKeyCount(), 0);
  EXPECT_TRUE(rec_->queue.empty());
  EXPECT_FALSE(rec_->windowExists);
  EXPECT_FALSE(Window().created);
  EXPECT_EQ(rec_->events, (std::vector<std::string>{"delete-font", "destroy"}));
  // The exit handler found no window: the title stays.
  EXPECT_NE(rec_->title, "Programa terminado");
  // The console no longer handles the window's messages.
  console::ConsoleWindowProc(Msg(platform::kMsgChar, 'c'));
  EXPECT_EQ(console::QueuedKeyCount(), 0);
  EXPECT_EQ(rec_->defaultHandled.size(), 1u);
}

// The screen buffer outlives the window: the text written before the close reads back, and the
// rest of row 1 is still blank.
TEST_F(ConsoleWindowTest, TheScreenCanStillBeReadAfterTheWindowIsClosed) {
  Open();
  console::WriteChars("fim\r\nok");
  EXPECT_EQ(ExitCodeOf([] { console::CloseConsole(); }), 0);
  EXPECT_EQ(RowStart(1, 4), "fim ");
  EXPECT_EQ(RowStart(2, 2), "ok");
}

// The first GetKey, with nothing set to arrive, ends the program with code 0; a later GetKey must
// open a window again and read its key.
TEST_F(ConsoleWindowTest, AWindowOpenedAfterACloseHandlesMessagesAgain) {
  Open();
  EXPECT_EQ(ExitCodeOf([] { console::GetKey(); }), 0);
  rec_->arriveOnWait = {Msg(platform::kMsgChar, 'r')};
  EXPECT_EQ(console::GetKey(), 'r');
  EXPECT_TRUE(rec_->windowExists);
}

TEST_F(ConsoleWindowTest, CloseWhileWaitingForAKeyExitsWithZero) {
  Open();
  EXPECT_EQ(ExitCodeOf([] { console::GetKey(); }), 0);
  // One wait means the close ends the program at once instead of waiting again.
  EXPECT_EQ(rec_->waits, 1);
}

// A posted quit aborts with 255 and runs the exit handler. The handler retitles the window,
// enables its close and turns break off. After it, the console detaches from the window's
// messages. A second call of the handler must change nothing, which the cleared title shows.
TEST_F(ConsoleWindowTest, QuitMessageAbortsWith255AndRunsTheExitHandler) {
  Open();
  console::ConsoleWindowProc(Msg(platform::kMsgFocusGained));
  rec_->PostQuit(0);
  EXPECT_EQ(ExitCodeOf([] { console::KeyWaiting(); }), 255);
  EXPECT_EQ(rec_->title, "Programa terminado");
  EXPECT_EQ(rec_->events, (std::vector<std::string>{"enable-close"}));
  EXPECT_FALSE(Window().breakEnabled);
  // Detached: keys now get the default handling only.
  console::ConsoleWindowProc(Msg(platform::kMsgChar, 'x'));
  EXPECT_EQ(console::QueuedKeyCount(), 0);
  // The exit chain runs the handler once.
  rec_->title.clear();
  console::detail::ConsoleExitHandler();
  EXPECT_TRUE(rec_->title.empty());
}

TEST_F(ConsoleWindowTest, QuitWhileWaitingHidesTheCaret) {
  Open();
  console::ConsoleWindowProc(Msg(platform::kMsgFocusGained));
  Message quit = Msg(platform::kMsgQuit);
  quit.toThread = true;
  rec_->arriveOnWait = {quit};
  EXPECT_EQ(ExitCodeOf([] { console::GetKey(); }), 255);
  // The caret shown for the wait is destroyed before the exit handler enables the close.
  EXPECT_EQ(rec_->events, (std::vector<std::string>{"caret 8x2", "caret-at 0,12", "caret-show", "caret-destroy",
                                                    "enable-close"}));
}

TEST_F(ConsoleWindowTest, CtrlBreakAbortsWhileBreakIsEnabled) {
  Open();
  rec_->keysDown = {platform::kVkControl};
  // With Control held, the cancel key ends the program with 255 while break is enabled, which it
  // is after Open.
  EXPECT_EQ(ExitCodeOf([] { console::ConsoleWindowProc(Msg(platform::kMsgKeyDown, platform::kVkCancel)); }), 255);
}

// With no argument, shutting down runs the exit handler. With true, the handler is skipped: the
// title is unchanged and the close is not enabled. The console must be started and opened again in
// between because the first shutdown stopped it.
TEST_F(ConsoleWindowTest, ShutDownRunsTheExitHandlerUnlessOnARunTimeError) {
  const auto closeEnabled = [this] { return std::count(rec_->events.begin(), rec_->events.end(), "enable-close"); };
  Open();
  app::ShutDownModules();
  EXPECT_EQ(rec_->title, "Programa terminado");
  EXPECT_EQ(closeEnabled(), 1);

  app::StartModules(app::Module::kConsole);
  Open();
  rec_->events.clear();
  const std::string title = rec_->title;
  app::ShutDownModules(true);
  EXPECT_EQ(rec_->title, title);
  EXPECT_EQ(closeEnabled(), 0);
}

// Destroying the window clears the created flag, puts the cursor back to column 1 and blanks the
// buffer. It also posts a quit, which the next message pump turns into exit code 255.
TEST_F(ConsoleWindowTest, DestroyReleasesTheBuffersAndPostsQuit) {
  Open();
  console::WriteChars("abc");
  console::detail::HandleDestroy();
  EXPECT_FALSE(Window().created);
  EXPECT_EQ(console::CursorColumn(), 1);
  EXPECT_EQ(console::ScreenCharAt(1, 1), ' ');
  EXPECT_EQ(ExitCodeOf([] { console::PumpMessages(); }), 255);
}

}  // namespace
}  // namespace console_test
