// The SAPI 4 form's two notification sinks: the engine sink follows whether
// the engine's audio is playing, the text sink how many texts are pending.
// They are called on the program's thread only, while it dispatches messages
// (the service's notices arrive as messages), so they need no lock.
#pragma once

#include <cstdint>

namespace engines {

struct Sapi4Counters {
  int pending = 0;           // texts taken whose speaking has not ended
  bool audioActive = false;  // the engine's audio is playing
};

class TtsNotifySink {
 public:
  explicit TtsNotifySink(Sapi4Counters& counters) : counters_(counters) {}
  void AttribChanged(std::uint32_t) {}
  void AudioStart() { counters_.audioActive = true; }
  void AudioStop() { counters_.audioActive = false; }

 private:
  Sapi4Counters& counters_;
};

class TtsBufNotifySink {
 public:
  explicit TtsBufNotifySink(Sapi4Counters& counters) : counters_(counters) {}
  void TextDataStarted() { ++counters_.pending; }
  void TextDataDone() {
    if (counters_.pending > 0) --counters_.pending;
  }
  void BookMark(std::uint32_t) {}
  void WordPosition(std::uint32_t) {}

 private:
  Sapi4Counters& counters_;
};

// Calls the sinks as a SAPI 4 engine would for a service's notice: taken
// (text started), sound begun (audio start), ended or cancelled (audio stop,
// then text done).
void DeliverToSinks(std::uintptr_t notice, TtsNotifySink& engineSink, TtsBufNotifySink& textSink);

}  // namespace engines
