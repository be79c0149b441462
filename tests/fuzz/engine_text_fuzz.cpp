// libFuzzer target: the built-in engine's five files and a text from one input.
#include <cstddef>
#include <cstdint>

#include "app/program_modules.h"
#include "fuzz/engine_text_fuzz_input.h"
#include "platform/headless/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    platform::headless::Install();
    app::StartModules(app::Module::kProsody);
    return true;
  }();
  (void)installed;
  fuzzing::RunEngineTextInput(std::span<const std::uint8_t>(data, size));
  return 0;
}
