// The ends of the texts a real service speaks: each text the service took is
// reported ended exactly once, by the service's own notice or, when that never
// comes, by this watchdog's thread after the text's expected duration and a
// margin, so that no wait of the program hangs on a service that stops
// answering. Only posts messages; never calls the service.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace platform {

// Posts a kMsgSpeechNotice to the program's thread; callable from any thread.
void PostSpeechNotice(std::uintptr_t notice, std::uint32_t text);

class EndWatchdog {
 public:
  using Clock = std::chrono::steady_clock;

  EndWatchdog();
  ~EndWatchdog();
  EndWatchdog(const EndWatchdog&) = delete;
  EndWatchdog& operator=(const EndWatchdog&) = delete;

  // A text taken now that should take expectedMillis after the texts before it.
  void Watch(std::uint32_t text, std::uint64_t expectedMillis);
  // The service reported the text's end (or cancel): posts that notice unless
  // the text was already reported. Returns whether it posted.
  bool Report(std::uint32_t text, std::uintptr_t notice);
  // A text the service refused after all: nothing is reported.
  void Forget(std::uint32_t text);
  // Reports every text still watched as cancelled.
  void CancelAll();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::uint32_t, Clock::time_point> deadlines_;
  Clock::time_point lastExpectedEnd_{};
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
