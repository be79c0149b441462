// Elapsed time between two clock readings, in days and hundredths, and the
// durations spoken from recorded number pieces.
#include "app/elapsed_time.h"

#include <algorithm>
#include <cstdio>

#include "console/console.h"
#include "recorded/number_words.h"
#include "sound/speech_prompts.h"

namespace app {

namespace {

// Hundredths since midnight; the hour may be over 23 after DaysBetween adds 24. Example:
// 1:02:03,85 gives 360000 + 12000 + 300 + 85 = 372385.
std::int64_t TimeOfDay(std::int64_t hour, std::int64_t minute, std::int64_t second, std::int64_t hundredths) {
  return hour * kHundredthsPerHour + minute * kHundredthsPerMinute + second * 100 + hundredths;
}

std::int64_t StartTimeOfDay(const StartStamp& s) { return TimeOfDay(s.hour, s.minute, s.second, s.hundredths); }

std::int64_t EndTimeOfDay(const ClockStamp& e, std::int32_t hour) {
  return TimeOfDay(hour, e.minute, e.second, e.hundredths);
}

// A number and its unit prompt, skipped when the number is 0.
void SpeakPart(std::uint16_t value, bool feminine, const char* one, const char* many) {
  // A zero part is left out: 1 h 0 min 5 s is heard as its hours and seconds only.
  if (value == 0) return;
  recorded::SpeakNumberWords(recorded::NumberToWords(value), feminine);
  speech::PlayPrompt(value == 1 ? one : many);
}

}  // namespace

// Day 1 is 1 January of year 1. Example: 1 March of year 4 gives 1 + 59 + 1 leap day + 3 * 365 + 3
// / 4 = 1156.
std::int32_t DayNumber(std::uint16_t day, std::uint16_t month, std::uint16_t year) {
  const std::int32_t y = year;
  std::int32_t n = day;
  // A month past December (only a damaged events file holds one) counts as
  // December instead of reading past the table.
  if (month > 1) n += kCumulativeMonthDays[std::min<std::uint16_t>(month, 12) - 1];
  if (y % 4 == 0 && month > 2) n += 1;
  // Whole years before y: 365 days each, plus one for each of the years 4, 8, ... among them.
  n += (y - 1) * 365 + (y - 1) / 4;
  return n;
}

void CheckSequence(std::int64_t earlier, std::int64_t later) {
  // Equal values are refused as well: the later reading must be strictly greater.
  if (later > earlier) return;
  // "Tempo" may stand at the start of the line: the dialogue begins below it.
  if (console::CursorColumn() > 1) console::WriteLine();
  // The unsaved-events warning comes before the question, and its exit code ends the program
  // whatever the answer.
  const int exitCode = WarnOfUnsavedEvents();
  console::WriteLine("erro de sequ\xEAncia de data ou hora");
  console::WriteLine("deseja apagar eventos?");
  console::WriteLine("sim ou nao?");
  speech::PlayPrompt("tberrodh");
  speech::PlayPrompt("tbdesapa");
  speech::PlayPrompt("tbsimnao");
  if (ReadYes()) EraseEventsFile();
  EndProgram(exitCode);
}

std::uint16_t DaysBetween(const StartStamp& start, const ClockStamp& end, std::int32_t& endHour) {
  const std::int32_t ds = DayNumber(start.day, start.month, start.year);
  const std::int32_t de = DayNumber(end.day, end.month, end.year);
  // Only reached when the dates differ, so an end date before the start date ends the program
  // here.
  CheckSequence(ds, de);
  auto count = static_cast<std::uint16_t>(de - ds);
  // Borrowing a day: a start at 23:00 and an end at 01:00 the next day give 1 - 1 = 0 days and an
  // end hour of 25, so 2 h have elapsed.
  if (EndTimeOfDay(end, endHour) < StartTimeOfDay(start)) {
    --count;
    endHour += 24;
  }
  return count;
}

Duration ElapsedBetween(const StartStamp& start, const ClockStamp& end) {
  std::uint16_t days = 0;
  std::int32_t endHour = end.hour;
  // On the same date no day is counted, so the times of day alone must show the end as later.
  const bool sameDate = end.year == start.year && end.month == start.month && end.day == start.day;
  if (!sameDate) days = DaysBetween(start, end, endHour);
  const std::int64_t from = StartTimeOfDay(start);
  const std::int64_t to = EndTimeOfDay(end, endHour);
  // Whole days with the same time of day (to == from) are a duration too;
  // otherwise the end must be later than the start. A damaged start hour can
  // leave the end before the start even after the borrowed day.
  if (days == 0 || to < from) CheckSequence(from, to);
  // Splits the difference: 372385 hundredths is 1 h; the remaining 12385 gives 2 min; 385 gives 3
  // s and 85 hundredths.
  std::int64_t d = to - from;
  Duration result;
  result.days = days;
  result.hours = static_cast<std::uint16_t>(d / kHundredthsPerHour);
  d %= kHundredthsPerHour;
  result.minutes = static_cast<std::uint16_t>(d / kHundredthsPerMinute);
  d %= kHundredthsPerMinute;
  result.seconds = static_cast<std::uint16_t>(d / 100);
  result.hundredths = static_cast<std::uint16_t>(d % 100);
  return result;
}

void CloseEvent(const ClockStamp& end) {
  EventsState& e = Events();
  // The duration is measured first; the sequence-error dialogue inside it can end the program
  // before the flag is cleared and the file saved.
  e.lastDuration = ElapsedBetween(e.log.startStamp, end);
  // Written after "Tempo", on its line, as well as heard.
  console::WriteLine(": " + WrittenDuration(e.lastDuration));
  SpeakDuration(e.lastDuration);
  e.log.openFlag = 0;
  SaveEvents();
}

void SpeakDays(std::uint16_t count) { SpeakPart(count, false, "tbdia", "tbdias"); }

void SpeakTimeParts(std::uint16_t hours, std::uint16_t minutes, std::uint16_t seconds,
                    std::uint16_t hundredths) {
  // Only these four hour counts are passed as feminine; minutes, seconds and hundredths never are.
  const bool feminineHours = hours == 1 || hours == 2 || hours == 21 || hours == 22;
  SpeakPart(hours, feminineHours, "tbhora", "tbhoras");
  SpeakPart(minutes, false, "tbminu", "tbminus");
  SpeakPart(seconds, false, "tbsegu", "tbsegus");
  SpeakPart(hundredths, false, "tbcent", "tbcents");
}

void SpeakDuration(const Duration& duration) {
  SpeakDays(duration.days);
  SpeakTimeParts(duration.hours, duration.minutes, duration.seconds, duration.hundredths);
}

std::string WrittenDuration(const Duration& d) {
  std::string out;
  bool leading = true;
  // The first number written has no padding and each later one has two digits: 5 min 7 s 3
  // hundredths is written "5 min 07,03 s".
  const auto number = [&](unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, leading ? "%u" : "%02u", value);
    out += text;
    leading = false;
  };
  if (d.days != 0) {
    number(d.days);
    out += d.days == 1 ? " dia " : " dias ";
  }
  // Once a larger unit has been written, each smaller one follows even when it is zero.
  if (!leading || d.hours != 0) {
    number(d.hours);
    out += " h ";
  }
  if (!leading || d.minutes != 0) {
    number(d.minutes);
    out += " min ";
  }
  // Seconds always appear, so a zero duration is written "0,00 s".
  number(d.seconds);
  char hundredths[8];
  std::snprintf(hundredths, sizeof hundredths, ",%02u s", static_cast<unsigned>(d.hundredths % 100));
  return out + hundredths;
}

