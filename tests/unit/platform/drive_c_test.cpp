// Drive C: the mapping of the program's Windows paths to native paths.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>

#include "platform/drive_c.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text_encoding.h"
#include "platform_fixture.h"
#include "scoped_variable.h"
#ifndef _WIN32
#include "unprivileged.h"
#endif

namespace platform {
namespace {

using DriveCTest = DriveCFixture;

// Native paths name the same file: exactly here; on Windows, whose file
// system matches names without regard to case, either separator and either case.
::testing::AssertionResult SameNative(const std::string& actual, const std::string& expected) {
#ifdef _WIN32
  auto normal = [](std::string path) {
    for (char& c : path) c = c == '\\' ? '/' : static_cast<char>(Cp1252Lower(static_cast<std::uint8_t>(c)));
    return path;
  };
  if (normal(actual) == normal(expected)) return ::testing::AssertionSuccess();
#else
  if (actual == expected) return ::testing::AssertionSuccess();
#endif
  return ::testing::AssertionFailure() << actual << " is not " << expected;
}

TEST_F(DriveCTest, ProgramPathsMapToDriveCWithoutRegardToCase) {
  Put("Quiral/Som/Letras/_65.wav", "a");
  Put("windows/TALIRA.INI", "");
  Put("windows/talira.ini", "");  // a second file that differs only in case
  struct Case {
    const char* program;
    std::string native;
  } cases[] = {
      {"c:\\quiral\\som\\letras\\_65.wav", root_ + "/Quiral/Som/Letras/_65.wav"},
      {"C:\\QUIRAL\\SOM\\LETRAS\\_65.WAV", root_ + "/Quiral/Som/Letras/_65.wav"},
      {"c:/Quiral/Som/Letras/_65.wav", root_ + "/Quiral/Som/Letras/_65.wav"},
      {"c:\\windows\\talira.ini", root_ + "/windows/talira.ini"},  // the exact name first
      {"c:\\windows\\TALIRA.INI", root_ + "/windows/TALIRA.INI"},
      {"c:\\WINDOWS\\TALIRA.INI", root_ + "/windows/TALIRA.INI"},
      {"c:\\windows\\\\.\\TALIRA.INI", root_ + "/windows/TALIRA.INI"},
      {"c:\\quiral\\som\\", root_ + "/Quiral/Som"},
      {"c:\\Nada\\Novo.txt", root_ + "/Nada/Novo.txt"},  // missing names are kept as written
      {"c:\\..\\windows", root_ + "/windows"},            // nothing above the drive's root
      {"c:\\quiral\\..\\..\\outside", root_ + "/outside"},  // nor after a folder of the drive
      {"c:\\quiral\\som\\..\\..\\..\\..\\etc\\passwd", root_ + "/etc/passwd"},
      {"c:\\nada\\..\\windows\\talira.ini", root_ + "/windows/talira.ini"},  // up from a missing folder
      {"\\quiral\\..\\..\\x", root_ + "/x"},
      {"c:", root_},
      {"\\quiral\\som", root_ + "/Quiral/Som"},           // rooted on the current drive
      {"c:\\a\xE7\xE3o.txt", root_ + "/a\xC3\xA7\xC3\xA3o.txt"},  // cp1252 names become UTF-8
  };
  for (const Case& c : cases) EXPECT_TRUE(SameNative(NativePath(c.program), c.native)) << c.program;
  EXPECT_EQ(WindowsFolder(), "c:\\windows");
}

TEST_F(DriveCTest, NativeAndRelativePaths) {
  Put("Work/Eventos.TPO", "x");
  std::string saved = CurrentDirectory();
  std::filesystem::current_path(root_ + "/Work");
  EXPECT_TRUE(SameNative(NativePath("eventos.tpo"), "Eventos.TPO"));
  EXPECT_EQ(NativePath("sub\\novo.tpo"), "sub/novo.tpo");
  EXPECT_TRUE(FileExists("EVENTOS.tpo"));
  EXPECT_TRUE(SameNative(NativePath(root_ + "/work\\eventos.tpo"), root_ + "/Work/Eventos.TPO"));
  EXPECT_TRUE(SameNative(NativePath(CurrentDirectory() + "\\TALIRA.INI"), CurrentDirectory() + "/TALIRA.INI"));
  EXPECT_EQ(NativePath("/"), "/");
  EXPECT_EQ(NativePath(""), ".");
  std::filesystem::current_path(saved);
}

TEST_F(DriveCTest, RootComesFromTheOverrideThenTheEnvironment) {
  EXPECT_EQ(DriveCRoot(), root_);
  SetDriveCRoot("");
  {
    testenv::ScopedVariable variable("TALIRA_DRIVE_C", "/tmp/elsewhere/");
    EXPECT_EQ(DriveCRoot(), "/tmp/elsewhere");
    variable.Set(nullptr);
    EXPECT_NE(DriveCRoot(), "/tmp/elsewhere");
    EXPECT_FALSE(DriveCRoot().empty());
  }
  SetDriveCRoot(root_ + "/");
  EXPECT_EQ(DriveCRoot(), root_);
}

TEST_F(DriveCTest, FilesAndFolders) {
  Put("dados/arquivo.bin", std::string("\x01\x02\x03\x04\x05", 5));
  EXPECT_TRUE(FileExists("c:\\DADOS\\Arquivo.bin"));
  EXPECT_FALSE(FileExists("c:\\dados"));
  EXPECT_TRUE(FolderExists("c:\\dados"));
  EXPECT_FALSE(FolderExists("c:\\dados\\arquivo.bin"));
  EXPECT_FALSE(FileExists("c:\\dados\\outro.bin"));

  std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile("c:\\dados\\arquivo.bin");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(ReadWholeFile("c:\\dados"));
  EXPECT_FALSE(ReadWholeFile("c:\\nada"));

  {  // closed before the file is deleted, as some systems require
    std::optional<InputFile> file = InputFile::Open("c:\\dados\\ARQUIVO.BIN");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), 5u);
    std::uint8_t buffer[3] = {};
    EXPECT_EQ(file->Read(buffer), 3u);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_TRUE(file->Skip(1));
    EXPECT_EQ(file->Position(), 4u);
    EXPECT_EQ(file->Read(buffer), 1u);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(file->Read(buffer), 0u);
    EXPECT_FALSE(file->Seek(6));  // past the end
    EXPECT_FALSE(file->Skip(UINT64_MAX));
    EXPECT_TRUE(file->Seek(1));
    InputFile moved = std::move(*file);
    EXPECT_EQ(moved.Read(buffer), 3u);
    EXPECT_EQ(buffer[0], 2);
  }
  EXPECT_FALSE(InputFile::Open("c:\\dados"));

