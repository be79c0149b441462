// Sound on SDL audio: the wave device (blocks played in order, each reported
// done), the looping tone, and the default beep.
//
// Opening and closing a real audio device costs far more than the program
// expects of its wave device (it opens and closes it around every sound), so
// the wave device keeps one SDL device open in a fixed format while sounds
// follow one another, converts each opened format into it, and closes it only
// after a while of silence.
//
// When no audio device can be opened the program goes on silently: the wave
// device still opens, and a timer thread reads the blocks at their playing
// speed and reports each one done after its playing time; tones and beeps
// are then not heard.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "platform/sdl/wave_queue.h"
#include "platform/sound.h"

namespace platform::sdl {

// Opens SDL audio outputs. After a failure it tries again only every
// kRetryAfter (every attempt costs time), so that sound comes back by itself
// when the sound server returns. With SDL_AUDIODRIVER not set, SDL tries its
// drivers in its own order, but its silent stand-ins (dummy, disk) are never
// taken for sound. A failure is said on standard error once, and its cause
// kept for the program to show (TakeProblem), until an output opens again.
class AudioOutputs {
 public:
  // An output of exactly this format (SDL converts to the hardware's), or 0.
  SDL_AudioDeviceID Open(const SDL_AudioSpec& want, SDL_AudioSpec* obtained = nullptr);
  // The cause of the failure not yet shown; empty when none.
  std::string TakeProblem();
  // An open output whose server went away (closed already): the failure is said.
  void Lost(const std::string& why);
  // Closes an output Open gave.
  void Close(SDL_AudioDeviceID id);

  static constexpr std::chrono::seconds kRetryAfter{3};

 private:
  void Failed(const std::string& why);
  bool failed_ = false;
  bool said_ = false;  // the current failure was said on standard error
  int open_ = 0;       // outputs open now
  std::string problem_;  // not yet taken by the program
  std::chrono::steady_clock::time_point failedAt_{};
};

class WaveDevice {
 public:
  // done is called from the device's thread (or the program's, on a reset)
  // for every block that comes back; it must only post a message.
  WaveDevice(AudioOutputs& outputs, WaveQueue::DoneFunction done);
  WaveDevice(const WaveDevice&) = delete;
  WaveDevice& operator=(const WaveDevice&) = delete;
  ~WaveDevice();

  int Open(const WaveFormat& format);
  int Prepare(WaveBlock* block);
  int Unprepare(WaveBlock* block);
  int Write(WaveBlock* block);
  void Reset();
  void Close();
  bool IsOpen() const { return open_; }
  // Program's thread, while it waits: closes the real device once nothing
  // has been heard on it for kIdleClose.
  void CloseWhenIdle();
  // Closes everything once the last sound has been heard (before SDL ends).
  void Finish();
  // The real device's format (what every opened format is converted to).
  static SDL_AudioSpec OutputSpec();

  static constexpr std::chrono::seconds kIdleClose{8};
  // How long the sound server takes to play what it was handed, at most.
  static constexpr Uint32 kServerMs = 60;
  // Callbacks' worth of sound converted ahead of the one being played.
  static constexpr int kLeadCallbacks = 2;
  // Frames the converter's resampler holds back, at most, when it raises the
  // rate (scaled by the ratio when it lowers it); with room to spare.
  static constexpr int kConverterLookAhead = 1024;

 private:
  static void Callback(void* self, Uint8* stream, int length);
  void Mix(Uint8* out, std::size_t length);  // device's thread
  void CloseOutput();
  // Under the device's lock: pushes every frame given so far out of the
  // converter; and how many converted bytes of sound (not that silence) are
  // left to take.
  void DrainConverter();
  std::size_t ConvertedLeft();
  void TimerLoop();
  void StopTimer();

  AudioOutputs& outputs_;
  WaveQueue::DoneFunction done_;
  WaveQueue queue_;
  bool open_ = false;
  WaveFormat format_;
  std::uint8_t silence_ = 0;
  // The real device and what its callback reads; the callback runs under the
  // device's lock, the program's thread takes that lock to change them.
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec have_{};
  SDL_AudioStream* stream_ = nullptr;  // the open format to the device's
  std::vector<std::uint8_t> source_;    // one callback's worth of the open format
  std::vector<std::uint8_t> tail_;      // converted sound of the last open, still to play
  std::size_t tailAt_ = 0;
  std::uint64_t framesIn_ = 0;  // frames of the open format given to the converter since the open
  std::uint64_t bytesOut_ = 0;  // bytes the callback has taken out of it since then
  bool drained_ = false;        // silence has pushed all of framesIn_ through
  std::atomic<std::int64_t> lastHeardMs_{0};  // steady clock, the last callback with sound
  std::atomic<int> silentCallbacks_{0};       // callbacks without sound since then
  // The silent stand-in.
  std::thread timer_;
  std::mutex timerMutex_;
  std::condition_variable timerWake_;
  bool timerStop_ = false;
};

// A whole WAV image played over and over until stopped.
class LoopingSound {
 public:
  explicit LoopingSound(AudioOutputs& outputs) : outputs_(outputs) {}
  LoopingSound(const LoopingSound&) = delete;
  LoopingSound& operator=(const LoopingSound&) = delete;
  ~LoopingSound();
  void Start(std::span<const std::uint8_t> wav);
  void Stop();

 private:
  static void Callback(void* self, Uint8* stream, int length);
  AudioOutputs& outputs_;
  SDL_AudioDeviceID device_ = 0;
  std::vector<std::uint8_t> samples_;
  std::size_t position_ = 0;  // touched by the callback only while playing
};

// A short tone for BEL.
class Beeper {
 public:
  explicit Beeper(AudioOutputs& outputs) : outputs_(outputs) {}
  Beeper(const Beeper&) = delete;
  Beeper& operator=(const Beeper&) = delete;
  ~Beeper();
  void Beep();
  void Close();

 private:
  AudioOutputs& outputs_;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace platform::sdl
