// talira-say as a user runs it, on the shipped settings and data: the
// translation printed with --phonetic, speech written with --wav, and clear
// failures when the settings or the data are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "sim_harness.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <thread>
#endif

namespace {

namespace fs = std::filesystem;

using e2ecommand::Quote;

#ifndef _WIN32
// The peak memory of the programs this test ran, printed, and held under
// the limit where the figure means something: AddressSanitizer's shadow
// memory and quarantine add hundreds of MB to any process.
void ExpectPeakMemoryUnder(long limitKiB, const char* what) {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  std::printf("peak memory of talira-say for %s: %ld KiB\n", what, usage.ru_maxrss);
#if defined(__SANITIZE_ADDRESS__)
  (void)limitKiB;
#else
  EXPECT_LT(usage.ru_maxrss, limitKiB);
#endif
}
#endif

using simharness::ReadFileOrEmpty;

struct SayRun {
  int code = -1;
  std::vector<std::string> out;
  std::string errors;
};

class TaliraSayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device entropy;
    dir_ = fs::temp_directory_path() / ("talira-say-e2e-" + std::to_string(entropy()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  SayRun Say(const std::string& arguments, const std::string& input = e2ecommand::kNoInput) {
    const fs::path out = dir_ / "out.txt";
    const fs::path err = dir_ / "err.txt";
    const std::string command =
        e2ecommand::Program(TALIRA_SAY) + " --drive-c " + Quote(TEMBRIKA_SOURCE_DRIVE_C) + " " + arguments;
    e2ecommand::Streams streams;
    streams.folder = dir_;
    streams.input = input;
    streams.output = out.string();
    streams.errors = err.string();
    SayRun run;
    run.code = e2ecommand::Run(command, streams);
    std::istringstream lines(ReadFileOrEmpty(out));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();  // a Windows console's line ends
      run.out.push_back(line);
    }
    run.errors = ReadFileOrEmpty(err);
    return run;
  }

  // Sample count of an 11025 Hz 8-bit mono WAV file; nullopt when it is not one.
  static std::optional<std::size_t> WavSamples(const fs::path& path) {
    const std::string bytes = ReadFileOrEmpty(path);
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
      return std::nullopt;
    }
    const auto u = [&bytes](std::size_t at, int n) {
      std::uint32_t v = 0;
      for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
      return v;
    };
    if (u(22, 2) != 1 || u(24, 4) != 11025 || u(34, 2) != 8) return std::nullopt;
    if (bytes.compare(36, 4, "data") != 0 || u(40, 4) != bytes.size() - 44) return std::nullopt;
    return bytes.size() - 44;
  }

  fs::path dir_;
};

TEST_F(TaliraSayTest, PhoneticPrintsOneLinePerInputLine) {
  const SayRun run = Say("--phonetic " + Quote("casa bonita"));
  ASSERT_EQ(run.code, 0) << run.errors;
  ASSERT_EQ(run.out.size(), 1u);
  EXPECT_EQ(run.out[0].front(), '[');
  EXPECT_EQ(run.out[0].back(), ']');
  EXPECT_NE(run.out[0].find("]["), std::string::npos) << run.out[0];  // two words

  std::ofstream(dir_ / "lines.txt", std::ios::binary) << "Olá, mundo.\r\n\r\nção\n";
  const SayRun lines = Say("--phonetic -f " + Quote((dir_ / "lines.txt").string()));
  ASSERT_EQ(lines.code, 0) << lines.errors;
  ASSERT_EQ(lines.out.size(), 3u);
  EXPECT_NE(lines.out[0].find("[ /_,]"), std::string::npos) << lines.out[0];
  EXPECT_EQ(lines.out[1], "");
  EXPECT_NE(lines.out[2], "");
}

