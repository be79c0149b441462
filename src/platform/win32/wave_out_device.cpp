#include "platform/messages.h"
#include "platform/win32/wave_out_device.h"

#include <algorithm>
#include <utility>

namespace platform::win32 {

namespace {

// Result of writing a block that was not prepared (the system's number).
constexpr int kWaveUnprepared = 34;

}  // namespace

WaveOutDevice::WaveOutDevice(HWND noticeWindow, std::function<void(WaveBlock*)> done)
    : noticeWindow_(noticeWindow), done_(std::move(done)) {}

WaveOutDevice::~WaveOutDevice() {
  Close();
  CloseIdle();
}

int WaveOutDevice::Open(const WaveFormat& format) {
  if (open_) return kWaveAllocated;
  if (format.rate <= 0 || (format.bits != 8 && format.bits != 16) || (format.channels != 1 && format.channels != 2)) {
    return kWaveBadFormat;
  }
  if (idle_ != nullptr) {
    if (idleFormat_.rate == format.rate && idleFormat_.bits == format.bits && idleFormat_.channels == format.channels) {
      ::KillTimer(noticeWindow_, kIdleTimer);
      device_ = idle_;
      idle_ = nullptr;
      format_ = format;
      open_ = true;
      silent_ = false;
      return kWaveOk;
    }
    CloseIdle();
  }
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = static_cast<WORD>(format.channels);
  wfx.nSamplesPerSec = static_cast<DWORD>(format.rate);
  wfx.wBitsPerSample = static_cast<WORD>(format.bits);
  wfx.nBlockAlign = static_cast<WORD>(format.channels * format.bits / 8);
  wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * wfx.nBlockAlign;
  const MMRESULT result = ::waveOutOpen(&device_, WAVE_MAPPER, &wfx, reinterpret_cast<DWORD_PTR>(noticeWindow_), 0,
                                        CALLBACK_WINDOW);
  format_ = format;
  if (result == MMSYSERR_NOERROR) {
    open_ = true;
    silent_ = false;
    return kWaveOk;
  }
  device_ = nullptr;
  if ((result == MMSYSERR_BADDEVICEID || result == MMSYSERR_NODRIVER) && ::waveOutGetNumDevs() == 0) {
    open_ = true;
    silent_ = true;
    silentQueueEnd_ = 0;
    return kWaveOk;
  }
  return static_cast<int>(result);
}

WaveOutDevice::Header* WaveOutDevice::Find(const WaveBlock* block) {
  for (const auto& header : headers_) {
    if (header->prepared && header->block == block) return header.get();
  }
  return nullptr;
}

// A header neither prepared nor owed a notice by the system; a new one when
// every header is in use.
WaveOutDevice::Header* WaveOutDevice::FreeHeader() {
  for (const auto& header : headers_) {
    if (!header->prepared && !header->noticePending) return header.get();
  }
  headers_.push_back(std::make_unique<Header>());
  return headers_.back().get();
}

int WaveOutDevice::Prepare(WaveBlock* block) {
  if (block == nullptr || !open_) return kWaveInvalidHandle;
  if (Find(block) != nullptr) return kWaveOk;
  Header* header = FreeHeader();
  header->native = WAVEHDR{};
  header->native.lpData = reinterpret_cast<LPSTR>(const_cast<std::uint8_t*>(block->data));
  // The system plays the block up to its tail; the tail is played from a copy.
  header->native.dwBufferLength = block->length - (silent_ ? 0 : TailBytes(block->length));
  if (!silent_) {
    const MMRESULT result = ::waveOutPrepareHeader(device_, &header->native, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) return static_cast<int>(result);
    header->nativePrepared = true;
  }
  header->block = block;
  header->prepared = true;
  return kWaveOk;
}

// A block that has come back may be unprepared even after the device closed.
int WaveOutDevice::Unprepare(WaveBlock* block) {
  if (block == nullptr) return kWaveInvalidHandle;
  Header* header = Find(block);
  if (header == nullptr) return kWaveOk;
  if (header->inQueue) return kWaveStillPlaying;
  if (header->nativePrepared && device_ != nullptr) {
    const MMRESULT result = ::waveOutUnprepareHeader(device_, &header->native, sizeof(WAVEHDR));
    if (result == WAVERR_STILLPLAYING) return kWaveStillPlaying;
  }
  header->nativePrepared = false;
  header->prepared = false;
  header->block = nullptr;
  return kWaveOk;
}

int WaveOutDevice::Write(WaveBlock* block) {
  if (block == nullptr || !open_) return kWaveInvalidHandle;
  Header* header = Find(block);
  if (header == nullptr) return kWaveUnprepared;
  if (header->inQueue) return kWaveStillPlaying;
  if (silent_) {
    const ULONGLONG now = ::GetTickCount64();
    const ULONGLONG bytesPerSecond =
        static_cast<ULONGLONG>(format_.rate) * static_cast<ULONGLONG>(format_.channels * format_.bits / 8);
    silentQueueEnd_ = std::max(silentQueueEnd_, now) + (block->length * 1000ULL + bytesPerSecond / 2) / bytesPerSecond;
    header->silentEnd = silentQueueEnd_;
    ::SetTimer(noticeWindow_, kSilentTimer, 10, nullptr);
  } else {
    const MMRESULT result = ::waveOutWrite(device_, &header->native, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) return static_cast<int>(result);
    header->noticePending = true;
    const std::uint32_t head = header->native.dwBufferLength;
    if (head < block->length) WriteTail(block->data + head, block->length - head);
  }
  header->inQueue = true;
  queue_.push_back(header);
  return kWaveOk;
}

// kTailMs of sound in whole sample frames; none when the block is shorter
// than two tails.
std::uint32_t WaveOutDevice::TailBytes(std::uint32_t length) const {
  const std::uint32_t frame = static_cast<std::uint32_t>(format_.channels * format_.bits / 8);
  const std::uint32_t bytes = static_cast<std::uint32_t>(format_.rate) * kTailMs / 1000 * frame;
  return length >= 2 * bytes ? bytes : 0;
}

// On failure the tail is not heard; the block still comes back to the program.
void WaveOutDevice::WriteTail(const std::uint8_t* samples, std::uint32_t length) {
  Tail* tail = nullptr;
  for (const auto& t : tails_) {
    if (t->device == nullptr) {
      tail = t.get();
      break;
    }
  }
  if (tail == nullptr) {
    tails_.push_back(std::make_unique<Tail>());
    tail = tails_.back().get();
  }
  tail->samples.assign(samples, samples + length);
  tail->native = WAVEHDR{};
  tail->native.lpData = reinterpret_cast<LPSTR>(tail->samples.data());
  tail->native.dwBufferLength = length;
  if (::waveOutPrepareHeader(device_, &tail->native, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return;
  tail->device = device_;
  if (::waveOutWrite(device_, &tail->native, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
    ::waveOutUnprepareHeader(device_, &tail->native, sizeof(WAVEHDR));
    tail->device = nullptr;
  }
}

bool WaveOutDevice::TailsPlaying(HWAVEOUT device) const {
  return std::any_of(tails_.begin(), tails_.end(), [device](const auto& t) {
    return t->device == device && (t->native.dwFlags & WHDR_DONE) == 0;
  });
}

// The tails of a device that has played or dropped them all.
void WaveOutDevice::ReleaseTails(HWAVEOUT device) {
  for (const auto& t : tails_) {
    if (t->device != device) continue;
    ::waveOutUnprepareHeader(device, &t->native, sizeof(WAVEHDR));
    t->device = nullptr;
  }
}

void WaveOutDevice::OnNativeDone(const void* nativeHeader) {
  for (const auto& t : tails_) {
    if (&t->native != nativeHeader) continue;
    // (A notice that comes after its device was closed is no longer of use.)
    if (t->device != nullptr && (t->native.dwFlags & WHDR_DONE) != 0) {
      ::waveOutUnprepareHeader(t->device, &t->native, sizeof(WAVEHDR));
      t->device = nullptr;
    }
    return;
  }
  for (const auto& header : headers_) {
    if (&header->native != nativeHeader) continue;
    header->noticePending = false;
    if (!header->inQueue) return;  // already returned by a reset or a close
    header->inQueue = false;
    queue_.erase(std::remove(queue_.begin(), queue_.end(), header.get()), queue_.end());
    done_(header->block);
    return;
  }
}

bool WaveOutDevice::OnTimer(UINT_PTR id) {
  if (id == kSilentTimer) {
    OnSilentTick();
  } else if (id == kIdleTimer) {
    CloseIdle();
  } else {
    return false;
  }
  return true;
}

void WaveOutDevice::OnSilentTick() {
  const ULONGLONG now = ::GetTickCount64();
  while (!queue_.empty() && silent_ && queue_.front()->silentEnd <= now) {
    Header* header = queue_.front();
    queue_.erase(queue_.begin());
    header->inQueue = false;
    done_(header->block);
  }
  if (queue_.empty()) ::KillTimer(noticeWindow_, kSilentTimer);
}

// Every queued block leaves the device; tell = the program hears of each.
// A close lets the tails of the blocks already returned play to their end;
// a reset (a key) stops them as well, even with no block queued.
void WaveOutDevice::ReturnQueued(bool tell) {
  if (device_ != nullptr && (!queue_.empty() || (tell && TailsPlaying(device_)))) ::waveOutReset(device_);
  std::vector<Header*> returned;
  returned.swap(queue_);
  for (Header* header : returned) {
    header->inQueue = false;
    if (tell) done_(header->block);
  }
  if (silent_) ::KillTimer(noticeWindow_, kSilentTimer);
}

// A key's cut: everything queued comes back, and every copied tail stops,
// also those of a device the program has closed (kept idle).
void WaveOutDevice::Reset() {
  if (open_) ReturnQueued(true);
  if (idle_ != nullptr && TailsPlaying(idle_)) ::waveOutReset(idle_);
}

// Blocks still queued stop with the device; nobody is told about them. The
// system's device stays open, idle, for the next sound of the same format.
void WaveOutDevice::Close() {
  if (!open_) return;
  ReturnQueued(false);
  if (device_ != nullptr) {
    for (const auto& header : headers_) {
      if (!header->nativePrepared) continue;
      ::waveOutUnprepareHeader(device_, &header->native, sizeof(WAVEHDR));
      header->nativePrepared = false;
    }
    idle_ = device_;
    idleFormat_ = format_;
    ::SetTimer(noticeWindow_, kIdleTimer, kIdleCloseMs, nullptr);
  }
  device_ = nullptr;
  open_ = false;
  silent_ = false;
}

// The tails still playing end first (they are kTailMs at most), so that the
// last sound before another format or the program's end is heard whole.
void WaveOutDevice::CloseIdle() {
  if (idle_ == nullptr) return;
  ::KillTimer(noticeWindow_, kIdleTimer);
  const ULONGLONG until = ::GetTickCount64() + 4 * kTailMs;
  while (TailsPlaying(idle_) && ::GetTickCount64() < until) ::Sleep(5);
  ::waveOutReset(idle_);
  ReleaseTails(idle_);
  ::waveOutClose(idle_);
  idle_ = nullptr;
}

}  // namespace platform::win32
