/*
 * Loads the synthesizer shared library at run time and keeps its entry points in one
 * function-local static Binding. The library name comes from an environment variable, then from
 * the settings, then a fixed default. BindMbrola first drops any earlier binding, then requires
 * every name in kMbrolaEntryPointNames to be found, but keeps only the first eight as typed
 * function pointers. Any missing name frees the library and leaves the binding empty.
 */
#include "builtin_engine/mbrola_binding.h"

#include <cstdlib>

#include "platform/platform.h"
#include "settings/settings_lookup.h"

namespace tts {
namespace {

struct Binding {
  void* library = nullptr;
  MbrolaEntryPoints entry;
};

Binding& Bound() {
  static Binding binding;
  return binding;
}

template <typename F>
void Take(void* symbol, F& into) {
  // Entry points are C functions; the platform hands them over as addresses.
  into = reinterpret_cast<F>(symbol);
}

}  // namespace

std::string MbrolaLibraryName() {
  if (const char* fromEnvironment = std::getenv("TALIRA_MBROLA"); fromEnvironment && *fromEnvironment) {
    return fromEnvironment;
  }
  std::string fromSettings = speech::LookupSetting("DEZIZEDE", "BIBLIOTECA");
  return fromSettings.empty() ? "mbrola.dll" : fromSettings;
}

bool BindMbrola() {
  UnbindMbrola();
  void* library = platform::LoadSharedLibrary(MbrolaLibraryName());
  if (library == nullptr) return false;
  // The array covers the whole name list, so a library lacking even an unused name fails to bind.
  void* symbols[std::size(kMbrolaEntryPointNames)] = {};
  for (std::size_t i = 0; i < std::size(kMbrolaEntryPointNames); ++i) {
    symbols[i] = platform::FindSymbol(library, kMbrolaEntryPointNames[i]);
    if (symbols[i] == nullptr) {
      platform::FreeSharedLibrary(library);
      return false;
    }
  }
  Binding& b = Bound();
  b.library = library;
  // The indexes follow the order of kMbrolaEntryPointNames: 0 is init_MBR through 7 close_MBR.
  Take(symbols[0], b.entry.init);
  Take(symbols[1], b.entry.setNoError);
  Take(symbols[2], b.entry.reset);
  Take(symbols[3], b.entry.write);
  Take(symbols[4], b.entry.flush);
  Take(symbols[5], b.entry.read);
  Take(symbols[6], b.entry.lastError);
  Take(symbols[7], b.entry.close);
  return true;
}

void UnbindMbrola() {
  Binding& b = Bound();
  if (b.library != nullptr) platform::FreeSharedLibrary(b.library);
  // Assigning a default Binding nulls the library and every entry pointer, which is what
  // MbrolaBound and Mbrola report when unbound.
  b = Binding{};
}

bool MbrolaBound() { return Bound().library != nullptr; }

const MbrolaEntryPoints& Mbrola() { return Bound().entry; }

}  // namespace tts
