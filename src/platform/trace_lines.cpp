#include "platform/trace_lines.h"

#include <cstdlib>

#include "platform/text_encoding.h"

namespace platform {

namespace {

std::string FormatFields(std::uint32_t dataBytes, const WaveFormat& f) {
  return std::to_string(dataBytes) + "\t" + std::to_string(f.rate) + "\t" + std::to_string(f.bits) + "\t" +
         std::to_string(f.channels);
}

}  // namespace

bool TraceRequested() {
  const char* v = std::getenv("TEMBRIKA_TRACE");
  return v != nullptr && std::string_view(v) == "1";
}

std::string TraceWriteLine(std::string_view cp1252) { return "write\t" + Cp1252ToUtf8(cp1252); }

std::string TracePlayLine(const std::string& programPath, std::uint32_t dataBytes, const WaveFormat& format) {
  return "play\t" + Cp1252ToUtf8(programPath) + "\t" + FormatFields(dataBytes, format);
}

std::string TraceBufferLine(std::uint32_t dataBytes, const WaveFormat& format) {
  return "buffer\t" + FormatFields(dataBytes, format);
}

std::string TraceMissingLine(const std::string& programPath) { return "missing\t" + Cp1252ToUtf8(programPath); }

std::string TraceEngineLine(const std::string& kind, std::string_view cp1252) {
  return "engine\t" + kind + "\t" + Cp1252ToUtf8(cp1252);
}

std::string TraceOpenLine(const std::string& program, const std::string& parameter) {
  return "open\t" + Cp1252ToUtf8(program) + "\t" + Cp1252ToUtf8(parameter);
}

}  // namespace platform
