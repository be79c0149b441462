// The simulator backend: delivery of scripted keys, the wave device in
// virtual time, the virtual clock, limits, window bookkeeping and the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/drive_c.h"
#include "platform/headless/headless.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/trace.h"
#include "temp_folder.h"

namespace platform::headless {
namespace {

// Each test installs a fresh simulator through Start and reaches it both through the free platform
// functions and through backend_. data_ and blocks_ keep every queued buffer and WaveBlock alive
// until the test ends, because the device holds raw pointers to them.
class HeadlessTest : public ::testing::Test {
 protected:
  // Forces collectSamples on, so every test can check CollectedSamples whatever options it passes.
  // The installed backend is also kept in backend_ so that LogHas can read its log.
  HeadlessBackend& Start(Options options = {}) {
    options.collectSamples = true;
    backend_ = &Install(options);
    return *backend_;
  }

  // Takes every queued message.
  std::vector<Message> Drain() {
    std::vector<Message> out;
    Message msg;
    while (PeekMessage(msg)) out.push_back(msg);
    return out;
  }

  // Opens the device and queues one block of `bytes` bytes.
  WaveBlock* Play(std::size_t bytes, WaveFormat format = {}, std::uint8_t value = 200) {
    // The device is opened only once. Later calls queue onto it, because a second WaveOpen on an
    // open device returns kWaveAllocated.
    if (!WaveIsOpen()) {
      EXPECT_EQ(WaveOpen(format), kWaveOk);
    }
    // The bytes stay in data_ after the call, so block->data points at live memory for as long as
    // the device may read it.
    data_.push_back(std::vector<std::uint8_t>(bytes, value));
    // Heap-allocating each block keeps its address fixed, so tests can compare a WaveDone
    // message's b field against the returned pointer.
    blocks_.push_back(std::make_unique<WaveBlock>());
    WaveBlock* block = blocks_.back().get();
    block->data = data_.back().data();
    block->length = static_cast<std::uint32_t>(bytes);
    EXPECT_EQ(WavePrepare(block), kWaveOk);
    EXPECT_EQ(WaveWrite(block), kWaveOk);
    return block;
  }

  // Matches whole lines only: LogHas("cut") is true only for a line that is exactly "cut".
  bool LogHas(const std::string& line) const {
    for (const std::string& l : backend_->LogLines()) {
      if (l == line) return true;
    }
    return false;
  }

  HeadlessBackend* backend_ = nullptr;
  std::vector<std::vector<std::uint8_t>> data_;
  std::vector<std::unique_ptr<WaveBlock>> blocks_;
};

// Reduces messages to their ids, so a test can compare order and count without the parameters.
std::vector<std::uint32_t> Ids(const std::vector<Message>& messages) {
  std::vector<std::uint32_t> ids;
  for (const Message& m : messages) ids.push_back(m.id);
  return ids;
}

TEST_F(HeadlessTest, PlainKeyWaitsForTheSoundToEnd) {
  Options options;
  options.keyScript = "a";
  HeadlessBackend& sim = Start(options);
  // At the default format, 11025 bytes last one second. The play log line in the drive C test
  // shows that format as 11025 Hz, 8-bit, mono.
  WaveBlock* block = Play(11025);  // one second
  // A plain key is held back while sound plays. This wait therefore returns when the block ends,
  // at 1000 ms, with WaveDone and not the key.
  WaitMessage(WaitReason::Key);
  EXPECT_EQ(sim.VirtualMillis(), 1000u);
  std::vector<Message> messages = Drain();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, kMsgWaveDone);
  // The done message carries the finished block's address in b.
  EXPECT_EQ(messages[0].b, reinterpret_cast<std::uintptr_t>(block));
  EXPECT_EQ(WaveUnprepare(block), kWaveOk);
  // A key is logged only when it is delivered, so nothing is logged yet.
  EXPECT_TRUE(sim.LogLines().empty());