  EXPECT_TRUE(DeleteFile("c:\\Dados\\arquivo.BIN"));
  EXPECT_FALSE(FileExists("c:\\dados\\arquivo.bin"));
  EXPECT_FALSE(DeleteFile("c:\\dados\\arquivo.bin"));
  EXPECT_FALSE(DeleteFile("c:\\dados"));
  int error = 0;
  EXPECT_FALSE(DeleteFile("c:\\dados\\arquivo.bin", &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(DeleteFile("c:\\dados", &error));
  EXPECT_EQ(error, EISDIR);
}

TEST_F(DriveCTest, ReplaceFileWritesAndKeepsTheOldFileOnAFullDisk) {
  Put("dados/eventos.tpo", "old contents");
  std::string native = root_ + "/dados/eventos.tpo";
  const std::string text = "new contents, longer than the old";
  std::vector<std::uint8_t> contents(text.begin(), text.end());

  SetWriteQuotaForTests(10);
  EXPECT_EQ(ReplaceFile("c:\\dados\\EVENTOS.TPO", contents), ENOSPC);
  EXPECT_EQ(Read(native), "old contents");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root_ + "/dados")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"eventos.tpo"});  // no temporary file left

  SetWriteQuotaForTests(std::nullopt);
  EXPECT_EQ(ReplaceFile("c:\\dados\\EVENTOS.TPO", contents), 0);
  EXPECT_EQ(Read(native), text);
  EXPECT_EQ(ReplaceFile("c:\\dados\\novo.tpo", {}), 0);
  EXPECT_TRUE(FileExists("c:\\dados\\novo.tpo"));
  EXPECT_EQ(ReplaceFile("c:\\nada\\x.tpo", contents), ENOTDIR);
  EXPECT_EQ(ReplaceFile("c:\\dados", contents), EISDIR);

  const std::string longName(250, 'n');
  EXPECT_EQ(ReplaceFile("c:\\dados\\" + longName, contents), 0);
  EXPECT_EQ(Read(root_ + "/dados/" + longName), text);

  // The quota counts every byte written since it was set.
  SetWriteQuotaForTests(40);
  EXPECT_EQ(ReplaceFile("c:\\dados\\a.tpo", contents), 0);
  EXPECT_EQ(ReplaceFile("c:\\dados\\b.tpo", contents), ENOSPC);
  EXPECT_FALSE(FileExists("c:\\dados\\b.tpo"));
}

