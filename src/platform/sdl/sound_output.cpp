#include "platform/sdl/sound_output.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/sdl/library_noise.h"
#include "platform/sdl/wav_image.h"

namespace platform::sdl {

namespace {

bool ValidFormat(const WaveFormat& f) {
  return (f.bits == 8 || f.bits == 16) && (f.channels == 1 || f.channels == 2) && f.rate >= 1000 &&
         f.rate <= 384000;
}

SDL_AudioSpec SpecFor(const WaveFormat& f) {
  SDL_AudioSpec want{};
  want.freq = f.rate;
  want.format = f.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(f.channels);
  // About 40 ms per callback: block-done notices and cuts stay prompt.
  Uint16 samples = 256;
  while (samples < 4096 && samples < f.rate / 25) samples = static_cast<Uint16>(samples * 2);
  want.samples = samples;
  return want;
}

}  // namespace

SDL_AudioDeviceID AudioOutputs::Open(const SDL_AudioSpec& want, SDL_AudioSpec* obtained) {
  const auto now = std::chrono::steady_clock::now();
  if (failed_ && now - failedAt_ < kRetryAfter) return 0;
  std::string why;
  SDL_AudioDeviceID id = 0;
  {
    const LibraryNoiseMuted quiet;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
      } else {
        const char* asked = std::getenv("SDL_AUDIODRIVER");
        const char* driver = SDL_GetCurrentAudioDriver();
        const std::string name = driver != nullptr ? driver : "";
        if ((asked == nullptr || *asked == '\0') && (name == "dummy" || name == "disk")) {
          SDL_QuitSubSystem(SDL_INIT_AUDIO);
          why = "no sound server or sound card answers (only SDL's silent " + name + " driver is left)";
        }
      }
    }
    if (why.empty()) {
      SDL_AudioSpec have{};
      id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (obtained != nullptr) *obtained = have;
      if (id == 0 && open_ > 0) {
        // A second output beside one that plays (a tone beside speech) on a
        // driver that has room for one only: that sound alone is not heard,
        // the sound device works.
        return 0;
      }
      if (id == 0) {
        why = SDL_GetError();
        // The next attempt starts the sound library afresh: a sound server
        // that comes back is then found again.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      }
    }
  }
  if (id == 0) {
    Failed(why);
    return 0;
  }
  ++open_;
  if (failed_ && said_) std::fputs("tembrika: the sound device works again\n", stderr);
  failed_ = false;
  said_ = false;
  problem_.clear();
  return id;
}

void AudioOutputs::Failed(const std::string& why) {
  failed_ = true;
  failedAt_ = std::chrono::steady_clock::now();
  if (said_) return;
  said_ = true;
  const std::string cause = why.empty() ? "the sound library gave no cause" : why;
  std::fprintf(stderr, "tembrika: no sound device (%s); the program goes on silently and tries again every %d s\n",
               cause.c_str(), static_cast<int>(kRetryAfter.count()));
  std::fflush(stderr);
  problem_ = cause;
}

void AudioOutputs::Lost(const std::string& why) { Failed(why); }

void AudioOutputs::Close(SDL_AudioDeviceID id) {
  if (id == 0) return;
  SDL_CloseAudioDevice(id);
  if (open_ > 0) --open_;
}

std::string AudioOutputs::TakeProblem() {
  std::string taken;
  taken.swap(problem_);
  return taken;
}

// ------------------------------------------------------------ wave device

