/*
 * Points descriptor 2 at /dev/null for the object's life and puts the saved descriptor back on
 * destruction; elsewhere than POSIX both do nothing.
 */
#include "platform/sdl/library_noise.h"

#include <cstdio>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform::sdl {

#ifndef _WIN32
LibraryNoiseMuted::LibraryNoiseMuted() {
  // Buffered output still goes to the real stderr before the swap.
  std::fflush(stderr);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  // A close-on-exec copy of stderr at descriptor 3 or above.
  saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (saved_ >= 0) ::dup2(null, 2);
  ::close(null);
}

LibraryNoiseMuted::~LibraryNoiseMuted() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, 2);
  ::close(saved_);
}
#else
LibraryNoiseMuted::LibraryNoiseMuted() = default;
LibraryNoiseMuted::~LibraryNoiseMuted() = default;
#endif

}  // namespace platform::sdl
