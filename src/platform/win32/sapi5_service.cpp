// The SAPI 5 Automation voice (ISpeechVoice) as a speech service. It plays
// its own sound. The voice tells nothing per text on its own: a watcher thread
// waits on the voice's speak-complete event (a kernel event, no call of the
// object from that thread) and reports the end of every text handed over
// before the voice fell silent; the end watchdog reports whatever the event
// never covers.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/speech/end_watchdog.h"
#include "platform/win32/com_ref.h"
#include "platform/win32/native_messages.h"
#include "platform/win32/sapi_services.h"
#include "platform/win32/sapi_values.h"
#include "platform/win32/system_headers.h"

#include <sapi.h>

namespace platform::win32 {

namespace {

// The voice classes and their one interface.
constexpr CLSID kSapi5VoiceClass = {0x96749377, 0x3391, 0x11D2, {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};
constexpr CLSID kSapi54VoiceClass = {0xD941651C, 0x44E6, 0x4C17, {0xBA, 0xDF, 0xC3, 0x68, 0x26, 0xFC, 0x34, 0x24}};
constexpr IID kSpeechVoiceInterface = {0x269316D8, 0x57BD, 0x11D2, {0x9E, 0xEE, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};

constexpr long kProbeMillis = 3000;     // a blank spoken by a voice that can speak
constexpr DWORD kWatchStepMillis = 50;  // how often the watcher looks whether it must stop

// An owned wide string of the component library.
class Bstr {
 public:
  explicit Bstr(std::wstring_view text) : text_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  Bstr() = default;
  ~Bstr() { ::SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR Get() const { return text_; }
  BSTR* Receive() {
    ::SysFreeString(text_);
    text_ = nullptr;
    return &text_;
  }
  std::wstring_view View() const { return text_ ? std::wstring_view(text_, ::SysStringLen(text_)) : std::wstring_view(); }

 private:
  BSTR text_ = nullptr;
};

struct Token {
  ServiceVoice voice;
  ComRef<ISpeechObjectToken> token;
};

class Sapi5Service final : public SpeechService {
 public:
  Sapi5Service(ComRef<ISpeechVoice> voice, std::vector<Token> tokens, HANDLE speakComplete)
      : voice_(std::move(voice)), tokens_(std::move(tokens)), speakComplete_(speakComplete),
        watcher_([this] { Watch(); }) {}

  ~Sapi5Service() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    if (Pending()) Purge();
  }

  std::vector<ServiceVoice> Voices() override {
    std::vector<ServiceVoice> voices;
    for (const Token& t : tokens_) voices.push_back(t.voice);
    return voices;
  }

  bool SelectVoice(const ServiceVoice& voice) override {
    for (const Token& t : tokens_) {
      if (t.voice.id != voice.id) continue;
      if (FAILED(voice_->putref_Voice(t.token.Get()))) return false;
      return SpeaksABlank();
    }
    return false;
  }

  bool SetRate(int percent) override {
    if (FAILED(voice_->put_Rate(Sapi5Rate(percent)))) return false;
    ratePercent_ = percent;
    return true;
  }

  bool SetPitch(int) override { return false; }

  std::uint32_t Speak(std::string_view cp1252) override {
    const std::uint32_t text = nextText_++;
    watchdog_.Watch(text, ExpectedSpeechMillis(cp1252, ratePercent_));
    const Bstr wide(WideOfCp1252(cp1252));
    LONG stream = 0;
    const auto flags = static_cast<SpeechVoiceSpeakFlags>(SVSFlagsAsync | SVSFIsNotXML);
    if (FAILED(voice_->Speak(wide.Get(), flags, &stream))) {
      watchdog_.Forget(text);
      return 0;
    }
    {
      std::lock_guard lock(mutex_);
      handedOver_ = text;
    }
    wake_.notify_all();
    return text;
  }

  void Cancel() override {
    // Counted as told before the purge sets the event: they get a cancel, not an end.
    {
      std::lock_guard lock(mutex_);
      ended_ = handedOver_;
    }
    Purge();
    watchdog_.CancelAll();
  }

 private:
  // Drops everything queued and speaks a blank in its place; returns at once.
  HRESULT Purge() {
    const Bstr blank(L" ");
    LONG stream = 0;
    const auto flags = static_cast<SpeechVoiceSpeakFlags>(SVSFlagsAsync | SVSFPurgeBeforeSpeak | SVSFIsNotXML);
    return voice_->Speak(blank.Get(), flags, &stream);
  }

  // Whether the selected voice can speak at all: a blank, spoken within a
  // bounded time (a voice whose output cannot open never finishes it).
  bool SpeaksABlank() {
    if (FAILED(Purge())) return false;
    VARIANT_BOOL done = VARIANT_FALSE;
    return SUCCEEDED(voice_->WaitUntilDone(kProbeMillis, &done)) && done != VARIANT_FALSE;
  }

  bool Pending() {
    std::lock_guard lock(mutex_);
    return ended_ < handedOver_;
  }

  void Watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (ended_ >= handedOver_) {
        wake_.wait(lock);
        continue;
      }
      // The texts handed over before the wait: a text handed over during it
      // resets the event in its Speak call, so a signal seen now covers these.
      const std::uint32_t upTo = handedOver_;
      lock.unlock();
      const DWORD waited = ::WaitForSingleObject(speakComplete_, kWatchStepMillis);
      lock.lock();
      if (waited == WAIT_OBJECT_0) {
        for (std::uint32_t text = ended_ + 1; text <= upTo; ++text) watchdog_.Report(text, kNoticeEnd);
        ended_ = std::max(ended_, upTo);
      } else if (waited != WAIT_TIMEOUT) {
        return;  // no event to wait on: the end watchdog reports the texts
      }
    }
  }

  ComRef<ISpeechVoice> voice_;
  std::vector<Token> tokens_;
  HANDLE speakComplete_;  // the voice's own; it closes it
  int ratePercent_ = 100;
  std::uint32_t nextText_ = 1;
  EndWatchdog watchdog_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint32_t handedOver_ = 0;  // the last text the voice took
  std::uint32_t ended_ = 0;       // the last text reported ended or cancelled
  bool stopping_ = false;
  std::thread watcher_;  // last: it starts once everything above is there
};

}  // namespace

VoiceOpening OpenSapi5Voice(PlatformVoiceForm form) {
  const CLSID& voiceClass = form == PlatformVoiceForm::Sapi54 ? kSapi54VoiceClass : kSapi5VoiceClass;
  ISpeechVoice* voice = nullptr;
  const HRESULT result = ::CoCreateInstance(voiceClass, nullptr, CLSCTX_INPROC_SERVER, kSpeechVoiceInterface,
                                            reinterpret_cast<void**>(&voice));
  if (FAILED(result) || !voice) return {nullptr, StepFailure("voice object", result)};
  return OpenSapi5VoiceObject(voice);
}

VoiceOpening OpenSapi5VoiceObject(ISpeechVoice* created) {
  ComRef<ISpeechVoice> voice;
  *voice.Receive() = created;
  HRESULT result = voice->put_EventInterests(SVEAllEvents);
  if (FAILED(result)) return {nullptr, StepFailure("EventInterests", result)};

  ComRef<ISpeechObjectTokens> listed;
  const Bstr noAttributes(L"");
  result = voice->GetVoices(noAttributes.Get(), noAttributes.Get(), listed.Receive());
  if (FAILED(result) || !listed) return {nullptr, StepFailure("GetVoices", result)};
  LONG count = 0;
  result = listed->get_Count(&count);
  if (FAILED(result)) return {nullptr, StepFailure("Count", result)};
  std::vector<Token> tokens;
  const Bstr languageName(L"Language");
  for (LONG i = 0; i < count; ++i) {
    Token t;
    result = listed->Item(i, t.token.Receive());
    if (FAILED(result) || !t.token) return {nullptr, StepFailure("Item", result)};
    Bstr id, description, language;
    t.token->get_Id(id.Receive());
    t.token->GetDescription(0, description.Receive());
    t.token->GetAttribute(languageName.Get(), language.Receive());
    t.voice.id = id.View().empty() ? std::to_string(i) : Utf8OfWide(id.View());
    t.voice.name = Utf8OfWide(description.View());
    t.voice.language = LanguageOfLocaleList(Cp1252OfWide(language.View()));
    tokens.push_back(std::move(t));
  }
  if (tokens.empty()) return {nullptr, "no voice listed"};

  LONG handle = 0;
  result = voice->SpeakCompleteEvent(&handle);
  if (FAILED(result) || handle == 0) return {nullptr, StepFailure("SpeakCompleteEvent", result)};
  // The event handle comes as a 32-bit number (handles fit in 32 bits).
  HANDLE speakComplete = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(handle));
  return {std::make_unique<Sapi5Service>(std::move(voice), std::move(tokens), speakComplete), {}};
}

}  // namespace platform::win32
