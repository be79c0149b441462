// The stopwatch as a user meets it, through tembrika-sim on the shipped data:
// each test runs the simulator in a folder of its own with a key script and
// checks its log, its screen, its exit code and the events file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim_harness.h"

namespace {

using namespace simharness;

// Start of the virtual clock for most runs; an events file saved under it opens with a line ending
// in "5 20 14 3 9 57", as the elapsed-time and keys-file tests check.
const char* kStopwatchClock = "2024-05-20T14:03:09.57";

// Without stored events, Esc ends the program at once: there is no erase question (tbapaeve), no
// events file is written, and the screen keeps the banner, the prompt and the closing words.
TEST_F(StopwatchE2E, FirstStartGreetsAndEscEndsWithoutAQuestion) {
  const SimRun run = Run("Esc", kStopwatchClock);
  EXPECT_EQ(run.code, 0);
  const auto log = Short(run.log);
  EXPECT_TRUE(InOrder(log, {"p:tbtembri", "w:Sua opcao", "p:tbsuaopc", "key:Esc", kEnd, "p:tbfim", "exit"}));
  EXPECT_EQ(Count(log, "w:Eventos recuperados\\r\\n"), 0);
  EXPECT_EQ(Count(log, "w:Evento aberto\\r\\n"), 0);
  EXPECT_EQ(Count(log, "p:tbapaeve"), 0);
  // rfind with position 0 is a starts-with test, so any "missing" entry fails the test.
  for (const std::string& line : run.log) EXPECT_NE(line.rfind("missing", 0), 0u) << line;
  EXPECT_EQ(run.screen[0], "*****  *****  *   *  ****   ****   *****  *   *   ***");
  EXPECT_EQ(run.screen[8], "Sua opcao");
  EXPECT_EQ(run.screen[9], "Fim do programa");
  EXPECT_FALSE(EventsFile().has_value());
}

TEST_F(StopwatchE2E, TwoF7sWithTheClockMovedSpeakTheElapsedTime) {
  // Each "@" sets the virtual clock to an exact instant. Traced: 14:03:09.57 to 14:04:39.57 is 90
  // s, shown as "1 min 30,00 s".
  const SimRun run = Run("@2024-05-20T14:03:09.57 F7 +1m @2024-05-20T14:04:39.57 F7 Esc", kStopwatchClock);
  EXPECT_EQ(run.code, 0);
  const auto log = Short(run.log);
  EXPECT_TRUE(InOrder(log, {"key:F7", "w:j\xC3\xA1... ", "p:tbja", "key:F7", "w:\\x00", "w:\\r\\n", "w:Tempo",
                            "p:tbtempo", "w:: 1 min 30,00 s\\r\\n", "buffer", "p:tbminu", "buffer", "p:tbsegus", "w:Sua opcao"}));
  // The hundredths are zero, so no hundredths recording may play.
  EXPECT_EQ(Count(log, "p:tbcents"), 0);
  // In these tests the header's first field is 1 only while an event is left open, and the second
  // counts the filed memories; "0 0" means the event ended and nothing was filed.
  EXPECT_EQ(FileLines(*EventsFile())[0], "0 0 124 5 20 14 3 9 57");
  EXPECT_EQ(run.screen[8], "Sua opcao");
  EXPECT_EQ(run.screen[9], "j\xC3\xA1...");
  EXPECT_EQ(run.screen[10], "Tempo: 1 min 30,00 s");
}

TEST_F(StopwatchE2E, FilingReadingBackAndASecondStartThatRestoresEverything) {
  // First run: an event of 1 min 12.40 s filed under B with a comment, read
  // back, its comment spoken with F4; then a new event left open with F2.
  SimRun run = Run("@2024-05-20T14:03:09.57 F7 @2024-05-20T14:04:21.97 F7 B \"volta um\" Enter B F4 F1 F7 F2", kStopwatchClock);
  EXPECT_EQ(run.code, 0);
  auto log = Short(run.log);
  EXPECT_TRUE(InOrder(log, {"w:Tempo", "key:B", "w:comente:\\r\\n", "p:tbcoment", "key:Enter",
                            "w:guardado\\r\\n", "p:tbguarda"}));
  EXPECT_TRUE(InOrder(log, {"p:tbguarda", "key:B", "p:tbevento", "buffer", "buffer", "buffer", "p:tbminu", "buffer",
                            "p:tbsegus", "buffer", "p:tbcents"}));
  EXPECT_TRUE(InOrder(log, {"key:F4", "w:volta um"}));
  EXPECT_TRUE(InOrder(log, {"key:F1", "w:F7 assinala inicio e fim do evento\\r\\n", "w:Esc (termina)\\r\\n", "p:tbaju1",
                            "p:tbaju4", "p:tbaju2", "p:tbaju3"}));
  EXPECT_TRUE(InOrder(log, {"key:F2", "w:Evento aberto\\r\\n", "w:eventos guardados\\r\\n", "p:tbeabert",
                            "p:tbeguard", kEnd, "p:tbfim"}));
  std::vector<std::string> lines = FileLines(*EventsFile());
  ASSERT_EQ(lines.size(), 53u);
  EXPECT_EQ(lines[0].substr(0, 4), "1 1 ");
  EXPECT_EQ(lines[3], "1 1 0 0 1 12 40 ");
  EXPECT_EQ(lines[4], "volta um");

  // Second run: restored with the open event, which F7 ends at once.
  run = Run("@2024-05-20T16:30:00.00 F7 C Enter A Esc Esc", kStopwatchClock);
  log = Short(run.log);
  EXPECT_TRUE(InOrder(log, {"p:tbtembri", "w:Eventos recuperados\\r\\n", "p:tbevecar", "w:Evento aberto\\r\\n",
                            "p:tbeabert", "w:Sua opcao", "key:F7", "w:Tempo", "p:tbtempo", "buffer",
                            "p:tbhoras"}));
  // A restored open event is ended by F7, not started again, so "already" (tbja) is never played.
  EXPECT_EQ(Count(log, "p:tbja"), 0);
  // C files the new duration with order 2; A is free and files nothing more ("nada").
  EXPECT_TRUE(InOrder(log, {"key:C", "w:comente:\\r\\n", "w:guardado\\r\\n", "key:A", "w:nada\\r\\n", "p:tbnada"}));
  // A second Esc at the erase question leaves without erasing, and the file below still has all 53
  // lines.
  EXPECT_TRUE(InOrder(log, {"key:Esc", "w:confirma apagamento de eventos?\\r\\n", "w:sim ou n\xC3\xA3o\\r\\n",
                            "p:tbapaeve", "p:tbsimnao", "key:Esc", kEnd}));
  lines = FileLines(*EventsFile());
  ASSERT_EQ(lines.size(), 53u);
  // The open event is now filed under C with order 2, after B's order 1.
  EXPECT_EQ(lines[0].substr(0, 4), "0 2 ");
  EXPECT_EQ(lines[5].substr(0, 4), "1 2 ");
  EXPECT_EQ(lines[3], "1 1 0 0 1 12 40 ") << "B kept";
}

TEST_F(StopwatchE2E, DeleteClearAndSave) {
  // Three events of 1, 2 and 3 s are filed under A, B and C with orders 1, 2 and 3 and saved with
  // F2.
  Run("@2024-05-20T14:00:00.00 F7 @2024-05-20T14:00:01.00 F7 A Enter "
      "@2024-05-20T14:01:00.00 F7 @2024-05-20T14:01:02.00 F7 B Enter "
      "@2024-05-20T14:02:00.00 F7 @2024-05-20T14:02:03.00 F7 C Enter F2",
      kStopwatchClock);
  // "0 b" deletes B; a second "0 b" finds B already empty and says "nada"; "0 9" is refused as an
  // invalid key.
  SimRun run = Run("0 b 0 b 0 9 F2", kStopwatchClock);
  auto log = Short(run.log);
  EXPECT_TRUE(InOrder(log, {"w:qual a memoria a apagar?\\r\\n", "p:tbzeraum", "key:b", "w:Sua opcao", "key:0",
                            "key:b", "w:nada\\r\\n", "p:tbnada", "key:9", "w:Tecla invalida\\r\\n", "p:tbtecinv",
                            "w:Eventos guardados\\r\\n", "p:tbeguard", kEnd}));
  std::vector<std::string> lines = FileLines(*EventsFile());
  EXPECT_EQ(lines[0].substr(0, 4), "0 2 ");
  EXPECT_EQ(lines[1], "1 1 0 0 0 1 0 ");
  // Deleting clears only B's first field, and C's order drops from 3 to 2, so the orders stay 1
  // and 2.
  EXPECT_EQ(lines[3], "0 2 0 0 0 2 0 ") << "B free, its fields kept";
  EXPECT_EQ(lines[5], "1 2 0 0 0 3 0 ") << "C moved up to order 2";

  // "*" asks to zero everything, and "s" confirms. The loop then checks that the first field of
  // every one of the 26 records is 0.
  run = Run("* s F2", kStopwatchClock);
  EXPECT_TRUE(InOrder(Short(run.log), {"w:Deseja zerar eventos? - sim ou nao?\\r\\n", "p:tbzerato", "p:tbsimnao",
                                        "key:s", "w:Eventos guardados\\r\\n"}));
  lines = FileLines(*EventsFile());
  ASSERT_EQ(lines.size(), 53u);
  EXPECT_EQ(lines[0].substr(0, 4), "0 0 ");
  for (int k = 1; k <= 26; ++k) EXPECT_EQ(lines[static_cast<std::size_t>(2 * k - 1)].substr(0, 2), "0 ") << k;
}

TEST_F(StopwatchE2E, EscWithStoredEventsErasesTheFileOnYes) {
  // Filing one event gives the later runs something to ask about on Esc.
  Run("F7 +1s F7 A Enter F2", kStopwatchClock);
  ASSERT_TRUE(EventsFile().has_value());
  SimRun run = Run("Esc n", kStopwatchClock);
  EXPECT_TRUE(InOrder(Short(run.log), {"p:tbapaeve", "key:n", kEnd}));
  EXPECT_TRUE(EventsFile().has_value());
  // An uppercase "S" is accepted as yes, and the events file is removed.
  run = Run("Esc S", kStopwatchClock);
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(InOrder(Short(run.log), {"p:tbapaeve", "key:S", kEnd}));
  EXPECT_FALSE(EventsFile().has_value());
}

TEST_F(StopwatchE2E, ClockMovedBackEndsThroughTheSequenceDialogue) {
  // F2 with the event still running saves it as open, started at 14:03:09.57.
  Run("F7 F2", kStopwatchClock);  // an event left open at 14:03:09.57
  const std::string open = *EventsFile();
  // The clock is earlier than the open event's start, so F7 leads to the date or time sequence
  // error and its question. "n" leaves the file byte-identical.
  SimRun run = Run("F7 n", "2024-05-20T13:00:00.00");
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(InOrder(Short(run.log), {"w:Tempo", "p:tbtempo", "w:erro de sequ\xC3\xAAncia de data ou hora\\r\\n",
                                        "w:deseja apagar eventos?\\r\\n", "w:sim ou nao?\\r\\n", "p:tberrodh",
                                        "p:tbdesapa", "p:tbsimnao", "key:n", kEnd, "p:tbfim"}));
  EXPECT_EQ(EventsFile(), open) << "the open event is still open";
  // A clock on the previous day gives the same error; "s" answers yes and the events file is
  // deleted.
  run = Run("F7 s", "2024-05-19T15:00:00.00");
  EXPECT_TRUE(InOrder(Short(run.log), {"p:tberrodh", "key:s", kEnd}));
  EXPECT_FALSE(EventsFile().has_value());
}

TEST_F(StopwatchE2E, CommentLeftWithEscIsEmpty) {
  // Esc while typing "abc" still files the 5 s event, under C with order 1, but with an empty
  // comment line.
  const SimRun run = Run("@2024-05-20T14:03:00.00 F7 @2024-05-20T14:03:05.00 F7 C \"abc\" Esc F4 F2", kStopwatchClock);
  EXPECT_EQ(run.code, 0);
  const std::vector<std::string> lines = FileLines(*EventsFile());
  EXPECT_EQ(lines[5], "1 1 0 0 0 5 0 ");
  EXPECT_EQ(lines[6], "");
}

TEST_F(StopwatchE2E, UrgentKeysCutWhatIsPlaying) {
  // Esc arrives while the greeting plays: it is cut and the program ends.
  const SimRun run = Run("!Esc", kStopwatchClock);
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(InOrder(Short(run.log), {"p:tbtembri", "key:!Esc", "cut", kEnd}));
  // F1 cut in the middle of its help: the next key is read at once.
  const SimRun help = Run("F1 !F2", kStopwatchClock);
  EXPECT_TRUE(InOrder(Short(help.log), {"key:F1", "p:tbaju1", "key:!F2", "cut", "w:Eventos guardados\\r\\n"}));
  // Since F1's help was cut, its third help recording never plays.
  EXPECT_EQ(Count(Short(help.log), "p:tbaju3"), 0);
}

TEST_F(StopwatchE2E, EventsFileNamedByTheFirstArgumentCutTo40) {
  // Only the first of the two arguments names the events file, and it is cut to 40 characters, so
  // neither the full 50-character name nor the default name appears.
  const std::string name(50, 'n');
  SimRun run = Run("F7 F2", kStopwatchClock, {name, "ignored"});
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(EventsFile(name.substr(0, 40)).has_value());
  EXPECT_FALSE(EventsFile(name).has_value());
  EXPECT_FALSE(EventsFile().has_value());
  run = Run("F7 F2", kStopwatchClock, {"corrida.tpo"});
  EXPECT_TRUE(EventsFile("corrida.tpo").has_value());
}

TEST_F(StopwatchE2E, MalformedEventsFileStopsWithError106) {
  // The record's second field is "x", which the loader refuses.
  const std::string bad = "0 1 124 5 20 14 3 9 57\r\n1 x 0 0 1 12 40 \r\n";
  std::ofstream(dir_ / "eventos.tpo", std::ios::binary) << bad;
  // Exit code 106 is reported on standard error and on the screen, the menu prompt is never
  // reached, and the bad file is left exactly as it was.
  const SimRun run = Run("Esc", kStopwatchClock);
  EXPECT_EQ(run.code, 106);
  EXPECT_NE(run.errors.find("106"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("eventos.tpo"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("mantido como estava"), std::string::npos) << run.errors;
  bool onScreen = false;
  for (const std::string& row : run.screen) onScreen = onScreen || row.find("106") != std::string::npos;
  EXPECT_TRUE(onScreen);
  EXPECT_EQ(Count(Short(run.log), "w:Sua opcao"), 0);
  EXPECT_EQ(EventsFile(), bad);
}

// A save that fails keeps the program and the open event; closing the window
// then says that what was not saved is lost, and ends with exit code 4.
TEST_F(StopwatchE2E, EventsFileThatCannotBeWrittenKeepsTheProgram) {
  // In C++ the name is sem\pasta.tpo, and the log escapes its backslash. The F7 starts an event,
  // the save that follows fails, and the run ends with exit code 4.
  const SimRun run = Run("F7", kStopwatchClock, {"sem\\pasta.tpo"});
  EXPECT_EQ(run.code, 4);
  const std::vector<std::string> log = Short(run.log);
  // The log's escaped form doubles the backslash, which appears as four in source.
  EXPECT_TRUE(InOrder(log, {"p:tbja", "w:Erro de grava\xC3\xA7\xC3\xA3o no sem\\\\pasta.tpo\\r\\n"}));
  const auto warning = std::find_if(log.begin(), log.end(), [](const std::string& entry) {
    return entry.find("ser\xC3\xA1 perdido") != std::string::npos;
  });
  EXPECT_NE(warning, log.end());
  EXPECT_EQ(Count(log, kEnd), 0) << "a closed window ends without its words";
  // Writing fails without creating a "sem" folder.
  EXPECT_FALSE(fs::exists(dir_ / "sem"));
}

TEST_F(StopwatchE2E, KeysFromAFileAndEverySoundInOneWav) {
  // The keys file mixes LF and CRLF line ends, and both must be read as separators.
  std::ofstream(dir_ / "keys.txt", std::ios::binary) << "@2024-05-20T14:03:09.57 F7\n"
                                                         "@2024-05-20T14:03:19.57 F7\r\nF2\n";
  // This run bypasses Run: it has no --clock or --screen, and every sound goes into one WAV file.
  const std::string command = e2ecommand::Program(TEMBRIKA_SIM) +
                              " --keys-file keys.txt --wav all.wav --log log.txt --drive-c " +
                              Quote(TEMBRIKA_SOURCE_DRIVE_C);
  e2ecommand::Streams streams;
  streams.folder = dir_;
  ASSERT_EQ(e2ecommand::Run(command, streams), 0);
  const auto log = Short(SplitLines(*ReadFile(dir_ / "log.txt")));
  EXPECT_TRUE(InOrder(log, {"w:Tempo", "buffer", "p:tbsegus", "w:Eventos guardados\\r\\n", "exit"}));
  const std::string wav = ReadFile(dir_ / "all.wav").value_or("");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  const auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(wav[at])); };
  // The sample rate is the little-endian value at bytes 24 to 26, and byte 34 holds the bits per
  // sample.
  EXPECT_EQ(byte(24) | byte(25) << 8 | byte(26) << 16, 11025u);
  EXPECT_EQ(byte(34), 8u);
  // The "@" on the first key line gives the same start instant as the default clock.
  EXPECT_EQ(FileLines(*EventsFile())[0], "0 0 124 5 20 14 3 9 57");
}

}  // namespace