TEST_F(TaliraSayTest, WavHoldsTheSpeech) {
  const std::string text =
      "O cronômetro falante diz o tempo decorrido em 2026, às 14 horas: bom dia, guarda-chuva!";
  std::optional<std::size_t> samples[6];
  for (int speed = 1; speed <= 5; ++speed) {
    const fs::path wav = dir_ / ("s" + std::to_string(speed) + ".wav");
    const SayRun run = Say("--speed " + std::to_string(speed) + " --wav " + Quote(wav.string()) + " " + Quote(text));
    ASSERT_EQ(run.code, 0) << run.errors;
    samples[speed] = WavSamples(wav);
    ASSERT_TRUE(samples[speed].has_value()) << speed;
    // Several seconds of speech, not silence.
    EXPECT_GT(*samples[speed], 11025u * 2) << speed;
    const std::string bytes = ReadFileOrEmpty(wav);
    std::size_t loud = 0;
    for (std::size_t i = 44; i < bytes.size(); ++i) {
      const int v = static_cast<std::uint8_t>(bytes[i]);
      if (v < 96 || v > 160) ++loud;
    }
    EXPECT_GT(loud, *samples[speed] / 20) << speed;
  }
  // Each speed gives shorter speech than the one before.
  for (int speed = 2; speed <= 5; ++speed) EXPECT_LT(*samples[speed], *samples[speed - 1]) << speed;

  // The same text read from the standard input gives the same sound.
  std::ofstream(dir_ / "text.txt") << text << "\n";
  const fs::path piped = dir_ / "piped.wav";
  const SayRun run = Say("--speed 3 --wav " + Quote(piped.string()) + " -f -", (dir_ / "text.txt").string());
  ASSERT_EQ(run.code, 0) << run.errors;
  EXPECT_EQ(ReadFileOrEmpty(piped), ReadFileOrEmpty(dir_ / "s3.wav"));
}

// Each speed is a similar step faster than the one before (about 1.2 times), the
// fastest included.
TEST_F(TaliraSayTest, EachSpeedIsASimilarStepFaster) {
  const std::string text =
      "A corrida começou às oito horas, e cada atleta levava um cronômetro no pulso. "
      "O primeiro grupo saiu do parque central e subiu a ladeira da igreja. Depois da "
      "prova, as famílias se reuniram na praça para um café com pão de queijo.";
  double seconds[6] = {};
  for (int speed = 1; speed <= 5; ++speed) {
    const fs::path wav = dir_ / ("s" + std::to_string(speed) + ".wav");
    const SayRun run = Say("--speed " + std::to_string(speed) + " --wav " + Quote(wav.string()) + " " + Quote(text));
    ASSERT_EQ(run.code, 0) << run.errors;
    const std::optional<std::size_t> samples = WavSamples(wav);
    ASSERT_TRUE(samples.has_value()) << speed;
    seconds[speed] = static_cast<double>(*samples) / 11025.0;
  }
  for (int speed = 2; speed <= 5; ++speed) {
    const double step = seconds[speed - 1] / seconds[speed];
    EXPECT_GT(step, 1.1) << "speed " << speed << ": " << seconds[speed] << " s after " << seconds[speed - 1];
    EXPECT_LT(step, 1.35) << "speed " << speed << ": " << seconds[speed] << " s after " << seconds[speed - 1];
  }
}