  // With nothing playing, the next wait delivers the scripted key as three messages.
  WaitMessage(WaitReason::Key);
  EXPECT_EQ(Ids(Drain()), (std::vector<std::uint32_t>{kMsgKeyDown, kMsgChar, kMsgKeyUp}));
  EXPECT_TRUE(LogHas("key\ta"));
  EXPECT_FALSE(LogHas("cut"));
  // The whole second played, so all 11025 samples were collected.
  EXPECT_EQ(sim.CollectedSamples().size(), 11025u);
}

TEST_F(HeadlessTest, UrgentKeyArrivesAtTheNextWaitOfAnyKindAndCutsTheSound) {
  Options options;
  options.keyScript = "!x b";
  HeadlessBackend& sim = Start(options);
  Play(11025);
  Sleep(100);  // the urgent key comes at once, then the sleep passes
  EXPECT_EQ(sim.VirtualMillis(), 100u);
  EXPECT_TRUE(LogHas("key\t!x"));
  EXPECT_EQ(Ids(Drain()), (std::vector<std::uint32_t>{kMsgKeyDown, kMsgChar, kMsgKeyUp}));
  // Delivering the urgent key leaves the block queued; the cut is logged only by the WaveReset
  // below.
  EXPECT_EQ(sim.QueuedWaveBlocks(), 1);

  WaveReset();
  EXPECT_TRUE(LogHas("cut"));
  EXPECT_EQ(sim.QueuedWaveBlocks(), 0);
  EXPECT_EQ(Ids(Drain()), (std::vector<std::uint32_t>{kMsgWaveDone}));
  EXPECT_EQ(sim.CollectedSamples().size(), 1102u);  // only the tenth of a second that played
  WaveClose();

  // The plain key is not delivered while something plays; with nothing playing it is.
  Play(1103);
  WaitMessage(WaitReason::Key);
  EXPECT_EQ(Ids(Drain()), (std::vector<std::uint32_t>{kMsgWaveDone}));
  EXPECT_EQ(sim.VirtualMillis(), 200u);
  WaitMessage(WaitReason::Key);
  EXPECT_TRUE(LogHas("key\tb"));
}

TEST_F(HeadlessTest, EndOfScriptClosesTheWindowAndAnIdleWaitTakesTheNextKey) {
  Options options;
  options.keyScript = "+90s q";
  HeadlessBackend& sim = Start(options);
  // A wait for anything with nothing that could wake the program: the next key comes.
  WaitMessage(WaitReason::Anything);
  EXPECT_EQ(sim.VirtualMillis(), 90'000u);
  EXPECT_EQ(Ids(Drain()), (std::vector<std::uint32_t>{kMsgKeyDown, kMsgChar, kMsgKeyUp}));
  // Once the script is used up, the next key wait gets kMsgClose instead of a key.
  WaitMessage(WaitReason::Key);
  EXPECT_EQ(Ids(Drain()), (std::vector<std::uint32_t>{kMsgClose}));
  EXPECT_EQ(sim.PendingScriptItems(), 0u);
}

TEST_F(HeadlessTest, WaitReturnsAtOnceWhileAMessageIsQueued) {
  Options options;
  options.keyScript = "a";
  HeadlessBackend& sim = Start(options);
  PostMessage(kMsgSpeechStopped);
  // The wait returns because a message is already queued, so the script item "a" is not consumed.
  WaitMessage(WaitReason::Key);
  EXPECT_EQ(sim.PendingScriptItems(), 1u);
  EXPECT_EQ(Ids(Drain()), (std::vector<std::uint32_t>{kMsgSpeechStopped}));
}

TEST_F(HeadlessTest, BlocksPlayOneAfterAnotherForTheirLength) {
  HeadlessBackend& sim = Start();
  // 22050 Hz × 2 bytes × 2 channels is 88200 bytes per second. The first block therefore lasts 1 s
  // and the second 0.5 s.
  WaveFormat stereo16{22050, 16, 2};
  WaveBlock* first = Play(88200, stereo16);   // 1 s
  WaveBlock* second = Play(44100, stereo16);  // 0.5 s
  // A block still queued on the device cannot be unprepared.
  EXPECT_EQ(WaveUnprepare(first), kWaveStillPlaying);
  Sleep(999);
  EXPECT_TRUE(Drain().empty());
  // At 999 ms nothing is done; the wait moves the clock 1 ms to the end of the first block.
  WaitMessage();
  EXPECT_EQ(sim.VirtualMillis(), 1000u);
  std::vector<Message> done = Drain();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].b, reinterpret_cast<std::uintptr_t>(first));
  WaitMessage();
  EXPECT_EQ(sim.VirtualMillis(), 1500u);
  done = Drain();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].b, reinterpret_cast<std::uintptr_t>(second));
  EXPECT_FALSE(LogHas("cut"));
  // 1.5 s at 11025 Hz, 16-bit value 200|200<<8 -> high byte made unsigned.
  ASSERT_EQ(sim.CollectedSamples().size(), 16537u);
  // Byte 200 read as a signed 8-bit high byte is -56; plus 128 it gives 72.
  EXPECT_EQ(sim.CollectedSamples()[0], static_cast<std::uint8_t>(static_cast<std::int8_t>(200) + 128));

  // Each written block is kept with its bytes and format. Taking them empties the list, as the
  // check two lines down shows.
  std::vector<HeadlessBackend::WrittenBlock> written = sim.TakeWrittenBlocks();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1].bytes.size(), 44100u);
  EXPECT_EQ(written[1].format.rate, 22050);
  EXPECT_TRUE(sim.TakeWrittenBlocks().empty());

  // A block queued after a pause starts when it is written.
  Sleep(500);
  WaveClose();
  Play(11025);
  WaitMessage();
  EXPECT_EQ(sim.VirtualMillis(), 3000u);
}

