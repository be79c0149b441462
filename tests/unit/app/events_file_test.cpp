/*
 * Tests the events file: how a log becomes CR LF text with one header line and two lines per
 * memory, how the file name comes from the first argument, and how loading accepts short or
 * loosely spaced files but rejects a malformed number with error 106 while changing nothing.
 * Failed, blocked or unreadable saves and loads must keep the old file and the state in memory,
 * and must report the cause. Later tests cover deleting, filing, commenting and erasing memories
 * through the same module state. RestartModules clears that state, so a following LoadEvents can
 * only succeed from what is on disk.
 */
#include "app/events_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/run_time_error.h"
#include "platform/headless/sim_log.h"
#include "unit/app/app_fixture.h"
#ifndef _WIN32
#include "unit/platform/unprivileged.h"
#endif

namespace {

using apptest::RunToExit;

// The example log: closed event started 20 May 2024 14:03:09.57, A = 1 min
// 12.40 s "volta um" (order 1), B = 1 h 5 min 0.03 s without comment (order 2).
app::EventLog ExampleLog() {
  app::EventLog log;
  log.openFlag = 0;
  log.storedCount = 2;
  log.startStamp = {124, 5, 20, 14, 3, 9, 57};
  // Fields go order, used, days, hours, minutes, seconds, hundredths, comment; ExampleLayout shows
  // this memory formatted as "1 1 0 0 1 12 40 " followed by its comment line.
  log.memories[0] = {1, 1, 0, 0, 1, 12, 40, "volta um"};
  log.memories[1] = {2, 1, 0, 1, 5, 0, 3, ""};
  return log;
}

// The lines of a text whose every line ends with CR LF.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // Each pass takes one line and steps past its CR LF. Example: "x\r\n\r\n" gives {"x", ""}, and a
  // final CR LF adds no empty element.
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    // A tail with no CR LF fails the test above and is dropped here, so callers only index whole
    // lines.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::string ReadText(const std::filesystem::path& path) {
  // Binary mode keeps every CR LF as written, so whole files can be compared byte for byte with
  // FormatEventsFile.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The numbers line of a free memory: seven zeros, each followed by a space. The header line has no
// trailing space.
const std::string kFreeMemoryLine = "0 0 0 0 0 0 0 ";

TEST(EventsFileFormat, ExampleLayout) {
  const std::vector<std::string> lines = CrLfLines(app::FormatEventsFile(ExampleLog()));
  // 1 header line plus 26 memories of 2 lines each gives 53.
  ASSERT_EQ(lines.size(), 53u);
  EXPECT_EQ(lines[0], "0 2 124 5 20 14 3 9 57");
  EXPECT_EQ(lines[1], "1 1 0 0 1 12 40 ");
  EXPECT_EQ(lines[2], "volta um");
  EXPECT_EQ(lines[3], "1 2 0 1 5 0 3 ");
  EXPECT_EQ(lines[4], "");
  for (std::size_t k = 3; k <= 26; ++k) {
    EXPECT_EQ(lines[2 * k - 1], kFreeMemoryLine) << "memory " << k;
    EXPECT_EQ(lines[2 * k], "") << "memory " << k;
  }
}

TEST(EventsFileName, FirstArgumentCutTo40OrDefault) {
  const std::string fifty(50, 'n');
  // With no argument, or an empty first argument, the default name is used. Later arguments are
  // ignored.
  EXPECT_EQ(app::EventsFileName({}), "eventos.tpo");
  EXPECT_EQ(app::EventsFileName({""}), "eventos.tpo");
  EXPECT_EQ(app::EventsFileName({"corrida.tpo", "other"}), "corrida.tpo");
  EXPECT_EQ(app::EventsFileName({fifty}), std::string(40, 'n'));
}

class EventsFileTest : public apptest::StopwatchFixture {};

TEST_F(EventsFileTest, MissingFileLoadsEmptyAndSilently) {
  // Junk state is set first, so the load must reset both the log and the current memory rather
  // than merely leave them alone.
  app::Events().log.storedCount = 9;
  app::Events().currentMemory = 7;
  app::LoadEvents();
  EXPECT_EQ(app::Events().log, app::EventLog{});
  EXPECT_EQ(app::Events().currentMemory, 1);
  EXPECT_TRUE(Heard().empty());
  // A missing file stays missing: loading does not create it.
  EXPECT_FALSE(ReadEventsFile().has_value());
}

TEST_F(EventsFileTest, SaveThenLoadGivesTheSameLog) {
  app::Events().log = ExampleLog();
  app::Events().log.openFlag = 1;
  // Days of 400 checks that a day count above 255 survives the round trip. The 20-byte comment is
  // stored only up to its first 16 bytes.
  app::Events().log.memories[25] = {3, 1, 400, 23, 59, 59, 99, "z\xE9 da \xE1rvore 1234567"};
  app::Events().currentMemory = 5;
  app::SaveEvents();
  // A save sets the current memory back to 1.
  EXPECT_EQ(app::Events().currentMemory, 1);
  app::EventLog saved = app::Events().log;
  // The expected log keeps only the first 16 bytes of the comment, matching what a load gives
  // back.
  saved.memories[25].comment = saved.memories[25].comment.substr(0, 16);

  // Clears the in-memory state, so the comparison below can only pass from what the file holds.
  RestartModules();
  app::LoadEvents();
  EXPECT_EQ(app::Events().log, saved);
  // An open flag of 1 makes the load announce the open event after the recovery message.
  EXPECT_EQ(Heard(), (std::vector<std::string>{"w:Eventos recuperados\\r\\n", "p:tbevecar",
                                               "w:Evento aberto\\r\\n", "p:tbeabert"}));
}

TEST_F(EventsFileTest, ReadingRules) {
  struct Case {
    const char* name;
    std::string file;
    std::function<void(const app::EventLog&)> check;
  };
  // Each case writes a file, loads it into fresh modules, checks the log, and expects the recovery
  // message.
  const Case cases[] = {
      {"cut short after line 1: memories free, missing numbers zero", "1 3 124 5 20\r\n",
       [](const app::EventLog& log) {
         EXPECT_EQ(log.openFlag, 1);
         EXPECT_EQ(log.storedCount, 3);
         EXPECT_EQ(log.startStamp, (app::StartStamp{124, 5, 20, 0, 0, 0, 0}));
         for (const app::EventMemory& m : log.memories) EXPECT_EQ(m, app::EventMemory{});
       }},
      {"comments keep their first 16 characters",
       "0 1 124 5 20 14 3 9 57\r\n1 1 0 0 1 12 40 \r\n12345678901234567890\r\n0 0 0 0 0 0 0 \r\nabc\r\n",
       [](const app::EventLog& log) {
         EXPECT_EQ(log.memories[0].comment, "1234567890123456");
         EXPECT_EQ(log.memories[1].comment, "abc");
       }},
      {"numbers may stand on several lines, with tabs, signs and LF alone",
       "\t0\n2\n+124 5 20 14 3 9 57 trailing words\n1\n1 0 0\n\n1 12 40\nvolta\n",
       [](const app::EventLog& log) {
         EXPECT_EQ(log.storedCount, 2);
         EXPECT_EQ(log.startStamp.year, 124);
         EXPECT_EQ(log.memories[0], (app::EventMemory{1, 1, 0, 0, 1, 12, 40, "volta"}));
       }},
      {"the low 8 or 16 bits are kept", "257 -1 65537 -2 99999999999999999999 0 0 0 0\r\n",
       [](const app::EventLog& log) {
         EXPECT_EQ(log.openFlag, 1);
         EXPECT_EQ(log.storedCount, 255);
         EXPECT_EQ(log.startStamp.year, 1);
         EXPECT_EQ(log.startStamp.month, 65534);
         EXPECT_EQ(log.startStamp.day, 65535);  // 99999999999999999999 mod 65536
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteEventsFile(c.file);
    RestartModules();
    app::LoadEvents();
    c.check(app::Events().log);
    // Every case, including the one cut short, is announced as recovered.
    EXPECT_EQ(Heard().front(), "w:Eventos recuperados\\r\\n");
  }
}

TEST_F(EventsFileTest, MalformedNumberIsError106AndChangesNothing) {
  const char* bad[] = {
      "0 2 124 5 20 14 3 9 57\r\n1 x 0 0 1 12 40 \r\n",
      "0 2 12x4 5 20 14 3 9 57\r\n",
      "- 2 124 5 20 14 3 9 57\r\n",
      "0 2 124 5 20 14 3 9 57\r\n1 1 0 0 1 12 40 \r\nok\r\n1 1 0 0 1 12 4,5 \r\n",
  };
  for (const char* file : bad) {
    SCOPED_TRACE(file);
    WriteEventsFile(file);
    // A known log is set before each load, so the check below shows the failed load replaced none
    // of it.
    app::Events().log = ExampleLog();
    try {
      app::LoadEvents();
      ADD_FAILURE() << "no error";
    } catch (const app::InputOutputError& error) {
      EXPECT_EQ(error.code, 106);
      EXPECT_EQ(error.fileName, EventsPath());
      const std::string report = app::RunTimeErrorReport(error);
      EXPECT_NE(report.find("106"), std::string::npos);
      EXPECT_NE(report.find(EventsPath()), std::string::npos);
      EXPECT_NE(report.find("mantido como estava"), std::string::npos);
    }
    EXPECT_EQ(app::Events().log, ExampleLog());
    // The file itself is left byte for byte as it was.
    EXPECT_EQ(ReadEventsFile(), std::string(file));
  }
}

// A failed save (the disk fills up in the middle) keeps the old file whole
// and the state in memory: said, written and on the standard error with its
// cause, and the program goes on. Once space is free again the next save
// writes everything, and the warning of a way out that does not save goes.
TEST_F(EventsFileTest, FailedSaveKeepsTheOldFileAndTheStateInMemory) {
  const std::string old = app::FormatEventsFile(ExampleLog());
  WriteEventsFile(old);
  app::LoadEvents();
  backend_->ClearLog();
  app::Events().log.storedCount = 3;
  app::Events().currentMemory = 5;
  const app::EventLog filed = app::Events().log;
  // A quota of 100 bytes is far smaller than the 53-line file, so the write fails partway through.
  platform::SetWriteQuotaForTests(100);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(app::SaveEvents());
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadEventsFile(), old);
  EXPECT_EQ(app::Events().log, filed);
  // The log stays marked unsaved, which drives the exit warning below.
  EXPECT_TRUE(app::EventsUnsaved());
  const std::string whole = "Erro de grava\xE7\xE3o no " + EventsPath();
  // The standard error gets the whole line converted from CP1252 to UTF-8, plus the cause and the
  // path in generic form.
  EXPECT_EQ(errors, platform::Cp1252ToUtf8(whole) + ": disco cheio (" +
                        std::filesystem::path(EventsPath()).generic_string() + ")\n");
  const std::vector<std::string> heard = Heard();
  ASSERT_GE(heard.size(), 4u);
  // The written line is cut to its first 60 bytes before escaping, while the standard error keeps
  // it whole.
  EXPECT_EQ(heard[0], "w:" + platform::headless::EscapeForLog(whole.substr(0, 60)) + "\\r\\n");
  EXPECT_EQ(heard[1], "w:disco cheio\\r\\n");
  EXPECT_EQ(heard[2], "w:Os eventos continuam na mem\xC3\xB3ria; F2 tenta gravar de novo\\r\\n");
  EXPECT_EQ(std::count_if(heard.begin() + 3, heard.end(),
                          [](const std::string& entry) { return entry.rfind("w:", 0) == 0; }),
            0)
      << "the rest is spoken";
  EXPECT_GT(heard.size(), 3u) << "spoken";
  std::size_t entries = 0;
  // No temporary file named after the events file may remain. Only the lock file may share that
  // prefix.
  for (const auto& entry : std::filesystem::directory_iterator(root_ / "work")) {
    if (entry.path().filename().string().rfind(".eventos.tpo.", 0) == 0 &&
        entry.path().extension() != ".lock") {
      ADD_FAILURE() << "left behind: " << entry.path();
    }
    ++entries;
  }
  EXPECT_EQ(entries, 2u) << "the file and its lock only";

  // Leaving without a save now says what is lost and gives its exit code.
  backend_->ClearLog();
  ::testing::internal::CaptureStderr();
  // While events are unsaved, the warning returns the dedicated exit code; after a good save, it
  // returns 0.
  EXPECT_EQ(app::WarnOfUnsavedEvents(), app::kUnsavedEventsExitCode);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("ser\xC3\xA1 perdido"), std::string::npos);
  ASSERT_FALSE(Heard().empty());
  EXPECT_NE(Heard().front().find("desde a \xC3\xBAltima grava\xC3\xA7\xC3\xA3o"), std::string::npos);

  platform::SetWriteQuotaForTests(std::nullopt);
  // Lifting the quota lets the same in-memory log be written whole.
  EXPECT_TRUE(app::SaveEvents());
  EXPECT_FALSE(app::EventsUnsaved());
  EXPECT_EQ(ReadEventsFile(), app::FormatEventsFile(filed));
  EXPECT_EQ(app::WarnOfUnsavedEvents(), 0);
}

TEST_F(EventsFileTest, UncreatableFileSaysSo) {
  // A path inside a folder that does not exist makes creating the file fail.
  app::Events().fileName = (root_ / "no-such-folder" / "file.tpo").string();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(app::SaveEvents());
  const std::string errors = ::testing::internal::GetCapturedStderr();
  const std::string line = "Erro de grava\xE7\xE3o no " + app::Events().fileName;
  EXPECT_EQ(Heard().front(), "w:" + platform::headless::EscapeForLog(line.substr(0, 60)) + "\\r\\n");
  // The second written line is the cause, the same text the standard error carries.
  EXPECT_EQ(Heard()[1], "w:a pasta n\xC3\xA3o existe\\r\\n");
  EXPECT_NE(errors.find("a pasta n\xC3\xA3o existe"), std::string::npos) << errors;
}

// The file on disk is no longer the one read (restored from a copy, saved by
// another program): it is kept, and the events go beside it under a new name,
// which is said and from then on is the events file.
TEST_F(EventsFileTest, FileChangedOnDiskIsNotWrittenOver) {
  const std::string old = app::FormatEventsFile(ExampleLog());
  WriteEventsFile(old);
  app::LoadEvents();
  // Taking the name with suffix -1 forces the next free name, which has suffix -2.
  std::ofstream(root_ / "work" / "eventos-1.tpo") << "somebody's";
  app::EventLog other = ExampleLog();
  other.storedCount = 1;
  const std::string restored = app::FormatEventsFile(other);
  // The file on disk now differs from the one that was loaded.
  WriteEventsFile(restored);  // same size, another time
  backend_->ClearLog();
  app::Events().log.storedCount = 9;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(app::SaveEvents());
  const std::string errors = ::testing::internal::GetCapturedStderr();
  // The changed file is kept untouched, and the events go to the new name instead.
  EXPECT_EQ(ReadEventsFile(), restored);
  const std::filesystem::path beside = root_ / "work" / "eventos-2.tpo";
  // The new name becomes the events file, so later saves go there.
  EXPECT_EQ(app::Events().fileName, beside.string());
  EXPECT_EQ(ReadText(beside), app::FormatEventsFile(app::Events().log));
  EXPECT_NE(errors.find("mudou no disco; eventos gravados em " + beside.string()), std::string::npos) << errors;
  const std::vector<std::string> heard = Heard();
  EXPECT_TRUE(std::any_of(heard.begin(), heard.end(),
                          [](const std::string& entry) { return entry.find("eventos-2.tpo") != std::string::npos; }));
  // The next save writes the new file in place, without a word.
  backend_->ClearLog();
  app::Events().log.storedCount = 10;
  // Now the file on disk is the one this module wrote, so it is replaced in place with no message.
  EXPECT_TRUE(app::SaveEvents());
  EXPECT_TRUE(Heard().empty());
  EXPECT_EQ(ReadText(beside), app::FormatEventsFile(app::Events().log));
  EXPECT_EQ(ReadEventsFile(), restored);
}

#ifndef _WIN32  // modes, pipes and another user are POSIX's
// An events file that exists but cannot be read is an error heard and seen
// with its cause, and stays as it is (before, it read as empty and the next
// save replaced it).
TEST_F(EventsFileTest, UnreadableFileIsAnErrorAndStaysAsItIs) {
  const std::string old = app::FormatEventsFile(ExampleLog());
  // Opens the working folder, so the unprivileged user can reach the file at all.
  platform::AsUnprivilegedUser::OpenToEveryone(root_ / "work");
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* cause;
  } cases[] = {
      {"mode 000", [&](const std::string& path) { WriteEventsFile(old); ::chmod(path.c_str(), 0); },
       "permiss\xE3o negada"},
      {"a pipe", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); }, "n\xE3o \xE9 um arquivo comum"},
      {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
       "\xE9 uma pasta, n\xE3o um arquivo comum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes whatever the previous case made, including a folder, before making the next one.
    std::filesystem::remove_all(EventsPath());
    c.make(EventsPath());
    app::Events().log = ExampleLog();
    {
      // The unprivileged user holds only for this block. Without it, a privileged run could read a
      // mode 000 file.
      platform::AsUnprivilegedUser user;
      try {
        app::LoadEvents();
        ADD_FAILURE() << "no error";
      } catch (const app::InputOutputError& error) {
        // Every one of these causes is error 5, and the report joins the path and the cause with
        // ": ".
        EXPECT_EQ(error.code, 5);
        EXPECT_EQ(error.fileName, EventsPath());
        EXPECT_EQ(error.cause, c.cause);
        const std::string report = app::RunTimeErrorReport(error);
        EXPECT_NE(report.find(EventsPath() + ": " + c.cause), std::string::npos) << report;
      }
    }
    // A load that failed leaves the log in memory as it was.
    EXPECT_EQ(app::Events().log, ExampleLog());
  }
  ::chmod(EventsPath().c_str(), 0600);
  // Repeats the mode 000 case with real contents, to show that a failed load leaves the file's
  // bytes alone.
  std::filesystem::remove_all(EventsPath());
  WriteEventsFile(old);
  ::chmod(EventsPath().c_str(), 0);
  { platform::AsUnprivilegedUser user; EXPECT_ANY_THROW(app::LoadEvents()); }
  ::chmod(EventsPath().c_str(), 0600);
  EXPECT_EQ(ReadEventsFile(), old) << "left as it was";
}

