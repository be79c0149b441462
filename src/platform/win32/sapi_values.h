// What the platform's voices say of themselves, in our terms: a voice token's
// language attribute as a language tag, and the trace text of a failed step.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

// A token's "Language" attribute: hexadecimal locale numbers separated by
// semicolons ("416", "409;9"); the first one as a tag ("pt-BR"), empty when
// it is not a number or not a language we name.
std::string LanguageOfLocaleList(std::string_view attribute);

// What a failed step of opening a voice leaves in the trace: "Count failed
// (0x80004001)".
std::string StepFailure(const char* step, long result);

}  // namespace platform::win32
