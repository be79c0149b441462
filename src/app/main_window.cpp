// tembrika: the stopwatch in a real window (the SDL backend; on Windows, the win32 one).
#include <string>
#include <vector>

#include "app/program_modules.h"
#include "platform/platform.h"
#ifdef _WIN32
#include "platform/win32/win32_backend.h"
#else
#include "platform/sdl/sdl_backend.h"
#endif
#include "platform/text_encoding.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    arguments.push_back(platform::Utf8FitsCp1252(arg) ? platform::Utf8ToCp1252(arg) : arg);
  }
#ifdef _WIN32
  platform::win32::Install();
#else
  platform::sdl::Install();
#endif
  return app::RunProgram(arguments);
}