#ifndef _WIN32  // pipes, links, modes and another user are POSIX's
// Every reader goes through InputFile::Open: a pipe, a folder or a device in
// place of a file is refused at once, as a file that cannot be opened.
TEST_F(DriveCTest, OnlyPlainFilesAreOpenedForReading) {
  Put("dados/x", "");
  const std::string fifo = root_ + "/dados/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", (root_ + "/dados/device").c_str()), 0);
  struct Case {
    const char* path;
    int error;
  } cases[] = {
      {"c:\\dados\\pipe", kNotRegularFile},
      {"c:\\dados\\device", kNotRegularFile},
      {"c:\\dados", EISDIR},
      {"c:\\dados\\nada", ENOENT},
      {"c:\\nada\\x", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int error = 0;
    // Opened on another thread, so that a reader blocked on the pipe fails the
    // test instead of hanging it (a writer then releases it).
    auto opened = std::async(std::launch::async, [&] { return InputFile::Open(c.path, &error).has_value(); });
    if (opened.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
      ADD_FAILURE() << "the open waits";
      const int writer = ::open(fifo.c_str(), O_WRONLY);
      if (writer >= 0) ::close(writer);
    }
    EXPECT_FALSE(opened.get());
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(ReadWholeFile(c.path));
  }
  EXPECT_TRUE(IsMissingFileError(ENOENT));
  EXPECT_FALSE(IsMissingFileError(kNotRegularFile));
  EXPECT_EQ(FileErrorText(kNotRegularFile), "n\xE3o \xE9 um arquivo comum");
  EXPECT_EQ(FileErrorText(EACCES), "permiss\xE3o negada");
  EXPECT_EQ(FileErrorText(ENOSPC), "disco cheio");
  // A pipe is never replaced by a save either.
  EXPECT_EQ(ReplaceFile("c:\\dados\\pipe", {}), kNotRegularFile);
}

// A save writes the file the name designates and keeps what it was: through a
// link to its target, with its permissions; a file the user may not write is
// refused and left as it was.
TEST_F(DriveCTest, ReplaceFileWritesWhatTheNameDesignates) {
  Put("dados/alvo.tpo", "old");
  const std::string folder = root_ + "/dados";
  AsUnprivilegedUser::OpenToEveryone(folder);
  ASSERT_EQ(::symlink("alvo.tpo", (folder + "/link.tpo").c_str()), 0);
  const std::vector<std::uint8_t> contents{'n', 'e', 'w'};
  EXPECT_EQ(ReplaceFile("c:\\dados\\link.tpo", contents), 0);
  EXPECT_EQ(Read(folder + "/alvo.tpo"), "new");
  struct stat info {};
  ASSERT_EQ(::lstat((folder + "/link.tpo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";

  ASSERT_EQ(::chmod((folder + "/alvo.tpo").c_str(), 0640), 0);
  EXPECT_EQ(ReplaceFile("c:\\dados\\alvo.tpo", contents), 0);
  ASSERT_EQ(::stat((folder + "/alvo.tpo").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A link to a file not made yet makes it.
  ASSERT_EQ(::symlink("novo.tpo", (folder + "/ainda.tpo").c_str()), 0);
  EXPECT_EQ(ReplaceFile("c:\\dados\\ainda.tpo", contents), 0);
  EXPECT_EQ(Read(folder + "/novo.tpo"), "new");

  Put("dados/leitura.tpo", "read only");
  ASSERT_EQ(::chmod((folder + "/leitura.tpo").c_str(), 0444), 0);
  {
    AsUnprivilegedUser user;
    EXPECT_EQ(ReplaceFile("c:\\dados\\leitura.tpo", contents), EACCES);
  }
  EXPECT_EQ(Read(folder + "/leitura.tpo"), "read only");
  ASSERT_EQ(::stat((folder + "/leitura.tpo").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 5u) << "no temporary file left";
}

#endif

// Temporary files of saves killed on the way are removed; those of a process
// that still runs, and every other file, stay.
TEST_F(DriveCTest, StaleTemporaryFilesOfASaveAreRemoved) {
  const std::string dead = "999999999";  // above any process id
  const std::string alive = std::to_string(::getpid());
  const char* names[] = {"eventos.tpo", ".eventos.tpo.X1b2C3", ".eventos.tpo.bak", "eventos.tpo.123.abcdef",
                         ".outro.tpo.999999999.abcdef", ".eventos.tpo.999999999.abc"};
  for (const char* name : names) Put(std::string("work/") + name, "x");
  Put("work/.eventos.tpo." + dead + ".k9Zq0a", "partial");
  Put("work/.eventos.tpo." + dead + ".Aa0000", "partial");
  Put("work/.eventos.tpo." + alive + ".Bb1111", "being saved");
  RemoveStaleTemporaryFiles("c:\\work\\EVENTOS.TPO");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(root_ + "/work")) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  std::vector<std::string> want(std::begin(names), std::end(names));
  want.push_back(".eventos.tpo." + alive + ".Bb1111");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);
}

TEST_F(DriveCTest, LibrariesAndTheProcess) {
  EXPECT_EQ(LoadSharedLibrary("nao-existe.dll"), nullptr);
  EXPECT_EQ(LoadSharedLibrary(""), nullptr);
#ifdef _WIN32
  void* libc = LoadSharedLibrary("msvcrt.dll");
#else
  void* libc = LoadSharedLibrary("libc.so.6");
#endif
  ASSERT_NE(libc, nullptr);
  EXPECT_NE(FindSymbol(libc, "strlen"), nullptr);
  EXPECT_EQ(FindSymbol(libc, "no_such_symbol_here"), nullptr);
  FreeSharedLibrary(libc);
  EXPECT_NE(ExecutablePath().find("unit_tests"), std::string::npos);
  try {
    ExitProcess(7);
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 7);
  }
}

}  // namespace
}  // namespace platform
