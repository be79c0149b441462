// The console's keys, pauses and message pump: all that the sound and the
// voices need of it to wait. Every platform message goes through the
// console's window procedure; the handlers set here take those meant for the
// wave output and the platform voices. console/console.h has the rest.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/platform.h"

namespace console {

bool KeyWaiting();
std::uint8_t GetKey();
// Number of codes in the key queue (0..64).
int QueuedKeyCount();
void PumpMessages();
void PumpWindowMessages();
void Pause(std::uint16_t milliseconds);

// The wave output's block-done handler: the message's first parameter and
// the finished block.
using WaveDoneHandler = std::function<void(std::uintptr_t, platform::WaveBlock*)>;
void SetWaveDoneHook(WaveDoneHandler handler);

// The platform voices' notice handler: what happened (a SpeechNotice) and the
// text it is about.
using SpeechNoticeHandler = std::function<void(std::uintptr_t notice, std::uintptr_t text)>;
void SetSpeechNoticeHook(SpeechNoticeHandler handler);

}  // namespace console
