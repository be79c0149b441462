/*
 * Every service opened from one `VirtualVoice` shares a single `Schedule`: the post, clock and log
 * callbacks, the test controls, the time-ordered future notices, and the texts still open. The
 * queued notice is posted at once. An in-process service then hands over samples at once, while a
 * dispatcher service schedules begin and end notices back to back in virtual time. The simulator
 * drains due notices through `FireOne`, `Cancel` empties the schedule, and the destructor
 * disconnects the schedule from services that outlive it.
 */
#include "platform/headless/virtual_voice.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace platform::headless {

struct VirtualVoice::Schedule {
  Post post;
  Clock clock;
  Log log;
  VirtualVoiceControl control;
  bool alive = true;  // false once the simulator that owns it is gone
  std::uint32_t lastText = 0;
  std::uint64_t lastEnd = 0;  // virtual microseconds
  struct Event {
    std::uint64_t at = 0;
    std::uintptr_t notice = 0;
    std::uint32_t text = 0;
  };
  std::vector<Event> events;  // in time order
  std::map<std::uint32_t, bool> open;  // texts whose end or cancel is still to come

  void Add(const Event& e) {
    // `upper_bound` puts a new event after any events with the same time. Equal-time notices
    // therefore fire in the order they were added, so a text's begin stays before another's end at
    // the same moment.
    auto at = std::upper_bound(events.begin(), events.end(), e.at,
                               [](std::uint64_t t, const Event& x) { return t < x.at; });
    events.insert(at, e);
  }
};

namespace {

std::uint64_t Micros(std::uint64_t millis) { return millis * 1000; }

class VirtualService final : public SpeechService {
 public:
  VirtualService(std::shared_ptr<VirtualVoice::Schedule> schedule, SpeechServiceKind kind)
      : schedule_(std::move(schedule)), kind_(kind) {}

  std::vector<ServiceVoice> Voices() override {
    return kind_ == SpeechServiceKind::Dispatcher ? schedule_->control.dispatcherVoices
                                                  : schedule_->control.inProcessVoices;
  }

  bool SelectVoice(const ServiceVoice& voice) override {
    schedule_->control.calls.push_back("voice " + voice.id);
    return true;
  }

  bool SetRate(int percent) override {
    schedule_->control.calls.push_back("rate " + std::to_string(percent));
    if (schedule_->control.refuseRate) return false;
    ratePercent_ = percent;
    return true;
  }

  bool SetPitch(int percent) override {
    schedule_->control.calls.push_back("pitch " + std::to_string(percent));
    return true;
  }

  std::uint32_t Speak(std::string_view cp1252) override {
    VirtualVoice::Schedule& s = *schedule_;
    s.control.calls.push_back("speak " + std::string(cp1252));
    if (s.control.refuseSpeak || !s.alive) return 0;
    // Text numbers start at 1, so the 0 returned on refusal never names a real text.
    const std::uint32_t text = ++s.lastText;
    const std::uint64_t now = s.clock();
    const std::uint64_t expected = ExpectedSpeechMillis(cp1252, ratePercent_);
    s.post(kNoticeQueued, text);
    s.open[text] = true;
    // In-process path: samples come at once, and the end notice is posted at once or, when ends
    // are not reported, scheduled after the duration plus the margin.
    if (!PlaysItself()) {
      // Synthesis takes no virtual time: the samples are there at once.
      MakeSamples(text, expected);
      s.post(kNoticeSamples, text);
      if (s.control.reportsEnds) {
        s.open.erase(text);
        s.post(kNoticeEnd, text);
      } else {
        s.Add({now + Micros(expected + SpeechEndMargin(expected)), kNoticeEnd, text});
      }
      return text;
    }
    // Dispatcher texts play one after another. Example: at now 0 a 300 ms text begins at 0 and
    // `lastEnd` becomes 300000. A 200 ms text spoken at 100000 waits and begins at 300000, ending
    // at 500000.
    const std::uint64_t start = std::max(now, s.lastEnd);
    s.lastEnd = start + Micros(expected);
    s.Add({start, kNoticeBegin, text});
    const std::uint64_t end = s.control.reportsEnds ? s.lastEnd : s.lastEnd + Micros(SpeechEndMargin(expected));
    s.Add({end, kNoticeEnd, text});
    return text;
  }

