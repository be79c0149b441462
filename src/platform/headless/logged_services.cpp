// What the simulator only logs: the trace lines (texts escaped, files named
// relative to drive C), the shell's "open" and the message box.
#include "platform/headless/simulator.h"
#include "platform/trace_lines.h"

namespace platform::headless {

TraceStyle Simulator::LineStyle() { return TraceStyle{&EscapeForLog, &LogFileName}; }

void Simulator::ShellOpen(const std::string& program, const std::string& parameter, const std::string&) {
  Log(TraceOpenLine(LineStyle(), program, parameter));
}

void Simulator::ShowMessageBox(std::string_view cp1252) { Log(TraceMessageLine(LineStyle(), cp1252)); }

}  // namespace platform::headless
