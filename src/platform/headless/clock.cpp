// The simulator's clock: the script's clock setting moved on by virtual time.
#include "platform/headless/simulator.h"

namespace platform::headless {

LocalTime Simulator::Now() {
  return LocalTimeFromMillis(clockBaseMillis_ + static_cast<std::int64_t>((nowMicros_ - clockBaseAtMicros_) / 1000));
}

}  // namespace platform::headless
