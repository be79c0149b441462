// The simulator's message queue: messages fed by the key script and the
// virtual clock, the keys' state, and the steps and virtual time it allows.
#include <algorithm>
#include <mutex>

#include "platform/headless/simulator.h"
#include "platform/process.h"

namespace platform::headless {

namespace {
// Steps allowed after a timeout, for the program's shut-down, before it is ended again.
constexpr std::uint64_t kStepsAfterTimeout = 1'000'000;
}  // namespace

bool Simulator::PeekMessage(Message& out, PeekFilter filter) {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (filter == PeekFilter::ConsoleWindowOnly && it->toThread) continue;
      out = *it;
      queue_.erase(it);
      return true;
    }
  }
  if (TakePaintMessage(*this, *this, out)) return true;
  CountStep();
  return false;
}

// The reason needs no test of its own: a wait for a key with nothing playing
// and a wait for anything with nothing that could wake the program both end
// with the next scripted key.
void Simulator::WaitMessage(WaitReason) {
  CountStep();
  if (timedOut_) {
    FinishAllBlocksNow();
    if (!HasMessage()) Post(kMsgClose, 0, 0, false);
    return;
  }
  if (!script_.empty() && script_.front().urgent) {
    DeliverFront();
    return;
  }
  if (HasMessage()) return;
  // While sound plays or a voice speaks, a plain key waits for its end (and
  // so does any other wait).
  if (wave_.Playing() || voice_.HasEvent()) {
    std::uint64_t next = UINT64_MAX;
    if (wave_.Playing()) next = wave_.FirstEnd();
    if (voice_.HasEvent()) next = std::min(next, voice_.NextEvent());
    AdvanceTo(next);
    return;
  }
  // Nothing plays: the user types the next key, or closes the window.
  DeliverUpToNextKey();
}

void Simulator::PostQuit(int exitCode) {
  Post(kMsgQuit, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(exitCode)), 0, true);
}

void Simulator::DefaultHandling(const Message& msg) {
  // F4 as a system key is Alt+F4: the only system key without Alt is F10.
  if (msg.id == kMsgSysKeyDown && msg.a == static_cast<std::uintptr_t>(kVkF4)) {
    Post(kMsgClose, 0, 0, false);
  } else if (msg.id == kMsgClose) {
    DestroyConsoleWindow();
  }
}

void Simulator::Sleep(unsigned milliseconds) {
  CountStep();
  if (timedOut_) return;
  if (!script_.empty() && script_.front().urgent) DeliverFront();
  const std::uint64_t target = nowMicros_ + static_cast<std::uint64_t>(milliseconds) * 1000;
  if (options_.pausesAsSilence) {
    // Only the part of the pause after the queued sound has played is silence.
    const std::uint64_t idleFrom = wave_.Playing() ? std::max(nowMicros_, wave_.LastEnd()) : nowMicros_;
    if (target > idleFrom) sound_.AddSilence(target - idleFrom);
  }
  AdvanceTo(target);
}

void Simulator::SetWakeTimer(std::uint64_t milliseconds) {
  wakeAtMicros_ = nowMicros_ + std::min<std::uint64_t>(milliseconds, UINT64_MAX / 4000) * 1000;
}

bool Simulator::IsKeyDown(int virtualKey) {
  switch (virtualKey) {
    case kVkShift: return shift_;
    case kVkControl: return ctrl_;
    case kVkMenu: return alt_;
    default: return false;
  }
}

void Simulator::Post(std::uint32_t id, std::uintptr_t a, std::uintptr_t b, bool toThread) {
  Message msg;
  msg.id = id;
  msg.a = a;
  msg.b = b;
  msg.toThread = toThread;
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.push_back(msg);
}

bool Simulator::HasMessage() {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return !queue_.empty() || (invalid_ && windowExists_);
}

void Simulator::CountStep() {
  ++steps_;
  if (timedOut_) {
    if (++stepsAfterTimeout_ > kStepsAfterTimeout) ExitProcess(124);
    return;
  }
  if (steps_ > options_.stepLimit) TimeOut();
}

void Simulator::TimeOut() {
  timedOut_ = true;
  Log("timeout");
  ExitProcess(124);
}

// Time the script moves the clock on (+90s) does not count against the limit,
// which is there to end a program that waits or sleeps without end.
void Simulator::AdvanceTo(std::uint64_t target, bool byScript) {
  if (byScript) scriptMicros_ += target - nowMicros_;
  std::uint64_t limit = limitMicros_ > UINT64_MAX - scriptMicros_ ? UINT64_MAX : limitMicros_ + scriptMicros_;
  bool overLimit = target > limit;
  if (overLimit) target = limit;
  for (;;) {
    const bool waveDue = wave_.Playing() && wave_.FirstEnd() <= target;
    const bool voiceDue = voice_.HasEvent() && voice_.NextEvent() <= target;
    const bool timerDue = wakeAtMicros_ && *wakeAtMicros_ <= target &&
                          (!waveDue || *wakeAtMicros_ < wave_.FirstEnd()) &&
                          (!voiceDue || *wakeAtMicros_ < voice_.NextEvent());
    if (timerDue) {
      nowMicros_ = std::max(nowMicros_, *wakeAtMicros_);
      wakeAtMicros_.reset();
      Post(kMsgWakeTimer, 0, 0, false);
    } else if (waveDue && (!voiceDue || wave_.FirstEnd() <= voice_.NextEvent())) {
      nowMicros_ = std::max(nowMicros_, wave_.FirstEnd());
      PostDone(wave_.FinishFirst());
    } else if (voiceDue) {
      nowMicros_ = std::max(nowMicros_, voice_.NextEvent());
      voice_.FireOne(nowMicros_);
    } else {
      break;
    }
  }
  nowMicros_ = std::max(nowMicros_, target);
  if (overLimit) TimeOut();
}

void Simulator::FinishAllBlocksNow() {
  for (WaveBlock* block : wave_.ReturnAll()) PostDone(block);
  while (voice_.FireOne(UINT64_MAX)) {
  }
}

void Simulator::DeliverFront() {
  ScriptItem item = std::move(script_.front());
  script_.pop_front();
  switch (item.kind) {
    case ScriptItem::Kind::Key:
      Log("key\t" + item.token);
      shift_ = item.shift;
      ctrl_ = item.ctrl;
      alt_ = item.alt;
      for (const Message& msg : item.messages) Post(msg.id, msg.a, msg.b, false);
      break;
    case ScriptItem::Kind::SetClock:
      clockBaseMillis_ = MillisFromLocalTime(item.clock);
      clockBaseAtMicros_ = nowMicros_;
      break;
    case ScriptItem::Kind::Advance: {
      const std::uint64_t end = nowMicros_ + item.advanceMillis * 1000;
      // The user's wait is cut short by the wake timer, whose message the
      // program handles before the rest of the wait goes by.
      if (wakeAtMicros_ && *wakeAtMicros_ < end) {
        AdvanceTo(*wakeAtMicros_, true);
        if (end > nowMicros_) {
          item.advanceMillis = (end - nowMicros_ + 500) / 1000;
          if (item.advanceMillis > 0) script_.push_front(std::move(item));
        }
        break;
      }
      AdvanceTo(end, true);
      break;
    }
  }
}

void Simulator::DeliverUpToNextKey() {
  while (!script_.empty()) {
    bool isKey = script_.front().kind == ScriptItem::Kind::Key;
    DeliverFront();
    if (isKey || HasMessage()) return;
  }
  Post(kMsgClose, 0, 0, false);
}

}  // namespace platform::headless
