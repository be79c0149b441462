// The system's local clock.

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/sdl/sdl_backend_internal.h"

namespace platform::sdl {

LocalTime SdlBackend::Now() {
  const auto now = std::chrono::system_clock::now();
  // Milliseconds since the epoch give both the whole seconds for localtime_r and the millisecond
  // field, so the two agree.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  LocalTime t;
  // std::tm counts years from 1900 and months from 0.
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.dayOfWeek = tm.tm_wday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = std::min(tm.tm_sec, 59);  // a leap second reads as :59
  // For 1234 ms since the epoch: second 1, millisecond 234.
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

}  // namespace platform::sdl
