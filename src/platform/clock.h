// The local date and time.
#pragma once

namespace platform {

struct LocalTime {
  int year = 2000, month = 1, day = 1, dayOfWeek = 6;  // 0 = Sunday
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};
LocalTime Now();

}  // namespace platform
