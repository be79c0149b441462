// The Windows backend: the console window with its window procedure and
// painting (GDI on an image of the window), the keyboard as the system's own
// key messages, the waveform-audio device (waveOut, a done notice per block),
// the looping tone, the clipboard, the shell's "open" and the clock.
#pragma once

namespace platform::win32 {

// Creates the backend and installs it (platform::InstallBackend).
void Install();

}  // namespace platform::win32
