// The waveform-audio device over the system's waveOut: the program's blocks
// travel in headers of ours, and the system's done notice for each block
// (posted to the backend's notice window) comes back to the program as
// kMsgWaveDone. The device stays usable without a sound card: when no output
// device exists, blocks are "played" silently and come back after their
// playing time, so the program runs as with sound.
//
// The program closes the device after every sound and opens it again for the
// next one. Opening a device costs tens of milliseconds under a sound server,
// heard as a gap between the sounds of one answer; so a closed device is kept,
// idle, for a while: opened again in the same format it is used at once,
// while another format, kIdleCloseMs of silence or the end of the backend
// close it for good.
//
// The program starts the next sound only when the last block of a sound has
// come back, and the system returns a block only once it has been played:
// the time the program and the sound server then take to start the next
// sound is heard as a gap. So the last kTailMs of each block are played from
// a copy of ours, written right behind the rest, and the block comes back to
// the program as soon as the rest has played: the next sound is queued while
// the copy still plays. A reset (a key) stops the copies too, even those of a
// device already closed and kept idle; a close lets them end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sound.h"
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
  // A timer of the notice window; false when it is none of the device's.
  bool OnTimer(UINT_PTR id);
  // The window-timer numbers the device uses on the notice window: the silent
  // device's clock, and the end of an idle device.
  static constexpr UINT_PTR kSilentTimer = 1;
  static constexpr UINT_PTR kIdleTimer = 2;
  static constexpr UINT kIdleCloseMs = 8000;
  static constexpr int kTailMs = 80;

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
  // The copy of a block's last kTailMs, played behind the rest of it.
  struct Tail {
    WAVEHDR native{};
    std::vector<std::uint8_t> samples;
    HWAVEOUT device = nullptr;    // prepared for this device, nullptr when not prepared
  };

  Header* Find(const WaveBlock* block);
  Header* FreeHeader();
  void ReturnQueued(bool tell);
  void OnSilentTick();
  void CloseIdle();
  std::uint32_t TailBytes(std::uint32_t length) const;
  void WriteTail(const std::uint8_t* samples, std::uint32_t length);
  bool TailsPlaying(HWAVEOUT device) const;
  void ReleaseTails(HWAVEOUT device);

  HWND noticeWindow_;
  std::function<void(WaveBlock*)> done_;
  HWAVEOUT device_ = nullptr;
  HWAVEOUT idle_ = nullptr;       // closed for the program, kept open in idleFormat_
  WaveFormat idleFormat_;
  bool open_ = false;
  bool silent_ = false;           // no output device: time stands in for it
  WaveFormat format_;
  ULONGLONG silentQueueEnd_ = 0;
  std::vector<std::unique_ptr<Header>> headers_;  // kept until the device goes
  std::vector<Header*> queue_;                    // in the order written
  std::vector<std::unique_ptr<Tail>> tails_;      // kept until the device goes
};

}  // namespace platform::win32
