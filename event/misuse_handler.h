// The handler that hears about a misuse, and the call that installs it.
//
// The bottom of the thread layer: it includes nothing, so that thread_owner.h offers the setter
// in a build without thread checks at no cost.
#ifndef EVENT_MISUSE_HANDLER_H
#define EVENT_MISUSE_HANDLER_H

namespace event {

/// @brief A misuse handler: hears the text of one misuse; if it returns, the operation goes on.
using tMisuseHandler = void (*)(const char* message);

namespace detail {
// Null stands for the default handler, which prints: naming it here would need <cstdio>, which
// a build without checks must not pay for (misuse.h defines it).
inline tMisuseHandler gMisuseHandler = nullptr;
}  // namespace detail

/// @brief Installs the handler that every misuse of the process calls from now on.
///
/// Install it before other threads use the library, as with `SetClock`.
/// @param handler The new handler; null restores the default one, which writes the message and
/// a newline to stderr and calls `std::abort()`.
/// @return The handler installed before; null when that was the default one.
inline tMisuseHandler SetMisuseHandler(tMisuseHandler handler) noexcept {
  const tMisuseHandler previous = detail::gMisuseHandler;
  detail::gMisuseHandler = handler;
  return previous;
}

}  // namespace event

#endif
