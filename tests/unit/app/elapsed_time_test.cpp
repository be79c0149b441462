/*
 * Tests the stopwatch's elapsed-time code: day numbers of dates, durations between a start stamp
 * and an end reading, the dialogue run when the end does not come after the start, spoken
 * durations and the closing of an event. Each moment is written as a calendar date and turned into
 * one of the two stamp types, with years counted from 1900. Tests that use sounds, keys or the
 * events file run on StopwatchFixture, whose empty drive C logs every prompt by name. Calls that
 * may end the process go through RunToExit, which returns the exit code or nullopt.
 */
#include "app/elapsed_time.h"

#include <gtest/gtest.h>

#include "unit/app/app_fixture.h"

namespace {

using apptest::RunToExit;

// Calendar year, month, day, hour, minute, second, hundredths.
struct Moment {
  // Plain ints, so that damaged 16-bit values such as 65535 can be written; they are cast to
  // uint16 only when a stamp is built.
  int year, month, day, hour, minute, second, hundredths;
};

// The aggregate takes the fields in order year, month, day, hour, minute, second, hundredths; 2024
// becomes 124, as in the events file lines below.
app::StartStamp Start(const Moment& m) {
  return {static_cast<std::uint16_t>(m.year - 1900), static_cast<std::uint16_t>(m.month),
          static_cast<std::uint16_t>(m.day),         static_cast<std::uint16_t>(m.hour),
          static_cast<std::uint16_t>(m.minute),      static_cast<std::uint16_t>(m.second),
          static_cast<std::uint16_t>(m.hundredths)};
}

// The same conversion as Start, made field by field for the end reading's type.
app::ClockStamp End(const Moment& m) {
  app::ClockStamp s;
  s.year = static_cast<std::uint16_t>(m.year - 1900);
  s.month = static_cast<std::uint16_t>(m.month);
  s.day = static_cast<std::uint16_t>(m.day);
  s.hour = static_cast<std::uint16_t>(m.hour);
  s.minute = static_cast<std::uint16_t>(m.minute);
  s.second = static_cast<std::uint16_t>(m.second);
  s.hundredths = static_cast<std::uint16_t>(m.hundredths);
  return s;
}

TEST(DayNumber, ConsecutiveDatesGetConsecutiveNumbers) {
  // Arguments are day, month, year since 1900, as in the loop below.
  EXPECT_EQ(app::DayNumber(1, 1, 1), 1);  // 1 January 1901
  // Walk 1901..2099 day by day with every fourth year a leap year.
  const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::int32_t expected = 1;
  // y runs 1 to 199, 1901 to 2099, where the plain every-fourth-year rule is right because 2000 is
  // a leap year.
  for (int y = 1; y < 200; ++y) {
    for (int m = 1; m <= 12; ++m) {
      const int days = monthDays[m - 1] + (m == 2 && y % 4 == 0 ? 1 : 0);
      for (int d = 1; d <= days; ++d) {
        ASSERT_EQ(app::DayNumber(static_cast<std::uint16_t>(d), static_cast<std::uint16_t>(m),
                                 static_cast<std::uint16_t>(y)),
                  expected++)
            << y + 1900 << "-" << m << "-" << d;
      }
    }
  }
  // A damaged month past December reads no further than the table.
  EXPECT_EQ(app::DayNumber(1, 200, 124), app::DayNumber(1, 12, 124));
}

class ElapsedTimeTest : public apptest::StopwatchFixture {};

TEST_F(ElapsedTimeTest, DurationsBetweenClockReadings) {
  struct Case {
    const char* name;
    Moment start, end;
    app::Duration want;
  };
  // Durations read days, hours, minutes, seconds, hundredths. Past midnight: 23:59:59.50 to
  // 00:00:00.20 of the next day is 70 hundredths. One day borrowed: 10:10 is before 10:30, so a
  // day is borrowed and 24 h less 20 min gives 23:40.
  const Case cases[] = {
      {"past midnight", {2024, 5, 20, 23, 59, 59, 50}, {2024, 5, 21, 0, 0, 0, 20}, {0, 0, 0, 0, 70}},
      {"one day borrowed", {2024, 5, 20, 10, 30, 0, 0}, {2024, 5, 21, 10, 10, 0, 0}, {0, 23, 40, 0, 0}},
      {"new year", {2023, 12, 31, 8, 0, 0, 0}, {2024, 1, 1, 9, 0, 0, 0}, {1, 1, 0, 0, 0}},
      {"leap February", {2024, 2, 28, 8, 0, 0, 0}, {2024, 3, 1, 9, 0, 0, 0}, {2, 1, 0, 0, 0}},
      {"common February", {2023, 2, 28, 8, 0, 0, 0}, {2023, 3, 1, 9, 0, 0, 0}, {1, 1, 0, 0, 0}},
      {"new year after a leap year", {2024, 12, 31, 8, 0, 0, 0}, {2025, 1, 1, 9, 0, 0, 0}, {1, 1, 0, 0, 0}},
      {"same day", {2024, 5, 20, 14, 3, 9, 57}, {2024, 5, 20, 15, 4, 10, 58}, {0, 1, 1, 1, 1}},
      {"one hundredth", {2024, 5, 20, 14, 3, 9, 57}, {2024, 5, 20, 14, 3, 9, 58}, {0, 0, 0, 0, 1}},
      {"whole days to the hundredth", {2024, 5, 20, 10, 0, 0, 0}, {2024, 5, 23, 10, 0, 0, 0}, {3, 0, 0, 0, 0}},
      {"many days", {2023, 5, 20, 10, 0, 0, 0}, {2024, 5, 20, 9, 59, 59, 99}, {365, 23, 59, 59, 99}},
      // A damaged start hour that still lies before the end: 30 h of the 20th is 06:00 of the 21st.
      {"damaged hour before the end", {2024, 5, 20, 30, 0, 0, 0}, {2024, 5, 21, 10, 0, 0, 0}, {0, 4, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app::ElapsedBetween(Start(c.start), End(c.end)), c.want);
  }
  // Ordered stamps give a duration without writing or playing anything.
  EXPECT_TRUE(Heard().empty());
}

TEST_F(ElapsedTimeTest, ClockGoneBackRunsTheSequenceDialogue) {
  struct Case {
    Moment start, end;
  };
  // An end equal to the start, to the hundredth, counts as gone back too, so no zero duration is
  // ever returned.
  const Case cases[] = {
      {{2024, 5, 20, 14, 3, 9, 57}, {2024, 5, 20, 14, 3, 9, 57}},  // the same hundredth
      {{2024, 5, 20, 14, 3, 9, 57}, {2024, 5, 20, 14, 3, 9, 56}},
      {{2024, 5, 20, 14, 3, 9, 57}, {2024, 5, 19, 18, 0, 0, 0}},  // an earlier date
      // Damaged start hours (the file keeps any 16-bit value): the end lies
      // before the start even after the borrowed day, on the same or later dates.
      {{2024, 5, 20, 24, 0, 0, 0}, {2024, 5, 20, 23, 59, 59, 99}},
      {{2024, 5, 20, 65535, 65535, 65535, 65535}, {2024, 5, 20, 23, 0, 0, 0}},
      {{2024, 5, 18, 65535, 0, 0, 0}, {2024, 5, 21, 10, 0, 0, 0}},
      {{2024, 5, 20, 48, 0, 0, 1}, {2024, 5, 22, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Each case ends the program, so the modules are started afresh before the next.
    RestartModules();
    // "n" declines erasing; it is echoed as "w:n" before the prompt "_110" and the end of the
    // program.
    Keys("n");
    EXPECT_EQ(RunToExit([&] { app::ElapsedBetween(Start(c.start), End(c.end)); }), 0);
    // The log shows the written line ends as the four characters backslash, r, backslash, n.
    EXPECT_EQ(Heard(), (std::vector<std::string>{
                           "w:erro de sequ\xC3\xAAncia de data ou hora\\r\\n", "w:deseja apagar eventos?\\r\\n",
                           "w:sim ou nao?\\r\\n", "p:tberrodh", "p:tbdesapa", "p:tbsimnao", "w:n", "p:_110",
                           "w:\\r\\n", "w:Fim do programa\\r\\n", "p:tbfim"}));
  }
}

TEST_F(ElapsedTimeTest, SequenceDialogueErasesTheFileOnYes) {
  WriteEventsFile("1 0 124 5 20 14 3 9 57\r\n");
  Keys("N");
  // Equal values count as out of sequence and end the process; capital "N" is also taken as no.
  EXPECT_EQ(RunToExit([] { app::CheckSequence(5, 5); }), 0);
  EXPECT_TRUE(ReadEventsFile().has_value()) << "N keeps the file";
  RestartModules();
  Keys("s");
  EXPECT_EQ(RunToExit([] { app::CheckSequence(5, 4); }), 0);
  EXPECT_FALSE(ReadEventsFile().has_value()) << "s erases it";
  // With the first value below the second, CheckSequence returns and asks nothing.
  EXPECT_EQ(RunToExit([] { app::CheckSequence(4, 5); }), std::nullopt);
}

TEST_F(ElapsedTimeTest, SpokenParts) {
  struct Case {
    app::Duration duration;
    std::vector<std::string> sounds;
  };
  // Hours use the feminine "uma" and "duas", also after "vinte e", while minutes, seconds and days
  // use "um" and "dois". A count of one takes the singular word. Zero parts are left out, so an
  // all-zero duration says nothing.
  const Case cases[] = {
      {{0, 1, 0, 5, 30}, {"_uma", "tbhora", "_cinco", "tbsegus", "_trinta", "tbcents"}},
      {{0, 2, 0, 0, 0}, {"_duas", "tbhoras"}},
      {{0, 12, 0, 0, 0}, {"_doze", "tbhoras"}},
      {{0, 21, 0, 0, 0}, {"_vinte", "_e", "_uma", "tbhoras"}},
      {{0, 22, 0, 0, 0}, {"_vinte", "_e", "_duas", "tbhoras"}},
      {{0, 0, 1, 0, 0}, {"_um", "tbminu"}},
      {{1, 0, 2, 1, 1}, {"_um", "tbdia", "_dois", "tbminus", "_um", "tbsegu", "_um", "tbcent"}},
      {{2, 0, 0, 0, 0}, {"_dois", "tbdias"}},
      {{0, 0, 0, 0, 70}, {"_setenta", "tbcents"}},
      {{0, 0, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    backend_->ClearLog();
    app::SpeakDuration(c.duration);
    EXPECT_EQ(Sounds(), c.sounds) << c.duration.days << "d " << c.duration.hours << "h";
  }
}

TEST_F(ElapsedTimeTest, CloseEventSpeaksKeepsAndSaves) {
  // An open event started at 14:03:09.57 and closed a minute and a second later.
  app::Events().log.openFlag = 1;
  app::Events().log.startStamp = Start({2024, 5, 20, 14, 3, 9, 57});
  app::CloseEvent(End({2024, 5, 20, 14, 4, 10, 57}));
  EXPECT_EQ(app::Events().lastDuration, (app::Duration{0, 0, 1, 1, 0}));
  EXPECT_EQ(app::Events().log.openFlag, 0);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"_um", "tbminu", "_um", "tbsegu"}));
  // The file's first line now starts with 0 where the open event had 1, followed by the start
  // stamp's fields.
  EXPECT_EQ(ReadEventsFile()->substr(0, 24), "0 0 124 5 20 14 3 9 57\r\n");
}

}  // namespace
