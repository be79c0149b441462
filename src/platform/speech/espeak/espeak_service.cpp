// espeak-ng synthesizes on its own thread and hands each piece of sound to our
// callback, which only stores the samples and posts a notice; the program's
// thread takes them. The library is started once per process (it keeps global
// state) and cancelled, never called, from outside its thread's callback.
#include "platform/speech/espeak/espeak_service.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/speech/end_watchdog.h"
#include "platform/text_encoding.h"

namespace platform::espeak {

namespace {

constexpr int kBufferMillis = 60;  // the size of each piece of sound the callback gets

struct Library {
  std::once_flag started;
  int sampleRate = 0;  // 0: the library could not start
  std::mutex mutex;
  std::vector<SampleChunk> ready;
  bool noticePosted = false;  // a samples notice waits to be dispatched
  EndWatchdog* watchdog = nullptr;
  std::atomic<std::uint32_t> droppedBelow{0};  // samples of texts before this one are dropped
  // Text numbers go on growing across services, so that samples of an older
  // service's text are never taken for a newer one's.
  std::uint32_t lastText = 0;
};

Library& Lib() {
  static Library library;
  return library;
}

std::uint32_t TextOf(const espeak_EVENT* events) {
  return events != nullptr ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(events->user_data)) : 0;
}

int OnSynth(short* wav, int count, espeak_EVENT* events) {
  Library& lib = Lib();
  const std::uint32_t text = TextOf(events);
  if (text == 0 || text < lib.droppedBelow.load()) return 0;
  bool post = false;
  bool ended = false;
  {
    std::lock_guard lock(lib.mutex);
    if (wav != nullptr && count > 0) {
      if (lib.ready.empty() || lib.ready.back().text != text) lib.ready.push_back(SampleChunk{text, {}});
      lib.ready.back().samples.insert(lib.ready.back().samples.end(), wav, wav + count);
      post = !lib.noticePosted;
      lib.noticePosted = true;
    }
    for (const espeak_EVENT* e = events; e != nullptr && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
      if (e->type == espeakEVENT_MSG_TERMINATED) ended = true;
    }
  }
  if (post) PostSpeechNotice(kNoticeSamples, text);
  if (ended) {
    std::lock_guard lock(lib.mutex);
    if (lib.watchdog != nullptr) lib.watchdog->Report(text, kNoticeEnd);
  }
  return 0;
}

// A voice that needs MBROLA is listed only when MBROLA and its database are there.
bool MbrolaVoiceInstalled(std::string_view identifier) {
  const std::string_view prefix = "mb/mb-";
  if (!identifier.starts_with(prefix)) return true;
  const std::string database(identifier.substr(prefix.size()));
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path("/usr/share/mbrola") / database;
  return std::filesystem::exists("/usr/bin/mbrola", ignored) &&
         (std::filesystem::is_regular_file(folder / database, ignored) ||
          std::filesystem::is_regular_file(folder, ignored));
}

void AddVoices(const espeak_VOICE** found, std::vector<ServiceVoice>& out) {
  for (; found != nullptr && *found != nullptr; ++found) {
    const espeak_VOICE* v = *found;
    if (v->identifier == nullptr || !MbrolaVoiceInstalled(v->identifier)) continue;
    ServiceVoice voice;
    voice.id = v->identifier;
    voice.name = v->name != nullptr ? v->name : v->identifier;
    // languages: a priority byte, then the language, for each language.
    voice.language = v->languages != nullptr && v->languages[0] != 0 ? v->languages + 1 : "";
    out.push_back(voice);
  }
}

class InProcessService final : public SpeechService {
 public:
  InProcessService() {
    std::lock_guard lock(Lib().mutex);
    Lib().watchdog = &watchdog_;
  }

  ~InProcessService() override {
    espeak_Cancel();
    std::lock_guard lock(Lib().mutex);
    Lib().watchdog = nullptr;
    Lib().ready.clear();
    Lib().noticePosted = false;
  }

  std::vector<ServiceVoice> Voices() override {
    std::vector<ServiceVoice> voices;
    AddVoices(espeak_ListVoices(nullptr), voices);
    espeak_VOICE mbrola{};
    mbrola.languages = "mb";
    AddVoices(espeak_ListVoices(&mbrola), voices);
    return voices;
  }

  bool SelectVoice(const ServiceVoice& voice) override {
    return espeak_SetVoiceByName(voice.id.c_str()) == EE_OK;
  }

  bool SetRate(int percent) override {
    ratePercent_ = percent;
    return espeak_SetParameter(espeakRATE, InProcessWordsPerMinute(percent), 0) == EE_OK;
  }

  bool SetPitch(int percent) override {
    return espeak_SetParameter(espeakPITCH, InProcessPitch(percent), 0) == EE_OK;
  }

  std::uint32_t Speak(std::string_view cp1252) override {
    const std::uint32_t text = ++Lib().lastText;
    const std::string utf8 = Cp1252ToUtf8(cp1252);
    watchdog_.Watch(text, ExpectedSpeechMillis(cp1252, ratePercent_));
    unsigned int id = 0;
    const espeak_ERROR result = espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, &id,
                                             reinterpret_cast<void*>(static_cast<std::uintptr_t>(text)));
    if (result != EE_OK) {
      watchdog_.Forget(text);
      return 0;
    }
    PostSpeechNotice(kNoticeQueued, text);
    return text;
  }

  void Cancel() override {
    Lib().droppedBelow = Lib().lastText + 1;
    espeak_Cancel();
    watchdog_.CancelAll();
    std::lock_guard lock(Lib().mutex);
    Lib().ready.clear();
  }

  bool PlaysItself() const override { return false; }
  int SampleRate() const override { return Lib().sampleRate; }

  std::vector<SampleChunk> TakeSamples() override {
    std::lock_guard lock(Lib().mutex);
    std::vector<SampleChunk> taken;
    taken.swap(Lib().ready);
    Lib().noticePosted = false;
    return taken;
  }

 private:
  EndWatchdog watchdog_;
  int ratePercent_ = 100;
};

}  // namespace

std::unique_ptr<SpeechService> Open() {
  Library& lib = Lib();
  std::call_once(lib.started, [&lib] {
    const int rate = espeak_Initialize(AUDIO_OUTPUT_RETRIEVAL, kBufferMillis, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return;
    espeak_SetSynthCallback(OnSynth);
    lib.sampleRate = rate;
  });
  if (lib.sampleRate <= 0) return nullptr;
  return std::make_unique<InProcessService>();
}

}  // namespace platform::espeak
