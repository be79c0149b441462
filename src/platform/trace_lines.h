// The lines a real backend writes to standard error when TEMBRIKA_TRACE=1:
// the simulator's log lines, UTF-8, with program paths as given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

bool TraceRequested();  // TEMBRIKA_TRACE is "1"
std::string TraceWriteLine(std::string_view cp1252);
std::string TracePlayLine(const std::string& programPath, std::uint32_t dataBytes, const WaveFormat& format);
std::string TraceBufferLine(std::uint32_t dataBytes, const WaveFormat& format);
std::string TraceMissingLine(const std::string& programPath);
std::string TraceEngineLine(const std::string& kind, std::string_view cp1252);
std::string TraceOpenLine(const std::string& program, const std::string& parameter);

}  // namespace platform
