/*
 * Maps each service notice to the calls a SAPI 4 engine makes on its two sinks, keeping the
 * pending count and audio flag in Sapi4Counters current; other notices are ignored.
 */
#include "engines/sapi4_sinks.h"

#include "platform/speech/speech_service.h"

namespace engines {

void DeliverToSinks(std::uintptr_t notice, TtsNotifySink& engineSink, TtsBufNotifySink& textSink) {
  switch (notice) {
    case platform::kNoticeQueued:
      textSink.TextDataStarted();
      break;
    case platform::kNoticeBegin:
      engineSink.AudioStart();
      break;
    case platform::kNoticeEnd:
    case platform::kNoticeCancel:
      engineSink.AudioStop();
      textSink.TextDataDone();
      break;
    default:
      break;
  }
}

}  // namespace engines
