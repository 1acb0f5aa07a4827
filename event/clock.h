// The wall clock that call gates read, and the seam through which tests replace it.
#ifndef EVENT_CLOCK_H
#define EVENT_CLOCK_H

#include <chrono>

namespace event {

/// @brief A clock function: wall-clock milliseconds since 1970-01-01 00:00 UTC.
using tClock = double (*)() noexcept;

/// @brief Reads the real wall clock: whole seconds since the Unix epoch times 1000 plus the
/// milliseconds of the current second.
inline double WallClockMs() noexcept {
  // system_clock costs the same as clock_gettime(CLOCK_REALTIME) and is portable; the coarse
  // clocks are cheaper but tick only every few milliseconds.
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds);
  return static_cast<double>(seconds.count()) * 1000.0 + static_cast<double>(millis.count());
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
