// What guards the events file, through tembrika-sim: a save that fails (a
// full disk, no inodes left, a read-only disk or folder) keeps the program
// and what was filed; a second window on the same file reads and writes
// nothing; a file changed on disk while the program runs is not written over.
// Mounts and other processes are POSIX matters: these tests run away from
// Windows only.
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "sim_harness.h"

namespace {

using namespace simharness;

const char* const kLost = "ser\xC3\xA1 perdido";

bool Has(const std::vector<std::string>& log, const std::string& part) {
  return std::any_of(log.begin(), log.end(),
                     [&](const std::string& entry) { return entry.find(part) != std::string::npos; });
}

// The position of the first entry that holds part (log.size() when none).
std::size_t Where(const std::vector<std::string>& log, const std::string& part) {
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].find(part) != std::string::npos) return i;
  }
  return log.size();
}

class EventsGuardE2E : public StopwatchE2E {
 protected:
  void TearDown() override {
    TearDownMount();
    if (first_ != nullptr) FinishFirstWindow();
    StopwatchE2E::TearDown();
  }

  void TearDownMount() {
    if (mount_.empty()) return;
    const std::string command = "umount " + Quote(mount_.string());
    EXPECT_EQ(std::system(command.c_str()), 0) << "unmount " << mount_;
    std::error_code ignored;
    fs::remove(mount_, ignored);
    mount_.clear();
  }

  // A small tmpfs of the test's own at dir_/disco; false when this machine
  // does not let the test mount one (not root, or in a container).
  bool MountSmallDisk(const std::string& options) {
    const fs::path point = dir_ / "disco";
    fs::create_directories(point);
    const std::string command =
        "mount -t tmpfs -o " + options + " tembrika-test " + Quote(point.string()) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return false;
    mount_ = point;
    return true;
  }

  // Runs the simulator in the background with its log on a pipe; returns
  // once it has asked for its first command (it holds the file by then).
  // Its log then fills the pipe, and the simulator waits there until Finish
  // reads on: the padding keys make sure it writes far more than a pipe holds
  // before it reaches its real keys.
  void StartFirstWindow(const std::string& keys) {
    std::string padding;
    for (int i = 0; i < 1000; ++i) padding += "F1 ";
    const std::string command = "cd " + Quote(dir_.string()) + " && exec " + e2ecommand::Program(TEMBRIKA_SIM) +
                                " --keys " + Quote(padding + keys) + " --clock " + kDayAfterOldEvents +
                                " --log - --drive-c " + Quote(driveC_) + " 2>first-stderr.txt";
    first_ = ::popen(command.c_str(), "r");
    ASSERT_NE(first_, nullptr);
    char line[4096];
    while (std::fgets(line, sizeof line, first_) != nullptr) {
      firstLog_.push_back(line);
      if (firstLog_.back().rfind("write\tSua opcao", 0) == 0) return;
    }
    FAIL() << "the first window never asked for a command";
  }

