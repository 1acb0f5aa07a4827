// A delivery's call of its callable: a `Tracked` one runs only while its receiver lives.
#ifndef EVENT_TRACKED_CALL_H
#define EVENT_TRACKED_CALL_H

#include <type_traits>
#include <utility>

#include "callable_slot.h"

namespace event::detail {

// Calls @p callable with @p values and hands @p take its result (nothing, for no result).
template <class F, class TTake, class... V>
void CallAndTake(F& callable, const TTake& take, V&&... values) {
  if constexpr (std::is_void_v<std::invoke_result_t<F&, V&&...>>) {
    callable(std::forward<V>(values)...);
    take();
  } else {
    take(callable(std::forward<V>(values)...));
  }
}

/// Calls @p callable as `CallAndTake` does; a `Tracked` one only while its receiver lives, kept
/// locked around the call. @return False, having called nothing, when the receiver had expired.
template <class F, class TTake, class... V>
bool CallTracked(F& callable, const TTake& take, V&&... values) {
  if constexpr (kIsTracked<F>) {
    const auto receiver = callable.Lock();
    if (!receiver) {
      return false;
    }
    CallAndTake(callable, take, std::forward<V>(values)...);
  } else {
    CallAndTake(callable, take, std::forward<V>(values)...);
  }
  return true;
}

/// Takes a result and drops it.
struct cDropResult {
  template <class... T>
  void operator()(T&&... /*result*/) const {}
};

/// The target that a queue's delivery calls: the callable F, called through `CallTracked`.
template <class F>
struct cDeliveryTarget {
  template <class... V>
  void operator()(V&&... values) {
    CallTracked(Callable, cDropResult{}, std::forward<V>(values)...);
  }

  F Callable;
};

}  // namespace event::detail

#endif
