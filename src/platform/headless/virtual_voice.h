// The simulator's speech services: a virtual voice that "speaks" each text in
// virtual time (a duration that grows with the text) and reports it with the
// notices of the real services. Standing in for espeak-ng it hands over quiet
// samples of that duration at once, so that they play through the wave output.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/speech/speech_service.h"

namespace platform::headless {

// What tests set and read.
struct VirtualVoiceControl {
  bool available = true;  // false: no service opens
  std::vector<ServiceVoice> dispatcherVoices;
  std::vector<ServiceVoice> inProcessVoices;
  bool refuseSpeak = false;   // every text is refused
  bool reportsEnds = true;    // false: ends come only after the duration and the margin
  bool refuseRate = false;    // SetRate fails
  // What the program asked of the services: "voice <id>", "rate <percent>",
  // "pitch <percent>", "speak <text>" (cp1252), "cancel".
  std::vector<std::string> calls;
};

// Sample rate of the samples that stand for espeak-ng's.
inline constexpr int kVirtualSampleRate = 11025;

class VirtualVoice {
 public:
  using Post = std::function<void(std::uintptr_t notice, std::uint32_t text)>;
  using Clock = std::function<std::uint64_t()>;  // virtual microseconds
  using Log = std::function<void(const std::string& line)>;

  // A cancel that silences a text logs "cut".
  VirtualVoice(Post post, Clock clock, Log log);
  ~VirtualVoice();
  VirtualVoice(const VirtualVoice&) = delete;
  VirtualVoice& operator=(const VirtualVoice&) = delete;

  VirtualVoiceControl& Control();
  std::unique_ptr<SpeechService> Open(SpeechServiceKind kind);

  // The time of the next notice, if one is due some time.
  bool HasEvent() const;
  std::uint64_t NextEvent() const;
  // Posts the first notice due at or before micros; false when there is none.
  bool FireOne(std::uint64_t micros);

  struct Schedule;

 private:
  std::shared_ptr<Schedule> schedule_;
};

// Voices the simulator lists unless a test gives others (already not in the
// order their numbers count them, so that the ordering shows).
std::vector<ServiceVoice> DefaultVirtualVoices(SpeechServiceKind kind);

}  // namespace platform::headless
