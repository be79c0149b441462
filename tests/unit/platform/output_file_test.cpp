// Output files of the programs (logs, screens, sounds): a plain file is put
// in place only when whole, anything else is written as a stream and never
// removed nor replaced.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/files.h"
#include "sound/wav_file_writer.h"
#include "unit/platform/temp_folder.h"
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t EntryCount(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    (void)entry;
    ++count;
  }
  return count;
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = platform::MakeTempFolder("tembrika-output-"); }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path root_;
};

// A plain file: the old contents stay until Commit, and stay for good when
// the writer goes without it; nothing is left beside the file either way.
TEST_F(OutputFileTest, PlainFileIsReplacedOnlyWhenWhole) {
  const fs::path target = root_ / "out.txt";
  std::ofstream(target) << "old";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  int error = -1;
  {
    std::optional<platform::OutputFile> out = platform::OutputFile::Open(target.string(), error);
    ASSERT_TRUE(out.has_value());
    EXPECT_FALSE(out->IsStream());
    out->Write(std::string_view("half"));
    EXPECT_EQ(ReadAll(target), "old");
  }
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(EntryCount(root_), 1u);
  std::optional<platform::OutputFile> out = platform::OutputFile::Open(target.string(), error);
  ASSERT_TRUE(out.has_value());
  out->Write(std::string_view("new, whole"));
  EXPECT_EQ(out->Commit(), 0);
  EXPECT_EQ(ReadAll(target), "new, whole");
#ifndef _WIN32  // Windows keeps no POSIX permission bits to carry over
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  EXPECT_EQ(EntryCount(root_), 1u);
}

TEST_F(OutputFileTest, FolderAndMissingFolderAreRefused) {
  int error = 0;
  EXPECT_FALSE(platform::OutputFile::Open(root_.string(), error).has_value());
  EXPECT_EQ(platform::FileErrorText(error), platform::FileErrorText(EISDIR));
  EXPECT_FALSE(platform::OutputFile::Open((root_ / "no" / "x").string(), error).has_value());
  EXPECT_TRUE(fs::is_directory(root_));
}

#ifndef _WIN32
// A pipe and a link: the pipe is written as a stream and stays a pipe; the
// link stays a link and its target gets the new contents.
TEST_F(OutputFileTest, PipeIsAStreamAndALinkStays) {
  const fs::path pipe = root_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = ReadAll(pipe); });
  int error = 0;
  {
    std::optional<platform::OutputFile> out = platform::OutputFile::Open(pipe.string(), error);
    ASSERT_TRUE(out.has_value()) << error;
    EXPECT_TRUE(out->IsStream());
    out->Write(std::string_view("streamed"));
    EXPECT_EQ(out->Commit(), 0);
  }
  reader.join();
  EXPECT_EQ(got, "streamed");
  EXPECT_TRUE(fs::is_fifo(pipe));

  std::ofstream(root_ / "real.txt") << "old";
  fs::create_symlink("real.txt", root_ / "link.txt");
  std::optional<platform::OutputFile> out = platform::OutputFile::Open((root_ / "link.txt").string(), error);
  ASSERT_TRUE(out.has_value());
  out->Write(std::string_view("new"));
  EXPECT_EQ(out->Commit(), 0);
  EXPECT_TRUE(fs::is_symlink(root_ / "link.txt"));
  EXPECT_EQ(ReadAll(root_ / "real.txt"), "new");
}
#endif

// The WAV writer: a plain file's header gets the true lengths at the end; the
// data stop at the limit (WAV's 4 GiB, made small here) and Full says so.
TEST_F(OutputFileTest, WavWriterFillsInLengthsAndStopsAtItsLimit) {
  const fs::path target = root_ / "fala.wav";
  int error = 0;
  std::optional<recorded::WavFileWriter> wav = recorded::WavFileWriter::Open(target.string(), 16000, 16, 1, error);
  ASSERT_TRUE(wav.has_value());
  wav->SetLimitForTests(11);  // 10 bytes: whole 16-bit samples only
  const std::vector<std::uint8_t> samples(7, 0x55);
  wav->Add(samples);
  EXPECT_FALSE(wav->Full());
  wav->Add(samples);
  EXPECT_TRUE(wav->Full());
  wav->Add(samples);
  EXPECT_EQ(wav->DataBytes(), 10u);
  EXPECT_EQ(wav->Finish(), 0);
  const std::string bytes = ReadAll(target);
  ASSERT_EQ(bytes.size(), 54u);
  EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 46u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[40]), 10u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[24]) | static_cast<unsigned char>(bytes[25]) << 8, 16000);
  EXPECT_EQ(static_cast<unsigned char>(bytes[34]), 16u);
  EXPECT_EQ(recorded::WavFileWriter::kMostDataBytes, 0xFFFFFFFFull - 36);
}

}  // namespace