  void Cancel() override {
    VirtualVoice::Schedule& s = *schedule_;
    s.control.calls.push_back("cancel");
    // "cut" is logged only when a self-playing service still has open texts.
    if (!s.open.empty() && PlaysItself()) s.log("cut");
    s.events.clear();
    // Every open text gets a cancel notice, in ascending text number because `open` is a
    // `std::map`. Scheduled begins and ends are dropped first, so none of them fires afterwards.
    for (const auto& entry : s.open) s.post(kNoticeCancel, entry.first);
    s.open.clear();
    // Resets the chain so the next text starts now instead of after the cancelled ones.
    s.lastEnd = s.clock();
    samples_.clear();
  }

  bool PlaysItself() const override { return kind_ == SpeechServiceKind::Dispatcher; }
  int SampleRate() const override { return kVirtualSampleRate; }

  std::vector<SampleChunk> TakeSamples() override {
    std::vector<SampleChunk> taken;
    taken.swap(samples_);
    return taken;
  }

 private:
  // A soft 220 Hz tone as long as the text would be spoken.
  void MakeSamples(std::uint32_t text, std::uint64_t millis) {
    SampleChunk chunk;
    chunk.text = text;
    // One sample per 1/11025 s. Example: 200 ms gives 200 * 11025 / 1000 = 2205 samples. The
    // amplitude of 2000 is far below the 16-bit peak of 32767.
    const std::size_t count = static_cast<std::size_t>(millis * kVirtualSampleRate / 1000);
    chunk.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      chunk.samples[i] = static_cast<std::int16_t>(
          2000 * std::sin(2 * 3.14159265358979 * 220.0 * static_cast<double>(i) / kVirtualSampleRate));
    }
    samples_.push_back(std::move(chunk));
  }

  std::shared_ptr<VirtualVoice::Schedule> schedule_;
  SpeechServiceKind kind_;
  int ratePercent_ = 100;
  std::vector<SampleChunk> samples_;
};

}  // namespace

std::vector<ServiceVoice> DefaultVirtualVoices(SpeechServiceKind kind) {
  if (kind == SpeechServiceKind::Dispatcher) {
    return {{"english", "english", "en"},
            {"portuguese", "portuguese", "pt-PT"},
            {"brazil", "brazil", "pt-BR"}};
  }
  return {{"gmw/en", "English (Great Britain)", "en-gb"},
          {"roa/pt", "Portuguese (Portugal)", "pt"},
          {"roa/pt-BR", "Portuguese (Brazil)", "pt-br"}};
}

VirtualVoice::VirtualVoice(Post post, Clock clock, Log log) : schedule_(std::make_shared<Schedule>()) {
  schedule_->post = std::move(post);
  schedule_->clock = std::move(clock);
  schedule_->log = std::move(log);
  schedule_->control.dispatcherVoices = DefaultVirtualVoices(SpeechServiceKind::Dispatcher);
  schedule_->control.inProcessVoices = DefaultVirtualVoices(SpeechServiceKind::InProcess);
}

VirtualVoice::~VirtualVoice() {
  // A service the program still holds must not reach the simulator any more.
  schedule_->alive = false;
  // From here on, services still held by the program post nothing, read a clock of 0 and log
  // nothing. The `alive` flag also makes their `Speak` return 0.
  schedule_->post = [](std::uintptr_t, std::uint32_t) {};
  schedule_->clock = [] { return std::uint64_t{0}; };
  schedule_->log = [](const std::string&) {};
  schedule_->events.clear();
}

VirtualVoiceControl& VirtualVoice::Control() { return schedule_->control; }

std::unique_ptr<SpeechService> VirtualVoice::Open(SpeechServiceKind kind) {
  // Returns `nullptr` when a test has made speech unavailable, as it would be if no service could
  // be reached.
  if (!schedule_->control.available) return nullptr;
  return std::make_unique<VirtualService>(schedule_, kind);
}

bool VirtualVoice::HasEvent() const { return !schedule_->events.empty(); }

// Precondition: `HasEvent()` must be true, since `front()` on an empty vector is undefined.
std::uint64_t VirtualVoice::NextEvent() const { return schedule_->events.front().at; }

bool VirtualVoice::FireOne(std::uint64_t micros) {
  Schedule& s = *schedule_;
  if (s.events.empty() || s.events.front().at > micros) return false;
  const Schedule::Event e = s.events.front();
  s.events.erase(s.events.begin());
  // A begin notice leaves the text open; any other notice (an end) closes it, so a later `Cancel`
  // no longer reports it.
  if (e.notice != kNoticeBegin) s.open.erase(e.text);
  s.post(e.notice, e.text);
  return true;
}

}  // namespace platform::headless