TEST_F(TaliraSayTest, MissingSettingsOrDataAreTold) {
  const fs::path empty = dir_ / "c";
  fs::create_directories(empty / "windows");
  SayRun run = Say("--drive-c " + Quote(empty.string()) + " --wav " + Quote((dir_ / "x.wav").string()) + " oi");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.errors.find("TALIRA.INI"), std::string::npos) << run.errors;
  EXPECT_FALSE(fs::exists(dir_ / "x.wav"));

  // Settings present, voice database missing: the database and the file are named.
  fs::copy_file(fs::path(TEMBRIKA_SOURCE_DRIVE_C) / "windows" / "TALIRA.INI", empty / "windows" / "TALIRA.INI");
  fs::create_directories(empty / "quiral" / "som" / "letras");
  fs::create_directories(empty / "quiral" / "som" / "difones");
  run = Say("--drive-c " + Quote(empty.string()) + " --speed 2 --wav " + Quote((dir_ / "x.wav").string()) + " oi");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.errors.find("DIFONES2"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find(".IND"), std::string::npos) << run.errors;

  run = Say("--speed 0 oi");
  EXPECT_EQ(run.code, 2);
  run = Say("--help");
  EXPECT_EQ(run.code, 0);
  std::string help;
  for (const std::string& line : run.out) help += line + "\n";
  for (const char* option : {"--speed", "--phonetic", "--engine-lines", "--wav", "--drive-c", "-f FILE", "TEXT"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

// The longest run of exact silence (value 128) in the samples of a WAV file.
std::size_t LongestSilence(const std::string& wav) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (std::size_t i = 44; i < wav.size(); ++i) {
    run = static_cast<std::uint8_t>(wav[i]) == 128 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// The pauses after punctuation reach the file as silence, as long as they
// last on the device (300 ms after a full stop at speed 3 of the shipped
// settings, 200 ms after a comma).
TEST_F(TaliraSayTest, WavHoldsThePausesAsSilence) {
  const fs::path plain = dir_ / "plain.wav";
  const fs::path paused = dir_ / "paused.wav";
  ASSERT_EQ(Say("--speed 3 --wav " + Quote(plain.string()) + " 'bom dia sim'").code, 0);
  ASSERT_EQ(Say("--speed 3 --wav " + Quote(paused.string()) + " 'bom dia. sim, sim'").code, 0);
  const std::string withPauses = ReadFileOrEmpty(paused);
  EXPECT_GE(LongestSilence(withPauses), 11025u * 300 / 1000);
  EXPECT_LT(LongestSilence(ReadFileOrEmpty(plain)), 11025u * 200 / 1000);
  std::size_t commaLong = 0;  // the comma's pause is a second long run of silence
  std::size_t run = 0;
  for (std::size_t i = 44; i < withPauses.size(); ++i) {
    run = static_cast<std::uint8_t>(withPauses[i]) == 128 ? run + 1 : 0;
    if (run == 11025u * 200 / 1000) ++commaLong;
  }
  EXPECT_GE(commaLong, 2u);
}

// --wav onto a folder is refused with its own exit code: the folder and what
// it holds stay (before, an empty one was deleted and a full one gave exit 0
// and no file).
TEST_F(TaliraSayTest, WavOntoAFolderIsRefused) {
  fs::create_directories(dir_ / "empty");
  fs::create_directories(dir_ / "full");
  std::ofstream(dir_ / "full" / "keep.txt") << "kept";
  for (const char* folder : {"empty", "full"}) {
    SCOPED_TRACE(folder);
    const SayRun run = Say("--wav " + Quote((dir_ / folder).string()) + " oi");
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.errors.find("is a folder"), std::string::npos) << run.errors;
    EXPECT_TRUE(fs::is_directory(dir_ / folder));
  }
  EXPECT_EQ(ReadFileOrEmpty(dir_ / "full" / "keep.txt"), "kept");
  // A file in a folder that does not exist cannot be written either.
  const SayRun run = Say("--wav " + Quote((dir_ / "nada" / "x.wav").string()) + " oi");
  EXPECT_EQ(run.code, 3);
  EXPECT_NE(run.errors.find("cannot write"), std::string::npos) << run.errors;
}

#ifndef _WIN32
// A long text is written as it is made, whole (before, it was held in memory
// and cut at 4 hours with exit 0): two lines of four one-hour pauses through a
// pipe, read as they come, in little memory.
TEST_F(TaliraSayTest, LongSpeechIsStreamedWholeInLittleMemory) {
  const fs::path drive = dir_ / "c";
  fs::create_directories(drive / "windows");
  e2ecommand::ShareFolder(fs::path(TEMBRIKA_SOURCE_DRIVE_C) / "quiral", drive / "quiral");
  std::string settings = ReadFileOrEmpty(fs::path(TEMBRIKA_SOURCE_DRIVE_C) / "windows" / "TALIRA.INI");
  const std::size_t at = settings.find("PAUSAPONTO3=");
  ASSERT_NE(at, std::string::npos);
  settings.replace(at, settings.find('\r', at) - at, "PAUSAPONTO3=3600000");
  std::ofstream(drive / "windows" / "TALIRA.INI", std::ios::binary) << settings;
  std::ofstream(dir_ / "text.txt") << "um\n. . . . . \n. . . . . \ndois\n";
  const fs::path pipe = dir_ / "fala.pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::uint64_t received = 0;
  std::string header;
  std::thread reader([&] {
    std::ifstream in(pipe, std::ios::binary);
    std::vector<char> chunk(1 << 16);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
      if (header.size() < 44) header.append(chunk.data(), std::min<std::size_t>(44, static_cast<std::size_t>(in.gcount())));
      received += static_cast<std::uint64_t>(in.gcount());
    }
  });
  const SayRun run = Say("--drive-c " + Quote(drive.string()) + " --speed 3 --wav " + Quote(pipe.string()) + " -f " +
                         Quote((dir_ / "text.txt").string()));
  reader.join();
  EXPECT_EQ(run.code, 0) << run.errors;
  EXPECT_GE(received, 44u + 11025ull * 3600 * 8);
  ASSERT_GE(header.size(), 44u);
  EXPECT_EQ(header.compare(0, 4, "RIFF"), 0);
  EXPECT_EQ(header.substr(40, 4), std::string(4, '\xFF')) << "a stream's length is unknown";
  EXPECT_TRUE(fs::is_fifo(pipe)) << "a pipe stays a pipe";
  ExpectPeakMemoryUnder(60L * 1024, "8 hours of sound");
}

// A single word of 1 MB through the built-in engine is spoken in bounded
// pieces as the sound is made, in little memory (before, the engine's text
// stages held it whole as one clause: 91 MiB before the first sound). Its
// whole sound lasts 18 hours: the first minutes are read from a pipe, then
// the reader goes away.
TEST_F(TaliraSayTest, EndlessWordThroughTheBuiltInEngineInLittleMemory) {
  std::ofstream(dir_ / "palavra.txt", std::ios::binary) << std::string(1000000, 'a') << '\n';
  const fs::path pipe = dir_ / "fala.pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  constexpr std::uint64_t kWanted = 16000000;  // 8 minutes of 16000 Hz 16-bit sound
  std::uint64_t received = 0;
  std::string header;
  std::thread reader([&] {
    std::ifstream in(pipe, std::ios::binary);
    std::vector<char> chunk(1 << 16);
    while (received < kWanted &&
           (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)) {
      if (header.size() < 44) header.append(chunk.data(), std::min<std::size_t>(44, static_cast<std::size_t>(in.gcount())));
      received += static_cast<std::uint64_t>(in.gcount());
    }
  });
  Say("--engine builtin --wav " + Quote(pipe.string()) + " -f " + Quote((dir_ / "palavra.txt").string()));
  reader.join();
  EXPECT_GE(received, kWanted) << "the word is spoken from its start";
  ASSERT_GE(header.size(), 44u);
  EXPECT_EQ(header.compare(0, 4, "RIFF"), 0);
  ExpectPeakMemoryUnder(60L * 1024, "a word of 1 MB");
}

// A pipe nobody reads is not waited for forever: after a few seconds the
// program says so and ends with 3 (before, it waited for ever).
TEST_F(TaliraSayTest, PipeWithoutAReaderIsNotWaitedForForever) {
  const fs::path pipe = dir_ / "sem-leitor.pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const SayRun run = Say("--speed 3 --wav " + Quote(pipe.string()) + " 'bom dia'");
  EXPECT_EQ(run.code, 3);
  EXPECT_NE(run.errors.find("l\xC3\xAA do pipe"), std::string::npos) << run.errors;
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// "--wav -" writes the WAV to the standard output, as the sound is made.
TEST_F(TaliraSayTest, WavToTheStandardOutput) {
  const SayRun run = Say("--speed 3 --wav - 'bom dia'");
  EXPECT_EQ(run.code, 0) << run.errors;
  const std::string bytes = ReadFileOrEmpty(dir_ / "out.txt");
  ASSERT_GT(bytes.size(), 44u + 1000);
  EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
  EXPECT_EQ(bytes.compare(36, 4, "data"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "-"));
}

// A disk that fills up while the file is written: exit 3 with the cause, and
// the old file stays byte-identical (before, it was destroyed and a broken one
// left whose header claimed more than it held).
TEST_F(TaliraSayTest, FullDiskKeepsTheOldWav) {
  const fs::path disk = dir_ / "disco";
  fs::create_directories(disk);
  const std::string mount = "mount -t tmpfs -o size=64k tembrika-test " + Quote(disk.string()) + " 2>/dev/null";
  if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot mount a tmpfs here (needs root outside a container)";
  const std::string old = "RIFF old sound";
  std::ofstream(disk / "fala.wav", std::ios::binary) << old;
  std::string text;
  for (int i = 0; i < 40; ++i) text += "bom dia, como vai? ";
  const SayRun run = Say("--speed 3 --wav " + Quote((disk / "fala.wav").string()) + " " + Quote(text));
  EXPECT_EQ(run.code, 3);
  EXPECT_NE(run.errors.find("disco cheio"), std::string::npos) << run.errors;
  EXPECT_EQ(ReadFileOrEmpty(disk / "fala.wav"), old);
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(disk)) entries += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1u) << "nothing left beside it";
  EXPECT_EQ(std::system(("umount " + Quote(disk.string())).c_str()), 0);
}
#endif

