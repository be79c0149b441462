// A stand-in synthesizer library for the bridge's tests: it records every
// call, answers as configured, and gives a fixed number of samples per line.
// Built twice: whole, and (FAKE_WITHOUT_VERSION) without getVersion_MBR, to
// show a library that lacks one entry point.
#include <cstring>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Fake {
  std::string calls;
  int initResult = 0;
  int samplesPerLine = 0;
  std::string errorLine;  // a line (without its end) that sets the error
  int error = 0;
  long pending = 0;
};

Fake& State() {
  static Fake fake;
  return fake;
}

void Record(const std::string& call) { State().calls += call + "\n"; }

}  // namespace

// Test control: what the next calls answer, and the calls so far.
FAKE_EXPORT void fake_configure(int initResult, int samplesPerLine, const char* errorLine) {
  State() = Fake{};
  State().initResult = initResult;
  State().samplesPerLine = samplesPerLine;
  State().errorLine = errorLine == nullptr ? "" : errorLine;
}
FAKE_EXPORT const char* fake_calls() { return State().calls.c_str(); }

FAKE_EXPORT int init_MBR(char* path) {
  Record(std::string("init ") + path);
  return State().initResult;
}
FAKE_EXPORT void setNoError_MBR(int on) { Record("setNoError " + std::to_string(on)); }
FAKE_EXPORT void reset_MBR() {
  Record("reset");
  State().error = 0;
  State().pending = 0;
}
FAKE_EXPORT int write_MBR(char* line) {
  std::string text(line);
  const bool crlf = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
  if (crlf) text.resize(text.size() - 2);
  Record("write " + text + (crlf ? " CRLF" : " (no CR LF)"));
  if (!State().errorLine.empty() && text == State().errorLine) State().error = 7;
  State().pending += State().samplesPerLine;
  return 0;
}
FAKE_EXPORT int flush_MBR() {
  Record("flush");
  return 0;
}
FAKE_EXPORT int read_MBR(short* buffer, int wanted) {
  const long n = State().pending < wanted ? State().pending : wanted;
  for (long i = 0; i < n; ++i) buffer[i] = 1000;
  State().pending -= n;
  return static_cast<int>(n);
}
FAKE_EXPORT int lastError_MBR() { return State().error; }
FAKE_EXPORT void close_MBR() { Record("close"); }
FAKE_EXPORT int init_rename_MBR(char*, char*, char*) { return -1; }
FAKE_EXPORT int readtype_MBR(char*, int, int) { return 0; }
FAKE_EXPORT int lastErrorStr_MBR(char* buffer, int size) {
  if (size > 0) buffer[0] = '\0';
  return 0;
}
FAKE_EXPORT int getNoError_MBR() { return 1; }
FAKE_EXPORT void setFreq_MBR(int) {}
FAKE_EXPORT int getFreq_MBR() { return 16000; }
FAKE_EXPORT void setVolumeRatio_MBR(float) {}
FAKE_EXPORT float getVolumeRatio_MBR() { return 1.0f; }
#ifndef FAKE_WITHOUT_VERSION
FAKE_EXPORT void getVersion_MBR(char* buffer, int size) {
  if (size > 0) buffer[0] = '\0';
}
#endif
FAKE_EXPORT int getDatabaseInfo_MBR(char*, int, int) { return 0; }
FAKE_EXPORT void setParser_MBR(void*) {}
FAKE_EXPORT void* init_Phone(const char*, float) { return nullptr; }
FAKE_EXPORT void reset_Phone(void*) {}
FAKE_EXPORT void close_Phone(void*) {}
FAKE_EXPORT void appendf0_Phone(void*, float, float) {}
