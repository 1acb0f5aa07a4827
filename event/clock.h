// The wall clock that call gates read, and the seam through which tests replace it.
#ifndef EVENT_CLOCK_H
#define EVENT_CLOCK_H

#if defined(_WIN32)
#include <sys/timeb.h>
#else
#include <ctime>
#endif

namespace event {

/// @brief A clock function: wall-clock milliseconds since 1970-01-01 00:00 UTC.
using tClock = double (*)() noexcept;

/// @brief Reads the real wall clock: whole seconds since the Unix epoch times 1000 plus the
/// milliseconds of the current second.
inline double WallClockMs() noexcept {
#if defined(_WIN32)
  // The C runtime of Windows (msvcrt, which mingw-w64 targets) has no timespec_get; its ftime
  // gives the same seconds and milliseconds.
  __timeb64 now{};
  _ftime64(&now);
  return static_cast<double>(now.time) * 1000.0 + static_cast<double>(now.millitm);
#else
  // timespec_get reads the clock of clock_gettime(CLOCK_REALTIME) and, unlike <chrono>, costs
  // the includer next to nothing to compile. TIME_UTC is the one base C++17 requires, so the
  // call does not fail.
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  const long millis = now.tv_nsec / 1000000;
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(millis);
#endif
}

namespace detail {
inline tClock gClock = &WallClockMs;
}

/// @brief Installs the clock that every call gate of the process reads from now on.
/// @param clock The new clock; null restores the real wall clock.
/// @return The clock that was installed before, so that a caller can put it back.
inline tClock SetClock(tClock clock) noexcept {
  const tClock previous = detail::gClock;
  detail::gClock = clock != nullptr ? clock : &WallClockMs;
  return previous;
}

/// @brief Reads the installed clock.
inline double ReadClockMs() noexcept { return detail::gClock(); }

}  // namespace event

#endif