StartStamp StampOf(const ClockStamp& c) {
  StartStamp s;
  s.year = c.year;
  s.month = c.month;
  s.day = c.day;
  s.hour = c.hour;
  s.minute = c.minute;
  s.second = c.second;
  s.hundredths = c.hundredths;
  return s;
}

std::int64_t SerialHundredths(const StartStamp& s) {
  return static_cast<std::int64_t>(DayNumber(s.day, s.month, s.year)) * kHundredthsPerDay + StartTimeOfDay(s);
}

StartStamp StampOfSerialHundredths(std::int64_t serial) {
  // Floor division, so a negative count lands on the day before instead of rounding toward zero.
  const std::int64_t dayNumber = serial >= 0 ? serial / kHundredthsPerDay : -((-serial + kHundredthsPerDay - 1) / kHundredthsPerDay);
  std::int64_t inDay = serial - dayNumber * kHundredthsPerDay;
  // Day number 1 is 1 January 1901; every fourth year is a leap year.
  const std::int64_t d0 = std::max<std::int64_t>(dayNumber - 1, 0);
  // 1461 days make one cycle of three common years and one leap year.
  const std::int64_t cycle = d0 / 1461;
  const std::int64_t inCycle = d0 % 1461;
  // Capped at 3 because the fourth year has 366 days: inCycle 1460 would give 4, yet it is day 365
  // of the cycle's last year.
  const std::int64_t yearInCycle = std::min<std::int64_t>(inCycle / 365, 3);
  const std::int64_t dayOfYear = inCycle - yearInCycle * 365;
  const std::int64_t year = 1 + cycle * 4 + yearInCycle;
  const bool leap = year % 4 == 0;
  int month = 12;
  std::int64_t before = 0;
  // Searches from December down for the first month whose preceding days do not exceed dayOfYear.
  // Example: dayNumber 1156 gives year 4 and dayOfYear 60, hence March, since 59 + 1 leap day =
  // 60.
  for (; month > 1; --month) {
    before = kCumulativeMonthDays[month - 1] + (leap && month > 2 ? 1 : 0);
    if (dayOfYear >= before) break;
  }
  // The loop stops at month 1 without setting before for January, leaving February's 31 in it.
  if (month == 1) before = 0;
  StartStamp s;
  s.year = static_cast<std::uint16_t>(year);
  s.month = static_cast<std::uint16_t>(month);
  s.day = static_cast<std::uint16_t>(dayOfYear - before + 1);
  s.hour = static_cast<std::uint16_t>(inDay / kHundredthsPerHour);
  inDay %= kHundredthsPerHour;
  s.minute = static_cast<std::uint16_t>(inDay / kHundredthsPerMinute);
  inDay %= kHundredthsPerMinute;
  s.second = static_cast<std::uint16_t>(inDay / 100);
  s.hundredths = static_cast<std::uint16_t>(inDay % 100);
  return s;
}

