// The stopwatch's timed commands through tembrika-sim and its virtual clock:
// the running time (F5), the countdown alarm (F6) and its file, and the
// announcements (ANUNCIO, F8).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "sim_harness.h"

namespace {

using namespace simharness;

const char* kTimedClock = "2024-05-20T14:00:00.00";
const std::string kHa = "h\xC3\xA1";  // "há" in the log (UTF-8)

// The entries of a log between the first one equal to `from` and the first
// one equal to `to` after it.
std::vector<std::string> Between(const std::vector<std::string>& log, const std::string& from, const std::string& to) {
  auto begin = std::find(log.begin(), log.end(), from);
  if (begin == log.end()) return {};
  auto end = std::find(begin + 1, log.end(), to);
  return {begin, end};
}

// The first written entry that begins with prefix ("" when none).
std::string Written(const std::vector<std::string>& log, const std::string& prefix) {
  for (const std::string& entry : log) {
    if (entry.rfind("w:" + prefix, 0) == 0) return entry;
  }
  return "";
}

// "14:01:02" of a written "... às 14:01:02 de 20/05/2024".
std::string ClockIn(const std::string& text) {
  std::smatch m;
  return std::regex_search(text, m, std::regex("\xC3\xA0s ([0-9:]{8}) de")) ? m[1].str() : "";
}

class TimedCommandsE2E : public StopwatchE2E {
 protected:
  // Runs with "ANUNCIO" of the settings set to value.
  SimRun RunAnnouncing(const std::string& value, const std::string& keys, const std::string& clock = kTimedClock) {
    driveC_ = DriveCWithSettings(dir_ / "drive_c", [&](std::string ini) {
                const std::string key = "ANUNCIO=0";
                ini.replace(ini.find(key), key.size(), "ANUNCIO=" + value);
                return ini;
              }).string();
    return Run(keys, clock);
  }
  bool AlarmFileExists() const { return fs::exists(dir_ / "eventos.tpo.alarme"); }
};

TEST_F(TimedCommandsE2E, RunningTimeAtSeveralDurationsAndF7FilesTheWholeEvent) {
  // The clock is set right before each key: F5's echo is cut by its second
  // code, so the time read is the one set.
  const SimRun run = Run("F5 @2024-05-20T14:03:09.57 F7 @2024-05-20T14:03:09.57 F5 @2024-05-20T14:03:22.00 F5 "
                         "@2024-05-20T15:05:12.42 F5 @2024-05-21T14:03:09.56 F5 @2024-05-23T16:03:09.57 F5 "
                         "@2024-05-23T16:03:09.57 F7 A Enter F2",
                         kTimedClock);
  EXPECT_EQ(run.code, 0);
  const auto log = Short(run.log);
  EXPECT_TRUE(InOrder(log, {"key:F5", "w:Nenhum evento aberto\\r\\n", "p:tbnenabe", "key:F7", "p:tbja"}));
  const std::string open = "w:Evento aberto " + kHa + " ";
  EXPECT_TRUE(InOrder(log, {open + "0,00 s\\r\\n", "p:tbeabeha", "buffer", "p:tbsegus",  // "zero segundos"
                            open + "12,43 s\\r\\n", "p:tbeabeha", "buffer", "p:tbsegus", "buffer", "p:tbcents",
                            open + "1 h 02 min 02,85 s\\r\\n", "p:tbeabeha", "buffer", "p:tbhora",
                            open + "23 h 59 min 59,99 s\\r\\n",
                            open + "3 dias 02 h 00 min 00,00 s\\r\\n", "p:tbeabeha", "buffer", "p:tbdias", "buffer",
                            "p:tbhoras", "key:F7", "w:Tempo", "p:tbtempo", "w:: 3 dias 02 h 00 min 00,00 s\\r\\n",
                            "p:tbdias", "p:tbhoras", "key:A", "w:comente:\\r\\n"}));
  EXPECT_EQ(Count(log, "p:tbfuninv"), 0) << "F5 is a command in the wait for the second F7";
  const std::vector<std::string> lines = FileLines(*EventsFile());
  EXPECT_EQ(lines[0], "0 1 124 5 20 14 3 9 57") << "the start F5 left alone";
  EXPECT_EQ(lines[1], "1 1 3 2 0 0 0 ") << "F7 after F5 filed the whole event";
  bool shown = false;
  for (const std::string& row : run.screen) shown = shown || row == "Tempo: 3 dias 02 h 00 min 00,00 s";
  EXPECT_TRUE(shown);
}

TEST_F(TimedCommandsE2E, HelpAndReadBackShowTheNewKeysAndTheTime) {
  const SimRun run = Run("F1 @2024-05-20T14:00:00.00 F7 F1 @2024-05-20T14:01:12.40 F7 B Enter B F2", kTimedClock);
  const auto log = Short(run.log);
  EXPECT_TRUE(InOrder(log, {"key:F1", "w:F5 (tempo do evento), F6 (alarme), F8 (anuncios)\\r\\n", "p:tbaju1",
                            "p:tbaju4", "p:tbaju5", "p:tbaju2", "p:tbaju3", "key:F7", "key:F1",
                            "w:F5 (tempo do evento), F6 (alarme), F8 (anuncios)\\r\\n", "p:tbaju1", "p:tbaju5",
                            "p:tbaju3"}));
  EXPECT_TRUE(InOrder(log, {"p:tbguarda", "key:B", "w:Evento 1: 1 min 12,40 s\\r\\n", "p:tbevento"}));
  for (const std::string& line : run.log) EXPECT_NE(line.rfind("missing", 0), 0u) << line;
}

TEST_F(TimedCommandsE2E, AlarmRingsAtItsSecondRepeatsAndAKeyOnlySilencesIt) {
  const SimRun run = Run("F6 \"1\" Enter +50s F5 +2m Esc F2", kTimedClock);
  EXPECT_EQ(run.code, 0);
  const auto log = Short(run.log);
  const std::string set = Written(log, "Alarme marcado para daqui a 1 min 00,00 s (");
  const std::string rang = Written(log, "Tempo esgotado ");
  ASSERT_FALSE(set.empty());
  ASSERT_FALSE(rang.empty());
  EXPECT_EQ(ClockIn(rang), ClockIn(set)) << set << " / " << rang;
  EXPECT_TRUE(InOrder(log, {"p:tbalaque", "key:1", "key:Enter", set, "p:tbalamar", "p:tbminu", "key:F5",
                            "w:Nenhum evento aberto\\r\\n", "w:Sua opcao", rang, "tone", "tone-stop", "p:tbesgota",
                            "key:Esc", "w:Alarme desligado\\r\\n", "p:tbaladsl", "key:F2",
                            "w:Eventos guardados\\r\\n", kEnd}));
  // Rung again every 10 s until the key: the script's two minutes of waiting
  // come on top of the time the rings themselves are heard.
  const auto ringing = Between(log, rang, "key:Esc");
  EXPECT_GE(Count(ringing, "p:tbesgota"), 12);
  EXPECT_LE(Count(ringing, "p:tbesgota"), 20);
  EXPECT_EQ(Count(log, rang), 1) << "written once";
  EXPECT_EQ(Count(log, "p:tbapaeve"), 0) << "the Esc that silenced the alarm was not a command";
  EXPECT_FALSE(AlarmFileExists());
}

TEST_F(TimedCommandsE2E, AlarmWaitsForAPromptToEnd) {
  // Due 5 s after it is set, while F1's help plays: it comes after the help.
  const SimRun run = Run("F6 \"0:05\" Enter F1 x F2", kTimedClock);
  const auto log = Short(run.log);
  EXPECT_TRUE(InOrder(log, {"key:F1", "p:tbaju1", "p:tbaju3", "w:Sua opcao", "p:tbsuaopc", "w:\\r\\n",
                            "tone", "tone-stop", "p:tbesgota", "key:x", "w:Alarme desligado\\r\\n", "key:F2"}));
  EXPECT_EQ(Count(Between(log, "key:F1", "w:Sua opcao"), "cut"), 0) << "the help was not cut";
}

TEST_F(TimedCommandsE2E, AlarmCancelledOrKept) {
  const SimRun run = Run("F6 \"2:30\" Enter +1m F6 n F6 s +5m F2", kTimedClock);
  const auto log = Short(run.log);
  const std::string set = Written(log, "Alarme marcado para daqui a 2 min 30,00 s (\xC3\xA0s 14:02:3");
  const std::string left = Written(log, "Alarme: faltam 1 min 2");  // about 1 min 27 s
  ASSERT_NE(set, "");
  ASSERT_NE(left, "");
  EXPECT_TRUE(InOrder(log, {set, "key:F6", left,
                            "p:tbalafal", "buffer", "p:tbminu", "w:Cancelar o alarme? - sim ou nao?\\r\\n",
                            "p:tbalacan", "p:tbsimnao", "key:n", "key:F6", "p:tbalafal", "key:s",
                            "w:Alarme cancelado\\r\\n", "p:tbalades", "key:F2"}));
  EXPECT_EQ(Written(log, "Tempo esgotado"), "") << "never rang";
  EXPECT_FALSE(AlarmFileExists());
}

TEST_F(TimedCommandsE2E, AlarmKeptAcrossARestartAndOverdueAtStart) {
  SimRun run = Run("F6 \"10\" Enter F2", kTimedClock);
  const std::string set = Written(Short(run.log), "Alarme marcado para daqui a 10 min 00,00 s (");
  ASSERT_TRUE(AlarmFileExists());
  const std::string file = *ReadFile(dir_ / "eventos.tpo.alarme");
  EXPECT_EQ(file.rfind("124 5 20 14 10 ", 0), 0u) << file;
  const std::string saved = *EventsFile();

  // Five minutes later the alarm is told at start and rings on time.
  run = Run("+6m Esc F2", "2024-05-20T14:05:00.00");
  auto log = Short(run.log);
  const std::string left = Written(log, "Alarme: faltam 5 min 0");
  ASSERT_NE(left, "");
  EXPECT_TRUE(InOrder(log, {"p:tbtembri", left, "p:tbalafal", "p:tbminus", "w:Sua opcao",
                            "w:Tempo esgotado \xC3\xA0s " + ClockIn(set) + " de 20/05/2024\\r\\n", "p:tbesgota", "key:Esc",
                            "w:Alarme desligado\\r\\n"}));
  EXPECT_FALSE(AlarmFileExists());

  // Set again and found two hours late: said once, when, and forgotten.
  std::ofstream(dir_ / "eventos.tpo.alarme", std::ios::binary) << file;
  run = Run("F2", "2024-05-20T16:10:00.00");
  log = Short(run.log);
  const std::string overdue = Written(log, "O alarme tocou " + kHa + " 1 h 59 min 5");
  EXPECT_NE(overdue, "");
  EXPECT_EQ(ClockIn(overdue), ClockIn(set));
  EXPECT_TRUE(InOrder(log, {overdue, "p:tbalatoc", "buffer", "p:tbhora", "w:Sua opcao"}));
  EXPECT_EQ(Written(log, "Tempo esgotado"), "");
  EXPECT_FALSE(AlarmFileExists());
  EXPECT_EQ(*EventsFile(), saved) << "the events file's format is unchanged";
}

TEST_F(TimedCommandsE2E, DamagedAlarmFileIsSaidAndKept) {
  std::ofstream(dir_ / "eventos.tpo.alarme", std::ios::binary) << "124 5 20 xx\r\n";
  const SimRun run = Run("F2", kTimedClock);
  EXPECT_EQ(run.code, 0);
  const std::string said = Written(Short(run.log), "Alarme ileg\xC3\xADvel no eventos.tpo.alarme");
  EXPECT_NE(said, "");
  EXPECT_TRUE(InOrder(Short(run.log), {said, "buffer", "w:Sua opcao"})) << "and heard";
  EXPECT_EQ(*ReadFile(dir_ / "eventos.tpo.alarme"), "124 5 20 xx\r\n");
  EXPECT_NE(run.errors.find("eventos.tpo.alarme"), std::string::npos);
}

TEST_F(TimedCommandsE2E, WrongAnswersAreSaidAndAskedAgainEscCancels) {
  const SimRun run = Run("F6 \"abc\" Enter \"0\" Enter \"5:75\" Enter Enter \"99999\" Enter Esc F5 F2", kTimedClock);
  EXPECT_EQ(run.code, 0);
  const auto log = Short(run.log);
  EXPECT_EQ(Count(log, "w:Alarme em quantos minutos?\\r\\n"), 6);
  EXPECT_EQ(Count(log, "w:Resposta inv\xC3\xA1lida: minutos ou minutos:segundos\\r\\n"), 5);
  EXPECT_EQ(Count(log, "p:tbalainv"), 5);
  EXPECT_TRUE(InOrder(log, {"key:Esc", "w:Sua opcao", "key:F5", "w:Nenhum evento aberto\\r\\n"}));
  EXPECT_EQ(Written(log, "Alarme marcado"), "");
  EXPECT_FALSE(AlarmFileExists());
}

TEST_F(TimedCommandsE2E, AlarmComesWhileACommentIsTypedAndInADialogue) {
  // The comment: typing goes on after the alarm, on a line below it; the key
  // that silenced it is not typed.
  SimRun run = Run("F7 +1s F7 F6 \"1\" Enter A \"ab\" +2m z \"c\" Enter F4 F2", kTimedClock);
  auto log = Short(run.log);
  EXPECT_TRUE(InOrder(log, {"key:b", "p:tbesgota", "key:z", "w:Alarme desligado\\r\\n", "key:c", "key:Enter",
                            "w:guardado\\r\\n", "key:F4", "w:abc"}));
  EXPECT_EQ(FileLines(*EventsFile())[2], "abc");
  bool fieldBelow = false;
  for (std::size_t i = 1; i < run.screen.size(); ++i) {
    fieldBelow = fieldBelow || (run.screen[i - 1] == "Alarme desligado" && run.screen[i] == "abc");
  }
  EXPECT_TRUE(fieldBelow) << "the field moved below the alarm's lines";

  // A question: the alarm rings, the key silences it, the answer is the next key.
  run = Run("F7 +1s F7 A Enter F6 \"1\" Enter * +2m x n F2", kTimedClock);
  log = Short(run.log);
  EXPECT_TRUE(InOrder(log, {"p:tbzerato", "p:tbsimnao", "p:tbesgota", "key:x", "w:Alarme desligado\\r\\n", "key:n",
                            "w:Sua opcao", "key:F2"}));
  EXPECT_EQ(FileLines(*EventsFile())[1].substr(0, 2), "1 ") << "n kept the memories";
}

TEST_F(TimedCommandsE2E, AnnouncementsAtTheIntervalBetweenCommandsOnly) {
  const SimRun run = RunAnnouncing("1", "F7 +210s F5 F2");
  EXPECT_EQ(run.code, 0);
  const auto log = Short(run.log);
  const std::string open = "w:Evento aberto " + kHa + " ";
  EXPECT_TRUE(InOrder(log, {"p:tbja", open + "1 min 00,00 s\\r\\n", "p:tbeabeha", "p:tbminu",
                            open + "2 min 00,00 s\\r\\n", open + "3 min 00,00 s\\r\\n", "key:F5"}));
  EXPECT_EQ(Count(log, "p:tbeabeha"), 4);
  EXPECT_EQ(Count(log, "cut"), 0);
}

TEST_F(TimedCommandsE2E, AnnouncementNeverCutsAPromptNorComesInADialogue) {
  // An event left open, found again at start: the one-minute mark passes
  // while F1's help plays, then the three- and four-minute marks while "*"
  // asks its question.
  Run("F7 F2", kTimedClock);
  const SimRun run = RunAnnouncing("1", "F1 +1m * +90s n +10s F2", "2024-05-20T14:00:50.00");
  const auto log = Short(run.log);
  const std::string open = "w:Evento aberto " + kHa + " ";
  EXPECT_EQ(Count(Between(log, "key:F1", "key:*"), "cut"), 0);
  // After the help: the first announcement, late, with the time it was said.
  std::string first;
  for (const std::string& e : Between(log, "p:tbaju3", "key:*")) {
    if (first.empty() && e.rfind(open + "1 min ", 0) == 0) first = e;
  }
  EXPECT_NE(first, "");
  EXPECT_NE(first, open + "1 min 00,00 s\\r\\n") << "said when the help had ended";
  EXPECT_TRUE(InOrder(log, {"p:tbaju3", "w:Sua opcao", "p:tbsuaopc", "w:\\r\\n", first, "p:tbeabeha",
                            open + "2 min 00,00 s\\r\\n", "key:*"}));
  EXPECT_EQ(Count(Between(log, "key:*", "key:n"), "p:tbeabeha"), 0) << "not in the question";
  EXPECT_TRUE(InOrder(log, {"key:n", "w:Sua opcao", "p:tbsuaopc", "p:tbeabeha", "key:F2"}));
}

TEST_F(TimedCommandsE2E, F8TurnsAnnouncementsOffAndOn) {
  SimRun run = RunAnnouncing("1", "F7 +90s F8 +3m F8 +130s F2");
  auto log = Short(run.log);
  EXPECT_TRUE(InOrder(log, {"p:tbeabeha", "key:F8", "w:An\xC3\xBAncios desligados\\r\\n", "p:tbanudes", "key:F8",
                            "w:An\xC3\xBAncios ligados: a cada 1 min\\r\\n", "p:tbanulig", "buffer", "p:tbminu",
                            "p:tbeabeha", "key:F2"}));
  EXPECT_EQ(Count(Between(log, "p:tbanudes", "key:F8"), "p:tbeabeha"), 0);
  EXPECT_EQ(Count(Between(log, "p:tbanulig", "key:F2"), "p:tbeabeha"), 2);

  // None set: F8 uses five minutes; a bad value is said and leaves them off.
  run = RunAnnouncing("0", "F8 F2");
  EXPECT_TRUE(InOrder(Short(run.log), {"w:An\xC3\xBAncios ligados: a cada 5 min\\r\\n", "p:tbanulig", "p:tbminus"}));
  run = RunAnnouncing("muito", "F7 +11m F2");
  log = Short(run.log);
  EXPECT_NE(Written(log, "ANUNCIO inv\xC3\xA1lido em TALIRA.INI: muito"), "");
  EXPECT_EQ(Count(log, "p:tbeabeha"), 0);
}

}  // namespace