TEST_F(HeadlessTest, ResetReturnsEveryBlockAtOnce) {
  HeadlessBackend& sim = Start();
  Play(11025);
  Play(11025);
  Play(11025);
  // Reset returns all three blocks without advancing the clock, so none of their samples were
  // collected.
  WaveReset();
  EXPECT_EQ(sim.VirtualMillis(), 0u);
  EXPECT_EQ(Ids(Drain()), (std::vector<std::uint32_t>{kMsgWaveDone, kMsgWaveDone, kMsgWaveDone}));
  EXPECT_TRUE(LogHas("cut"));
  EXPECT_TRUE(sim.CollectedSamples().empty());
  // The log is cleared so that the next reset is checked on its own.
  sim.ClearLog();
  WaveReset();  // nothing queued: nothing cut
  EXPECT_TRUE(sim.LogLines().empty());

  // Closing with blocks queued stops them without reporting them; they can be unprepared.
  WaveBlock* block = Play(11025);
  Sleep(500);
  WaveClose();
  EXPECT_FALSE(WaveIsOpen());
  EXPECT_EQ(sim.LogLines(), std::vector<std::string>{"cut"});
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(WaveUnprepare(block), kWaveOk);
  // 500 ms at 11025 Hz is 5512.5 samples, truncated to 5512.
  EXPECT_EQ(sim.CollectedSamples().size(), 5512u);
  WaitMessage();  // nothing plays any more: the window is closed, the script being empty
  EXPECT_EQ(sim.VirtualMillis(), 500u);
}

