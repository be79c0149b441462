// The Windows backend under the system (wine here): messages posted from
// other threads, the window's key messages as the program's key codes, the
// wave device's done notices, the clipboard, the registry, the Windows folder,
// run-time libraries and the clock.
#include <gtest/gtest.h>


#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/drive_c.h"
#include "platform/process.h"
#include "platform/profile_files.h"
#include "platform/win32/native_messages.h"
#include "platform/win32/system_headers.h"
#include "platform/win32/win32_backend.h"

namespace platform::win32 {
namespace {

class Win32Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDriveCRoot("");
    Install();
  }
  void TearDown() override { InstallBackend(nullptr); }

  // The next message, waiting for it (the wait has no time limit of its own:
  // the test run's limit ends a test that hangs).
  static Message Next() {
    Message m;
    while (!PeekMessage(m)) WaitMessage();
    return m;
  }

  // Creates the console window, or skips the test when there is no display.
  static HWND Window() {
    try {
      CreateConsoleWindow("Tembrika teste", 640, 400, false);
    } catch (const ProcessExit&) {
      return nullptr;
    }
    return ::FindWindowW(L"TembrikaConsole", nullptr);
  }

  // The program's messages now queued, paints and focus changes left out.
  static std::vector<Message> Drain() {
    std::vector<Message> got;
    Message m;
    while (PeekMessage(m)) {
      if (m.id != kMsgPaint && m.id != kMsgFocusGained && m.id != kMsgFocusLost) got.push_back(m);
    }
    return got;
  }
};

TEST(NativeMessages, ProgramNumbersTravelAndComeBack) {
  EXPECT_EQ(NativeMessageOf(kMsgSpeechStopped), 1123u);
  EXPECT_EQ(NativeMessageOf(kMsgEngineWake), 2980u);
  const std::uint32_t ids[] = {kMsgClose, kMsgQuit, kMsgWaveDone, kMsgSpeechStopped, kMsgEngineWake, 5000};
  for (std::uint32_t id : ids) {
    std::uint32_t back = 0;
    ASSERT_TRUE(ProgramMessageOf(NativeMessageOf(id), back)) << id;
    EXPECT_EQ(back, id);
  }
  std::uint32_t ignored = 0;
  EXPECT_FALSE(ProgramMessageOf(WM_TIMER, ignored));
}