Duration DurationOfHundredths(std::int64_t hundredths) {
  // A negative count becomes zero and days above 65535 are held at 65535. Example: 15000 gives 2
  // min 30 s.
  std::int64_t d = std::max<std::int64_t>(hundredths, 0);
  Duration result;
  result.days = static_cast<std::uint16_t>(std::min<std::int64_t>(d / kHundredthsPerDay, 0xFFFF));
  d %= kHundredthsPerDay;
  result.hours = static_cast<std::uint16_t>(d / kHundredthsPerHour);
  d %= kHundredthsPerHour;
  result.minutes = static_cast<std::uint16_t>(d / kHundredthsPerMinute);
  d %= kHundredthsPerMinute;
  result.seconds = static_cast<std::uint16_t>(d / 100);
  result.hundredths = static_cast<std::uint16_t>(d % 100);
  return result;
}

std::int64_t NowSerialHundredths() { return SerialHundredths(StampOf(ReadClockStamp())); }

std::string WrittenClockTime(const StartStamp& s) {
  char text[48];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u de %02u/%02u/%u", static_cast<unsigned>(s.hour),
                static_cast<unsigned>(s.minute), static_cast<unsigned>(s.second), static_cast<unsigned>(s.day),
                static_cast<unsigned>(s.month), static_cast<unsigned>(s.year) + 1900u);
  return text;
}

}  // namespace app
