/*
 * Tests the day-of-week calculation against known dates, and the spoken forms of dates and times
 * as sequences of recorded pieces. The fixture writes one piece per word, each with its own sample
 * value, so that Spoken can name what the wave device received. The clock test restarts the
 * modules on a headless backend with a set clock before reading the current date and time.
 */
#include "recorded/spoken_dates.h"

#include <gtest/gtest.h>

#include "unit/recorded/wav_fixture.h"
#include "started_modules.h"

namespace {

using Pieces = std::vector<std::string>;

// The cases fix 0 as Sunday (1/1/2000 gives 6, a Saturday). They include the 2000 leap day and the
// 28 February / 1 March step of 1900, which runs from 3 to 4.
TEST(DayOfWeek, KnownDates) {
  struct Case {
    int day, month, year, weekday;
  };
  const Case cases[] = {
      {1, 3, 2006, 3},   {15, 11, 2003, 6}, {1, 1, 2000, 6},  {29, 2, 2000, 2}, {1, 3, 2000, 3},
      {31, 12, 1999, 5}, {1, 1, 1900, 1},   {28, 2, 1900, 3}, {1, 3, 1900, 4},  {11, 12, 2026, 5},
      {29, 2, 2024, 4},  {1, 1, 2001, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recorded::DayOfWeek(c.day, c.month, c.year), c.weekday)
        << c.day << "/" << c.month << "/" << c.year;
  }
}

class SpokenDatesTest : public wavtest::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    // 39 pieces at values 2, 5, ... 116 stay below 128, the silence value that Heard skips.
    std::uint8_t value = 2;
    for (const char* piece :
         {"_Domingo", "_Segunda", "_Terca", "_Quarta", "_Quinta", "_Sexta", "_Sabado", "_Janeiro",
          "_Feverei", "_Marco", "_Abril", "_Maio", "_Junho", "_Julho", "_Agosto", "_Setembr", "_Outubro",
          "_Novembr", "_Dezembr", "_primeir", "_de", "_e", "_hora", "_horas", "_minuto", "_minutos",
          "_zero", "_um", "_uma", "_dois", "_duas", "_tres", "_seis", "_sete", "_quinze", "_vinte",
          "_trinta", "_oitenta", "_mil"}) {
      WritePiece(std::string("letras/") + piece + ".wav", value);
      names_[value] = piece;
      value += 3;
    }
  }
  Pieces Spoken() { return Heard(names_); }
  std::map<std::uint8_t, std::string> names_;
};

TEST_F(SpokenDatesTest, Dates) {
  struct Case {
    std::uint16_t day, month, year;
    Pieces pieces;
  };
  // The first of the month is spoken with "_primeir", and 2000 has no "e" part. 1987 is heard only
  // as "oitenta e sete".
  const Case cases[] = {
      {1, 3, 2006, {"_Quarta", "_primeir", "_de", "_Marco", "_de", "_dois", "_mil", "_e", "_seis"}},
      {15, 11, 2003, {"_Sabado", "_quinze", "_de", "_Novembr", "_de", "_dois", "_mil", "_e", "_tres"}},
      {2, 2, 2000, {"_Quarta", "_dois", "_de", "_Feverei", "_de", "_dois", "_mil"}},
      {7, 9, 1987, {"_Segunda", "_sete", "_de", "_Setembr", "_de", "_oitenta", "_e", "_sete"}},
      {20, 7, 2020, {"_Segunda", "_vinte", "_de", "_Julho", "_de", "_dois", "_mil", "_e", "_vinte"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.day << "/" << c.month << "/" << c.year);
    recorded::SpeakDate(c.day, c.month, c.year);
    EXPECT_EQ(Spoken(), c.pieces);
  }
}

TEST_F(SpokenDatesTest, Times) {
  struct Case {
    std::uint16_t hour, minute;
    Pieces pieces;
  };
  // Hours take the feminine forms "uma" and "duas", minutes the masculine ones. One hour or minute
  // uses the singular word, midnight is "zero hora", and zero minutes are not spoken.
  const Case cases[] = {
      {0, 0, {"_zero", "_hora"}},
      {1, 1, {"_uma", "_hora", "_um", "_minuto"}},
      {2, 0, {"_duas", "_horas"}},
      {21, 30, {"_vinte", "_e", "_uma", "_horas", "_trinta", "_minutos"}},
      {22, 2, {"_vinte", "_e", "_duas", "_horas", "_dois", "_minutos"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute);
    recorded::SpeakTime(c.hour, c.minute);
    EXPECT_EQ(Spoken(), c.pieces);
  }
}

TEST_F(SpokenDatesTest, NowReadsTheClock) {
  platform::headless::Options options;
  // The clock is set to the same moment as the first date case, at 21:30.
  ASSERT_TRUE(platform::headless::ParseClock("2006-03-01T21:30:00.00", options.clock));
  // The running modules are shut down before the new backend is installed, and then started again
  // on it.
  started_modules::ShutDown();
  backend_ = &platform::headless::Install(options);
  StartModules();
  recorded::SpeakDateNow();
  EXPECT_EQ(Spoken(), (Pieces{"_Quarta", "_primeir", "_de", "_Marco", "_de", "_dois", "_mil", "_e", "_seis"}));
  recorded::SpeakTimeNow();
  EXPECT_EQ(Spoken(), (Pieces{"_vinte", "_e", "_uma", "_horas", "_trinta", "_minutos"}));
}

TEST_F(SpokenDatesTest, MissingPiecesAreNotHeard) {
  // The removed piece is left out of the date, and one "missing" line is logged.
  std::filesystem::remove(root_ / "letras" / "_primeir.wav");
  recorded::SpeakDate(1, 3, 2006);
  EXPECT_EQ(Spoken(), (Pieces{"_Quarta", "_de", "_Marco", "_de", "_dois", "_mil", "_e", "_seis"}));
  EXPECT_EQ(LogOf("missing").size(), 1u);
}

}  // namespace
