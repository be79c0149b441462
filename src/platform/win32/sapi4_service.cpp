// The SAPI 4 engines as a speech service: the multimedia audio destination,
// the engine enumerator whose modes are the voices, and the selected mode's
// engine with its attributes. A text counts as taken when it is handed over;
// the engine calls the two sinks on the program's thread while it dispatches
// messages, and they report the rest as notices (sound begun; ended once both
// the text is done and its sound has stopped); the end watchdog reports a text
// whose end never comes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/speech/end_watchdog.h"
#include "platform/win32/com_ref.h"
#include "platform/win32/sapi4_interfaces.h"
#include "platform/text_encoding.h"
#include "platform/win32/sapi_services.h"
#include "platform/win32/sapi_values.h"

namespace platform::win32 {

namespace sapi4 {

GUID ModeInfo::ModeId() const {
  GUID id;
  std::memcpy(&id, bytes + 540, sizeof id);
  return id;
}

std::string_view ModeInfo::ModeName() const {
  const char* name = reinterpret_cast<const char*>(bytes + 556);
  return std::string_view(name, strnlen(name, 262));
}

std::uint16_t ModeInfo::Language() const {
  std::uint16_t language;
  std::memcpy(&language, bytes + 818, sizeof language);
  return language;
}

}  // namespace sapi4

namespace {

constexpr ULONG kMostModes = 256;

// What the sinks share with the service, kept alive by whichever goes last.
struct SinkState {
  EndWatchdog watchdog;
  std::uint32_t lastText = 0;  // the text whose sound a begun audio belongs to
  bool audioActive = false;
  std::vector<std::uint32_t> doneWhileAudible;  // ended, their sound still playing
};

// A reference-counted object of one interface whose methods all succeed.
template <typename Interface>
class SinkObject : public Interface {
 public:
  explicit SinkObject(std::shared_ptr<SinkState> state, const IID& iid) : state_(std::move(state)), iid_(iid) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~SinkObject() = default;
  std::shared_ptr<SinkState> state_;