// A damaged diphone index (empty, cut inside a record, pointing past the
// samples) is a voice that cannot start, as a missing one is: said, and exit 1
// (before, an empty one made every text almost silent with exit 0).
TEST_F(TaliraSayTest, DamagedDiphoneIndexIsAStartError) {
  const fs::path shipped = fs::path(TEMBRIKA_SOURCE_DRIVE_C);
  const fs::path drive = dir_ / "c";
  fs::create_directories(drive / "windows");
  fs::create_directories(drive / "difones");
  e2ecommand::ShareFolder(shipped / "quiral", drive / "quiral");
  std::string settings = ReadFileOrEmpty(shipped / "windows" / "TALIRA.INI");
  const std::size_t at = settings.find("DIRDIFONES=");
  ASSERT_NE(at, std::string::npos);
  settings.replace(at, settings.find('\r', at) - at, "DIRDIFONES=c:\\difones\\");
  std::ofstream(drive / "windows" / "TALIRA.INI", std::ios::binary) << settings;
  for (const char* name : {"regras.rgr", "portug.exc", "DIFONES3.DIF"}) {
    fs::copy_file(shipped / "quiral" / "som" / "difones" / name, drive / "difones" / name);
  }
  const std::string index = ReadFileOrEmpty(shipped / "quiral" / "som" / "difones" / "DIFONES3.IND");
  ASSERT_GT(index.size(), 30u);
  std::string pastTheEnd = index;
  pastTheEnd[pastTheEnd.size() - 1] = '\x7F';  // the last record's offset, far beyond the samples
  for (const std::string& damaged : {std::string(), index.substr(0, index.size() - 7), pastTheEnd}) {
    SCOPED_TRACE(damaged.size());
    std::ofstream(drive / "difones" / "DIFONES3.IND", std::ios::binary | std::ios::trunc) << damaged;
    const SayRun run = Say("--drive-c " + Quote(drive.string()) + " --speed 3 --wav " +
                           Quote((dir_ / "x.wav").string()) + " 'bom dia'");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.errors.find("is damaged"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(dir_ / "x.wav"));
  }
}

