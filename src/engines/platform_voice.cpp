/*
 * Selects a platform voice by number, lists the voices of an engine kind, and converts the
 * adapters' speed, pitch and rate values into percentages of a voice's own. The step scales go
 * through PercentOfSteps, where every ten steps multiply the percentage by a fixed factor.
 */
#include "engines/platform_voice.h"

#include <algorithm>
#include <cmath>

namespace engines {

namespace {

constexpr int kEngineKindSapi5 = 5;
constexpr int kEngineKindSapi54 = 54;
constexpr int kLevelLimit = 20;
constexpr int kOwnLevel = 5;

// Ten steps multiply by perTenSteps: (10, 3.0) gives 300, (-10, 3.0) gives 33, and (5, 2.0) gives
// 141.
int PercentOfSteps(int steps, double perTenSteps) {
  return static_cast<int>(std::lround(100 * std::pow(perTenSteps, steps / 10.0)));
}

}  // namespace

bool SelectNumberedVoice(platform::SpeechService& service, int number, AboveCount above, bool& outOfRange) {
  // A number of 0 or below is out of range but still selects the first voice.
  outOfRange = number < 1;
  // Voice 1 needs no list (a service's list can be slow to come).
  if (number <= 1) return service.SelectFirstVoice();
  const std::vector<platform::ServiceVoice> voices = platform::OrderVoices(service.Voices());
  if (voices.empty()) return false;
  if (static_cast<std::size_t>(number) > voices.size()) {
    outOfRange = true;
    return service.SelectVoice(above == AboveCount::LastVoice ? voices.back() : voices.front());
  }
  return service.SelectVoice(voices[static_cast<std::size_t>(number - 1)]);
}

platform::PlatformVoiceForm FormForEngineKind(int kind) {
  if (kind == kEngineKindSapi5) return platform::PlatformVoiceForm::Sapi5;
  if (kind == kEngineKindSapi54) return platform::PlatformVoiceForm::Sapi54;
  return platform::PlatformVoiceForm::Sapi4;
}

bool ListPlatformVoices(int kind, std::vector<platform::ServiceVoice>& out) {
  const std::unique_ptr<platform::SpeechService> service = platform::OpenPlatformVoice(FormForEngineKind(kind));
  if (!service) return false;
  out = platform::OrderVoices(service->Voices());
  return true;
}

int Sapi4SpeedPercent(int speed) {
  // Above 20 the value is words per minute against 175, so 200 gives 114 after integer division;
  // up to 20 it is steps from 5, so 10 gives 173.
  if (speed > kLevelLimit) return std::max(1, speed * 100 / 175);
  return PercentOfSteps(speed - kOwnLevel, 3.0);
}

int Sapi4PitchPercent(int pitch) {
  if (pitch > kLevelLimit) return std::max(1, pitch * 100 / 120);
  return PercentOfSteps(pitch - kOwnLevel, 2.0);
}

int Sapi5RatePercent(int rate) { return PercentOfSteps(rate, 3.0); }

}  // namespace engines
