// The system's local clock.

#include <algorithm>

#include "platform/win32/win32_backend_internal.h"

namespace platform::win32 {

LocalTime Win32Backend::Now() {
  SYSTEMTIME st{};
  ::GetLocalTime(&st);
  LocalTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.dayOfWeek = st.wDayOfWeek;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  // Clamps the second to 59, so callers can rely on 0..59 even if the system reports more.
  t.second = std::min<int>(st.wSecond, 59);
  t.millisecond = st.wMilliseconds;
  return t;
}

}  // namespace platform::win32