TEST_F(TaliraSayTest, VersionIsPrinted) {
  const SayRun run = Say("--version");
  EXPECT_EQ(run.code, 0);
  ASSERT_EQ(run.out.size(), 1u);
  EXPECT_EQ(run.out[0].rfind("talira-say ", 0), 0u) << run.out[0];
}

// The pitch points (Hz) of one word's phoneme lines: "name ms [position Hz]".
std::vector<int> WordPitch(const std::vector<std::string>& out, const std::string& word) {
  std::vector<int> points;
  bool inWord = false;
  for (const std::string& line : out) {
    if (line == ";" + word) {
      inWord = true;
    } else if (inWord && line.empty()) {
      break;
    } else if (inWord) {
      std::istringstream fields(line);
      std::string name;
      int ms = 0, position = 0, hz = 0;
      if (fields >> name >> ms >> position >> hz) points.push_back(hz);
    }
  }
  return points;
}

TEST_F(TaliraSayTest, EngineLinesFallAtAStatementAndRiseAtAQuestion) {
  const SayRun run = Say("--engine-lines " + Quote("Olá, mundo. Você vem?"));
  ASSERT_EQ(run.code, 0) << run.errors;
  const std::vector<int> statement = WordPitch(run.out, "mundo");
  const std::vector<int> question = WordPitch(run.out, "vem");
  ASSERT_GE(statement.size(), 2u) << "no pitch points for mundo";
  ASSERT_GE(question.size(), 2u) << "no pitch points for vem";
  EXPECT_LT(statement.back(), statement[statement.size() - 2]);
  EXPECT_LT(statement.back(), statement.front());
  EXPECT_GT(question.back(), question[question.size() - 2]);
  EXPECT_GT(question.back(), question.front());
  // Marker lines, the pauses of the comma, the period and the question mark.
  for (const char* line : {";Olá", ";,", ";.", ";?", ";Você"}) {
    EXPECT_NE(std::find(run.out.begin(), run.out.end(), line), run.out.end()) << line;
  }
  EXPECT_EQ(run.out.back().substr(0, 2), "_ ") << "the text ends in a pause";
}

