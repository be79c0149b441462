// The wave device (blocks played in order, each reported done by a
// message), the looping tone and the default beep.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

struct WaveFormat {
  int rate = 11025;
  int bits = 8;
  int channels = 1;
};

// One block handed to the wave device; owned by the caller until it is
// reported done (message kMsgWaveDone with b = the block).
struct WaveBlock {
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  std::uintptr_t user = 0;
  std::uint32_t flags = 0;  // the device's own bookkeeping
};

// Device results: 0 success; the numbers below otherwise.
enum WaveResult : int {
  kWaveOk = 0,
  kWaveBadDevice = 2,
  kWaveAllocated = 4,  // busy: try again later
  kWaveInvalidHandle = 5,
  kWaveNoDriver = 6,
  kWaveNoMemory = 7,
  kWaveBadFormat = 32,
  kWaveStillPlaying = 33,
};

int WaveOpen(const WaveFormat& format);
int WavePrepare(WaveBlock* block);
int WaveUnprepare(WaveBlock* block);
int WaveWrite(WaveBlock* block);
void WaveReset();  // every queued block comes back as done
void WaveClose();
bool WaveIsOpen();
// Why no sound device could be opened (UTF-8), once for each time it stops
// working; empty while sound works. The device then plays silently in time
// and is tried again every few seconds.
std::string TakeSoundProblem();

// A looping in-memory sound (a whole WAV image), for the console's tones.
// frequencyHz only labels the sound for the simulator's log.
void StartLoopingSound(std::span<const std::uint8_t> wav, int frequencyHz);
void StopLoopingSound();

// BEL: the platform's default beep.
void DefaultBeep();

}  // namespace platform
