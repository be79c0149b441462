// The trace lines: the simulator's log lines for what the program writes,
// plays and says, and the lines a real backend writes to standard error when
// TEMBRIKA_TRACE=1. One tag, then tab-separated fields, UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sound.h"

namespace platform {

// How a log shows the program's texts (cp1252) and program files.
struct TraceStyle {
  std::string (*text)(std::string_view cp1252);
  std::string (*file)(const std::string& programPath);
};
// Texts and file names converted to UTF-8 as they are.
TraceStyle PlainTraceStyle();

bool TraceRequested();  // TEMBRIKA_TRACE is "1"
std::string TraceWriteLine(const TraceStyle& style, std::string_view cp1252);
std::string TracePlayLine(const TraceStyle& style, const std::string& programPath, std::uint32_t dataBytes,
                          const WaveFormat& format);
std::string TraceBufferLine(std::uint32_t dataBytes, const WaveFormat& format);
std::string TraceMissingLine(const TraceStyle& style, const std::string& programPath);
std::string TraceEngineLine(const TraceStyle& style, const std::string& kind, std::string_view cp1252);
std::string TraceOpenLine(const TraceStyle& style, const std::string& program, const std::string& parameter);
std::string TraceMessageLine(const TraceStyle& style, std::string_view cp1252);

}  // namespace platform