namespace {

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

WaveDevice::WaveDevice(AudioOutputs& outputs, WaveQueue::DoneFunction done)
    : outputs_(outputs), done_(done), queue_(std::move(done)) {}

WaveDevice::~WaveDevice() { Finish(); }

void WaveDevice::Finish() {
  Close();
  // The last sound (the program's farewell) is heard to its end: the device
  // has handed it over once it has asked for a few buffers of silence since.
  if (device_ != 0) {
    for (int i = 0; i < 200 && silentCallbacks_.load() < 3; ++i) SDL_Delay(5);
    SDL_Delay(kServerMs);
  }
  CloseOutput();
}

SDL_AudioSpec WaveDevice::OutputSpec() {
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  // About 23 ms per callback: a cut is heard within about one callback, and
  // a busy machine seldom makes the sound server run dry.
  want.samples = 1024;
  return want;
}

int WaveDevice::Open(const WaveFormat& format) {
  if (!ValidFormat(format)) return kWaveBadFormat;
  if (open_) return kWaveAllocated;
  format_ = format;
  silence_ = format.bits == 8 ? 128 : 0;
  if (device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
    // The sound server went away under the open output: it plays nothing
    // more. It is closed, and opened again when the server answers.
    CloseOutput();
    outputs_.Lost("the sound server went away");
  }
  if (device_ == 0) {
    SDL_AudioSpec want = OutputSpec();
    want.callback = &WaveDevice::Callback;
    want.userdata = this;
    have_ = SDL_AudioSpec{};
    device_ = outputs_.Open(want, &have_);
    if (device_ != 0) {
      lastHeardMs_ = SteadyMs();
      SDL_PauseAudioDevice(device_, 0);
    }
  }
  queue_.SetReportDelay(0);
  if (device_ != 0) {
    SDL_AudioStream* stream =
        SDL_NewAudioStream(format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB, static_cast<Uint8>(format.channels),
                           format.rate, have_.format, have_.channels, have_.freq);
    if (stream == nullptr) return kWaveNoMemory;
    // The open format's bytes for one callback, rounded up to whole frames.
    const std::size_t frame = static_cast<std::size_t>(format.channels * format.bits / 8);
    const std::size_t frames =
        (static_cast<std::size_t>(have_.samples) * static_cast<std::size_t>(format.rate) + have_.freq - 1) /
        static_cast<std::size_t>(have_.freq);
    SDL_LockAudioDevice(device_);
    stream_ = stream;
    framesIn_ = 0;
    bytesOut_ = 0;
    drained_ = false;
    source_.assign(std::max<std::size_t>(frames, 1) * frame, silence_);
    SDL_UnlockAudioDevice(device_);
    lastHeardMs_ = SteadyMs();
  } else {
    timerStop_ = false;
    timer_ = std::thread([this] { TimerLoop(); });
  }
  open_ = true;
  return kWaveOk;
}

int WaveDevice::Prepare(WaveBlock* block) {
  if (block == nullptr) return kWaveInvalidHandle;
  block->flags |= kBlockPrepared;
  return kWaveOk;
}

int WaveDevice::Unprepare(WaveBlock* block) {
  if (block == nullptr) return kWaveInvalidHandle;
  // A block that came back may be unprepared even after the device closed.
  if (queue_.IsQueued(block)) return kWaveStillPlaying;
  block->flags &= ~kBlockPrepared;
  return kWaveOk;
}

int WaveDevice::Write(WaveBlock* block) {
  if (block == nullptr) return kWaveInvalidHandle;
  if (queue_.IsQueued(block)) return kWaveStillPlaying;
  if (!open_) {
    // Nothing plays it, but its owner counts on getting it back.
    block->flags |= kBlockDone;
    done_(block);
    return kWaveInvalidHandle;
  }
  {
    std::lock_guard lock(timerMutex_);
    queue_.Push(block);
  }
  timerWake_.notify_all();
  return kWaveOk;
}

void WaveDevice::Reset() {
  if (device_ != 0) {
    // What is converted and not yet handed to the device is dropped with the
    // blocks, before the callback can read on: a cut is heard at once.
    SDL_LockAudioDevice(device_);
    if (stream_ != nullptr) SDL_AudioStreamClear(stream_);
    framesIn_ = 0;
    bytesOut_ = 0;
    drained_ = false;
    tail_.clear();
    tailAt_ = 0;
    queue_.ReturnAll();
    SDL_UnlockAudioDevice(device_);
  } else {
    queue_.ReturnAll();
  }
  timerWake_.notify_all();
}

void WaveDevice::Close() {
  if (!open_) return;
  if (device_ != 0) {
    // The real device stays open; what the converter still holds of the last
    // block plays before the next open's sound.
    SDL_LockAudioDevice(device_);
    if (stream_ != nullptr) {
      if (!drained_) DrainConverter();
      const std::size_t pending = ConvertedLeft();
      if (pending > 0) {
        tail_.erase(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(tailAt_));
        tailAt_ = 0;
        const std::size_t at = tail_.size();
        tail_.resize(at + pending);
        const int got = SDL_AudioStreamGet(stream_, tail_.data() + at, static_cast<int>(pending));
        tail_.resize(at + static_cast<std::size_t>(std::max(got, 0)));
      }
      SDL_FreeAudioStream(stream_);
      stream_ = nullptr;
    }
    SDL_UnlockAudioDevice(device_);
  }
  StopTimer();
  open_ = false;
  // Blocks still queued come back, so that their owner is never left waiting.
  queue_.ReturnAll();
}

void WaveDevice::CloseWhenIdle() {
  if (open_ || device_ == 0) return;
  if (SteadyMs() - lastHeardMs_.load() < std::chrono::milliseconds(kIdleClose).count()) return;
  CloseOutput();
}

void WaveDevice::CloseOutput() {
  if (device_ == 0) return;
  outputs_.Close(device_);  // waits for the callback to end
  device_ = 0;
  if (stream_ != nullptr) SDL_FreeAudioStream(stream_);
  stream_ = nullptr;
  tail_.clear();
  tailAt_ = 0;
}

void WaveDevice::DrainConverter() {
  // The converter holds back the last few hundred frames it was given (its
  // resampler's look-ahead), and its flush gives them only when part of a
  // frame group still waits in it. Silence longer than that look-ahead
  // pushes every frame of the sound through; what comes out beyond the
  // sound's own length is that silence, never played (ConvertedLeft).
  const std::size_t frame = static_cast<std::size_t>(format_.channels * format_.bits / 8);
  const std::size_t ratio = static_cast<std::size_t>(format_.rate) / static_cast<std::size_t>(have_.freq) + 1;
  const std::vector<std::uint8_t> quiet((static_cast<std::size_t>(kConverterLookAhead) * ratio + 1) * frame,
                                        silence_);
  SDL_AudioStreamPut(stream_, quiet.data(), static_cast<int>(quiet.size()));
  SDL_AudioStreamFlush(stream_);
  drained_ = true;
}

std::size_t WaveDevice::ConvertedLeft() {
  const std::uint64_t outFrame = static_cast<std::uint64_t>(SDL_AUDIO_BITSIZE(have_.format) / 8 * have_.channels);
  const std::uint64_t whole =
      (framesIn_ * static_cast<std::uint64_t>(have_.freq) + static_cast<std::uint64_t>(format_.rate) - 1) /
      static_cast<std::uint64_t>(format_.rate) * outFrame;
  const std::uint64_t left = whole > bytesOut_ ? whole - bytesOut_ : 0;
  const std::uint64_t available = static_cast<std::uint64_t>(std::max(SDL_AudioStreamAvailable(stream_), 0));
  return static_cast<std::size_t>(std::min(left, available));
}

void WaveDevice::Callback(void* self, Uint8* stream, int length) {
  static_cast<WaveDevice*>(self)->Mix(stream, static_cast<std::size_t>(length));
}

void WaveDevice::Mix(Uint8* out, std::size_t length) {
  std::size_t written = 0;
  bool heard = false;
  if (tailAt_ < tail_.size()) {
    const std::size_t take = std::min(length, tail_.size() - tailAt_);
    std::memcpy(out, tail_.data() + tailAt_, take);
    tailAt_ += take;
    written = take;
    heard = true;
    if (tailAt_ == tail_.size()) {
      tail_.clear();
      tailAt_ = 0;
    }
  }
  if (stream_ != nullptr && written < length && drained_) {
    // The end of what was queued has been pushed through the converter; its
    // last frames play before anything queued since.
    const std::size_t take = std::min(length - written, ConvertedLeft());
    const int got = take > 0 ? SDL_AudioStreamGet(stream_, out + written, static_cast<int>(take)) : 0;
    if (got > 0) {
      written += static_cast<std::size_t>(got);
      bytesOut_ += static_cast<std::uint64_t>(got);
      heard = true;
    }
    if (ConvertedLeft() == 0 && queue_.QueuedBytes() > 0) {
      // More blocks came: the converter starts afresh, without the silence
      // that pushed the last ones through.
      SDL_AudioStreamClear(stream_);
      framesIn_ = 0;
      bytesOut_ = 0;
      drained_ = false;
    }
  }
  if (stream_ != nullptr && written < length && !drained_) {
    const int want = static_cast<int>(length - written);
    // Only sound goes into the converter, a callback's worth at a time, and
    // it is kept kLeadCallbacks ahead of what is played: a block is reported
    // done once it is all converted, and the program's next sound (opened
    // after that notice) is then queued while the last of this one still
    // plays. Once the blocks run out the device plays silence of its own.
    const std::size_t frame = static_cast<std::size_t>(format_.channels * format_.bits / 8);
    const int ahead = want + kLeadCallbacks * static_cast<int>(length);
    bool dry = false;
    for (int rounds = 0; SDL_AudioStreamAvailable(stream_) < ahead && rounds < 16; ++rounds) {
      std::size_t got = queue_.Fill(source_.data(), source_.size(), silence_);
      dry = got < source_.size();
      if (got == 0) break;
      got = (got + frame - 1) / frame * frame;  // a partial last frame is completed with silence
      if (SDL_AudioStreamPut(stream_, source_.data(), static_cast<int>(got)) != 0) break;
      framesIn_ += got / frame;
      heard = true;
      if (dry) break;
    }
    // The queue ran dry: whatever the converter still holds of it must be
    // heard now, not when the next block or the close comes (a beep of one
    // small block would otherwise wait there whole).
    if (dry && framesIn_ > 0) DrainConverter();
    const std::size_t limit = drained_ ? ConvertedLeft() : static_cast<std::size_t>(want);
    const int got = SDL_AudioStreamGet(stream_, out + written, static_cast<int>(std::min<std::size_t>(limit, want)));
    if (got > 0) {
      written += static_cast<std::size_t>(got);
      bytesOut_ += static_cast<std::uint64_t>(got);
    }
  }
  std::memset(out + written, have_.silence, length - written);
  if (heard) {
    lastHeardMs_ = SteadyMs();
    silentCallbacks_ = 0;
  } else {
    ++silentCallbacks_;
  }
}

void WaveDevice::StopTimer() {
  if (!timer_.joinable()) return;
  {
    std::lock_guard lock(timerMutex_);
    timerStop_ = true;
  }
  timerWake_.notify_all();
  timer_.join();
}

void WaveDevice::TimerLoop() {
  using Clock = std::chrono::steady_clock;
  constexpr auto kTick = std::chrono::milliseconds(20);
  const std::size_t frame = static_cast<std::size_t>(format_.channels * format_.bits / 8);
  const std::size_t bytesPerTick =
      std::max<std::size_t>(frame, static_cast<std::size_t>(format_.rate) * frame / 50 / frame * frame);
  std::vector<std::uint8_t> scratch(bytesPerTick);
  std::unique_lock lock(timerMutex_);
  auto next = Clock::now();
  while (!timerStop_) {
    if (queue_.QueuedBlocks() == 0) {
      timerWake_.wait(lock, [this] { return timerStop_ || queue_.QueuedBlocks() > 0; });
      next = Clock::now();
      continue;
    }
    lock.unlock();
    queue_.Fill(scratch.data(), scratch.size(), silence_);
    lock.lock();
    next += kTick;
    timerWake_.wait_until(lock, next, [this] { return timerStop_; });
  }
}

// ------------------------------------------------------------ looping sound

LoopingSound::~LoopingSound() { Stop(); }

void LoopingSound::Start(std::span<const std::uint8_t> wav) {
  Stop();
  const std::optional<WavImage> image = ParseWavImage(wav);
  if (!image || image->samples.empty()) return;
  samples_.assign(image->samples.begin(), image->samples.end());
  const std::size_t frame = static_cast<std::size_t>(image->format.channels * image->format.bits / 8);
  samples_.resize(samples_.size() / frame * frame);
  if (samples_.empty()) return;
  position_ = 0;
  SDL_AudioSpec want = SpecFor(image->format);
  want.callback = &LoopingSound::Callback;
  want.userdata = this;
  device_ = outputs_.Open(want);
  if (device_ == 0) {
    samples_.clear();  // no device: the tone is not heard
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

void LoopingSound::Stop() {
  if (device_ != 0) outputs_.Close(device_);
  device_ = 0;
  samples_.clear();
  position_ = 0;
}

void LoopingSound::Callback(void* self, Uint8* stream, int length) {
  auto* sound = static_cast<LoopingSound*>(self);
  std::size_t written = 0;
  const std::size_t count = static_cast<std::size_t>(length);
  while (written < count) {
    const std::size_t take = std::min(count - written, sound->samples_.size() - sound->position_);
    std::memcpy(stream + written, sound->samples_.data() + sound->position_, take);
    written += take;
    sound->position_ += take;
    if (sound->position_ == sound->samples_.size()) sound->position_ = 0;
  }
}

// ------------------------------------------------------------ beep

Beeper::~Beeper() { Close(); }

void Beeper::Close() {
  if (device_ != 0) outputs_.Close(device_);
  device_ = 0;
}

void Beeper::Beep() {
  constexpr int kRate = 11025;
  if (device_ == 0) {
    SDL_AudioSpec want = SpecFor({kRate, 8, 1});
    device_ = outputs_.Open(want);  // no callback: the samples are queued
    if (device_ == 0) return;
    SDL_PauseAudioDevice(device_, 0);
  }
  // 120 ms of an 880 Hz square wave, gentle in level.
  std::vector<std::uint8_t> tone(kRate * 120 / 1000);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] = (i * 880 * 2 / kRate) % 2 == 0 ? 104 : 152;
  }
  tone.back() = 128;
  SDL_ClearQueuedAudio(device_);
  SDL_QueueAudio(device_, tone.data(), static_cast<Uint32>(tone.size()));
}

}  // namespace platform::sdl
