// The engine dispatcher: the five operations through which the speech front
// end reaches an external engine. Each call goes to the engine of the kind
// given to the last EngineStart: 3 the built-in engine, 5 and 54 the two
// SAPI 5 forms, any other kind the SAPI 4 form.
#pragma once

#include <string>
#include <string_view>

namespace speech {

// Starts the engine of the given kind with voice, rate and pitch (speaking to
// outputFile when it is not empty). On success waits, in 50 ms pauses, until
// the engine reports itself idle; returns whether it is ready.
bool EngineStart(int voice, int rate, int pitch, const std::string& outputFile, int kind);

// Releases the engine started by EngineStart.
void EngineFinish();

// Hands text to the engine; returns before it has been spoken.
void EngineSpeak(std::string_view text);

// True while the selected engine is speaking. Pumps pending messages first.
bool EngineBusy(bool starting);

// Drops queued and current engine speech at once.
void EngineStop();
// The selected platform voice's service went away for good (the adapter
// tried one new connection): free text must go to the diphone synthesizer.
bool EngineLost();

// The kind of the last EngineStart; 4 before any.
int CurrentEngineKind();

// One engine's five operations. Every engine takes the starting flag of the
// busy test; only the SAPI 4 form uses it.
struct EngineOperations {
  bool (*start)(int voice, int rate, int pitch, const std::string& outputFile);
  void (*finish)();
  void (*speak)(std::string_view text);
  bool (*busy)(bool starting);
  void (*stop)();
};

// Tests put an engine of their own in place of the one a kind selects, until
// the module's shut-down.
void ReplaceEngineForTests(int kind, const EngineOperations& operations);

// The module's start-up step (the real engines, kind 4) and shut-down step.
void EngineDispatchStartUp();
void EngineDispatchShutDown();

}  // namespace speech