TEST_F(HeadlessTest, DeviceFailuresForTests) {
  HeadlessBackend& sim = Start();
  sim.SetWaveDeviceAvailable(false);
  // With the device marked unavailable, open fails with kWaveBadDevice.
  EXPECT_EQ(WaveOpen({}), kWaveBadDevice);
  sim.SetWaveDeviceAvailable(true);
  // The next two opens fail with the given code; the third succeeds.
  sim.FailNextWaveOpen(kWaveAllocated, 2);
  EXPECT_EQ(WaveOpen({}), kWaveAllocated);
  EXPECT_EQ(WaveOpen({}), kWaveAllocated);
  EXPECT_EQ(WaveOpen({}), kWaveOk);
  EXPECT_EQ(WaveOpen({}), kWaveAllocated);  // one device
  WaveClose();
  // A 12-bit format is refused as a bad format.
  EXPECT_EQ(WaveOpen(WaveFormat{11025, 12, 1}), kWaveBadFormat);
  // Play reopens the device with the default format, since it was closed above.
  WaveBlock* block = Play(300);
  WaitMessage();
  Drain();
  // The injected failure applies to one call only, so the retry succeeds.
  sim.FailNextUnprepare(kWaveNoMemory);
  EXPECT_EQ(WaveUnprepare(block), kWaveNoMemory);
  EXPECT_EQ(WaveUnprepare(block), kWaveOk);
  sim.FailNextPrepare(kWaveNoMemory);
  EXPECT_EQ(WavePrepare(block), kWaveNoMemory);
  // After a failed prepare the block counts as unprepared, and writing it is refused.
  EXPECT_NE(WaveWrite(block), kWaveOk);  // not prepared
}

TEST_F(HeadlessTest, VirtualClockMovesWithVirtualTime) {
  Options options;
  // ".50" is read as 500 ms, so the start time is half a second before midnight.
  ASSERT_TRUE(ParseClock("2024-05-20T23:59:59.50", options.clock));
  options.keyScript = "@2024-02-28T12:00:00 +1d +2h a";
  Start(options);
  // 23:59:59.500 plus 600 ms gives 00:00:00.100 on 21 May. With Monday counted as 1, that day is a
  // Tuesday (2).
  Sleep(600);
  LocalTime t = Now();
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 5);
  EXPECT_EQ(t.day, 21);
  EXPECT_EQ(t.dayOfWeek, 2);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.millisecond, 100);
  // Running the script sets the clock to 28 Feb 12:00 and then adds 26 hours. Because 2024 is a
  // leap year, that lands on 29 Feb at 14:00, a Thursday (4).
  WaitMessage(WaitReason::Key);
  t = Now();
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.dayOfWeek, 4);
  EXPECT_EQ(t.hour, 14);
  // VirtualMillis counts only time that passed, so setting the clock adds nothing: 600 ms plus 26
  // hours.
  EXPECT_EQ(backend_->VirtualMillis(), 600u + 26 * 3'600'000u);
}

TEST_F(HeadlessTest, VirtualTimeLimitEndsTheRunWith124) {
  Options options;
  options.virtualHoursLimit = 1;
  HeadlessBackend& sim = Start(options);
  Play(11025);
  try {
    // The first sleep would overshoot the one-hour limit. The run ends with ProcessExit code 124,
    // and the clock is held at exactly 3,600,000 ms.
    for (int i = 0; i < 10; ++i) Sleep(1'000'000);
    FAIL() << "no timeout";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 124);
  }
  EXPECT_TRUE(sim.TimedOut());
  EXPECT_EQ(sim.LogLines().back(), "timeout");
  EXPECT_EQ(sim.VirtualMillis(), 3'600'000u);
  // The shut-down that follows does not hang on a wait.
  Play(11025);
  // After the timeout this key wait still returns with a message instead of blocking.
  WaitMessage(WaitReason::Key);
  EXPECT_FALSE(Drain().empty());
}

TEST_F(HeadlessTest, StepLimitEndsALoopThatNeverWaitsForTime) {
  Options options;
  options.stepLimit = 1000;
  HeadlessBackend& sim = Start(options);
  int steps = 0;
  try {
    Message msg;
    // Every wait returns at once because a message is posted before it, so virtual time never
    // moves. Only the step limit can end the loop.
    for (;;) {
      PostMessage(kMsgEngineWake);
      WaitMessage();
      while (PeekMessage(msg)) {
      }
      ++steps;
    }
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 124);
  }
  EXPECT_TRUE(sim.TimedOut());
  // Checks that the loop ran for a while before the limit stopped it.
  EXPECT_GT(steps, 100);
  EXPECT_TRUE(LogHas("timeout"));
}

