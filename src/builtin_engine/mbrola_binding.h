// The synthesizer library "mbrola.dll", bound at run time: every entry point
// is looked up by name, and the binding holds only when all are found.
//
// Which library: the environment variable TALIRA_MBROLA when set, else the
// key "BIBLIOTECA" of section "DEZIZEDE" when not empty, else "mbrola.dll",
// which the platform finds as Linux finds a shared library (libmbrola.so,
// the synthesizer built with this program).
#pragma once

#include <string>

namespace tts {

struct MbrolaEntryPoints {
  int (*init)(char* path) = nullptr;
  void (*setNoError)(int on) = nullptr;
  void (*reset)() = nullptr;
  int (*write)(char* lines) = nullptr;
  int (*flush)() = nullptr;
  int (*read)(short* buffer, int wanted) = nullptr;
  int (*lastError)() = nullptr;
  void (*close)() = nullptr;
};

// Every name the binding looks up; the first eight are the ones called.
inline constexpr const char* kMbrolaEntryPointNames[] = {
    "init_MBR",          "setNoError_MBR",     "reset_MBR",      "write_MBR",          "flush_MBR",
    "read_MBR",          "lastError_MBR",      "close_MBR",      "init_rename_MBR",    "readtype_MBR",
    "lastErrorStr_MBR",  "getNoError_MBR",     "setFreq_MBR",    "getFreq_MBR",        "setVolumeRatio_MBR",
    "getVolumeRatio_MBR", "getVersion_MBR",    "getDatabaseInfo_MBR", "setParser_MBR", "init_Phone",
    "reset_Phone",       "close_Phone",        "appendf0_Phone"};

// Loads the library and looks up every entry point; false (and nothing
// loaded) when the library or any name is missing. Binding again first
// releases the library bound before.
bool BindMbrola();
void UnbindMbrola();
bool MbrolaBound();
// The entry points of the bound library (all null when unbound).
const MbrolaEntryPoints& Mbrola();
// The name BindMbrola loads.
std::string MbrolaLibraryName();

}  // namespace tts