// A read-only events file is not rewritten: the save fails as one that cannot
// be opened for writing, and the file keeps its contents and mode.
TEST_F(EventsFileTest, ReadOnlyFileIsNotRewritten) {
  const std::string old = app::FormatEventsFile(ExampleLog());
  WriteEventsFile(old);
  ::chmod(EventsPath().c_str(), 0444);
  // Opens the working folder to the unprivileged user, so the file's own read-only mode is what
  // blocks the save.
  platform::AsUnprivilegedUser::OpenToEveryone(root_ / "work");
  app::LoadEvents();
  backend_->ClearLog();
  app::Events().log = ExampleLog();
  app::Events().log.storedCount = 7;
  ::testing::internal::CaptureStderr();
  {
    platform::AsUnprivilegedUser user;
    // Run as the unprivileged user, for whom mode 0444 forbids writing.
    EXPECT_FALSE(app::SaveEvents());
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Heard()[1], "w:permiss\xC3\xA3o negada\\r\\n");
  EXPECT_EQ(ReadEventsFile(), old);
  // The mode stays exactly read-only for everyone, so the save did not replace the file with a new
  // one.
  EXPECT_EQ(std::filesystem::status(EventsPath()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                std::filesystem::perms::others_read);
}

#endif

// What a save killed on the way left is removed at the next start.
TEST_F(EventsFileTest, StartRemovesWhatAKilledSaveLeft) {
  // The name follows the pattern of a save's temporary file: a dot, the events file name, then two
  // more parts.
  const std::filesystem::path stale = root_ / "work" / ".eventos.tpo.999999999.Ab12Cd";
  std::ofstream(stale) << "partial";
  // A load at start removes such leftovers whether or not an events file exists.
  app::LoadEvents();
  EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST_F(EventsFileTest, DeletingRenumbersTheLaterOrders) {
  app::EventLog& log = app::Events().log;
  log.storedCount = 3;
  log.memories[0] = {1, 1, 0, 0, 0, 1, 0, "a"};
  log.memories[1] = {2, 1, 0, 0, 0, 2, 0, "b"};
  log.memories[2] = {3, 1, 0, 0, 0, 3, 0, "c"};
  log.memories[3] = {5, 0, 0, 0, 0, 4, 0, "free, stale order"};
  // Memory 2 holds order 2. Deleting it lowers every higher order by one, so 3 becomes 2 and the
  // free memory's 5 becomes 4.
  app::Events().currentMemory = 2;
  app::DeleteMemory();
  EXPECT_EQ(log.memories[0].order, 1);
  EXPECT_EQ(log.memories[1].used, 0);
  EXPECT_EQ(log.memories[1].comment, "b") << "the other fields stay";
  EXPECT_EQ(log.memories[2].order, 2);
  EXPECT_EQ(log.memories[3].order, 4) << "free memories are renumbered too";
  EXPECT_EQ(log.storedCount, 2);
  EXPECT_EQ(app::Events().currentMemory, 1);
  EXPECT_TRUE(Heard().empty());
  EXPECT_FALSE(ReadEventsFile().has_value()) << "deleting does not save";

  // The next duration filed gets order 3.
  app::Events().currentMemory = 4;
  // Enter answers the comment prompt with an empty comment.
  Keys("Enter");
  app::StoreLastDuration();
  // A newly filed memory gets the stored count plus one: 2 + 1 = 3.
  EXPECT_EQ(log.memories[3].order, 3);
  EXPECT_EQ(log.memories[3].used, 1);

  // A damaged file's count of 0 with a used memory does not wrap to 255.
  log.storedCount = 0;
  app::Events().currentMemory = 1;
  app::DeleteMemory();
  EXPECT_EQ(log.storedCount, 0);
}

TEST_F(EventsFileTest, FilingAsksForACommentSavesAndConfirms) {
  // The duration goes days, hours, minutes, seconds, hundredths. This one is 1 h 5 min 0.03 s.
  app::Events().lastDuration = {0, 1, 5, 0, 3};
  app::Events().currentMemory = 3;
  // The typed comment is UTF-8. Its two-byte character is stored as one byte, so the 16-byte cut
  // keeps one more letter.
  Keys("\"volta r\xC3\xA1pida demais\" Enter");
  app::StoreLastDuration();
  const app::EventMemory& c = app::Events().log.memories[2];
  EXPECT_EQ(c, (app::EventMemory{1, 1, 0, 1, 5, 0, 3, "volta r\xE1pida dem"}));
  EXPECT_TRUE(app::Events().durationFiled);
  EXPECT_EQ(app::Events().currentMemory, 1) << "the save sets it back to 1";
  EXPECT_TRUE(apptest::InOrder(Heard(), {"w:comente:\\r\\n", "p:tbcoment", "w:guardado\\r\\n", "p:tbguarda"}));
  const std::vector<std::string> lines = CrLfLines(*ReadEventsFile());
  // No event has been timed, so the start stamp in the header is all zeros and the count is 1.
  EXPECT_EQ(lines[0], "0 1 0 0 0 0 0 0 0");
  EXPECT_EQ(lines[5], "1 1 0 1 5 0 3 ");
  EXPECT_EQ(lines[6], "volta r\xE1pida dem");

  // A second letter for the same duration: "nada", nothing filed.
  backend_->ClearLog();
  app::Events().currentMemory = 4;
  // The last duration is already marked as filed, so a second letter files nothing.
  app::StoreLastDuration();
  EXPECT_EQ(Heard(), (std::vector<std::string>{"w:nada\\r\\n", "p:tbnada"}));
  EXPECT_EQ(app::Events().log.memories[3].used, 0);
  EXPECT_EQ(app::Events().log.storedCount, 1);
}

TEST_F(EventsFileTest, CommentLeftWithEscIsEmpty) {
  app::Events().currentMemory = 2;
  // Esc leaves the comment prompt, discarding the letters typed so far. The memory is still filed,
  // with an empty comment.
  Keys("a b Esc");
  app::StoreLastDuration();
  EXPECT_EQ(app::Events().log.memories[1].used, 1);
  EXPECT_EQ(app::Events().log.memories[1].comment, "");
  EXPECT_EQ(CrLfLines(*ReadEventsFile())[4], "");
}

TEST_F(EventsFileTest, SpeakCommentSaysNadaForFreeOrEmpty) {
  app::EventLog& log = app::Events().log;
  log.memories[0] = {1, 1, 0, 0, 0, 1, 0, ""};
  // A free memory answers "nada" even when it still holds an old comment.
  log.memories[1] = {2, 0, 0, 0, 0, 1, 0, "stale"};
  for (int memory : {1, 2}) {
    backend_->ClearLog();
    app::Events().currentMemory = memory;
    app::SpeakComment();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"w:nada\\r\\n", "p:tbnada"}));
  }
}

TEST_F(EventsFileTest, EraseRemovesTheFileAndToleratesAMissingOne) {
  WriteEventsFile("0 0 0 0 0 0 0 0 0\r\n");
  app::EraseEventsFile();
  EXPECT_FALSE(ReadEventsFile().has_value());
  // Erasing a file that is already missing is not an error.
  EXPECT_NO_THROW(app::EraseEventsFile());
#ifndef _WIN32  // another user is POSIX's
  // A file the user may not remove: error 5 with the cause, the file stays.
  WriteEventsFile("0 0 0 0 0 0 0 0 0\r\n");
  // The unprivileged user holds to the end of the test.
  platform::AsUnprivilegedUser user;
  try {
    app::EraseEventsFile();
    ADD_FAILURE() << "no error";
  } catch (const app::InputOutputError& error) {
    EXPECT_EQ(error.code, 5);
    EXPECT_EQ(error.cause, "permiss\xE3o negada");
  }
  EXPECT_TRUE(std::filesystem::exists(EventsPath()));
#endif
}

}  // namespace
