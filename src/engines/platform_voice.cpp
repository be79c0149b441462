#include "engines/platform_voice.h"

#include <algorithm>
#include <cmath>

namespace engines {

namespace {

constexpr int kEngineKindSapi5 = 5;
constexpr int kLevelLimit = 20;
constexpr int kOwnLevel = 5;

int PercentOfSteps(int steps, double perTenSteps) {
  return static_cast<int>(std::lround(100 * std::pow(perTenSteps, steps / 10.0)));
}

}  // namespace

PlatformVoice OpenPlatformVoice(platform::SpeechServiceKind kind) {
  PlatformVoice voice;
  voice.service = platform::OpenSpeechService(kind);
  if (voice.service) voice.voices = platform::OrderVoices(voice.service->Voices());
  return voice;
}

platform::SpeechServiceKind ServiceForEngineKind(int kind) {
  return kind == kEngineKindSapi5 ? platform::SpeechServiceKind::InProcess
                                  : platform::SpeechServiceKind::Dispatcher;
}

bool ListPlatformVoices(int kind, std::vector<platform::ServiceVoice>& out) {
  PlatformVoice voice = OpenPlatformVoice(ServiceForEngineKind(kind));
  out = voice.voices;
  return voice.service != nullptr;
}

int Sapi4SpeedPercent(int speed) {
  if (speed > kLevelLimit) return std::max(1, speed * 100 / 175);
  return PercentOfSteps(speed - kOwnLevel, 3.0);
}

int Sapi4PitchPercent(int pitch) {
  if (pitch > kLevelLimit) return std::max(1, pitch * 100 / 120);
  return PercentOfSteps(pitch - kOwnLevel, 2.0);
}

int Sapi5RatePercent(int rate) { return PercentOfSteps(rate, 3.0); }

}  // namespace engines
