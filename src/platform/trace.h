// What the simulator writes to its log; the real window writes the same lines
// to standard error when TEMBRIKA_TRACE=1 (see trace_lines.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sound.h"

namespace platform {

void TraceWrite(std::string_view cp1252);
void TracePlay(const std::string& programPath, std::uint32_t dataBytes, const WaveFormat& format);
void TraceBuffer(std::uint32_t dataBytes, const WaveFormat& format);
void TraceMissing(const std::string& programPath);
void TraceEngine(const std::string& kind, std::string_view cp1252);

}  // namespace platform
