// The trace lines' one format, and the core's handling of the tables a
// backend leaves out (trace, message box, braille display, speech services).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/message_box.h"
#include "platform/speech/speech_service.h"
#include "platform/trace.h"
#include "platform/trace_lines.h"

namespace platform {
namespace {

// The lines TEMBRIKA_TRACE=1 writes, which the window tests read back.
TEST(TraceLinesTest, PlainLinesAreTaggedTabSeparatedUtf8) {
  const TraceStyle plain = PlainTraceStyle();
  const WaveFormat format{22050, 16, 2};
  struct Case {
    std::string line;
    const char* expected;
  } cases[] = {
      {TraceWriteLine(plain, "Cron\xF4metro\t1"), "write\tCron\xC3\xB4metro\t1"},
      {TracePlayLine(plain, "c:\\quiral\\som\\a\xE9.wav", 1200, format),
       "play\tc:\\quiral\\som\\a\xC3\xA9.wav\t1200\t22050\t16\t2"},
      {TraceBufferLine(44, WaveFormat{}), "buffer\t44\t11025\t8\t1"},
      {TraceMissingLine(plain, "x.wav"), "missing\tx.wav"},
      {TraceEngineLine(plain, "54", "ol\xE1"), "engine\t54\tol\xC3\xA1"},
      {TraceOpenLine(plain, "notepad", "a b.txt"), "open\tnotepad\ta b.txt"},
      {TraceMessageLine(plain, "Erro \x80"), "message\tErro \xE2\x82\xAC"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);
}

// A backend of one table: the trace, with a style of its own.
class TraceOnly final : public Backend, public TraceTable {
 public:
  explicit TraceOnly(std::vector<std::string>& lines) : lines_(lines) {}
  BackendTables Tables() override { return TablesOf(*this); }
  TraceStyle LineStyle() override {
    return TraceStyle{[](std::string_view) { return std::string("T"); },
                      [](const std::string&) { return std::string("F"); }};
  }
  void TraceLine(const std::string& line) override { lines_.push_back(line); }

 private:
  std::vector<std::string>& lines_;
};

class NoTables final : public Backend {
 public:
  BackendTables Tables() override { return {}; }
};

TEST(BackendTablesTest, TraceLinesTakeTheBackendsStyleAndOptionalTablesMayBeLeftOut) {
  std::vector<std::string> lines;
  InstallBackend(std::make_unique<TraceOnly>(lines));
  TraceWrite("x");
  TracePlay("p.wav", 8, WaveFormat{});
  TraceEngine("3", "y");
  EXPECT_EQ(lines, (std::vector<std::string>{"write\tT", "play\tF\t8\t11025\t8\t1", "engine\tT\tT"}));

  // Without a trace, a message box, a braille display or speech services,
  // their operations do nothing and open nothing.
  InstallBackend(std::make_unique<NoTables>());
  TraceWrite("x");
  ShowMessageBox("nada");
  EXPECT_EQ(Braille().Cells(), 0);
  EXPECT_EQ(OpenSpeechService(SpeechServiceKind::Dispatcher), nullptr);
  EXPECT_EQ(OpenPlatformVoice(PlatformVoiceForm::Sapi5), nullptr);
  EXPECT_EQ(lines.size(), 3u);
  InstallBackend(nullptr);
  EXPECT_FALSE(HasBackend());
}

}  // namespace
}  // namespace platform
