// The sound and display libraries under SDL (ALSA, the Wayland client) write
// their own complaints to standard error while SDL tries them; the program's
// standard error carries only its own messages. While a LibraryNoiseMuted
// lives, what is written to file descriptor 2 goes nowhere. Program's thread
// only, around SDL calls that start or open a device.
#pragma once

namespace platform::sdl {

class LibraryNoiseMuted {
 public:
  LibraryNoiseMuted();
  ~LibraryNoiseMuted();
  LibraryNoiseMuted(const LibraryNoiseMuted&) = delete;
  LibraryNoiseMuted& operator=(const LibraryNoiseMuted&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace platform::sdl
