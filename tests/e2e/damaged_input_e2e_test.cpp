// The stopwatch through tembrika-sim with what users and accidents leave: an
// events file that cannot be read or written, a pipe, a link, the files of a
// save killed on the way, a damaged start hour, pasted signs in a comment,
// and a drive C that does not exist. Nothing is lost, nothing hangs, every
// error is heard as well as written. Unreadable files, pipes, links and
// another user are POSIX matters: those tests run away from Windows only.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "sim_harness.h"

namespace {

using namespace simharness;

class DamagedInputE2E : public StopwatchE2E {
 protected:
  fs::path Events() const { return dir_ / "eventos.tpo"; }

  // The simulator runs as an ordinary user (the tests may run as root, for
  // whom permissions do not apply); its folder is open to that user.
  void AsOrdinaryUser() {
#ifndef _WIN32
    fs::permissions(dir_, fs::perms::all);
    if (::geteuid() == 0) runPrefix_ = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
#endif
  }

  // Something spoken after the entry (diphone speech is logged as "buffer").
  static bool SpokenAfter(const std::vector<std::string>& log, const std::string& entry) {
    const auto at = std::find(log.begin(), log.end(), entry);
    return at != log.end() && std::find(at, log.end(), "buffer") != log.end();
  }

  static fs::perms Mode(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }
};

#ifndef _WIN32
// An events file the user cannot read ends the start with run-time error 5
// and its cause, written and heard; the file stays as it was (before, it read
// as empty and the next save replaced it).
TEST_F(DamagedInputE2E, UnreadableEventsFileIsAnErrorAndStays) {
  std::ofstream(Events(), std::ios::binary) << OldEventsFile();
  fs::permissions(Events(), fs::perms::none);
  AsOrdinaryUser();
  const SimRun run = Run("F7 +5s F7 F2", kDayAfterOldEvents);
  EXPECT_EQ(run.code, 5);
  EXPECT_NE(run.errors.find("eventos.tpo: permiss\xC3\xA3o negada"), std::string::npos) << run.errors;
  const std::vector<std::string> log = Short(run.log);
  EXPECT_EQ(Count(log, "w:Sua opcao"), 0);
  const auto report = std::find_if(log.begin(), log.end(),
                                   [](const std::string& e) { return e.find("Erro de entrada/sa") != std::string::npos; });
  ASSERT_NE(report, log.end());
  EXPECT_TRUE(SpokenAfter(log, *report));
  EXPECT_EQ(Mode(Events()), fs::perms::none);
  fs::permissions(Events(), fs::perms::owner_read);
  EXPECT_EQ(EventsFile(), OldEventsFile());
}

// A pipe in place of the events file is refused at once, as a file that
// cannot be opened (before, the start waited forever for a writer).
TEST_F(DamagedInputE2E, PipeInPlaceOfTheEventsFileDoesNotBlock) {
  ASSERT_EQ(::mkfifo(Events().c_str(), 0644), 0);
  runPrefix_ = "timeout 60 ";
  const SimRun run = Run("F2", kDayAfterOldEvents);
  EXPECT_EQ(run.code, 5);
  EXPECT_NE(run.errors.find("n\xC3\xA3o \xC3\xA9 um arquivo comum"), std::string::npos) << run.errors;
  EXPECT_TRUE(fs::is_fifo(Events()));
}
#endif

// A read-only events file is not rewritten: the save says "Erro de gravação
// no " with the name and why, aloud too, and the file keeps contents and mode.
TEST_F(DamagedInputE2E, ReadOnlyEventsFileIsNotRewritten) {
  std::ofstream(Events(), std::ios::binary) << OldEventsFile();
  fs::permissions(Events(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  AsOrdinaryUser();
  // Every save fails: F2 stays in the command loop, and Esc says what is
  // lost and ends with its own exit code.
  const SimRun run = Run("F7 +5s F7 F2 Esc n", kDayAfterOldEvents);
  EXPECT_EQ(run.code, 4);
  const std::vector<std::string> log = Short(run.log);
  const std::string line = "w:Erro de grava\xC3\xA7\xC3\xA3o no eventos.tpo\\r\\n";
  EXPECT_TRUE(InOrder(log, {"p:tbja", line, "w:permiss\xC3\xA3o negada\\r\\n", "key:F2", line, "w:Sua opcao",
                            "key:Esc", kEnd, "p:tbfim"}));
  EXPECT_EQ(Count(log, "w:Eventos guardados\\r\\n"), 0);
  EXPECT_TRUE(SpokenAfter(log, line));
  EXPECT_NE(run.errors.find("Erro de grava\xC3\xA7\xC3\xA3o no eventos.tpo: permiss\xC3\xA3o negada"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(EventsFile(), OldEventsFile());
  EXPECT_EQ(Mode(Events()), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Writable again, so that the folder can be removed (Windows keeps a
  // read-only file from being deleted).
  fs::permissions(Events(), fs::perms::owner_write, fs::perm_options::add);
}

#ifndef _WIN32
// A link as the events file: the target is rewritten, the link stays; files
// of saves killed on the way are removed at the start, and only those.
TEST_F(DamagedInputE2E, LinkedEventsFileAndKilledSaves) {
  fs::create_directories(dir_ / "dados");
  std::ofstream(dir_ / "dados" / "alvo.tpo", std::ios::binary) << OldEventsFile();
  fs::permissions(dir_ / "dados" / "alvo.tpo", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("dados/alvo.tpo", Events());
  for (const char* name : {".alvo.tpo.999999999.Ab12Cd", ".alvo.tpo.999999998.zzzzzz", ".alvo.tpo.bak"}) {
    std::ofstream(dir_ / "dados" / name) << "partial";
  }
  const SimRun run = Run("F7 +90s F7 B \"volta\" Enter F2", kDayAfterOldEvents);
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(fs::is_symlink(Events()));
  const std::vector<std::string> lines = FileLines(*EventsFile());
  ASSERT_EQ(lines.size(), 53u);
  EXPECT_EQ(lines[1], "1 1 0 0 1 12 40 ");
  EXPECT_EQ(lines[3].rfind("1 2 0 0 1 30 ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "volta");
  EXPECT_EQ(Mode(dir_ / "dados" / "alvo.tpo"), fs::perms::owner_read | fs::perms::owner_write);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_ / "dados")) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".alvo.tpo.bak", "alvo.tpo"}));
}
#endif

// A damaged start hour (any 16-bit value is legal in the file) with the end
// before the start even after the borrowed day: the sequence dialogue, not a
// duration of 65520 hours (and no overflow).
TEST_F(DamagedInputE2E, DamagedStartHourRunsTheSequenceDialogue) {
  std::string file = OldEventsFile();
  file.replace(0, file.find('\r'), "1 1 124 5 18 65535 65535 65535 65535");
  std::ofstream(Events(), std::ios::binary) << file;
  const SimRun run = Run("F7 n", kDayAfterOldEvents);
  EXPECT_EQ(run.code, 0);
  const std::vector<std::string> log = Short(run.log);
  EXPECT_TRUE(InOrder(log, {"w:Tempo", "p:tberrodh", "p:tbdesapa", kEnd}));
  EXPECT_EQ(Count(log, "p:tbhoras"), 0);
  EXPECT_EQ(EventsFile(), file);
}

// Signs of pasted text in a comment are heard as what they are: ordinal,
// degree, quotes, dash, ellipsis, euro (and a no-break space as a blank).
TEST_F(DamagedInputE2E, PastedSignsAreHeardAsWhatTheyAre) {
  const SimRun run = Run("F7 +5s F7 A \"1\xC2\xBA 20\xC2\xB0 \xE2\x80\x9C" "a\xE2\x80\x9D \xE2\x80\x94 \xE2\x82\xAC\xE2\x80\xA6\" Enter F4 F2",
                         kDayAfterOldEvents);
  EXPECT_EQ(run.code, 0);
  std::vector<std::string> log = Short(run.log);
  const auto f4 = std::find(log.begin(), log.end(), "key:F4");
  ASSERT_NE(f4, log.end());
  const std::vector<std::string> heard(f4, log.end());
  // Numbers are joined number words and words diphone speech, both "buffer".
  EXPECT_TRUE(InOrder(heard, {"buffer", "p:_186", "buffer", "p:_176", "p:_147", "buffer", "p:_148", "p:_151",
                              "p:_128", "p:_133"}));
  EXPECT_EQ(Count(heard, "p:_1"), 0) << "nothing is heard as control-A";
}

// A run-time error other than a refused file (a malformed number, 106) is
// heard as well as written.
TEST_F(DamagedInputE2E, RunTimeErrorIsHeard) {
  std::string file = OldEventsFile();
  file.replace(file.find("40 "), 2, "4x");
  std::ofstream(Events(), std::ios::binary) << file;
  const SimRun run = Run("Esc", kDayAfterOldEvents);
  EXPECT_EQ(run.code, 106);
  const std::vector<std::string> log = Short(run.log);
  const auto report = std::find_if(log.begin(), log.end(),
                                   [](const std::string& e) { return e.find("106") != std::string::npos; });
  ASSERT_NE(report, log.end());
  EXPECT_TRUE(SpokenAfter(log, *report));
}

#ifndef _WIN32
// Pipes in place of a recording and of a rule file never block: the
// recording is missing, the rule file cannot be loaded (the start-up error
// names it and why).
TEST_F(DamagedInputE2E, PipesInPlaceOfDataFilesDoNotBlock) {
  const fs::path source = TEMBRIKA_SOURCE_DRIVE_C;
  const fs::path drive = dir_ / "c";
  // A drive C of links to the shipped data, one file of a folder a pipe.
  const auto linkedFolder = [&](const fs::path& relative, const std::string& pipe) {
    fs::create_directories(drive / relative);
    for (const auto& entry : fs::directory_iterator(source / relative)) {
      const fs::path name = entry.path().filename();
      if (name == pipe) {
        ASSERT_EQ(::mkfifo((drive / relative / name).c_str(), 0644), 0);
      } else {
        fs::create_symlink(entry.path(), drive / relative / name);
      }
    }
  };
  fs::create_directories(drive / "quiral" / "som");
  fs::create_directory_symlink(source / "windows", drive / "windows");
  fs::create_directory_symlink(source / "quiral" / "som" / "letras", drive / "quiral" / "som" / "letras");
  linkedFolder(fs::path("quiral") / "som" / "tembrika", "tbtembri.wav");
  linkedFolder(fs::path("quiral") / "som" / "difones", "");
  const auto run = [&](const std::string& keys) {
    const std::string command = "cd " + Quote(dir_.string()) + " && timeout 60 " + Quote(TEMBRIKA_SIM) + " --keys " +
                                Quote(keys) + " --log log.txt --drive-c " + Quote(drive.string()) +
                                " 2>stderr.txt; echo $? > rc.txt";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return Short(SplitLines(ReadFile(dir_ / "log.txt").value_or("")));
  };
  std::vector<std::string> log = run("Esc");
  EXPECT_EQ(ReadFile(dir_ / "rc.txt"), "0\n");
  EXPECT_TRUE(InOrder(log, {"missing:quiral/som/tembrika/tbtembri.wav", "w:Sua opcao"}));

  fs::remove(drive / "quiral" / "som" / "difones" / "regras.rgr");
  ASSERT_EQ(::mkfifo((drive / "quiral" / "som" / "difones" / "regras.rgr").c_str(), 0644), 0);
  log = run("Enter");
  EXPECT_EQ(ReadFile(dir_ / "rc.txt"), "1\n");
  const std::string errors = ReadFile(dir_ / "stderr.txt").value_or("");
  EXPECT_NE(errors.find("regras.rgr): n\xC3\xA3o \xC3\xA9 um arquivo comum"), std::string::npos) << errors;
  EXPECT_TRUE(InOrder(log, {"p:_ERRINI", "p:_BANCOV", "key:Enter"}));
}
#endif

// A TALIRA_DRIVE_C that does not exist is said plainly, on the screen, on the
// standard error and aloud (from the installed recordings); after Enter the
// program ends with a non-zero code.
TEST_F(DamagedInputE2E, MissingDriveCIsSaidPlainly) {
  const std::string missing = (dir_ / "no-drive").string();
  const testenv::ScopedVariable drive("TALIRA_DRIVE_C", missing);
  e2ecommand::Streams streams;
  streams.folder = dir_;
  streams.errors = (dir_ / "stderr.txt").string();
  EXPECT_EQ(e2ecommand::Run(e2ecommand::Program(TEMBRIKA_SIM) + " --keys Enter --log log.txt", streams), 1);
  const std::string errors = ReadFile(dir_ / "stderr.txt").value_or("");
  EXPECT_NE(errors.find("A pasta do drive C n\xC3\xA3o existe: " + missing + " (TALIRA_DRIVE_C)"), std::string::npos)
      << errors;
  const std::vector<std::string> log = Short(SplitLines(ReadFile(dir_ / "log.txt").value_or("")));
#ifdef _WIN32
  // The installed recordings are on the machine's drive C, where the tests'
  // wine prefix has none: they are asked for, in order, and found missing.
  EXPECT_TRUE(InOrder(log, {"missing:quiral/som/letras/_ERRINI.wav", "missing:quiral/som/letras/_SEMDRVC.wav",
                            "key:Enter"}));
#else
  EXPECT_TRUE(InOrder(log, {"p:_ERRINI", "p:_SEMDRVC", "key:Enter"}));
#endif
}

}  // namespace