TEST(NativeMessages, ArgumentsAreQuotedForTheRunTimeLibrary) {
  const struct {
    const wchar_t* argument;
    const wchar_t* quoted;
  } cases[] = {
      {L"simples", L"simples"},
      {L"", L"\"\""},
      {L"com espaço", L"\"com espaço\""},
      {L"c:\\pasta com espaço\\", L"\"c:\\pasta com espaço\\\\\""},
      {L"diz \"oi\"", L"\"diz \\\"oi\\\"\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},
      {L"x & del *.* | y", L"\"x & del *.* | y\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteArgument(c.argument), c.quoted);
}

TEST(NativeMessages, TextsConvertBetweenCp1252AndUtf16) {
  EXPECT_EQ(WideOfCp1252("a\xE7\xE3o \x80"), L"a\u00E7\u00E3o \u20AC");
  EXPECT_EQ(Cp1252OfWide(L"a\u00E7\u00E3o \u20AC \u4E2D \U0001F600"), "a\xE7\xE3o \x80 ? ?");
  EXPECT_EQ(WideOfUtf8("a\xC3\xA7\xC3\xA3o \xF0\x9F\x98\x80"), L"a\u00E7\u00E3o \U0001F600");
}

TEST_F(Win32Backend, MessagesPostedFromOtherThreadsWakeTheWait) {
  std::thread poster([] {
    PostMessage(kMsgSpeechStopped, 7, 8);
    PostMessage(kMsgEngineWake, 9, 10);
  });
  poster.join();
  Message first = Next();
  EXPECT_EQ(first.id, 1123u);
  EXPECT_EQ(first.a, 7u);
  EXPECT_EQ(first.b, 8u);
  EXPECT_FALSE(first.toThread);
  Message second = Next();
  EXPECT_EQ(second.id, 2980u);
  EXPECT_EQ(second.a, 9u);
  EXPECT_EQ(second.b, 10u);
}

TEST_F(Win32Backend, TheQuitGoesToTheThreadAndTheWindowFilterLeavesIt) {
  PostQuit(4);
  PostMessage(kMsgEngineWake);
  Message m;
  ASSERT_TRUE(PeekMessage(m, PeekFilter::ConsoleWindowOnly));
  EXPECT_EQ(m.id, kMsgEngineWake);
  EXPECT_FALSE(PeekMessage(m, PeekFilter::ConsoleWindowOnly));
  ASSERT_TRUE(PeekMessage(m, PeekFilter::AnyMessage));
  EXPECT_EQ(m.id, kMsgQuit);
  EXPECT_TRUE(m.toThread);
  EXPECT_EQ(m.a, 4u);
}

TEST_F(Win32Backend, EachWaveBlockComesBackOnceInOrder) {
  ASSERT_EQ(WaveOpen(WaveFormat{11025, 8, 1}), kWaveOk);
  EXPECT_EQ(WaveOpen(WaveFormat{11025, 8, 1}), kWaveAllocated);
  std::vector<std::uint8_t> samples(1103, 128);  // 0.1 s each
  WaveBlock first{samples.data(), static_cast<std::uint32_t>(samples.size()), 1, 0};
  WaveBlock second{samples.data(), static_cast<std::uint32_t>(samples.size()), 2, 0};
  ASSERT_EQ(WavePrepare(&first), kWaveOk);
  ASSERT_EQ(WavePrepare(&second), kWaveOk);
  ASSERT_EQ(WaveWrite(&first), kWaveOk);
  ASSERT_EQ(WaveWrite(&second), kWaveOk);
  EXPECT_EQ(WaveUnprepare(&first), kWaveStillPlaying);
  std::vector<WaveBlock*> done;
  while (done.size() < 2) {
    Message m = Next();
    if (m.id == kMsgWaveDone) done.push_back(reinterpret_cast<WaveBlock*>(m.b));
  }
  EXPECT_EQ(done, (std::vector<WaveBlock*>{&first, &second}));
  EXPECT_EQ(WaveUnprepare(&first), kWaveOk);
  EXPECT_EQ(WaveUnprepare(&second), kWaveOk);
  WaveClose();
  EXPECT_FALSE(WaveIsOpen());
  EXPECT_EQ(WaveOpen(WaveFormat{11025, 12, 1}), kWaveBadFormat);
}

TEST_F(Win32Backend, AResetReturnsEveryQueuedBlockAndACloseNone) {
  ASSERT_EQ(WaveOpen(WaveFormat{11025, 8, 1}), kWaveOk);
  std::vector<std::uint8_t> samples(11025 * 5, 128);  // 5 s: still playing at the reset
  WaveBlock block{samples.data(), static_cast<std::uint32_t>(samples.size()), 0, 0};
  ASSERT_EQ(WavePrepare(&block), kWaveOk);
  ASSERT_EQ(WaveWrite(&block), kWaveOk);
  WaveReset();
  int doneNotices = 0;
  Message m;
  ::Sleep(200);
  while (PeekMessage(m)) doneNotices += m.id == kMsgWaveDone && m.b == reinterpret_cast<std::uintptr_t>(&block);
  EXPECT_EQ(doneNotices, 1);
  // Written again and closed while it plays: no notice, and it may be unprepared after.
  ASSERT_EQ(WaveWrite(&block), kWaveOk);
  WaveClose();
  ::Sleep(200);
  doneNotices = 0;
  while (PeekMessage(m)) doneNotices += m.id == kMsgWaveDone;
  EXPECT_EQ(doneNotices, 0);
  EXPECT_EQ(WaveUnprepare(&block), kWaveOk);
}

// On a real device each block's last part plays from a copy after the block
// has come back, and a closed device waits, idle, for the next sound: blocks
// shorter than two such parts, of exactly two and longer ones still come back
// once each and in order, through reopenings in the same format (the idle
// device) and in another one (the idle device ends once its copies have
// played), and the backend ends without waiting for ever.
TEST_F(Win32Backend, BlocksOfEveryLengthComeBackThroughReopeningsInEitherFormat) {
  if (::waveOutGetNumDevs() == 0) GTEST_SKIP() << "no sound device";
  const WaveFormat formats[] = {{11025, 8, 1}, {11025, 8, 1}, {22050, 16, 1}, {11025, 8, 1}};
  for (const WaveFormat& format : formats) {
    const std::uint32_t frame = static_cast<std::uint32_t>(format.bits / 8 * format.channels);
    const std::uint32_t tail = static_cast<std::uint32_t>(format.rate) * 80 / 1000 * frame;
    std::vector<std::uint8_t> samples(4 * tail, format.bits == 8 ? 128 : 0);
    std::vector<WaveBlock> blocks;
    for (const std::uint32_t length : {256 * frame, 2 * tail, 4 * tail}) {
      blocks.push_back(WaveBlock{samples.data(), length, blocks.size(), 0});
    }
    ASSERT_EQ(WaveOpen(format), kWaveOk);
    for (WaveBlock& block : blocks) ASSERT_EQ(WavePrepare(&block), kWaveOk);
    for (WaveBlock& block : blocks) ASSERT_EQ(WaveWrite(&block), kWaveOk);
    std::vector<std::uintptr_t> done;
    while (done.size() < blocks.size()) {
      const Message m = Next();
      if (m.id == kMsgWaveDone) done.push_back(reinterpret_cast<WaveBlock*>(m.b)->user);
    }
    EXPECT_EQ(done, (std::vector<std::uintptr_t>{0, 1, 2})) << format.rate << " Hz, " << format.bits << " bits";
    for (WaveBlock& block : blocks) EXPECT_EQ(WaveUnprepare(&block), kWaveOk);
    WaveClose();
    EXPECT_FALSE(WaveIsOpen());
  }
}

TEST_F(Win32Backend, KeysArriveAsTheProgramsKeyCodes) {
  HWND window = Window();
  if (window == nullptr) GTEST_SKIP() << "no display for the console window";
  Drain();
  const struct {
    UINT message;
    WPARAM wParam;
    std::uint32_t id;
    std::uintptr_t a;
  } cases[] = {
      {WM_KEYDOWN, VK_F7, kMsgKeyDown, 118},        {WM_KEYUP, VK_F7, kMsgKeyUp, 118},
      {WM_SYSKEYDOWN, VK_F4, kMsgSysKeyDown, 115},  {WM_SYSKEYUP, VK_MENU, kMsgSysKeyUp, 18},
      {WM_KEYDOWN, VK_DELETE, kMsgKeyDown, 46},           {WM_CHAR, 0xE7, kMsgChar, 0xE7},
      {WM_CHAR, 0x20AC, kMsgChar, 0x80},            {WM_CHAR, 13, kMsgChar, 13},
      {WM_CHAR, 0x4E2D, kMsgChar, '?'},             {1123, 5, kMsgSpeechStopped, 5},
  };
  for (const auto& c : cases) {
    ::PostMessageW(window, c.message, c.wParam, 0);
    std::vector<Message> got = Drain();
    ASSERT_EQ(got.size(), 1u) << c.message << " " << c.wParam;
    EXPECT_EQ(got[0].id, c.id);
    EXPECT_EQ(got[0].a, c.a);
  }
  // Alt with a letter types nothing.
  ::PostMessageW(window, WM_SYSCHAR, 'a', 0);
  EXPECT_TRUE(Drain().empty());
  // Alt+F4 and the window's close both ask the program to close.
  Message altF4;
  altF4.id = kMsgSysKeyDown;
  altF4.a = kVkF4;
  DefaultHandling(altF4);
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  std::vector<Message> closes = Drain();
  ASSERT_EQ(closes.size(), 2u);
  EXPECT_EQ(closes[0].id, kMsgClose);
  EXPECT_EQ(closes[1].id, kMsgClose);
  Message close;
  close.id = kMsgClose;
  DefaultHandling(close);
  EXPECT_FALSE(ConsoleWindowExists());
  EXPECT_EQ(::FindWindowW(L"TembrikaConsole", nullptr), nullptr);
}

TEST_F(Win32Backend, PaintsComeWhenNothingElseWaitsAndTheImageKeepsTheCells) {
  HWND window = Window();
  if (window == nullptr) GTEST_SKIP() << "no display for the console window";
  Drain();
  ASSERT_TRUE(CreateConsoleFont(FontSpec{"Courier New", 0, 16, 0}));
  const FontMetrics font = ConsoleFontMetrics();
  EXPECT_GT(font.averageWidth, 0);
  EXPECT_GT(font.height, 0);
  Invalidate(Rect{0, 0, 10, 10}, false);
  Invalidate(Rect{20, 20, 30, 30}, false);
  PostMessage(kMsgEngineWake);
  ::Sleep(20);
  Message m = Next();
  EXPECT_EQ(m.id, kMsgEngineWake);  // the posted message before the paint
  do m = Next(); while (m.id == kMsgFocusGained || m.id == kMsgFocusLost);
  ASSERT_EQ(m.id, kMsgPaint);
  EXPECT_EQ(m.rect.left, 0);
  EXPECT_EQ(m.rect.bottom, 30);
  // A cell drawn white on blue shows on the window once the system repaints it.
  FillRect(Rect{0, 0, 640, 400}, Rgb{0, 0, 0});
  DrawTextRun(0, 0, "\xDB\xDB", Rgb{255, 255, 255}, Rgb{0, 0, 255});
  ::UpdateWindow(window);
  HDC dc = ::GetDC(window);
  const COLORREF background = ::GetPixel(dc, 2 * font.averageWidth - 1, 0);
  const COLORREF outside = ::GetPixel(dc, 2 * font.averageWidth + 2, 2);
  ::ReleaseDC(window, dc);
  EXPECT_TRUE(background == RGB(255, 255, 255) || background == RGB(0, 0, 255)) << std::hex << background;
  EXPECT_EQ(outside, RGB(0, 0, 0));
  DeleteConsoleFont();
  DestroyConsoleWindow();
}

TEST_F(Win32Backend, ClipboardKeepsCp1252Text) {
  HWND window = Window();
  if (window == nullptr) GTEST_SKIP() << "no display for the clipboard";
  ASSERT_TRUE(SetClipboardText("a\xE7\xE3o \x80 10%"));
  std::string text;
  ASSERT_EQ(GetClipboardText(text), ClipboardRead::Text);
  EXPECT_EQ(text, "a\xE7\xE3o \x80 10%");
  DestroyConsoleWindow();
}

TEST_F(Win32Backend, DriveCIsTheMachinesWithItsWindowsFolderAndRegistry) {
  EXPECT_EQ(DriveCRoot(), "C:/");
  const std::string windows = WindowsFolder();
  EXPECT_TRUE(FolderExists(windows)) << windows;
  EXPECT_TRUE(FileExists(windows + "\\system32\\kernel32.dll") || FileExists(windows + "\\System32\\kernel32.dll"));
  const std::optional<std::string> version =
      ReadRegistryString("HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion");
  ASSERT_TRUE(version.has_value());
  EXPECT_FALSE(version->empty());
  EXPECT_EQ(ReadRegistryString("HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "NoSuchValue"), std::nullopt);
  EXPECT_EQ(ReadRegistryString("HKEY_LOCAL_MACHINE\\SOFTWARE\\NoSuchKey\\", "x"), std::nullopt);
  // A drive C of our own keeps its registry file.
  SetDriveCRoot(TEMBRIKA_TEST_DRIVE_C);
  EXPECT_EQ(WindowsFolder(), "c:\\windows");
  EXPECT_TRUE(FileExists(WindowsFolder() + "\\TALIRA.INI"));
  SetDriveCRoot("");
}

TEST_F(Win32Backend, LibrariesLoadAndNativePathsStayAsTheyAre) {
  void* kernel = LoadSharedLibrary("kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  EXPECT_NE(FindSymbol(kernel, "GetTickCount"), nullptr);
  EXPECT_EQ(FindSymbol(kernel, "NoSuchEntryPoint"), nullptr);
  FreeSharedLibrary(kernel);
  EXPECT_EQ(LoadSharedLibrary("c:\\no\\such.dll"), nullptr);
  EXPECT_EQ(NativePath("d:\\Dados\\x.txt"), "d:/Dados/x.txt");
  EXPECT_EQ(NativePath("\\\\servidor\\pasta\\x.txt"), "//servidor/pasta/x.txt");
  EXPECT_EQ(NativePath("c:\\quiral\\x.wav"), "C:/quiral/x.wav");
}

TEST_F(Win32Backend, TheClockIsTheLocalTime) {
  const LocalTime now = Now();
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  ::localtime_s(&local, &seconds);
  EXPECT_EQ(now.year, local.tm_year + 1900);
  EXPECT_EQ(now.month, local.tm_mon + 1);
  EXPECT_EQ(now.dayOfWeek, local.tm_wday);
  EXPECT_LT(std::abs((now.hour * 60 + now.minute) - (local.tm_hour * 60 + local.tm_min)), 2);
  EXPECT_GE(now.millisecond, 0);
  EXPECT_LT(now.millisecond, 1000);
}

}  // namespace
}  // namespace platform::win32
