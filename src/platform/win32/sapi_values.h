// The values the platform's voices speak in, and ours: a voice token's
// language attribute as a language tag, and the SAPI 5 rate scale.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

// A token's "Language" attribute: hexadecimal locale numbers separated by
// semicolons ("416", "409;9"); the first one as a tag ("pt-BR"), empty when
// it is not a number or not a language we name.
std::string LanguageOfLocaleList(std::string_view attribute);

// A speed as a percentage of the voice's own, on SAPI 5's rate scale -10..10
// (three times as fast at 10, a third at -10; the inverse of the engines'
// rate percentages).
int Sapi5RateOfPercent(int percent);

// What a failed step of opening a voice leaves in the trace: "Count failed
// (0x80004001)".
std::string StepFailure(const char* step, long result);

}  // namespace platform::win32