TEST_F(HeadlessTest, ModifiersBelongToTheKeyBeingDelivered) {
  Options options;
  options.keyScript = "Ctrl+Alt+F9 x";
  Start(options);
  WaitMessage(WaitReason::Key);
  // The modifiers of Ctrl+Alt+F9 read as held only while that key is the one being delivered.
  EXPECT_TRUE(IsKeyDown(kVkControl));
  EXPECT_TRUE(IsKeyDown(kVkMenu));
  EXPECT_FALSE(IsKeyDown(kVkShift));
  Drain();
  // Delivering x releases them.
  WaitMessage(WaitReason::Key);
  EXPECT_FALSE(IsKeyDown(kVkControl));
  EXPECT_FALSE(IsKeyDown(kVkMenu));
}

TEST_F(HeadlessTest, AltF4DefaultHandlingClosesTheWindow) {
  Options options;
  options.keyScript = "Alt+F4";
  Start(options);
  WaitMessage(WaitReason::Key);
  std::vector<Message> messages = Drain();
  // An Alt combination arrives as system key messages with no character message.
  ASSERT_EQ(Ids(messages), (std::vector<std::uint32_t>{kMsgSysKeyDown, kMsgSysKeyUp}));
  // Default handling of the Alt+F4 system key-down posts kMsgClose.
  DefaultHandling(messages[0]);
  EXPECT_EQ(Ids(Drain()), (std::vector<std::uint32_t>{kMsgClose}));
}

TEST_F(HeadlessTest, WindowBookkeepingAndPaint) {
  HeadlessBackend& sim = Start();
  EXPECT_EQ(WorkArea().right, 1024);
  EXPECT_EQ(WorkArea().bottom, 734);
  sim.SetWorkArea(800, 600);
  EXPECT_EQ(WorkArea().right, 800);
  // A 20-pixel Courier font reports an average width of 8 and an ascent of 15.
  EXPECT_TRUE(CreateConsoleFont(FontSpec{"Courier", 0, 20, 0}));
  EXPECT_EQ(ConsoleFontMetrics().averageWidth, 8);
  EXPECT_EQ(ConsoleFontMetrics().height, 20);
  EXPECT_EQ(ConsoleFontMetrics().ascent, 15);
  FrameMetrics frame = GetFrameMetrics();
  // The sum of the three frame metrics is zero, so the checks below use the client size as given
  // to CreateConsoleWindow.
  EXPECT_EQ(frame.frameWidth + frame.frameHeight + frame.captionHeight, 0);

  CreateConsoleWindow("t", 640, 500, false);
  EXPECT_TRUE(ConsoleWindowExists());
  EXPECT_EQ(sim.ClientWidth(), 640);
  EXPECT_EQ(sim.ClientHeight(), 500);
  Rect r;
  // Taking the invalid rectangle clears it, so the second take finds nothing.
  ASSERT_TRUE(TakeInvalidRect(r));  // a new window needs painting
  EXPECT_FALSE(TakeInvalidRect(r));
  PostQuit(3);
  Invalidate(Rect{10, 20, 30, 40});
  // The union of the two rectangles is {0,20,30,900}. The bottom is then clipped to the 500-pixel
  // client height, which gives the paint rectangle checked below.
  Invalidate(Rect{0, 30, 5, 900});
  Message msg;
  // Focus comes before the paint, and this filter skips the quit message posted to the thread.
  ASSERT_TRUE(PeekMessage(msg, PeekFilter::ConsoleWindowOnly));
  EXPECT_EQ(msg.id, kMsgFocusGained);
  ASSERT_TRUE(PeekMessage(msg, PeekFilter::ConsoleWindowOnly));  // the quit message is the thread's
  EXPECT_EQ(msg.id, kMsgPaint);
  EXPECT_EQ(msg.rect.left, 0);
  EXPECT_EQ(msg.rect.top, 20);
  EXPECT_EQ(msg.rect.right, 30);
  EXPECT_EQ(msg.rect.bottom, 500);
  EXPECT_FALSE(PeekMessage(msg, PeekFilter::ConsoleWindowOnly));
  ASSERT_TRUE(PeekMessage(msg));
  EXPECT_EQ(msg.id, kMsgQuit);
  EXPECT_TRUE(msg.toThread);
  EXPECT_EQ(msg.a, 3u);
}

