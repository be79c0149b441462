// The platform's speech services: a voice of speech-dispatcher, espeak-ng's
// voices in process, or the simulator's virtual voice, behind one small
// interface. A service speaks texts asynchronously; what it reports comes back
// only as kMsgSpeechNotice messages on the program's thread (a = SpeechNotice,
// b = the text's number), never as calls from the service's own threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class SpeechServiceKind {
  Dispatcher,  // speech-dispatcher: the service plays the sound itself
  InProcess,   // espeak-ng in process: the service hands its samples over
};

struct ServiceVoice {
  std::string id;        // what selects the voice in its service
  std::string name;      // what a person reads in a list (UTF-8)
  std::string language;  // "pt-BR", "pt", "en-US", ...
};

// What a service reports about a text. Every text the service took gets
// exactly one end or cancel: a text whose end is never reported counts as
// ended after its expected duration and a margin (kNoticeEnd then, too).
enum SpeechNotice : std::uintptr_t {
  kNoticeQueued = 1,   // the service took the text
  kNoticeBegin = 2,    // its sound began
  kNoticeEnd = 3,      // its sound ended; for a service that hands samples over, its last samples are ready
  kNoticeCancel = 4,   // it was dropped by Cancel
  kNoticeSamples = 5,  // samples are ready to be taken (TakeSamples)
};

// Samples a service made for one text: 16-bit mono at SampleRate().
struct SampleChunk {
  std::uint32_t text = 0;
  std::vector<std::int16_t> samples;
};

class SpeechService {
 public:
  virtual ~SpeechService() = default;

  // The installed voices, in the service's own order.
  virtual std::vector<ServiceVoice> Voices() = 0;
  virtual bool SelectVoice(const ServiceVoice& voice) = 0;
  // Selects voice 1 of OrderVoices' order; a service whose voice list is slow
  // to come chooses its Brazilian Portuguese voice by the language instead.
  // False when there is no voice.
  virtual bool SelectFirstVoice();
  // Speed and pitch as a percentage of the voice's own (100 = unchanged),
  // mapped onto the service's scale; false when the service refuses.
  virtual bool SetRate(int percent) = 0;
  virtual bool SetPitch(int percent) = 0;
  // Queues a text (cp1252); returns its number (from 1 up), 0 when refused.
  virtual std::uint32_t Speak(std::string_view cp1252) = 0;
  // Drops queued and current speech; returns at once.
  virtual void Cancel() = 0;
  // False for a service that hands its samples over instead of playing them.
  virtual bool PlaysItself() const { return true; }
  virtual int SampleRate() const { return 0; }
  virtual std::vector<SampleChunk> TakeSamples() { return {}; }
  // True once the service is known to be gone (its connection closed or
  // dead): nothing it took will end by itself.
  virtual bool Lost() { return false; }
};

// Opens a service of the installed backend; nullptr when it is not there or
// does not answer in time.
std::unique_ptr<SpeechService> OpenSpeechService(SpeechServiceKind kind);

// The platform voice forms the program's adapters speak through. A backend
// with the forms' own voices (Windows) opens them; the others open the service
// that stands in for each form (StandInServiceKind).
enum class PlatformVoiceForm { Sapi4, Sapi5, Sapi54 };
std::unique_ptr<SpeechService> OpenPlatformVoice(PlatformVoiceForm form);
// SAPI 5 stands on the in-process service, SAPI 5.4 and SAPI 4 on the dispatcher.
SpeechServiceKind StandInServiceKind(PlatformVoiceForm form);

// The voices in the order their numbers count them: Brazilian Portuguese
// first, then the other Portuguese voices, then the rest, each group in the
// service's order.
std::vector<ServiceVoice> OrderVoices(std::vector<ServiceVoice> voices);

// How long a text takes at a speed (percent), in milliseconds; and how long
// after it a text whose end was never reported counts as ended.
std::uint64_t ExpectedSpeechMillis(std::string_view text, int ratePercent);
std::uint64_t SpeechEndMargin(std::uint64_t expectedMillis);

// The percentages on each service's own scale.
int DispatcherRate(int percent);    // -100..100, three times as fast at 100
int DispatcherPitch(int percent);   // -100..100, an octave up at 100
int InProcessWordsPerMinute(int percent);  // 80..450, 175 at 100
int InProcessPitch(int percent);    // 0..100, 50 at 100
int Sapi5Rate(int percent);         // -10..10, three times as fast at 10

}  // namespace platform
