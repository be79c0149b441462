// The real window's backend object: it fills in the tables, each in a file of
// its own (messages.cpp, window.cpp, painting.cpp, caret.cpp, clipboard.cpp,
// clock.cpp, shell_open.cpp, message_box.cpp; the wave device and the tone
// forward to sound_output.h), around the state they share: SDL's events, the
// window and its canvas, the audio outputs.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/braille/brlapi/brlapi_display.h"
#include "platform/sdl/console_font.h"
#include "platform/sdl/keyboard_translation.h"
#include "platform/sdl/sound_output.h"
#include "platform/sdl/window_canvas.h"
#include "platform/speech/espeak/espeak_service.h"
#include "platform/speech/speechd/speechd_service.h"
#include "platform/trace_lines.h"

namespace platform::sdl {

// No window can be shown (DisplayAvailable found no display): no key can come.
extern bool g_noDisplay;

class SdlBackend final : public Backend,
                         public MessageTable,
                         public WindowTable,
                         public FontTable,
                         public PaintTable,
                         public CaretTable,
                         public WaveTable,
                         public ToneTable,
                         public ClipboardTable,
                         public ClockTable,
                         public ShellTable,
                         public TraceTable,
                         public MessageBoxTable,
                         public BrailleTable,
                         public SpeechTable {
 public:
  SdlBackend();
  ~SdlBackend() override;

  BackendTables Tables() override;

  // messages (messages.cpp)
  bool PeekMessage(Message& out, PeekFilter filter) override;
  void WaitMessage(WaitReason reason) override;
  void PostMessage(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
  void PostQuit(int exitCode) override;
  void DefaultHandling(const Message& msg) override;
  void Sleep(unsigned milliseconds) override;
  bool IsKeyDown(int virtualKey) override;
  bool KeysCanArrive() override { return !g_noDisplay; }
  void SetWakeTimer(std::uint64_t milliseconds) override { wakeAt_ = SDL_GetTicks64() + milliseconds; }
  void CancelWakeTimer() override { wakeAt_.reset(); }

  // window and font (window.cpp)
  Rect WorkArea() override;
  FrameMetrics GetFrameMetrics() override;
  void CreateConsoleWindow(const std::string& title, int width, int height, bool maximised) override;
  void DestroyConsoleWindow() override;
  bool ConsoleWindowExists() override { return window_ != nullptr; }
  void SetWindowTitle(const std::string& title) override;
  void EnableCloseCommand() override {}
  bool IsActiveWindow() override;
  int WindowBottomOnScreen() override;
  bool CreateConsoleFont(const FontSpec& spec) override { return font_.Create(spec); }
  FontMetrics ConsoleFontMetrics() override { return font_.Metrics(); }
  void DeleteConsoleFont() override { font_.Delete(); }

  // painting (painting.cpp)
  void DrawTextRun(int x, int y, std::string_view cells, Rgb foreground, Rgb background) override;
  void FillRect(const Rect& rect, Rgb colour) override { canvas_.Fill(rect, colour); }
  void ScrollPixelsUp(const Rect& area, int pixels) override { canvas_.ScrollUp(area, pixels); }
  void Invalidate(const std::optional<Rect>& rect, bool erase) override;
  bool TakeInvalidRect(Rect& out) override;
  void CaptureWindowImage(int width, int height) override { canvas_.Capture(width, height); }
  void StretchWindowImage(const Rect& source, const Rect& target) override { canvas_.Stretch(source, target); }
  void ReleaseWindowImage() override { canvas_.ReleaseCapture(); }

  // caret (caret.cpp)
  void CreateCaret(int width, int height) override;
  void SetCaretPos(int x, int y) override;
  void ShowCaret() override;
  void DestroyCaret() override;

  // wave device and tone (sound_output.h)
  int WaveOpen(const WaveFormat& format) override { return wave_.Open(format); }
  int WavePrepare(WaveBlock* block) override { return wave_.Prepare(block); }
  int WaveUnprepare(WaveBlock* block) override { return wave_.Unprepare(block); }
  int WaveWrite(WaveBlock* block) override { return wave_.Write(block); }
  void WaveReset() override { wave_.Reset(); }
  void WaveClose() override { wave_.Close(); }
  bool WaveIsOpen() override { return wave_.IsOpen(); }
  std::string TakeSoundProblem() override { return audio_.TakeProblem(); }
  void StartLoopingSound(std::span<const std::uint8_t> wav, int) override { looping_.Start(wav); }
  void StopLoopingSound() override { looping_.Stop(); }
  void DefaultBeep() override { beeper_.Beep(); }

  // clipboard (clipboard.cpp), clock (clock.cpp), shell (shell_open.cpp)
  bool SetClipboardText(const std::string& cp1252) override;
  ClipboardRead GetClipboardText(std::string& out) override;
  LocalTime Now() override;
  void ShellOpen(const std::string& program, const std::string& parameter,
                 const std::string& workingFolder) override;

  // trace lines: to standard error, filled in only with TEMBRIKA_TRACE=1
  void TraceLine(const std::string& utf8Line) override { std::fprintf(stderr, "%s\n", utf8Line.c_str()); }

  // message box (message_box.cpp)
  void ShowMessageBox(std::string_view cp1252) override;

  // braille display: brltty's, from the first window on
  BrailleDisplay& Braille() override { return braille_ ? *braille_ : NoBrailleDisplay(); }

  // speech services
  std::unique_ptr<SpeechService> OpenSpeechService(SpeechServiceKind kind) override {
    return kind == SpeechServiceKind::Dispatcher ? speechd::Open() : espeak::Open();
  }

 private:
  bool EnsureVideo();
  // Posts from any thread through SDL's queue (the overflow list when full).
  void PostFromAnyThread(std::uint32_t id, std::uintptr_t a, std::uintptr_t b, bool toThread);
  // Moves every event SDL holds into the program's queue.
  void Pump();
  void Translate(const SDL_Event& e);
  void Queue(const Message& msg, Modifiers mods = {});
  void Deliver(const KeyedMessage& m);
  void Present();
  Rect ClientRect() const;
  void UpdateCaret();

  bool eventsReady_ = false;
  bool videoTried_ = false;
  bool videoReady_ = false;
  Uint32 windowPostEvent_ = 0;
  Uint32 threadPostEvent_ = 0;
  std::optional<Uint64> wakeAt_;  // SDL ticks at which kMsgWakeTimer is queued
  std::mutex overflowMutex_;
  std::vector<Message> overflow_;

  std::deque<KeyedMessage> queue_;
  KeyboardTranslator keyboard_;
  Modifiers deliveredMods_;
  std::array<bool, 256> keysDown_{};

  SDL_Window* window_ = nullptr;
  Uint32 windowId_ = 0;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  ConsoleFont font_;
  WindowCanvas canvas_;
  bool invalid_ = false;
  bool eraseInvalid_ = false;
  Rect invalidRect_{};

  bool caretExists_ = false;
  bool caretShown_ = false;
  int caretWidth_ = 0, caretHeight_ = 0, caretX_ = 0, caretY_ = 0;

  AudioOutputs audio_;
  WaveDevice wave_;
  LoopingSound looping_;
  Beeper beeper_;
  bool trace_ = TraceRequested();
  std::unique_ptr<brlapi::BrlapiDisplay> braille_;
};

}  // namespace platform::sdl
