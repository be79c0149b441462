// The simulator backend's one object: it fills in every table, each in a file
// of its own (messages.cpp, window.cpp, sound.cpp, clipboard.cpp, clock.cpp,
// logged_services.cpp), around the state they share: the
// virtual time, the message queue, the window, the wave device and the log.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless/collected_sound.h"
#include "platform/headless/headless.h"
#include "platform/headless/sim_log.h"
#include "platform/headless/virtual_braille.h"
#include "platform/headless/virtual_voice.h"
#include "platform/headless/virtual_wave_device.h"

namespace platform::headless {

// Implements the headless backend over one shared state. The message code moves the virtual clock,
// `nowMicros_`. The wave device, the tone and the voice read that clock, and every observable
// effect goes to `log_`. The drawing and caret calls below keep no state.
class Simulator final : public HeadlessBackend {
 public:
  explicit Simulator(const Options& options);
  // Copying is forbidden because `voice_` and `braille_` hold callbacks that capture `this`. A
  // copy's callbacks would still reach the original object.
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  BackendTables Tables() override { return TablesOf(*this); }

  // messages (messages.cpp)
  bool PeekMessage(Message& out, PeekFilter filter) override;
  void WaitMessage(WaitReason reason) override;
  // Program posts go to the window, not the thread (`toThread` is false). The header of this call
  // says it may be called from any thread.
  void PostMessage(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override { Post(id, a, b, false); }
  void PostQuit(int exitCode) override;
  void DefaultHandling(const Message& msg) override;
  void Sleep(unsigned milliseconds) override;
  void SetWakeTimer(std::uint64_t milliseconds) override;
  // Clearing `wakeAtMicros_` is all there is to forgetting the timer. A new `SetWakeTimer` call
  // replaces the value the same way.
  void CancelWakeTimer() override { wakeAtMicros_.reset(); }
  bool IsKeyDown(int virtualKey) override;

  // window, font, painting, caret (window.cpp)
  Rect WorkArea() override { return Rect{0, 0, workWidth_, workHeight_}; }
  FrameMetrics GetFrameMetrics() override;
  void CreateConsoleWindow(const std::string& title, int width, int height, bool maximised) override;
  void DestroyConsoleWindow() override;
  bool ConsoleWindowExists() override { return windowExists_; }
  void SetWindowTitle(const std::string& title) override { title_ = title; }
  void EnableCloseCommand() override {}
  bool IsActiveWindow() override { return windowExists_; }
  // The client area is taken to start at the top of the screen, so its bottom on screen is just
  // its height.
  int WindowBottomOnScreen() override { return clientHeight_; }
  bool CreateConsoleFont(const FontSpec& spec) override;
  FontMetrics ConsoleFontMetrics() override { return font_; }
  void DeleteConsoleFont() override { font_ = FontMetrics{}; }
  // Text, fills and scrolling draw nothing. Only `Invalidate` and `TakeInvalidRect` keep a repaint
  // area for the program to see.
  void DrawTextRun(int, int, std::string_view, Rgb, Rgb) override {}
  void FillRect(const Rect&, Rgb) override {}
  void ScrollPixelsUp(const Rect&, int) override {}
  void Invalidate(const std::optional<Rect>& rect, bool erase) override;
  bool TakeInvalidRect(Rect& out) override;
  void CaptureWindowImage(int, int) override {}
  void StretchWindowImage(const Rect&, const Rect&) override {}
  void ReleaseWindowImage() override {}
  void CreateCaret(int, int) override {}
  void SetCaretPos(int, int) override {}
  void ShowCaret() override {}
  void DestroyCaret() override {}

  // wave device, tone (sound.cpp)
  int WaveOpen(const WaveFormat& format) override { return wave_.Open(format); }
  int WavePrepare(WaveBlock* block) override { return wave_.Prepare(block); }
  int WaveUnprepare(WaveBlock* block) override { return wave_.Unprepare(block); }
  // The current virtual time is passed in, so a block written while nothing is queued starts
  // playing now rather than at zero.
  int WaveWrite(WaveBlock* block) override { return wave_.Write(block, nowMicros_); }
  void WaveReset() override;
  void WaveClose() override;
  bool WaveIsOpen() override { return wave_.IsOpen(); }
  void StartLoopingSound(std::span<const std::uint8_t> wav, int frequencyHz) override;
  void StopLoopingSound() override;
  void DefaultBeep() override {}

  // clipboard (clipboard.cpp), clock (clock.cpp)
  bool SetClipboardText(const std::string& cp1252) override;
  ClipboardRead GetClipboardText(std::string& out) override;
  LocalTime Now() override;

  // what is only logged: trace lines, the shell's open, the message box (logged_services.cpp)
  TraceStyle LineStyle() override;
  // Trace lines become log lines as given, with no prefix.
  void TraceLine(const std::string& utf8Line) override { Log(utf8Line); }
  void ShellOpen(const std::string& program, const std::string& parameter, const std::string&) override;
  void ShowMessageBox(std::string_view cp1252) override;

  // speech services, braille
  std::unique_ptr<SpeechService> OpenSpeechService(SpeechServiceKind kind) override { return voice_.Open(kind); }
  BrailleDisplay& Braille() override { return braille_; }

  // test side (headless_backend.cpp)
  VirtualVoiceControl& VoiceForTests() override { return voice_.Control(); }
  const VirtualBraille& BrailleForTests() const override { return braille_; }
  void AppendKeys(const std::string& script) override;
  const std::vector<std::string>& LogLines() const override { return log_.Lines(); }
  void ClearLog() override { log_.Clear(); }
  void Log(const std::string& line) override { log_.Add(line); }
  // Truncates the clock: 1999 µs reads as 1 ms.
  std::uint64_t VirtualMillis() const override { return nowMicros_ / 1000; }
  const std::vector<std::uint8_t>& CollectedSamples() const override { return sound_.Samples(); }
  std::string OutputError() const override { return outputError_; }
  std::string FinishWav() override;
  std::string FinishLog() override;
  void FailNextWaveOpen(int result, int times) override { wave_.FailNextOpen(result, times); }
  void FailNextUnprepare(int result) override { wave_.FailNextUnprepare(result); }
  void FailNextPrepare(int result) override { wave_.FailNextPrepare(result); }
  void SetWaveDeviceAvailable(bool available) override { wave_.SetAvailable(available); }
  int QueuedWaveBlocks() const override { return wave_.QueuedBlocks(); }
  std::vector<WrittenBlock> TakeWrittenBlocks() override { return wave_.TakeWritten(); }
  void SetClipboardForTests(ClipboardRead state, const std::string& text) override;
  int ClientWidth() const override { return clientWidth_; }
  int ClientHeight() const override { return clientHeight_; }
  void SetWorkArea(int width, int height) override;
  bool TimedOut() const override { return timedOut_; }
  std::size_t PendingScriptItems() const override { return script_.size(); }
  const std::string& WindowTitle() const override { return title_; }

 private:
  // messages.cpp
  void Post(std::uint32_t id, std::uintptr_t a, std::uintptr_t b, bool toThread);
  bool HasMessage();
  void CountStep();
  [[noreturn]] void TimeOut();
  // Moves virtual time forward to target, finishing the blocks that end on the way.
  void AdvanceTo(std::uint64_t target, bool byScript = false);
  // Follows the message's documented layout: `a` is 0 and `b` carries the finished `WaveBlock`
  // pointer.
  void PostDone(WaveBlock* block) { Post(kMsgWaveDone, 0, reinterpret_cast<std::uintptr_t>(block), false); }
  // After a timeout the program's shut-down must not wait on sound.
  void FinishAllBlocksNow();
  void DeliverFront();
  // Applies clock entries up to the next key and delivers it; at the end of
  // the script the user closes the window.
  void DeliverUpToNextKey();

  // `options_` must stay declared before `braille_`, whose initialiser reads
  // `options_.brailleCells`. Members are built in declaration order, so moving it below would hand
  // the braille display an unset cell count.
  Options options_;

  std::mutex queueMutex_;
  std::deque<Message> queue_;
  std::deque<ScriptItem> script_;
  bool shift_ = false, ctrl_ = false, alt_ = false;

  // The one virtual clock, in microseconds. It only moves forward through `AdvanceTo`, and the
  // voice's clock callback, wave writes and the tone's start time all read it.
  std::uint64_t nowMicros_ = 0;
  // The wake timer's due time on that clock; empty when no timer is pending.
  std::optional<std::uint64_t> wakeAtMicros_;  // the wake timer, in virtual time
  std::uint64_t limitMicros_ = 0;
  std::uint64_t scriptMicros_ = 0;  // virtual time passed by the script's clock advances
  // Together with `clockBaseAtMicros_`, these hold a wall-clock base and the virtual time at which
  // it was set. `Now` is declared to work from them.
  std::int64_t clockBaseMillis_ = 0;
  std::uint64_t clockBaseAtMicros_ = 0;
  std::uint64_t steps_ = 0;
  // `timedOut_` is what `TimedOut` reports to tests. `steps_` and `stepsAfterTimeout_` are
  // counters kept for `CountStep`.
  std::uint64_t stepsAfterTimeout_ = 0;
  bool timedOut_ = false;

  SimLog log_;
  std::optional<OutputFile> wavFile_;
  std::string outputError_;
  CollectedSound sound_;
  // `wave_` holds a reference to `sound_`, so `sound_` must be declared first. Blocks that play or
  // are cut add their bytes to it.
  VirtualWaveDevice wave_{sound_};
  // Speech notices arrive as `kMsgSpeechNotice` messages, with the notice in `a` and the text
  // number in `b`. The voice's clock is this simulator's virtual time. `voice_` is destroyed
  // before `log_` and `sound_`, and its destructor disconnects these callbacks first.
  VirtualVoice voice_{[this](std::uintptr_t notice, std::uint32_t text) { Post(kMsgSpeechNotice, notice, text, false); },
                      [this] { return nowMicros_; }, [this](const std::string& line) { Log(line); }};

  // A negative cell count becomes 0 in the constructor, and then nothing is ever shown or logged.
  VirtualBraille braille_{options_.brailleCells, [this](const std::string& line) { Log(line); }};

  // The looping tone. Only one plays at a time; starting a new one stops the old one. Its WAV
  // bytes are copied, and on stop it is collected for the virtual time between start and stop.
  bool toneOn_ = false;
  std::vector<std::uint8_t> toneWav_;
  std::uint64_t toneStartMicros_ = 0;

  // `clipboardState_` starts as `NoText` until `SetClipboardText` or `SetClipboardForTests` sets
  // it.
  ClipboardRead clipboardState_ = ClipboardRead::NoText;
  std::string clipboard_;

  bool windowExists_ = false;
  std::string title_;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  int workWidth_ = 1024;
  int workHeight_ = 734;
  FontMetrics font_;
  // The bounding box of every area invalidated since the last `TakeInvalidRect`; empty when
  // nothing needs repainting.
  std::optional<Rect> invalid_;
};

}  // namespace platform::headless
