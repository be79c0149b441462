// The simulator's wave device and tone: sound played in virtual time, logged
// and collected.
#include <string>
#include <vector>

#include "platform/headless/simulator.h"

namespace platform::headless {

void Simulator::WaveReset() {
  std::vector<WaveBlock*> returned = wave_.Cut(nowMicros_);
  if (returned.empty()) return;
  Log("cut");
  for (WaveBlock* block : returned) PostDone(block);
}

// Blocks still queued stop with the device; nobody is told about them.
void Simulator::WaveClose() {
  if (wave_.Close(nowMicros_)) Log("cut");
}

void Simulator::StartLoopingSound(std::span<const std::uint8_t> wav, int frequencyHz) {
  if (toneOn_) StopLoopingSound();
  toneOn_ = true;
  toneWav_.assign(wav.begin(), wav.end());
  toneStartMicros_ = nowMicros_;
  Log("tone\t" + std::to_string(frequencyHz));
}

void Simulator::StopLoopingSound() {
  if (!toneOn_) return;
  toneOn_ = false;
  sound_.AddLoopedWav(toneWav_, nowMicros_ - toneStartMicros_);
  toneWav_.clear();
  Log("tone-stop");
}

}  // namespace platform::headless
