// The countdown alarm (F6): asked in minutes, rung by the key waits when its
// time comes, and kept across runs in a small file beside the events file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The longest alarm that can be set, in minutes (a week).
inline constexpr std::int64_t kMaxAlarmMinutes = 7 * 24 * 60;
// The alarm rings again this many hundredths after it began, until a key.
inline constexpr std::int64_t kAlarmRepeatHundredths = 1000;
// Appended to the events file's name for the alarm's own file.
inline constexpr const char* kAlarmFileSuffix = ".alarme";

// "eventos.tpo.alarme" for "eventos.tpo".
std::string AlarmFileName();

// The answer to "Alarme em quantos minutos?": minutes, or minutes:seconds
// (blanks around it allowed), between 1 second and kMaxAlarmMinutes; the
// length in hundredths, or nullopt for anything else.
std::optional<std::int64_t> ParseAlarmAnswer(std::string_view answer);

// The alarm file's one line: the end's year (from 1900), month, day, hour,
// minute, second and hundredths, separated by blanks, CR LF at the end.
std::string FormatAlarmFile(std::int64_t endSerial);
// nullopt for anything but those seven numbers in their ranges.
std::optional<std::int64_t> ParseAlarmFile(std::string_view text);

// Start-up, after the events file: reads the alarm file. A pending alarm is
// told with its time left; one whose time passed while the program was not
// running is told with when it went off, and forgotten.
void LoadAlarm();

// F6: sets an alarm (asking its minutes with the line editor), or tells the
// time left of the one set and offers to cancel it.
void AlarmCommand();

// The end of the alarm set, as a serial count of hundredths (none: nullopt).
std::optional<std::int64_t> AlarmEnd();

// Rings the alarm that is due: forgets it (and its file), writes "Tempo
// esgotado", and plays its tones and "Tempo esgotado" every 10 seconds until
// a key, which is taken (it only silences the alarm) and answered with
// "Alarme desligado".
void RingAlarm();

// The module's start-up and shut-down steps: its state is created and dropped.
void AlarmStartUp();
void AlarmShutDown();

}  // namespace app