 private:
  IID iid_;
  ULONG references_ = 1;
};

class EngineSink final : public SinkObject<sapi4::NotifySink> {
 public:
  explicit EngineSink(std::shared_ptr<SinkState> state) : SinkObject(std::move(state), sapi4::kNotifySinkInterface) {}
  HRESULT STDMETHODCALLTYPE AttribChanged(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE AudioStart(std::uint64_t) override {
    state_->audioActive = true;
    PostSpeechNotice(kNoticeBegin, state_->lastText);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AudioStop(std::uint64_t) override {
    state_->audioActive = false;
    for (std::uint32_t text : state_->doneWhileAudible) state_->watchdog.Report(text, kNoticeEnd);
    state_->doneWhileAudible.clear();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Visual(std::uint64_t, char, char, DWORD, void*) override { return S_OK; }

 private:
  ~EngineSink() override = default;
};

// One per text, so that its notices name the text.
class TextSink final : public SinkObject<sapi4::BufNotifySink> {
 public:
  TextSink(std::shared_ptr<SinkState> state, std::uint32_t text)
      : SinkObject(std::move(state), sapi4::kBufNotifySinkInterface), text_(text) {}
  HRESULT STDMETHODCALLTYPE TextDataDone(std::uint64_t, DWORD) override {
    // Its end is told once its sound has stopped too.
    if (state_->audioActive) {
      state_->doneWhileAudible.push_back(text_);
    } else {
      state_->watchdog.Report(text_, kNoticeEnd);
    }
    return S_OK;
  }
  // Taken is told at the hand-over already, so that the text counts as pending from then on.
  HRESULT STDMETHODCALLTYPE TextDataStarted(std::uint64_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE BookMark(std::uint64_t, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE WordPosition(std::uint64_t, DWORD) override { return S_OK; }

 private:
  ~TextSink() override = default;
  std::uint32_t text_;
};

std::string LanguageOfLanguageNumber(std::uint16_t language) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(language));
  return LanguageOfLocaleList(hex);
}

class Sapi4Service final : public SpeechService {
 public:
  Sapi4Service(ComRef<IUnknown> audio, ComRef<sapi4::Enum> modes, std::vector<sapi4::ModeInfo> infos)
      : audio_(std::move(audio)), modes_(std::move(modes)), infos_(std::move(infos)) {}

  ~Sapi4Service() override { DropEngine(); }

  std::vector<ServiceVoice> Voices() override {
    std::vector<ServiceVoice> voices;
    for (std::size_t i = 0; i < infos_.size(); ++i) {
      const std::string_view name = infos_[i].ModeName();
      voices.push_back({std::to_string(i + 1), Cp1252ToUtf8(name), LanguageOfLanguageNumber(infos_[i].Language())});
    }
    return voices;
  }

  bool SelectVoice(const ServiceVoice& voice) override {
    const std::size_t number = std::strtoul(voice.id.c_str(), nullptr, 10);
    if (number < 1 || number > infos_.size()) return false;
    DropEngine();
    if (FAILED(modes_->Select(infos_[number - 1].ModeId(), engine_.Receive(), audio_.Get())) || !engine_) return false;
    sinks_ = std::make_shared<SinkState>();
    auto* sink = new EngineSink(sinks_);
    const HRESULT registered = engine_->Register(static_cast<sapi4::NotifySink*>(sink), sapi4::kNotifySinkInterface, &key_);
    sink->Release();  // the engine keeps its own reference
    if (FAILED(registered) || FAILED(engine_->QueryInterface(sapi4::kAttributesInterface, attributes_.ReceiveVoid()))) {
      DropEngine();
      return false;
    }
    registered_ = true;
    if (FAILED(attributes_->SpeedGet(&ownSpeed_))) ownSpeed_ = 0;
    if (FAILED(attributes_->PitchGet(&ownPitch_))) ownPitch_ = 0;
    return true;
  }

  bool SetRate(int percent) override {
    if (!attributes_ || ownSpeed_ == 0) return false;
    ratePercent_ = percent;
    return SUCCEEDED(attributes_->SpeedSet(static_cast<DWORD>(std::max<long long>(1, 1LL * ownSpeed_ * percent / 100))));
  }

  bool SetPitch(int percent) override {
    if (!attributes_ || ownPitch_ == 0) return false;
    const long long pitch = std::clamp<long long>(1LL * ownPitch_ * percent / 100, 1, 0xFFFF);
    return SUCCEEDED(attributes_->PitchSet(static_cast<WORD>(pitch)));
  }

  std::uint32_t Speak(std::string_view cp1252) override {
    if (!engine_) return 0;
    const std::uint32_t text = nextText_++;
    std::string copy(cp1252);
    sapi4::Data data{copy.data(), static_cast<DWORD>(copy.size() + 1)};
    sinks_->watchdog.Watch(text, ExpectedSpeechMillis(cp1252, ratePercent_));
    sinks_->lastText = text;
    auto* sink = new TextSink(sinks_, text);
    const HRESULT result = engine_->TextData(sapi4::kCharsetText, 0, data, static_cast<sapi4::BufNotifySink*>(sink),
                                             sapi4::kBufNotifySinkInterface);
    sink->Release();
    if (FAILED(result)) {
      sinks_->watchdog.Forget(text);
      return 0;
    }
    PostSpeechNotice(kNoticeQueued, text);
    return text;
  }

  void Cancel() override {
    if (engine_) engine_->AudioReset();
    if (sinks_) {
      sinks_->audioActive = false;
      sinks_->doneWhileAudible.clear();
      sinks_->watchdog.CancelAll();
    }
  }

 private:
  void DropEngine() {
    attributes_.Reset();
    if (engine_ && registered_) engine_->UnRegister(key_);
    registered_ = false;
    engine_.Reset();
    sinks_.reset();
  }

  ComRef<IUnknown> audio_;
  ComRef<sapi4::Enum> modes_;
  std::vector<sapi4::ModeInfo> infos_;
  ComRef<sapi4::Central> engine_;
  ComRef<sapi4::Attributes> attributes_;
  std::shared_ptr<SinkState> sinks_;
  DWORD key_ = 0;
  bool registered_ = false;
  DWORD ownSpeed_ = 0;
  WORD ownPitch_ = 0;
  int ratePercent_ = 100;
  std::uint32_t nextText_ = 1;
};

}  // namespace

VoiceOpening OpenSapi4Voice() {
  ComRef<IUnknown> audio;
  HRESULT result = ::CoCreateInstance(sapi4::kMultimediaAudioDestination, nullptr, CLSCTX_INPROC_SERVER,
                                      sapi4::kAudioMultimediaDevice, audio.ReceiveVoid());
  if (FAILED(result) || !audio) return {nullptr, StepFailure("audio destination", result)};
  ComRef<sapi4::Enum> modes;
  result = ::CoCreateInstance(sapi4::kEnumeratorClass, nullptr, CLSCTX_INPROC_SERVER, sapi4::kEnumInterface, modes.ReceiveVoid());
  if (FAILED(result) || !modes) return {nullptr, StepFailure("enumerator", result)};
  modes->Reset();
  std::vector<sapi4::ModeInfo> infos;
  for (ULONG n = 0; n < kMostModes; ++n) {
    sapi4::ModeInfo info{};
    ULONG fetched = 0;
    if (modes->Next(1, &info, &fetched) != S_OK || fetched != 1) break;
    infos.push_back(info);
  }
  if (infos.empty()) return {nullptr, "no engine mode listed"};
  return {std::make_unique<Sapi4Service>(std::move(audio), std::move(modes), std::move(infos)), {}};
}

}  // namespace platform::win32