TEST_F(TaliraSayTest, EngineLinesNameAMissingOrMalformedEngineFile) {
  const fs::path driveC = dir_ / "c";
  const fs::path engine = driveC / "quiral" / "dezizede";
  fs::create_directories(driveC / "windows");
  fs::create_directories(engine);
  fs::copy_file(fs::path(TEMBRIKA_SOURCE_DRIVE_C) / "windows" / "TALIRA.INI", driveC / "windows" / "TALIRA.INI");
  for (const char* name : {"portug.nrl", "portug.exc", "portug.abr", "portug.dfn"}) {
    fs::copy_file(fs::path(TEMBRIKA_SOURCE_DRIVE_C) / "quiral" / "dezizede" / name, engine / name);
  }
  SayRun run = Say("--drive-c " + Quote(driveC.string()) + " --engine-lines oi");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.errors.find("portug.pro"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("achada"), std::string::npos) << run.errors;

  std::ofstream(engine / "portug.pro") << "[DURA\xC7\xC3O]\na=90\n[CHAVES]\n[PROS\xD3" "DIA]\nTABHERTZ=1,2,3\n";
  run = Say("--drive-c " + Quote(driveC.string()) + " --engine-lines oi");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.errors.find("TABHERTZ=1,2,3"), std::string::npos) << run.errors;

  fs::remove(engine / "portug.pro");
  fs::copy_file(fs::path(TEMBRIKA_SOURCE_DRIVE_C) / "quiral" / "dezizede" / "portug.pro", engine / "portug.pro");
  std::ofstream(engine / "portug.dfn", std::ios::trunc) << "";
  run = Say("--drive-c " + Quote(driveC.string()) + " --engine-lines oi");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.errors.find("portug.dfn"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("malformed"), std::string::npos) << run.errors;
}