  int FinishFirstWindow() {
    char line[4096];
    while (std::fgets(line, sizeof line, first_) != nullptr) firstLog_.push_back(line);
    const int status = ::pclose(first_);
    first_ = nullptr;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path mount_;
  std::FILE* first_ = nullptr;
  std::vector<std::string> firstLog_;
};

// A disk that fills up, runs out of inodes or is read-only: the save says so
// with its cause and the program stays in its command loop with what was
// filed; the old file stays byte-identical and nothing is left beside it.
// Esc then says that the filings since the last good save are lost and ends
// with exit code 4.
TEST_F(EventsGuardE2E, FailedSaveOnASmallDiskKeepsTheProgram) {
  struct Case {
    const char* name;
    const char* options;
    const char* fill;  // how the disk is made unwritable after the file is there
    const char* cause;
  } cases[] = {
      {"full disk", "size=16k,nr_inodes=64", "dd if=/dev/zero of=enche bs=4k count=64 2>/dev/null; true",
       "disco cheio"},
      {"no inodes", "size=1m,nr_inodes=4", "for i in 1 2 3 4 5; do touch n$i 2>/dev/null; done; true",
       "disco cheio"},
      {"read-only disk", "size=1m", "mount -o remount,ro " , "disco somente para leitura"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!MountSmallDisk(c.options)) GTEST_SKIP() << "cannot mount a tmpfs here (needs root outside a container)";
    const fs::path events = mount_ / "eventos.tpo";
    std::ofstream(events, std::ios::binary) << OldEventsFile();
    const std::string fill = std::string(c.fill) == "mount -o remount,ro "
                                 ? "mount -o remount,ro " + Quote(mount_.string())
                                 : "cd " + Quote(mount_.string()) + " && " + c.fill;
    ASSERT_EQ(std::system(fill.c_str()), 0);
    std::vector<std::string> before;
    for (const auto& entry : fs::directory_iterator(mount_)) before.push_back(entry.path().filename().string());

    const SimRun run = Run("F7 +5s F7 B \"nova\" Enter F2 Esc n", kDayAfterOldEvents, {"disco/eventos.tpo"});
    EXPECT_EQ(run.code, 4);
    const std::vector<std::string> log = Short(run.log);
    const std::size_t failed = Where(log, "Erro de grava\xC3\xA7\xC3\xA3o no ");
    ASSERT_LT(failed, log.size());
    EXPECT_EQ(log[failed + 1], "w:" + std::string(c.cause) + "\\r\\n");
    EXPECT_NE(run.errors.find(c.cause), std::string::npos) << run.errors;
    // F2 failed as well and the loop asked again; Esc warned before its end.
    EXPECT_TRUE(InOrder(log, {"key:F2", "w:Sua opcao", "key:Esc", kEnd}));
    EXPECT_LT(Where(log, kLost), Where(log, kEnd));
    EXPECT_EQ(Count(log, "w:guardado\\r\\n"), 0);
    EXPECT_EQ(Count(log, "w:Eventos guardados\\r\\n"), 0);
    EXPECT_EQ(ReadFile(events), OldEventsFile());
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(mount_)) after.push_back(entry.path().filename().string());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "nothing left beside the file";
    TearDownMount();
  }
}

// A folder the user cannot write: the same causes and the same way out.
TEST_F(EventsGuardE2E, ReadOnlyFolderKeepsWhatWasFiled) {
  const fs::path folder = dir_ / "fechada";
  fs::create_directories(folder);
  std::ofstream(folder / "eventos.tpo", std::ios::binary) << OldEventsFile();
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  if (::geteuid() == 0) runPrefix_ = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
  const SimRun run = Run("F7 +5s F7 B \"nova\" Enter Esc n", kDayAfterOldEvents, {"fechada/eventos.tpo"});
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(run.code, 4);
  const std::vector<std::string> log = Short(run.log);
  EXPECT_TRUE(Has(log, "w:permiss\xC3\xA3o negada"));
  EXPECT_TRUE(InOrder(log, {"w:Os eventos continuam na mem\xC3\xB3ria; F2 tenta gravar de novo\\r\\n", "w:Sua opcao",
                            "key:Esc"}));
  EXPECT_LT(Where(log, kLost), Where(log, kEnd));
  EXPECT_EQ(ReadFile(folder / "eventos.tpo"), OldEventsFile());
}

// With every save done, Esc keeps its meaning and its exit code.
TEST_F(EventsGuardE2E, EscAfterGoodSavesEndsWithZero) {
  std::ofstream(dir_ / "eventos.tpo", std::ios::binary) << OldEventsFile();
  const SimRun run = Run("F7 +5s F7 B \"nova\" Enter Esc n", kDayAfterOldEvents);
  EXPECT_EQ(run.code, 0);
  EXPECT_FALSE(Has(Short(run.log), kLost));
  EXPECT_TRUE(InOrder(Short(run.log), {"w:guardado\\r\\n", "key:Esc", kEnd}));
}

// Two windows on one events file: the second says (aloud, on the screen and
// on the standard error) that the file is open in another window, and ends
// with exit code 3 without reading or writing it; the first goes on and saves.
TEST_F(EventsGuardE2E, SecondWindowOnTheSameFileEndsWithoutWriting) {
  std::ofstream(dir_ / "eventos.tpo", std::ios::binary) << OldEventsFile();
  StartFirstWindow("F7 +5s F7 B \"aaa\" Enter F2");
  const SimRun second = Run("F7 +5s F7 C \"bbb\" Enter F2", kDayAfterOldEvents);
  EXPECT_EQ(second.code, 3);
  const std::vector<std::string> log = Short(second.log);
  const std::string said = "Arquivo de eventos aberto em outra janela: eventos.tpo";
  EXPECT_TRUE(Has(log, "w:" + said));
  EXPECT_TRUE(Has(log, "buffer")) << "said aloud";
  EXPECT_NE(second.errors.find(said), std::string::npos) << second.errors;
  EXPECT_EQ(Count(log, "w:Sua opcao"), 0);
  EXPECT_FALSE(Has(log, "Eventos recuperados"));
  EXPECT_EQ(EventsFile(), OldEventsFile());

  EXPECT_EQ(FinishFirstWindow(), 0);
  const std::string saved = EventsFile().value_or("");
  EXPECT_NE(saved.find("\r\naaa\r\n"), std::string::npos);
  EXPECT_EQ(saved.find("bbb"), std::string::npos);
  // Once the first window has ended, the file is free again.
  EXPECT_EQ(Run("Esc n", kDayAfterOldEvents).code, 0);
}

