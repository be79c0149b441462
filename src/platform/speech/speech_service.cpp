/*
 * Free helpers behind the speech interface: opening a service through the active backend's speech
 * table, ordering voices so Portuguese ones come first, estimating how long a text speaks, and
 * mapping a speed or pitch percentage onto each service's scale.
 */
#include "platform/speech/speech_service.h"

#include <algorithm>
#include <cmath>

#include "platform/backend.h"
#include "platform/text_encoding.h"

namespace platform {

namespace {

// Lower case with '-' for '_': "pt_BR" reads as "pt-br".
std::string NormalisedTag(std::string_view text) {
  std::string out = AsciiLowerCase(text);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

// 0 Brazilian Portuguese, 1 other Portuguese, 2 the rest.
int LanguageRank(const ServiceVoice& voice) {
  const std::string language = NormalisedTag(voice.language);
  if (language == "pt-br" || language.starts_with("pt-br-")) return 0;
  if (language == "pt" || language.starts_with("pt-")) {
    // A plain Portuguese tag still ranks first when the voice's name mentions Brazil, as language
    // "pt" with name "Portuguese (Brazil)".
    return NormalisedTag(voice.name).find("brazil") != std::string::npos ? 0 : 1;
  }
  return 2;
}

int Clamp(long value, int low, int high) {
  return static_cast<int>(std::clamp<long>(value, low, high));
}

// Percentages below 1 count as 1, which keeps the logarithms below finite.
double Ratio(int percent) { return std::max(percent, 1) / 100.0; }

}  // namespace

std::unique_ptr<SpeechService> OpenSpeechService(SpeechServiceKind kind) {
  SpeechTable* speech = ActiveTables().speech;
  return speech != nullptr ? speech->OpenSpeechService(kind) : nullptr;
}

std::unique_ptr<SpeechService> OpenPlatformVoice(PlatformVoiceForm form) {
  SpeechTable* speech = ActiveTables().speech;
  return speech != nullptr ? speech->OpenPlatformVoice(form) : nullptr;
}

SpeechServiceKind StandInServiceKind(PlatformVoiceForm form) {
  return form == PlatformVoiceForm::Sapi5 ? SpeechServiceKind::InProcess : SpeechServiceKind::Dispatcher;
}

bool SpeechService::SelectFirstVoice() {
  const std::vector<ServiceVoice> voices = OrderVoices(Voices());
  return !voices.empty() && SelectVoice(voices.front());
}

std::vector<ServiceVoice> OrderVoices(std::vector<ServiceVoice> voices) {
  std::stable_sort(voices.begin(), voices.end(), [](const ServiceVoice& a, const ServiceVoice& b) {
    return LanguageRank(a) < LanguageRank(b);
  });
  return voices;
}

std::uint64_t ExpectedSpeechMillis(std::string_view text, int ratePercent) {
  // About thirteen characters a second at the voice's own speed.
  const std::uint64_t normal = 150 + 75 * static_cast<std::uint64_t>(text.size());
  // Example: 10 characters give 150 + 750 = 900 ms at 100 percent and 450 ms at 200; rates outside
  // 10..1000 are clamped first.
  return normal * 100 / static_cast<std::uint64_t>(std::clamp(ratePercent, 10, 1000));
}

std::uint64_t SpeechEndMargin(std::uint64_t expectedMillis) {
  return std::max<std::uint64_t>(2000, expectedMillis / 2);
}

int DispatcherRate(int percent) {
  // The logarithm base 3 of the ratio: 300 percent gives 100, and 33 percent gives about -101,
  // which is clamped to -100.
  return Clamp(std::lround(100 * std::log(Ratio(percent)) / std::log(3.0)), -100, 100);
}

int DispatcherPitch(int percent) { return Clamp(std::lround(100 * std::log2(Ratio(percent))), -100, 100); }

// Example: 200 percent gives 350 words a minute; 300 would give 525, clamped to 450.
int InProcessWordsPerMinute(int percent) { return Clamp(std::lround(175 * Ratio(percent)), 80, 450); }

// 200 percent gives 50 + 50 = 100, and 50 percent gives 0.
int InProcessPitch(int percent) { return Clamp(std::lround(50 + 50 * std::log2(Ratio(percent))), 0, 100); }

int Sapi5Rate(int percent) { return Clamp(std::lround(10 * std::log(Ratio(percent)) / std::log(3.0)), -10, 10); }

}  // namespace platform
