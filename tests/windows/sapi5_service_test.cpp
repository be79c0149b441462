// The SAPI 5 voice service over a stand-in voice object: which steps must
// answer for it to open, the voices' names and languages, the blank a voice
// must speak to be selected, the rate, and one end or cancel per text, posted
// to the program's thread when the voice's speak-complete event is set.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engines/platform_voice.h"
#include "platform/backend.h"
#include "platform/drive_c.h"
#include "platform/win32/sapi_services.h"
#include "platform/win32/system_headers.h"
#include "platform/win32/win32_backend.h"

#include <sapi.h>

namespace platform::win32 {
namespace {

// A component interface has no virtual destructor (its table of methods is
// the published one); the stand-ins are never destroyed through one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The component interfaces' methods a stand-in leaves out.
#define NOT_USED \
  { return E_NOTIMPL; }

template <typename Interface>
class StandIn : public Interface {
 public:
  virtual ~StandIn() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override NOT_USED;

  ULONG references = 1;  // the stand-in's own, held by the test
};

HRESULT Give(std::wstring_view text, BSTR* out) {
  *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return S_OK;
}

class Token final : public StandIn<ISpeechObjectToken> {
 public:
  Token(std::wstring id, std::wstring description, std::wstring language)
      : id_(std::move(id)), description_(std::move(description)), language_(std::move(language)) {}
  HRESULT STDMETHODCALLTYPE get_Id(BSTR* id) override { return Give(id_, id); }
  HRESULT STDMETHODCALLTYPE get_DataKey(ISpeechDataKey**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_Category(ISpeechObjectTokenCategory**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE GetDescription(LONG, BSTR* description) override { return Give(description_, description); }
  HRESULT STDMETHODCALLTYPE SetId(BSTR, BSTR, VARIANT_BOOL) override NOT_USED;
  HRESULT STDMETHODCALLTYPE GetAttribute(BSTR name, BSTR* value) override {
    if (std::wstring_view(name) != L"Language") return E_INVALIDARG;
    return Give(language_, value);
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, SpeechTokenContext, IUnknown**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE Remove(BSTR) override NOT_USED;
  HRESULT STDMETHODCALLTYPE GetStorageFileName(BSTR, BSTR, BSTR, SpeechTokenShellFolder, BSTR*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE RemoveStorageFileName(BSTR, BSTR, VARIANT_BOOL) override NOT_USED;
  HRESULT STDMETHODCALLTYPE IsUISupported(const BSTR, const VARIANT*, IUnknown*, VARIANT_BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE DisplayUI(LONG, BSTR, const BSTR, const VARIANT*, IUnknown*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE MatchesAttributes(BSTR, VARIANT_BOOL*) override NOT_USED;

 private:
  std::wstring id_, description_, language_;
};

class Tokens final : public StandIn<ISpeechObjectTokens> {
 public:
  std::vector<Token*> items;
  HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
    *count = static_cast<LONG>(items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Item(LONG index, ISpeechObjectToken** token) override {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return E_INVALIDARG;
    *token = items[static_cast<std::size_t>(index)];
    (*token)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override NOT_USED;
};

struct Spoken {
  std::wstring text;
  long flags;
};

// A voice that speaks nothing: a text handed over resets its speak-complete
// event, the test sets it when the voice has "finished".
class Voice final : public StandIn<ISpeechVoice> {
 public:
  Voice() : idle(::CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}
  ~Voice() override { ::CloseHandle(idle); }

  HRESULT eventInterests = S_OK, getVoices = S_OK, completeEvent = S_OK, putVoice = S_OK, speak = S_OK;
  bool finishes = true;  // a blank spoken by the voice ends
  Tokens tokens;
  ISpeechObjectToken* selected = nullptr;
  LONG rate = 0;
  std::vector<Spoken> spoken;
  HANDLE idle;

  HRESULT STDMETHODCALLTYPE get_Status(ISpeechVoiceStatus**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_Voice(ISpeechObjectToken**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE putref_Voice(ISpeechObjectToken* token) override {
    if (SUCCEEDED(putVoice)) selected = token;
    return putVoice;
  }
  HRESULT STDMETHODCALLTYPE get_AudioOutput(ISpeechObjectToken**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE putref_AudioOutput(ISpeechObjectToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_AudioOutputStream(ISpeechBaseStream**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE putref_AudioOutputStream(ISpeechBaseStream*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_Rate(LONG*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_Rate(LONG value) override {
    rate = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Volume(LONG*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_Volume(LONG) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_AllowAudioOutputFormatChangesOnNextSet(VARIANT_BOOL) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_AllowAudioOutputFormatChangesOnNextSet(VARIANT_BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_EventInterests(SpeechVoiceEvents*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_EventInterests(SpeechVoiceEvents) override { return eventInterests; }
  HRESULT STDMETHODCALLTYPE put_Priority(SpeechVoicePriority) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_Priority(SpeechVoicePriority*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_AlertBoundary(SpeechVoiceEvents) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_AlertBoundary(SpeechVoiceEvents*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_SynchronousSpeakTimeout(LONG) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_SynchronousSpeakTimeout(LONG*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE Speak(BSTR text, SpeechVoiceSpeakFlags flags, LONG* stream) override {
    if (FAILED(speak)) return speak;
    spoken.push_back({std::wstring(text, ::SysStringLen(text)), static_cast<long>(flags)});
    *stream = static_cast<LONG>(spoken.size());
    if ((flags & SVSFPurgeBeforeSpeak) && finishes) {
      ::SetEvent(idle);
    } else {
      ::ResetEvent(idle);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SpeakStream(ISpeechBaseStream*, SpeechVoiceSpeakFlags, LONG*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE Pause() override NOT_USED;
  HRESULT STDMETHODCALLTYPE Resume() override NOT_USED;
  HRESULT STDMETHODCALLTYPE Skip(const BSTR, LONG, LONG*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE GetVoices(BSTR, BSTR, ISpeechObjectTokens** out) override {
    if (FAILED(getVoices)) return getVoices;
    *out = &tokens;
    tokens.AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAudioOutputs(BSTR, BSTR, ISpeechObjectTokens**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE WaitUntilDone(LONG, VARIANT_BOOL* done) override {
    // The bounded wait of a voice that never finishes, without its time.
    *done = ::WaitForSingleObject(idle, 0) == WAIT_OBJECT_0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SpeakCompleteEvent(LONG* handle) override {
    *handle = static_cast<LONG>(reinterpret_cast<LONG_PTR>(idle));
    return completeEvent;
  }
  HRESULT STDMETHODCALLTYPE IsUISupported(const BSTR, const VARIANT*, VARIANT_BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE DisplayUI(LONG, BSTR, const BSTR, const VARIANT*) override NOT_USED;
};

#undef NOT_USED
#pragma GCC diagnostic pop

constexpr long kAsyncPlain = SVSFlagsAsync | SVSFIsNotXML;
constexpr long kPurge = SVSFlagsAsync | SVSFPurgeBeforeSpeak | SVSFIsNotXML;

class Sapi5Service : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDriveCRoot("");
    Install();
    for (Token* t : {&english, &brazilian, &portuguese}) voice.tokens.items.push_back(t);
  }
  void TearDown() override { InstallBackend(nullptr); }

  VoiceOpening Open() {
    voice.AddRef();  // the reference the service takes over
    return OpenSapi5VoiceObject(&voice);
  }

  // The next notice of a text posted to the program's thread.
  static std::pair<std::uintptr_t, std::uintptr_t> NextNotice() {
    for (;;) {
      Message m;
      while (!PeekMessage(m)) WaitMessage();
      if (m.id == kMsgSpeechNotice) return {m.a, m.b};
    }
  }

  Token english{L"voz-en", L"Voz Inglesa", L"409"};
  Token brazilian{L"voz-br", L"Voz Brasileira", L"416"};
  Token portuguese{L"voz-pt", L"Voz Portuguesa", L"816;16"};
  Voice voice;
};

TEST_F(Sapi5Service, OpensOnlyWhenEveryStepAnswers) {
  const struct {
    const char* step;
    HRESULT Voice::*call;
  } cases[] = {
      {"EventInterests", &Voice::eventInterests},
      {"GetVoices", &Voice::getVoices},
      {"SpeakCompleteEvent", &Voice::completeEvent},
  };
  for (const auto& c : cases) {
    voice.*c.call = E_NOTIMPL;
    const VoiceOpening opened = Open();
    EXPECT_EQ(opened.service, nullptr) << c.step;
    EXPECT_EQ(opened.failure, std::string(c.step) + " failed (0x80004001)");
    voice.*c.call = S_OK;
  }
  voice.tokens.items.clear();
  const VoiceOpening none = Open();
  EXPECT_EQ(none.service, nullptr);
  EXPECT_EQ(none.failure, "no voice listed");
  EXPECT_EQ(voice.references, 1u);  // every reference taken was given back
}

TEST_F(Sapi5Service, ListsItsVoicesBrazilianFirstAndSelectsOneThatSpeaksABlank) {
  VoiceOpening opened = Open();
  ASSERT_NE(opened.service, nullptr) << opened.failure;
  SpeechService& service = *opened.service;
  const std::vector<ServiceVoice> voices = service.Voices();
  ASSERT_EQ(voices.size(), 3u);
  EXPECT_EQ(voices[0].name, "Voz Inglesa");
  EXPECT_EQ(voices[0].language, "en-US");
  EXPECT_EQ(voices[2].id, "voz-pt");
  EXPECT_EQ(voices[2].language, "pt-PT");

  bool outOfRange = true;
  ASSERT_TRUE(engines::SelectNumberedVoice(service, 1, engines::AboveCount::FirstVoice, outOfRange));
  EXPECT_FALSE(outOfRange);
  EXPECT_EQ(voice.selected, &brazilian);
  ASSERT_EQ(voice.spoken.size(), 1u);
  EXPECT_EQ(voice.spoken[0].text, L" ");
  EXPECT_EQ(voice.spoken[0].flags, kPurge);
  ASSERT_TRUE(engines::SelectNumberedVoice(service, 2, engines::AboveCount::FirstVoice, outOfRange));
  EXPECT_EQ(voice.selected, &portuguese);

  EXPECT_TRUE(service.SetRate(engines::Sapi5RatePercent(-5)));
  EXPECT_EQ(voice.rate, -5);
  EXPECT_TRUE(service.SetRate(1000));
  EXPECT_EQ(voice.rate, 10);
  EXPECT_FALSE(service.SetPitch(150));
}

TEST_F(Sapi5Service, AVoiceThatCannotSpeakIsNotSelected) {
  const struct {
    const char* what;
    HRESULT putVoice, speak;
    bool finishes;
  } cases[] = {
      {"the voice refuses the token", E_FAIL, S_OK, true},
      {"speaking fails", S_OK, E_NOTIMPL, true},
      {"the blank never ends", S_OK, S_OK, false},
  };
  VoiceOpening opened = Open();
  ASSERT_NE(opened.service, nullptr) << opened.failure;
  for (const auto& c : cases) {
    voice.putVoice = c.putVoice;
    voice.speak = c.speak;
    voice.finishes = c.finishes;
    ::ResetEvent(voice.idle);
    EXPECT_FALSE(opened.service->SelectVoice(opened.service->Voices()[1])) << c.what;
  }
}

TEST_F(Sapi5Service, EveryTextEndsOnceAndACancelledTextNeverEnds) {
  VoiceOpening opened = Open();
  ASSERT_NE(opened.service, nullptr) << opened.failure;
  SpeechService& service = *opened.service;
  ASSERT_TRUE(service.SelectFirstVoice());
  voice.spoken.clear();

  EXPECT_EQ(service.Speak("ol\xE1 <b>"), 1u);
  EXPECT_EQ(service.Speak("dois"), 2u);
  ASSERT_EQ(voice.spoken.size(), 2u);
  EXPECT_EQ(voice.spoken[0].text, L"ol\u00E1 <b>");
  EXPECT_EQ(voice.spoken[0].flags, kAsyncPlain);
  ::SetEvent(voice.idle);
  EXPECT_EQ(NextNotice(), std::make_pair(std::uintptr_t{kNoticeEnd}, std::uintptr_t{1}));
  EXPECT_EQ(NextNotice(), std::make_pair(std::uintptr_t{kNoticeEnd}, std::uintptr_t{2}));

  EXPECT_EQ(service.Speak("tres"), 3u);
  service.Cancel();
  EXPECT_EQ(voice.spoken.back().flags, kPurge);
  EXPECT_EQ(service.Speak("quatro"), 4u);
  ::SetEvent(voice.idle);
  // The cancelled text: its cancel, never an end; the next text ends.
  EXPECT_EQ(NextNotice(), std::make_pair(std::uintptr_t{kNoticeCancel}, std::uintptr_t{3}));
  EXPECT_EQ(NextNotice(), std::make_pair(std::uintptr_t{kNoticeEnd}, std::uintptr_t{4}));

  voice.speak = E_FAIL;
  EXPECT_EQ(service.Speak("cinco"), 0u);  // refused: nothing will be told of it
}

}  // namespace
}  // namespace platform::win32