// The file replaced on disk while the program runs (a copy restored): the
// next save does not write over it but beside it, and says the new name.
TEST_F(EventsGuardE2E, FileReplacedWhileRunningIsNotWrittenOver) {
  std::ofstream(dir_ / "eventos.tpo", std::ios::binary) << OldEventsFile();
  StartFirstWindow("F7 +5s F7 B \"aaa\" Enter F2");
  std::string restored = OldEventsFile();
  restored.replace(restored.find("volta um"), 8, "copia");
  std::ofstream(dir_ / "copia.tpo", std::ios::binary) << restored;
  fs::rename(dir_ / "copia.tpo", dir_ / "eventos.tpo");
  EXPECT_EQ(FinishFirstWindow(), 0);
  EXPECT_EQ(EventsFile(), restored);
  const std::string beside = EventsFile("eventos-1.tpo").value_or("");
  EXPECT_NE(beside.find("\r\nvolta um\r\n"), std::string::npos);
  EXPECT_NE(beside.find("\r\naaa\r\n"), std::string::npos);
  bool said = false;
  for (const std::string& line : firstLog_) {
    said = said || line.find("mudou no disco; eventos gravados em eventos-1.tpo") != std::string::npos;
  }
  EXPECT_TRUE(said);
  EXPECT_NE(ReadFile(dir_ / "first-stderr.txt").value_or("").find("eventos-1.tpo"), std::string::npos);
}

// Without an events file argument, started from the desktop's menu or in a
// working folder that cannot be written, the events file is kept in the
// user's data folder ($XDG_DATA_HOME/tembrika, made when missing); an
// argument still names the file in the working folder.
TEST_F(EventsGuardE2E, EventsFileInTheUsersDataFolder) {
  const fs::path data = dir_ / "dados";
  const std::string simulator = e2ecommand::Program(TEMBRIKA_SIM) + " --clock " + kDayAfterOldEvents + " --drive-c " +
                                Quote(driveC_) + " --keys " + Quote("F7 +5s F7 F2");
  const auto run = [&](const fs::path& folder, const std::string& prefix, const std::string& options) {
    e2ecommand::Streams streams;
    streams.folder = folder;
    streams.errors = (dir_ / "stderr.txt").string();
    return e2ecommand::Run(prefix + "env XDG_DATA_HOME=" + Quote(data.string()) + " " + simulator + " --log " +
                               Quote((dir_ / "log.txt").string()) + " " + options,
                           streams);
  };
  EXPECT_EQ(run(dir_, "", "--menu"), 0) << ReadFile(dir_ / "stderr.txt").value_or("");
  EXPECT_TRUE(fs::exists(data / "tembrika" / "eventos.tpo"));
  EXPECT_FALSE(fs::exists(dir_ / "eventos.tpo"));
  EXPECT_TRUE(fs::exists(dir_ / "log.txt")) << "outputs are named from where the program started";

  EXPECT_EQ(run(dir_, "", "--menu -- corrida.tpo"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "corrida.tpo"));

  // A working folder the user cannot write, as an ordinary user.
  fs::remove_all(data);
  fs::create_directories(dir_ / "fechada");
  fs::create_directories(data);
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(data, fs::perms::all);
  fs::permissions(dir_ / "fechada", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                        fs::perms::others_exec | fs::perms::group_read | fs::perms::group_exec);
  std::ofstream(dir_ / "log.txt");
  fs::permissions(dir_ / "log.txt", fs::perms::all);
  const std::string user = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups -- " : "";
  EXPECT_EQ(run(dir_ / "fechada", user, ""), 0) << ReadFile(dir_ / "stderr.txt").value_or("");
  EXPECT_TRUE(fs::exists(data / "tembrika" / "eventos.tpo"));
  EXPECT_FALSE(fs::exists(dir_ / "fechada" / "eventos.tpo"));
}

}  // namespace
#endif
