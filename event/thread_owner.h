// Which thread owns an endpoint or a queue, and the handler that hears about use from another one.
//
// With EVENT_THREAD_CHECKS 0 this header includes only <cstddef>, as every endpoint does, and
// misuse_handler.h, which includes nothing; it defines no owner record then: an endpoint holds its
// `cThreadOwner` only `#if EVENT_THREAD_CHECKS`, so it costs no byte and no instruction. The
// handler and its setter exist in both builds, since a queue reports its destruction under live
// senders in every build; the report itself, with <cstdio>, comes from misuse.h only with the
// checks.
#ifndef EVENT_THREAD_OWNER_H
#define EVENT_THREAD_OWNER_H

#ifndef EVENT_THREAD_CHECKS
#ifdef NDEBUG
#define EVENT_THREAD_CHECKS 0
#else
#define EVENT_THREAD_CHECKS 1
#endif
#endif

#include <cstddef>

#include "misuse_handler.h"

namespace event {

/// @brief Bytes of a buffer that holds an endpoint's misuse text whole for a name of up to 200
/// characters.
constexpr std::size_t kMisuseTextBytes = 256;

/// @brief Writes "event: <Signal|Slot> <name> used on a thread that does not own it" into
/// @p buffer, without allocating.
/// @return False when @p size is 0 (nothing is written) or when the text had to be cut short to
/// fit (it is terminated then).
inline bool FormatEndpointMisuse(char* buffer, std::size_t size, bool isSignal,
                                 const char* name) noexcept {
  if (size == 0) {
    return false;
  }
  const char* const parts[] = {isSignal ? "event: Signal " : "event: Slot ", name,
                               " used on a thread that does not own it"};
  char* end = buffer;
  char* const last = buffer + size - 1;
  for (const char* part : parts) {
    for (; *part != '\0'; ++part) {
      if (end == last) {
        *end = '\0';
        return false;
      }
      *end++ = *part;
    }
  }
  *end = '\0';
  return true;
}

}  // namespace event

#if EVENT_THREAD_CHECKS
#include "misuse.h"
#include "thread_id.h"

namespace event {

namespace detail {
inline void ReportEndpointMisuse(bool isSignal, const char* name) {
  char text[kMisuseTextBytes];
  FormatEndpointMisuse(text, kMisuseTextBytes, isSignal, name);
  ReportMisuse(text);
}
}  // namespace detail

/// @brief The thread that owns an endpoint or a queue: the creating one until another adopts it.
class cThreadOwner {
 public:
  cThreadOwner() noexcept : mp_Thread(detail::CurrentThread()) {}

  /// @brief Makes the calling thread the owner.
  void Adopt() noexcept { mp_Thread = detail::CurrentThread(); }
  /// @brief True on the owner's thread.
  bool IsCurrent() const noexcept { return mp_Thread == detail::CurrentThread(); }
  /// @brief Calls the misuse handler with @p message when the calling thread is not the owner.
  void Check(const char* message) const {
    if (!IsCurrent()) {
      detail::ReportMisuse(message);
    }
  }
  /// @brief Calls the misuse handler with the endpoint text for a signal or a slot named
  /// @p name when the calling thread is not the owner.
  void CheckEndpoint(bool isSignal, const char* name) const {
    if (!IsCurrent()) {
      detail::ReportEndpointMisuse(isSignal, name);
    }
  }

 private:
  detail::tThreadId mp_Thread;
};

}  // namespace event
#endif

#endif
