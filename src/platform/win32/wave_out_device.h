// The waveform-audio device over the system's waveOut: the program's blocks
// travel in headers of ours, and the system's done notice for each block
// (posted to the backend's notice window) comes back to the program as
// kMsgWaveDone. The device stays usable without a sound card: when no output
// device exists, blocks are "played" silently and come back after their
// playing time, so the program runs as with sound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/system_headers.h"

namespace platform::win32 {

class WaveOutDevice {
 public:
  // done is called on the program's thread for each block the device returns.
  WaveOutDevice(HWND noticeWindow, std::function<void(WaveBlock*)> done);
  WaveOutDevice(const WaveOutDevice&) = delete;
  WaveOutDevice& operator=(const WaveOutDevice&) = delete;
  ~WaveOutDevice();

  int Open(const WaveFormat& format);
  int Prepare(WaveBlock* block);
  int Unprepare(WaveBlock* block);
  int Write(WaveBlock* block);
  void Reset();
  void Close();
  bool IsOpen() const { return open_; }

  // The system's notice of a finished header (MM_WOM_DONE's header pointer).
  void OnNativeDone(const void* nativeHeader);
  // The silent device's clock: returns the blocks whose time is up.
  void OnSilentTick();
  // The window-timer number the silent device uses on the notice window.
  static constexpr UINT_PTR kSilentTimer = 1;

 private:
  struct Header {
    WAVEHDR native{};
    WaveBlock* block = nullptr;
    bool prepared = false;        // prepared for the program (and the system, while open)
    bool nativePrepared = false;
    bool inQueue = false;         // written and not yet returned to the program
    bool noticePending = false;   // the system still owes its done notice for it
    ULONGLONG silentEnd = 0;      // silent device: when the block's time is up (ms)
  };

  Header* Find(const WaveBlock* block);
  Header* FreeHeader();
  void ReturnQueued(bool tell);

  HWND noticeWindow_;
  std::function<void(WaveBlock*)> done_;
  HWAVEOUT device_ = nullptr;
  bool open_ = false;
  bool silent_ = false;           // no output device: time stands in for it
  WaveFormat format_;
  ULONGLONG silentQueueEnd_ = 0;
  std::vector<std::unique_ptr<Header>> headers_;  // kept until the device goes
  std::vector<Header*> queue_;                    // in the order written
};

}  // namespace platform::win32
