/*
 * Keeps one deadline per watched text number, guarded by one mutex, plus a thread that sleeps
 * until the earliest deadline and posts kNoticeEnd for any text still there. Report, CancelAll and
 * that thread each remove a text before posting, so only the one that removes it first posts;
 * Forget removes without posting. Watch chains expected ends, so a queued text counts from the
 * expected end of the one before.
 */
#include "platform/speech/end_watchdog.h"

#include <algorithm>

#include "platform/backend.h"
#include "platform/speech/speech_service.h"

namespace platform {

void PostSpeechNotice(std::uintptr_t notice, std::uint32_t text) {
  // A service's thread may outlive the backend at the very end of a run.
  if (HasBackend()) PostMessage(kMsgSpeechNotice, notice, text);
}

EndWatchdog::EndWatchdog() : thread_([this] { Run(); }) {}

EndWatchdog::~EndWatchdog() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so Run cannot miss the wake between its check and its wait; join then
    // waits for Run to return.
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void EndWatchdog::Watch(std::uint32_t text, std::uint64_t expectedMillis) {
  {
    std::lock_guard lock(mutex_);
    // Example: a 1000 ms text watched while the texts before are expected to end in 3 s starts
    // there, so its deadline is 3 s + 1 s + a 2 s margin from now.
    const Clock::time_point start = std::max(Clock::now(), lastExpectedEnd_);
    lastExpectedEnd_ = start + std::chrono::milliseconds(expectedMillis);
    deadlines_[text] = lastExpectedEnd_ + std::chrono::milliseconds(SpeechEndMargin(expectedMillis));
  }
  wake_.notify_all();
}

bool EndWatchdog::Report(std::uint32_t text, std::uintptr_t notice) {
  {
    std::lock_guard lock(mutex_);
    if (deadlines_.erase(text) == 0) return false;
    // With nothing watched, the chain restarts from now on the next Watch.
    if (deadlines_.empty()) lastExpectedEnd_ = Clock::time_point{};
  }
  PostSpeechNotice(notice, text);
  return true;
}

void EndWatchdog::Forget(std::uint32_t text) {
  std::lock_guard lock(mutex_);
  deadlines_.erase(text);
}

void EndWatchdog::CancelAll() {
  std::map<std::uint32_t, Clock::time_point> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(deadlines_);
    lastExpectedEnd_ = Clock::time_point{};
  }
  for (const auto& entry : dropped) PostSpeechNotice(kNoticeCancel, entry.first);
}

void EndWatchdog::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (deadlines_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto first = std::min_element(deadlines_.begin(), deadlines_.end(),
                                  [](const auto& a, const auto& b) { return a.second < b.second; });
    // A copy: the entry may be erased while the lock is released.
    const Clock::time_point deadline = first->second;
    if (Clock::now() < deadline) {
      wake_.wait_until(lock, deadline);
      continue;
    }
    const std::uint32_t text = first->first;
    deadlines_.erase(first);
    lock.unlock();
    PostSpeechNotice(kNoticeEnd, text);
    lock.lock();
  }
}

}  // namespace platform
