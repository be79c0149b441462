// The console module's state, and its start-up and shut-down steps.
#include "console/console_internal.h"
#include "platform/backend.h"
#include "platform/module_state.h"
#include "platform/process.h"

namespace console {
namespace detail {
namespace {

// Every part of the console: one window, its screen, keys, tone, text
// channels, settings and braille.
struct ConsoleState {
  WindowState window;
  ScreenState screen;
  KeyboardState keyboard;
  ToneState tone;
  TextDeviceState textDevice;
  SettingsState settings;
  BrailleState braille;
  BrailleOutputState brailleOutput;
};

platform::ModuleState<ConsoleState> g_console{"the console"};

}  // namespace

WindowState& Window() { return g_console->window; }
ScreenState& Screen() { return g_console->screen; }
KeyboardState& Keyboard() { return g_console->keyboard; }
ToneState& Tone() { return g_console->tone; }
TextDeviceState& TextDevice() { return g_console->textDevice; }
SettingsState& Settings() { return g_console->settings; }
BrailleState& Braille() { return g_console->braille; }
BrailleOutputState& BrailleOutput() { return g_console->brailleOutput; }

}  // namespace detail

using namespace detail;

void ConsoleStartUp() {
  if (!g_console.Create()) return;
  // No window yet: the first console operation creates it. The standard
  // text channels start empty.
  Window().title = ConsoleTitle(platform::ExecutablePath());
}

void ConsoleShutDown(bool runTimeError) {
  if (!g_console.Started()) return;
  ConsoleExitHandler(runTimeError);
  StopTone();
  g_console.Drop();
}

}  // namespace console
