/*
 * Builds trace lines as strings, each a tag followed by tab-separated fields. Program texts and
 * file paths go through the caller's TraceStyle function pointers, so one set of builders serves
 * logs that show them differently. The plain style converts both from cp1252 to UTF-8 unchanged.
 * The play and buffer lines end in the same four numeric fields, and the buffer line has no text,
 * so it needs no style.
 */
#include "platform/trace_lines.h"

#include <cstdlib>

#include "platform/text_encoding.h"

namespace platform {

namespace {

// Fields come in the order bytes, rate, bits, channels, joined by tabs: 4410 bytes at 22050 Hz, 8
// bits, 1 channel gives 4410, 22050, 8 and 1.
std::string FormatFields(std::uint32_t dataBytes, const WaveFormat& f) {
  return std::to_string(dataBytes) + "\t" + std::to_string(f.rate) + "\t" + std::to_string(f.bits) + "\t" +
         std::to_string(f.channels);
}

std::string PlainText(std::string_view cp1252) { return Cp1252ToUtf8(cp1252); }
std::string PlainFile(const std::string& programPath) { return Cp1252ToUtf8(programPath); }

}  // namespace

TraceStyle PlainTraceStyle() { return TraceStyle{&PlainText, &PlainFile}; }

bool TraceRequested() {
  // Only exactly "1" turns tracing on; "true" or "01" do not.
  const char* v = std::getenv("TEMBRIKA_TRACE");
  return v != nullptr && std::string_view(v) == "1";
}

std::string TraceWriteLine(const TraceStyle& style, std::string_view cp1252) { return "write\t" + style.text(cp1252); }

std::string TracePlayLine(const TraceStyle& style, const std::string& programPath, std::uint32_t dataBytes,
                          const WaveFormat& format) {
  return "play\t" + style.file(programPath) + "\t" + FormatFields(dataBytes, format);
}

std::string TraceBufferLine(std::uint32_t dataBytes, const WaveFormat& format) {
  return "buffer\t" + FormatFields(dataBytes, format);
}

std::string TraceMissingLine(const TraceStyle& style, const std::string& programPath) {
  return "missing\t" + style.file(programPath);
}

std::string TraceEngineLine(const TraceStyle& style, const std::string& kind, std::string_view cp1252) {
  return "engine\t" + style.text(kind) + "\t" + style.text(cp1252);
}

std::string TraceOpenLine(const TraceStyle& style, const std::string& program, const std::string& parameter) {
  return "open\t" + style.text(program) + "\t" + style.text(parameter);
}

std::string TraceMessageLine(const TraceStyle& style, std::string_view cp1252) {
  return "message\t" + style.text(cp1252);
}

}  // namespace platform
