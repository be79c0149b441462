// The looping tone, played from memory by the system.

#include "platform/win32/win32_backend_internal.h"

namespace platform::win32 {

// The whole WAV image plays from memory, again and again, until stopped.
void Win32Backend::StartLoopingSound(std::span<const std::uint8_t> wav, int) {
  StopLoopingSound();
  loopingWav_.assign(wav.begin(), wav.end());
  if (loopingWav_.empty()) return;
  ::PlaySoundW(reinterpret_cast<LPCWSTR>(loopingWav_.data()), nullptr, SND_MEMORY | SND_ASYNC | SND_LOOP | SND_NODEFAULT);
}

void Win32Backend::StopLoopingSound() {
  if (loopingWav_.empty()) return;
  ::PlaySoundW(nullptr, nullptr, 0);
  loopingWav_.clear();
}

}  // namespace platform::win32
