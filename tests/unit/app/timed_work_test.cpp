// The pieces of the running time, the alarm and the announcements that are
// plain functions of text and numbers: written durations, the clock counts,
// the alarm's answer and file, the announcement setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/alarm.h"
#include "app/elapsed_time.h"
#include "app/running_time.h"
#include "unit/app/app_fixture.h"

namespace {

// Each Duration is days, hours, minutes, seconds, hundredths, as the expected texts show. The
// largest nonzero unit is written unpadded and every smaller one with two digits. For example, {0,
// 1, 2, 3, 85} gives "1 h", then "02 min" and "03,85 s". Hundredths always follow a comma after
// the seconds. One day is written in the singular and three in the plural. 65535 days checks that
// a large day count is written in full.
TEST(WrittenDurationTest, LargestUnitFirstThenTwoDigits) {
  struct Case {
    app::Duration d;
    const char* text;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, "0,00 s"},
      {{0, 0, 0, 0, 70}, "0,70 s"},
      {{0, 0, 0, 12, 43}, "12,43 s"},
      {{0, 0, 1, 12, 40}, "1 min 12,40 s"},
      {{0, 1, 2, 3, 85}, "1 h 02 min 03,85 s"},
      {{0, 23, 59, 59, 99}, "23 h 59 min 59,99 s"},
      {{1, 0, 0, 0, 0}, "1 dia 00 h 00 min 00,00 s"},
      {{3, 2, 0, 5, 7}, "3 dias 02 h 00 min 05,07 s"},
      {{65535, 0, 0, 0, 0}, "65535 dias 00 h 00 min 00,00 s"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::WrittenDuration(c.d), c.text);
}

// The year field counts from 1900: the written clock time below turns 124 into 2024. The stamps
// cover the first day that can be counted, a leap day and the days on each side of it, and year
// ends. Each one must survive the trip to a serial count of hundredths and back.
TEST(ClockCountTest, StampsRoundTripAndSubtract) {
  // Month and year ends, leap days, the first day counted.
  const app::StartStamp stamps[] = {
      {1, 1, 1, 0, 0, 0, 0},        {124, 2, 28, 23, 59, 59, 99}, {124, 2, 29, 0, 0, 0, 0},
      {124, 3, 1, 12, 0, 0, 0},     {123, 12, 31, 23, 59, 59, 99}, {124, 1, 1, 0, 0, 0, 0},
      {124, 12, 31, 10, 30, 0, 5},  {199, 6, 15, 8, 0, 0, 0},      {4, 12, 31, 0, 0, 0, 0},
  };
  for (const app::StartStamp& s : stamps) {
    // The streamed year, month and day name the stamp that failed.
    EXPECT_EQ(app::StampOfSerialHundredths(app::SerialHundredths(s)), s) << s.year << "-" << s.month << "-" << s.day;
  }
  // Every day of 2023 to 2025 follows the one before.
  app::StartStamp day{123, 1, 1, 0, 0, 0, 0};
  // 3 * 366 steps from 1 January 2023 pass the 1096 days of 2023 to 2025 and end two days into
  // 2026.
  for (int i = 0; i < 3 * 366; ++i) {
    const std::int64_t serial = app::SerialHundredths(day);
    const app::StartStamp next = app::StampOfSerialHundredths(serial + app::kHundredthsPerDay);
    ASSERT_EQ(app::SerialHundredths(next) - serial, app::kHundredthsPerDay);
    // At a month change the day goes back to 1; any other step must add exactly one, so a serial
    // that skips or repeats a date fails here.
    ASSERT_TRUE(next.day == day.day + 1 || next.day == 1) << i;
    day = next;
  }
  // A difference splits as the elapsed time of an event does.
  const app::StartStamp from{124, 2, 28, 23, 59, 59, 50};
  const app::StartStamp to{124, 3, 2, 0, 0, 0, 20};
  // 23:59:59,50 on 28 February to 00:00:00,20 on 2 March is 0,50 s to midnight, then two whole
  // days (29 February and 1 March), then 0,20 s, which makes 2 days and 70 hundredths.
  EXPECT_EQ(app::DurationOfHundredths(app::SerialHundredths(to) - app::SerialHundredths(from)),
            (app::Duration{2, 0, 0, 0, 70}));  // 2024 has 29 February
  // The written clock time is hh:mm:ss, then day/month/full year; the hundredths (57) are not
  // written.
  EXPECT_EQ(app::WrittenClockTime({124, 5, 20, 14, 3, 9, 57}), "14:03:09 de 20/05/2024");
}

// A bare number is minutes, and "m:s" is minutes and seconds; the result is in hundredths, so
// "2:30" is 150 s, which is 15000. Blanks around the answer are trimmed. The seconds may have one
// digit ("1:5" is 65 s) but not three. The answer is rejected when the total is zero, the seconds
// reach 60, a part is empty, there is a second colon, a sign or comma appears, or it is above
// 10080 minutes.
TEST(AlarmAnswerTest, MinutesOrMinutesAndSeconds) {
  struct Case {
    const char* answer;
    std::optional<std::int64_t> hundredths;
  };
  const Case cases[] = {
      {"1", 6000},        {" 10 ", 60000},     {"0:01", 100},        {"2:30", 15000},
      {"90", 540000},     {"1:5", 6500},       {"10080", 60480000},  {"0", std::nullopt},
      {"0:00", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt}, {"abc", std::nullopt},
      {"1,5", std::nullopt}, {"-1", std::nullopt}, {"5:60", std::nullopt}, {"5:075", std::nullopt},
      {":30", std::nullopt}, {"5:", std::nullopt}, {"1:2:3", std::nullopt}, {"10081", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  // The quotes show any blanks around the answer in a failure message.
  for (const Case& c : cases) EXPECT_EQ(app::ParseAlarmAnswer(c.answer), c.hundredths) << "'" << c.answer << "'";
}

// The alarm file is the stamp's seven numbers separated by single spaces, ending in CR LF. Reading
// accepts the line with or without its line end. Reading rejects a wrong count of numbers, a
// month, day (April has no 31st), hour or hundredths out of range, a stray letter, a minus sign
// and an oversized year.
TEST(AlarmFileTest, OneLineOfSevenNumbersInTheirRanges) {
  const app::StartStamp end{124, 5, 20, 14, 8, 9, 57};
  const std::int64_t serial = app::SerialHundredths(end);
  EXPECT_EQ(app::FormatAlarmFile(serial), "124 5 20 14 8 9 57\r\n");
  EXPECT_EQ(app::ParseAlarmFile("124 5 20 14 8 9 57\r\n"), serial);
  EXPECT_EQ(app::ParseAlarmFile("124 5 20 14 8 9 57"), serial);
  for (const char* bad : {"", "124 5 20 14 8 9", "124 5 20 14 8 9 57 1", "124 13 20 14 8 9 57",
                          "124 4 31 14 8 9 57", "124 5 20 24 8 9 57", "124 5 20 14 8 9 100", "124 5 2x 14 8 9 57",
                          "-124 5 20 14 8 9 57", "999999 5 20 14 8 9 57"}) {
    EXPECT_FALSE(app::ParseAlarmFile(bad).has_value()) << bad;
  }
}

// An empty value means 0 minutes, and blanks around the value are trimmed. The most accepted is
// 1440; anything larger, a sign, a fraction or a letter gives nullopt.
TEST(AnnouncementSettingTest, WholeMinutesUpToADay) {
  struct Case {
    const char* value;
    std::optional<int> minutes;
  };
  const Case cases[] = {{"", 0},       {"0", 0},           {"5", 5},           {" 15 ", 15},
                        {"1440", 1440}, {"1441", std::nullopt}, {"x", std::nullopt}, {"-5", std::nullopt},
                        {"2.5", std::nullopt}, {"99999", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(app::ParseAnnouncementMinutes(c.value), c.minutes) << c.value;
}

}  // namespace


namespace {

class AlarmRingTest : public apptest::StopwatchFixture {};

// The alarm should sound one 1600 tone before the key cuts it off. The key must be consumed rather
// than left in the queue. The virtual clock, below a second, shows that the tones did not play
// out.
TEST_F(AlarmRingTest, AKeyCutsTheTonesAtOnceAndIsTaken) {
  // "!" delivers the key at the first pause of the tones.
  Keys("!x");
  EXPECT_EQ(apptest::RunToExit([] { app::RingAlarm(); }), std::nullopt);
  const std::vector<std::string>& log = backend_->LogLines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "tone\t1600"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "tone-stop"), 1);
  EXPECT_EQ(console::QueuedKeyCount(), 0) << "the key only silenced the alarm";
  EXPECT_NE(Written().find("Alarme desligado\\r\\n"), std::string::npos) << Written();
  // Position 0: the timeout message must be the very first thing written.
  EXPECT_EQ(Written().find("Tempo esgotado \xC3\xA0s "), 0u) << Written();
  EXPECT_LT(backend_->VirtualMillis(), 1000u);
}

}  // namespace
