/*
 * Routes the speech front end's start, finish, speak, busy and stop calls to one of four tables of
 * function pointers, picked by the engine kind stored by the last EngineStart. The tables sit in
 * one static state, first filled from constant tables of the real engines, which tests may
 * overwrite one slot at a time or reset as a whole. EngineStart must come first: it records the
 * kind, hooks the sound layer's busy and stop tests to this dispatcher, starts the engine and
 * waits for it to go idle. Any kind the switch does not name lands on the SAPI 4 slot.
 */
#include "speech/engine_dispatch.h"

#include "builtin_engine/tarpe_voice.h"
#include "console/pump.h"
#include "engines/sapi4_voice.h"
#include "engines/sapi5_voice.h"
#include "sound/speech_prompts.h"
#include "sound/speech_state.h"

namespace speech {
namespace {

constexpr int kEngineKindSapi5 = 5;
constexpr int kEngineKindSapi54 = 54;

// These busy tests ignore the starting flag, so captureless lambdas adapt them to the bool(bool)
// pointer; the SAPI 4 table takes its busy test directly and gets the flag.
constexpr EngineOperations kBuiltIn{
    tts::StartTarpeVoice, tts::FinishTarpeVoice, tts::SpeakTarpe,
    [](bool) { return tts::TarpeBusy(); }, tts::StopTarpe};
constexpr EngineOperations kSapi5{
    engines::StartSapi5Voice, engines::FinishSapi5Voice, engines::SpeakSapi5,
    [](bool) { return engines::Sapi5Busy(); }, engines::StopSapi5};
constexpr EngineOperations kSapi54{
    engines::StartSapi54Voice, engines::FinishSapi54Voice, engines::SpeakSapi54,
    [](bool) { return engines::Sapi54Busy(); }, engines::StopSapi54};
constexpr EngineOperations kSapi4{
    engines::StartSapi4Voice, engines::FinishSapi4Voice, engines::SpeakSapi4,
    engines::Sapi4Busy, engines::StopSapi4};

// Per-kind copies of the tables, so a test can replace one without touching the constant defaults.
struct DispatchState {
  int kind = kEngineKindDefault;
  EngineOperations builtIn = kBuiltIn;
  EngineOperations sapi5 = kSapi5;
  EngineOperations sapi54 = kSapi54;
  EngineOperations sapi4 = kSapi4;
};

DispatchState& Dispatch() {
  static DispatchState state;
  return state;
}

// Returns a reference, so the same lookup serves reading and overwriting; kinds 4 and 7 alike give
// the SAPI 4 slot.
EngineOperations& SlotForKind(int kind) {
  DispatchState& state = Dispatch();
  switch (kind) {
    case kEngineKindBuiltIn: return state.builtIn;
    case kEngineKindSapi5: return state.sapi5;
    case kEngineKindSapi54: return state.sapi54;
    default: return state.sapi4;
  }
}

// The kind is read on every call, so a later EngineStart with another kind redirects every
// operation.
const EngineOperations& Selected() { return SlotForKind(Dispatch().kind); }

}  // namespace

const EngineOperations& EngineForKind(int kind) { return SlotForKind(kind); }

int CurrentEngineKind() { return Dispatch().kind; }

bool EngineStart(int voice, int rate, int pitch, const std::string& outputFile, int kind) {
  // Stored before anything else, so the start below and the busy and stop calls reached through
  // the hooks all resolve to the new engine.
  Dispatch().kind = kind;
  // The sound layer's waits and StopSpeech reach the engine through these.
  UseExternalEngine([] { return EngineBusy(false); }, EngineStop);
  const bool ok = Selected().start(voice, rate, pitch, outputFile);
  // Waits with no bound, passing true as the starting flag, until the engine reports idle.
  if (ok) {
    while (EngineBusy(true)) console::Pause(50);
  }
  return ok;
}

void EngineFinish() { Selected().finish(); }

void EngineSpeak(std::string_view text) { Selected().speak(text); }

bool EngineBusy(bool starting) {
  // Pending messages are handled first, so completion notices reach the engine before it is asked.
  console::PumpMessages();
  return Selected().busy(starting);
}

void EngineStop() { Selected().stop(); }

bool EngineLost() {
  // Decided by the stored kind, not the tables, so a test's replacement does not change it; the
  // built-in engine is never reported lost.
  switch (Dispatch().kind) {
    case kEngineKindBuiltIn: return false;
    case kEngineKindSapi5: return engines::Sapi5Lost();
    case kEngineKindSapi54: return engines::Sapi54Lost();
    default: return engines::Sapi4Lost();
  }
}

void ReplaceEngineForTests(int kind, const EngineOperations& operations) {
  // Writes the slot SlotForKind picks, so any unnamed kind replaces the SAPI 4 entry.
  SlotForKind(kind) = operations;
}

// Also puts the kind back to its default.
void ResetEngineDispatchForTests() { Dispatch() = DispatchState{}; }

}  // namespace speech
