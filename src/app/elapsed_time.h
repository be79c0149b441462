// Elapsed time of an event from two wall-clock readings, and spoken durations.
#pragma once

#include <cstdint>
#include <string>

#include "app/events_file.h"
#include "app/stopwatch.h"

namespace app {

inline constexpr std::int64_t kHundredthsPerHour = 360000;
inline constexpr std::int64_t kHundredthsPerMinute = 6000;

// Days in the months before month m of a common year, indexed by m - 1.
inline constexpr std::int32_t kCumulativeMonthDays[12] = {0,   31,  59,  90,  120, 151,
                                                          181, 212, 243, 273, 304, 334};

// Closes the open event at the end stamp: writes the elapsed time after
// "Tempo" (": 1 h 02 min 03,85 s") and speaks it, keeps it as
// lastDuration, clears the open flag and saves. A clock that went backwards
// runs the sequence-error dialogue, which ends the program.
void CloseEvent(const ClockStamp& end);

// What CloseEvent measures: the whole days and the time of day between the
// start and the end (no speech, no saving). Times of day are computed in 64
// bits, so a damaged start hour (up to 65535) never overflows. The
// sequence-error dialogue runs when the end is not after the start; whole
// days with the same time of day are a duration.
Duration ElapsedBetween(const StartStamp& start, const ClockStamp& end);

// Whole days from the start date to the end date; when the end's time of day
// is earlier than the start's, one day is borrowed and 24 is added to endHour.
std::uint16_t DaysBetween(const StartStamp& start, const ClockStamp& end, std::int32_t& endHour);

// Serial day number; every year divisible by 4 is a leap year.
std::int32_t DayNumber(std::uint16_t day, std::uint16_t month, std::uint16_t year);

// Returns when later > earlier; otherwise the sequence-error dialogue, which
// ends the program.
void CheckSequence(std::int64_t earlier, std::int64_t later);

void SpeakDays(std::uint16_t count);
void SpeakTimeParts(std::uint16_t hours, std::uint16_t minutes, std::uint16_t seconds,
                    std::uint16_t hundredths);

// Days and time parts of a duration, as heard after F7 or a letter.
void SpeakDuration(const Duration& duration);

// A duration as written beside what is spoken, for the screen and braille:
// "1 h 02 min 03,85 s", "2 dias 00 h 00 min 01,00 s", "0,70 s". The first
// unit shown is the largest that is not zero; the ones after it take two
// digits.
std::string WrittenDuration(const Duration& duration);

// A date and time as a count of hundredths of a second (serial day number
// times a day, plus the time of day), so that two stamps subtract.
inline constexpr std::int64_t kHundredthsPerDay = 24 * kHundredthsPerHour;
StartStamp StampOf(const ClockStamp& clock);
std::int64_t SerialHundredths(const StartStamp& stamp);
// The stamp of a count (the inverse, for dates from 1901 on).
StartStamp StampOfSerialHundredths(std::int64_t serial);
// Days, hours, minutes, seconds and hundredths of a non-negative count
// (days kept in 16 bits, as a filed duration keeps them).
Duration DurationOfHundredths(std::int64_t hundredths);
// The console's clock now, as a count.
std::int64_t NowSerialHundredths();
// "14:08:09 de 20/05/2024".
std::string WrittenClockTime(const StartStamp& stamp);

}  // namespace app
