// Every call into libspeechd runs on one worker thread of ours, and the
// program's thread waits for it only a bounded time: a server that stops
// answering marks the connection dead, and every later call fails at once.
// libspeechd's callbacks (its own thread) only post notices.
#include "platform/speech/speechd/speechd_service.h"

#include <libspeechd.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/speech/end_watchdog.h"
#include "platform/text_encoding.h"

namespace platform::speechd {

namespace {

using namespace std::chrono_literals;

constexpr auto kConnectTimeout = 1000ms;
constexpr auto kCallTimeout = 1000ms;
// The espeak-ng module lists every voice with every variant (some 13,000
// lines), which takes seconds.
constexpr auto kListTimeout = 15000ms;
constexpr auto kCloseTimeout = 1000ms;
constexpr auto kDeadCloseTimeout = 100ms;  // a server that stopped answering gets no more

// What the worker and libspeechd's callbacks share with the service. Kept
// alive by the worker too, so that a worker stuck in a dead server can be
// left behind safely.
struct Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  bool finished = false;
  SPDConnection* connection = nullptr;  // used on the worker only
  std::atomic<int> socket{-1};
  std::atomic<bool> gone{false};  // the server closed the connection
  EndWatchdog watchdog;

  // libspeechd's message numbers and ours; notices that came before spd_say
  // returned its number wait in early.
  std::mutex idMutex;
  std::map<std::size_t, std::uint32_t> ours;
  std::map<std::size_t, std::vector<std::uintptr_t>> early;
};

// The one connection whose callbacks are live (libspeechd's callbacks carry
// no pointer of ours).
std::mutex gActiveMutex;
std::shared_ptr<Shared> gActive;

void Notice(std::size_t msgId, std::uintptr_t notice) {
  std::shared_ptr<Shared> shared;
  {
    std::lock_guard lock(gActiveMutex);
    shared = gActive;
  }
  if (!shared) return;
  std::uint32_t text = 0;
  {
    std::lock_guard lock(shared->idMutex);
    auto it = shared->ours.find(msgId);
    if (it == shared->ours.end()) {
      shared->early[msgId].push_back(notice);
      return;
    }
    text = it->second;
    if (notice != kNoticeBegin) shared->ours.erase(it);
  }
  if (notice == kNoticeBegin) {
    PostSpeechNotice(kNoticeBegin, text);
  } else {
    shared->watchdog.Report(text, notice);
  }
}

void OnBegin(std::size_t msgId, std::size_t, SPDNotificationType) { Notice(msgId, kNoticeBegin); }
void OnEnd(std::size_t msgId, std::size_t, SPDNotificationType) { Notice(msgId, kNoticeEnd); }
void OnCancel(std::size_t msgId, std::size_t, SPDNotificationType) { Notice(msgId, kNoticeCancel); }

// True when the server has closed its end of the connection (it was stopped).
bool HungUp(int socket) {
  if (socket < 0) return false;
  pollfd p{socket, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

constexpr auto kHangUpCheck = 200ms;

void Work(std::shared_ptr<Shared> shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    // While idle, the worker looks a few times a second whether the server
    // went away: the texts it took then end at once (as cancelled), so that
    // no wait of the program lasts their whole expected duration.
    while (!shared->wake.wait_for(lock, kHangUpCheck, [&] { return shared->stopping || !shared->jobs.empty(); })) {
      if (!shared->gone && HungUp(shared->socket.load())) {
        shared->gone = true;
        shared->watchdog.CancelAll();
      }
    }
    if (shared->jobs.empty()) break;
    std::function<void()> job = std::move(shared->jobs.front());
    shared->jobs.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
  if (shared->connection != nullptr) {
    lock.unlock();
    spd_close(shared->connection);
    lock.lock();
    shared->connection = nullptr;
  }
  shared->finished = true;
  shared->wake.notify_all();
}

class DispatcherService final : public SpeechService {
 public:
  DispatcherService() : shared_(std::make_shared<Shared>()) {
    worker_ = std::thread(Work, shared_);
  }

  ~DispatcherService() override {
    {
      std::lock_guard lock(gActiveMutex);
      if (gActive == shared_) gActive.reset();
    }
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->wake.notify_all();
    const auto timeout = dead_ ? kDeadCloseTimeout : kCloseTimeout;
    if (!shared_->wake.wait_for(lock, timeout, [&] { return shared_->finished; })) {
      // The server holds the worker in a read: cut the connection under it.
      const int socket = shared_->socket.load();
      if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
      shared_->wake.wait_for(lock, timeout, [&] { return shared_->finished; });
    }
    const bool finished = shared_->finished;
    lock.unlock();
    if (finished) {
      worker_.join();
    } else {
      worker_.detach();  // it owns what it uses; the process may end without it
    }
  }

  bool Connect() {
    std::shared_ptr<Shared> shared = shared_;
    const bool ok = Call(
        [shared]() -> bool {
          char* error = nullptr;
          SPDConnectionAddress* address = spd_get_default_address(&error);
          std::free(error);
          error = nullptr;
          if (address == nullptr) return false;
          SPDConnection* connection =
              spd_open2("tembrika", "main", nullptr, SPD_MODE_THREADED, address, 0, &error);
          SPDConnectionAddress__free(address);
          std::free(error);
          if (connection == nullptr) return false;
          shared->connection = connection;
          shared->socket = connection->socket;
          connection->callback_begin = OnBegin;
          connection->callback_end = OnEnd;
          connection->callback_cancel = OnCancel;
          spd_set_notification_on(connection, SPD_BEGIN);
          spd_set_notification_on(connection, SPD_END);
          spd_set_notification_on(connection, SPD_CANCEL);
          return true;
        },
        kConnectTimeout);
    if (ok) {
      std::lock_guard lock(gActiveMutex);
      gActive = shared_;
    }
    return ok;
  }

  std::vector<ServiceVoice> Voices() override {
    std::vector<ServiceVoice> voices;
    auto list = std::make_shared<std::vector<ServiceVoice>>();
    std::shared_ptr<Shared> shared = shared_;
    const bool ok = Call(
        [shared, list]() -> bool {
          SPDVoice** found = spd_list_synthesis_voices(shared->connection);
          if (found == nullptr) return false;
          for (SPDVoice** v = found; *v != nullptr; ++v) {
            ServiceVoice voice;
            voice.id = (*v)->name != nullptr ? (*v)->name : "";
            voice.name = voice.id;
            voice.language = (*v)->language != nullptr ? (*v)->language : "";
            if ((*v)->variant != nullptr && std::string_view((*v)->variant) != "none") {
              voice.name += " (" + std::string((*v)->variant) + ")";
            }
            list->push_back(voice);
          }
          free_spd_voices(found);
          return true;
        },
        kListTimeout);
    if (ok) voices = *list;
    return voices;
  }

  bool SelectVoice(const ServiceVoice& voice) override {
    std::shared_ptr<Shared> shared = shared_;
    const std::string id = voice.id;
    const std::string language = voice.language;
    return Call(
        [shared, id, language]() -> bool {
          // The language first: it chooses the rules of the text, the voice the sound.
          if (!language.empty()) spd_set_language(shared->connection, language.c_str());
          return spd_set_synthesis_voice(shared->connection, id.c_str()) == 0;
        },
        kCallTimeout);
  }

  // The module's own voice for Brazilian Portuguese, without the slow list.
  bool SelectFirstVoice() override {
    std::shared_ptr<Shared> shared = shared_;
    return Call([shared] { return spd_set_language(shared->connection, "pt-BR") == 0; }, kCallTimeout);
  }

  bool SetRate(int percent) override {
    ratePercent_ = percent;
    std::shared_ptr<Shared> shared = shared_;
    const int rate = DispatcherRate(percent);
    return Call([shared, rate] { return spd_set_voice_rate(shared->connection, rate) == 0; }, kCallTimeout);
  }

  bool SetPitch(int percent) override {
    std::shared_ptr<Shared> shared = shared_;
    const int pitch = DispatcherPitch(percent);
    return Call([shared, pitch] { return spd_set_voice_pitch(shared->connection, pitch) == 0; },
                kCallTimeout);
  }

  std::uint32_t Speak(std::string_view cp1252) override {
    const std::uint32_t text = ++lastText_;
    std::shared_ptr<Shared> shared = shared_;
    const std::string utf8 = Cp1252ToUtf8(cp1252);
    const bool ok = Call(
        [shared, utf8, text]() -> bool {
          const int msgId = spd_say(shared->connection, SPD_TEXT, utf8.c_str());
          if (msgId <= 0) return false;
          std::vector<std::uintptr_t> before;
          {
            std::lock_guard lock(shared->idMutex);
            shared->ours[static_cast<std::size_t>(msgId)] = text;
            auto it = shared->early.find(static_cast<std::size_t>(msgId));
            if (it != shared->early.end()) {
              before = std::move(it->second);
              shared->early.erase(it);
            }
          }
          for (std::uintptr_t notice : before) Notice(static_cast<std::size_t>(msgId), notice);
          return true;
        },
        kCallTimeout,
        [shared, text, this, cp1252] {
          // Watched before the worker runs the job, so that even a job that
          // never returns leaves the text to end in time.
          shared->watchdog.Watch(text, ExpectedSpeechMillis(cp1252, ratePercent_));
        });
    if (!ok) {
      shared_->watchdog.Forget(text);
      return 0;
    }
    PostSpeechNotice(kNoticeQueued, text);
    return text;
  }

  bool Lost() override {
    // The server closed the connection (it was stopped): libspeechd's own
    // reader sees the end only when it next reads.
    if (!dead_ && (shared_->gone || HungUp(shared_->socket.load()))) dead_ = true;
    return dead_;
  }

  void Cancel() override {
    std::shared_ptr<Shared> shared = shared_;
    // Every text ends now for the program; the server's own cancel notices
    // that follow find nothing left to report.
    shared_->watchdog.CancelAll();
    {
      std::lock_guard lock(shared_->idMutex);
      shared_->ours.clear();
      shared_->early.clear();
    }
    Post([shared] { spd_cancel(shared->connection); });
  }

 private:
  // Queues a job for the worker.
  bool Post(std::function<void()> job) {
    std::lock_guard lock(shared_->mutex);
    if (dead_ || shared_->stopping) return false;
    shared_->jobs.push_back(std::move(job));
    shared_->wake.notify_all();
    return true;
  }

  // Runs a job on the worker and waits for its answer at most timeout; a
  // server that does not answer in time makes the connection dead.
  template <typename Job>
  bool Call(Job job, std::chrono::milliseconds timeout, const std::function<void()>& before = {}) {
    if (dead_) return false;
    auto result = std::make_shared<std::pair<bool, bool>>(false, false);  // done, answer
    std::shared_ptr<Shared> shared = shared_;
    if (before) before();
    if (!Post([shared, result, job] {
          const bool answer = job();
          std::lock_guard lock(shared->mutex);
          *result = {true, answer};
          shared->wake.notify_all();
        })) {
      return false;
    }
    std::unique_lock lock(shared_->mutex);
    if (!shared_->wake.wait_for(lock, timeout, [&] { return result->first; })) {
      dead_ = true;
      return false;
    }
    return result->second;
  }

  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  bool dead_ = false;
  std::uint32_t lastText_ = 0;
  int ratePercent_ = 100;
};

}  // namespace

std::unique_ptr<SpeechService> Open() {
  auto service = std::make_unique<DispatcherService>();
  if (!service->Connect()) return nullptr;
  return service;
}

}  // namespace platform::speechd