// The built-in engine through talira-say: a WAV in the engine's own format,
// the same speech from one run to the next, and the other library named by
// TALIRA_MBROLA used (here one that does not exist, so the engine cannot start).
TEST_F(TaliraSayTest, BuiltinEngineWritesItsOwnFormat) {
  const fs::path wav = dir_ / "builtin.wav";
  const std::string text = "Bom dia, são catorze horas e trinta minutos.";
  SayRun run = Say("--engine builtin --wav " + Quote(wav.string()) + " " + Quote(text));
  ASSERT_EQ(run.code, 0) << run.errors;
  const std::string bytes = ReadFileOrEmpty(wav);
  ASSERT_GT(bytes.size(), 44u);
  const auto u = [&bytes](std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
  };
  EXPECT_EQ(u(24, 4), 16000u);
  EXPECT_EQ(u(34, 2), 16u);
  EXPECT_EQ(u(22, 2), 1u);
  EXPECT_EQ(u(40, 4), bytes.size() - 44);
  EXPECT_GT(bytes.size() - 44, 2u * 16000);  // more than a second of speech
  const fs::path again = dir_ / "again.wav";
  ASSERT_EQ(Say("--engine builtin --wav " + Quote(again.string()) + " " + Quote(text)).code, 0);
  EXPECT_EQ(ReadFileOrEmpty(again), bytes);

  run = Say("--engine loud " + Quote(text));
  EXPECT_EQ(run.code, 2);
#ifndef _WIN32  // an environment variable set on the command line is the POSIX shell's
  const std::string missing = "TALIRA_MBROLA=" + Quote((dir_ / "none.so").string()) + " ";
  const std::string command = missing + Quote(TALIRA_SAY) + " --drive-c " + Quote(TEMBRIKA_SOURCE_DRIVE_C) +
                              " --engine builtin --wav " + Quote((dir_ / "x.wav").string()) + " ola 2>" +
                              Quote((dir_ / "err2.txt").string()) + "; test $? -eq 1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(ReadFileOrEmpty(dir_ / "err2.txt").find("none.so"), std::string::npos);
#endif
}

#ifndef _WIN32  // espeak-ng and speech-dispatcher; Windows' voices are SAPI's
TEST_F(TaliraSayTest, PlatformVoiceOptions) {
  for (const char* arguments : {"--engine 7 oi", "--engine x oi", "--list-voices", "--voice", "--engine 5 --wav x.wav oi"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(Say(arguments).code, 2);
  }
  // espeak-ng's voices, in process: a Brazilian Portuguese voice is number 1.
  SayRun run = Say("--list-voices --engine 5");
  ASSERT_EQ(run.code, 0) << run.errors;
  ASSERT_FALSE(run.out.empty());
  EXPECT_TRUE(run.out[0].starts_with("1\t")) << run.out[0];
  EXPECT_NE(run.out[0].find("pt-br"), std::string::npos) << run.out[0];
  // No speech-dispatcher at the address: told at once.
  {
    const testenv::ScopedVariable address("SPEECHD_ADDRESS", "unix_socket:" + (dir_ / "none.sock").string());
    run = Say("--list-voices --engine 54");
  }
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.errors.find("speech-dispatcher does not answer"), std::string::npos) << run.errors;
}
#else
// Under wine no SAPI voice can speak, and SAPI 4 has no engine in a 64-bit program.
TEST_F(TaliraSayTest, PlatformVoicesThatCannotSpeakAreNotListed) {
  for (const char* form : {"4", "5", "54"}) {
    SCOPED_TRACE(form);
    const SayRun run = Say(std::string("--list-voices --engine ") + form);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.errors.find("voice can speak here"), std::string::npos) << run.errors;
    EXPECT_TRUE(run.out.empty());
  }
}
#endif

}  // namespace
