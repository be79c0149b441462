// The running time of the open event on demand (F5) and as announcements
// every few minutes (setting "ANUNCIO", F8), and the timed work the key waits
// run: the alarm, then the announcements.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace app {

// The interval F8 uses when the settings give none, in minutes.
inline constexpr int kDefaultAnnouncementMinutes = 5;
// The longest interval the settings may give (a day).
inline constexpr int kMaxAnnouncementMinutes = 24 * 60;

// "ANUNCIO" of section "TEMBRIKA": whole minutes 0..1440; nullopt for any
// other text (an empty or missing value is 0: never).
std::optional<int> ParseAnnouncementMinutes(std::string_view value);

// Start-up, after the events file: the announcement setting, the alarm file,
// and the key waits' timed work.
void StartTimedWork();
// The end of the program: no more timed work.
void StopTimedWork();

// F5: "Evento aberto há" and the time since the open event's start, written
// and spoken; the event goes on. "Nenhum evento aberto" when none is open.
void RunningTimeCommand();

// F8: announcements on or off for this run, said.
void AnnouncementsCommand();

// Marks the key wait of a command (the command loop, the wait for the second
// F7): announcements come only there, never in a dialogue or a comment.
class AwaitingCommand {
 public:
  AwaitingCommand();
  ~AwaitingCommand();
  AwaitingCommand(const AwaitingCommand&) = delete;
  AwaitingCommand& operator=(const AwaitingCommand&) = delete;
};

// What the key waits run (console::SetKeyWaitHook): rings a due alarm, or
// speaks a due announcement in a command wait, then sets the wake timer for
// the next. True when it wrote on the screen.
bool RunTimedWork();

// The module's start-up and shut-down steps: its state is created and dropped.
void TimedWorkStartUp();
void TimedWorkShutDown();

}  // namespace app