TEST_F(HeadlessTest, TracesToneClipboardAndShellInTheLog) {
  HeadlessBackend& sim = Start();
  // The expected log shows text converted from cp1252 to UTF-8, backslashes doubled, CR, LF and
  // tab written as escapes, and control byte 1 written as \x01.
  TraceWrite("J\xE1 1\\2\r\n\t\x01\x80");
  TraceBuffer(1234, WaveFormat{16000, 16, 1});
  TraceEngine("sapi5", "ol\xE1");
  std::uint8_t tone[60] = {'R', 'I', 'F', 'F', 52, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                           1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 16, 0, 0, 0};
  // Fills the 16 data bytes with eight bytes of 96 followed by eight bytes of 160.
  for (int i = 44; i < 60; ++i) tone[i] = i < 52 ? 96 : 160;
  StartLoopingSound(tone, 400);
  Sleep(200);
  StopLoopingSound();
  // A second stop while no tone plays adds no log line.
  StopLoopingSound();
  EXPECT_TRUE(SetClipboardText("a\xE7\xE3o"));
  std::string text;
  EXPECT_EQ(GetClipboardText(text), ClipboardRead::Text);
  EXPECT_EQ(text, "a\xE7\xE3o");
  // Only the target and the arguments are logged; the empty third argument does not appear.
  ShellOpen("http://x", "a b", "");
  EXPECT_EQ(sim.LogLines(), (std::vector<std::string>{
                                "write\tJ\xC3\xA1 1\\\\2\\r\\n\\t\\x01\xE2\x82\xAC",
                                "buffer\t1234\t16000\t16\t1",
                                "engine\tsapi5\tol\xC3\xA1",
                                "tone\t400",
                                "tone-stop",
                                "clipboard\ta\xC3\xA7\xC3\xA3o",
                                "open\thttp://x\ta b",
                            }));
  // 200 ms at 11025 Hz is 2205 samples. Samples 0, 8 and 16 read 96, 160 and 96, so the 16 data
  // bytes repeat.
  EXPECT_EQ(sim.CollectedSamples().size(), 2205u);  // 200 ms of the looping tone
  EXPECT_EQ(sim.CollectedSamples()[0], 96);
  EXPECT_EQ(sim.CollectedSamples()[8], 160);
  EXPECT_EQ(sim.CollectedSamples()[16], 96);

  // With the clipboard forced to Unavailable, writing fails and reading reports Unavailable.
  sim.SetClipboardForTests(ClipboardRead::Unavailable, "");
  EXPECT_FALSE(SetClipboardText("x"));
  EXPECT_EQ(GetClipboardText(text), ClipboardRead::Unavailable);
  sim.SetClipboardForTests(ClipboardRead::NoText, "");
  EXPECT_EQ(GetClipboardText(text), ClipboardRead::NoText);
}

TEST_F(HeadlessTest, PlayAndMissingNameFilesRelativeToDriveC) {
  const std::string root = MakeTempFolder("tembrika-drive-");
  ASSERT_TRUE(std::filesystem::create_directory(root + "/Quiral"));
  { std::ofstream(root + "/Quiral/TbJa.wav") << "x"; }
  SetDriveCRoot(root);
  HeadlessBackend& sim = Start();
  // The Windows-style path is matched to files under the root regardless of case. It is logged
  // with the real names on disk, relative to the root, followed by the byte count and the default
  // format.
  TracePlay("c:\\quiral\\tbja.wav", 100, WaveFormat{});
  // The existing folder takes its real case, Quiral. The parts that do not exist keep the case
  // given in the call.
  TraceMissing("C:\\quiral\\som\\_65.wav");
  // A path outside drive C is logged as an absolute path.
  TraceMissing("/elsewhere/x.wav");
#ifdef _WIN32
  // "/" is the root of the current drive there.
  const std::string elsewhere = std::filesystem::current_path().root_name().string() + "/elsewhere/x.wav";
#else
  const std::string elsewhere = "/elsewhere/x.wav";
#endif
  EXPECT_EQ(sim.LogLines(), (std::vector<std::string>{"play\tQuiral/TbJa.wav\t100\t11025\t8\t1",
                                                      "missing\tQuiral/som/_65.wav", "missing\t" + elsewhere}));
  // Clears the drive C root so that later tests do not map paths into the removed folder.
  SetDriveCRoot("");
  std::filesystem::remove_all(root);
}

