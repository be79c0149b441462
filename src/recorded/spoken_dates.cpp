/*
 * Speaks dates and clock times as a sequence of recorded pieces (played through PlayPrompt) mixed
 * with spoken number words. A date is said as weekday, day, "de", month, "de", year; a time as
 * hours and then minutes, each followed by its singular or plural unit piece. The "Now" functions
 * read the console clock and pass its fields on.
 */
#include "recorded/spoken_dates.h"

#include <array>

#include "console/console.h"
#include "recorded/number_words.h"
#include "sound/speech_prompts.h"

namespace recorded {

namespace {

// Index 0 is Sunday, matching the 0 to 6 result of DayOfWeek.
constexpr std::array<const char*, 7> kWeekdayPieces = {
    "_Domingo", "_Segunda", "_Terca", "_Quarta", "_Quinta", "_Sexta", "_Sabado"};

// Month names cut to their first 7 characters, behind the "_".
constexpr std::array<const char*, 12> kMonthPieces = {
    "_Janeiro", "_Feverei", "_Marco",   "_Abril",   "_Maio",    "_Junho",
    "_Julho",   "_Agosto",  "_Setembr", "_Outubro", "_Novembr", "_Dezembr"};

}  // namespace

// For example, 1 January 2000: year becomes 1999, and 1999 + 499 - 19 + 4 + 0 + 1 = 2484, whose
// remainder mod 7 is 6, Saturday.
int DayOfWeek(int day, int month, int year) {
  // Counting from March makes February the last month of the year, so leap
  // days fall at a year's end.
  static constexpr std::array<int, 12> kMonthOffset = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  const int y = year;
  const int weekday = (y + y / 4 - y / 100 + y / 400 + kMonthOffset[static_cast<std::size_t>(month - 1)] + day) % 7;
  // Keeps the result in 0 to 6 when the sum is negative, since C++ % keeps the sign.
  return (weekday + 7) % 7;
}

void SpeakDate(std::uint16_t day, std::uint16_t month, std::uint16_t year) {
  // Both the weekday and the month piece index by month - 1, so an out-of-range month skips both.
  const bool monthKnown = month >= 1 && month <= 12;
  if (monthKnown) {
    speech::PlayPrompt(kWeekdayPieces[static_cast<std::size_t>(DayOfWeek(day, month, year))]);
  }
  // Day 1 is said with the ordinal piece instead of "um".
  if (day == 1) {
    speech::PlayPrompt("_primeir");
  } else {
    SpeakNumberWords(NumberToWords(day), false);
  }
  speech::PlayPrompt("_de");
  if (monthKnown) speech::PlayPrompt(kMonthPieces[static_cast<std::size_t>(month - 1)]);
  speech::PlayPrompt("_de");
  // For example, 2024 is said as "dois mil", "_e", "vinte e quatro", and 2000 as "dois mil" alone.
  if (year >= 2000) SpeakNumberWords(NumberToWords(2000), false);
  if (year > 2000) speech::PlayPrompt("_e");
  if (year % 100 != 0) SpeakNumberWords(NumberToWords(year % 100), false);
}

void SpeakTime(std::uint16_t hour, std::uint16_t minute) {
  // Hours are feminine: 1 gives "uma", 21 gives "vinte e uma". Hours 0 and 1 take the singular
  // "_hora"; minutes stay masculine.
  SpeakNumberWords(NumberToWords(hour), true);
  speech::PlayPrompt(hour <= 1 ? "_hora" : "_horas");
  if (minute != 0) {
    SpeakNumberWords(NumberToWords(minute), false);
    speech::PlayPrompt(minute == 1 ? "_minuto" : "_minutos");
  }
}

void SpeakDateNow() {
  std::uint16_t year = 0, month = 0, day = 0, dayOfWeek = 0;
  console::GetDate(year, month, day, dayOfWeek);
  SpeakDate(day, month, year);
}

void SpeakTimeNow() {
  std::uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
  console::GetTime(hour, minute, second, hundredths);
  SpeakTime(hour, minute);
}

}  // namespace recorded