TEST_F(HeadlessTest, LogFileAndWavFileAreWritten) {
  const std::string root = MakeTempFolder("tembrika-out-");
  Options options;
  options.logPath = root + "/sim.log";
  options.wavPath = root + "/sim.wav";
  options.keyScript = "a";
  HeadlessBackend& sim = Start(options);
  Play(100, WaveFormat{}, 7);
  WaitMessage(WaitReason::Key);
  Drain();
  WaitMessage(WaitReason::Key);
  sim.Log("exit\t0");
  // Both calls are expected to return an empty string after writing their files.
  EXPECT_EQ(sim.FinishWav(), "");
  EXPECT_EQ(sim.FinishLog(), "");

  std::ifstream log(options.logPath);
  std::string all((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // Only the delivered key and the explicit Log call reach the file; the played block adds no
  // line.
  EXPECT_EQ(all, "key\ta\nexit\t0\n");
  std::ifstream wav(options.wavPath, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
  // A 44-byte header plus 100 bytes of data gives 144 bytes.
  ASSERT_EQ(bytes.size(), 144u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(bytes[4], 136);  // data + 36
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  // The rate is stored little-endian at offset 24, the bits per sample at 34, and the data size at
  // 40.
  EXPECT_EQ(bytes[24] | bytes[25] << 8, 11025);
  EXPECT_EQ(bytes[34], 8);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(bytes[40], 100);
  // An 8-bit sample is written as it was played, so the data starts with the value 7.
  EXPECT_EQ(bytes[44], 7);
  // Every file closed first: some systems keep an open file from being removed.
  log.close();
  wav.close();
  Start();
  std::filesystem::remove_all(root);
}


TEST_F(HeadlessTest, BrailleDisplayLogsEachChangeAndShowsAMessageBoxUntilDismissed) {
  Options options;
  options.brailleCells = 10;
  HeadlessBackend& backend = Start(options);
  BrailleDisplay& display = Braille();
  ASSERT_EQ(display.Cells(), 10);
  // The 9-character text fills 9 of the 10 cells. Cursor index 9 is logged as 10, after the "|".
  display.Show("Sua opcao", 9);
  display.Show("Sua opcao", 9);  // no change: not logged again
  // The text is cut to the 10 cells. Trailing spaces are not logged, and cursor -1 leaves nothing
  // after the "|".
  display.Show("j\xE1...     and more than ten", -1);
  // The box shows its first 10 characters on the display and logs its text with CR and LF escaped.
  // The earlier cells are shown and logged again after it, as the last log line shows.
  ShowMessageBox("Erro no arquivo\r\nprosodia");
  // ShownCells keeps the trailing spaces that the log drops.
  EXPECT_EQ(backend.BrailleForTests().ShownCells(), "j\xE1...     ");
  const std::vector<std::string> want = {"braille\tSua opcao|10", "braille\tj\xC3\xA1...|", "braille\tErro no ar|",
                                         "message\tErro no arquivo\\r\\nprosodia", "braille\tj\xC3\xA1...|"};
  EXPECT_EQ(backend.LogLines(), want);
}

TEST_F(HeadlessTest, NoBrailleDisplayShowsNothing) {
  Options options;
  options.brailleCells = 0;
  HeadlessBackend& backend = Start(options);
  EXPECT_EQ(Braille().Cells(), 0);
  // With zero cells, Show logs nothing, but the message box is still logged.
  Braille().Show("text", 1);
  ShowMessageBox("box");
  EXPECT_EQ(backend.LogLines(), std::vector<std::string>{"message\tbox"});
}

}  // namespace
}  // namespace platform::headless
