// Ready-made combiners: the folds that other signal libraries offer by name.
//
// Each is a function template `bool F(R* running, R result)`, so that
// `SetCombiner(event::Function<&event::combine::Last<int>>, 0)` runs the emission made for it,
// into which it inlines, and `SetCombiner(&event::combine::Last<int>, 0)` takes it as a pointer.
#ifndef EVENT_COMBINERS_H
#define EVENT_COMBINERS_H

#include <utility>

namespace event::combine {

/// @brief Keeps the last slot's result: what Boost.Signals2's `last_value` and libsigc++'s
/// default give. The initial result stays only when no slot answers.
template <class R>
bool Last(R* running, R result) {
  *running = std::move(result);
  return true;
}

/// @brief Adds every result to the running one, which starts at the initial result.
template <class R>
bool Sum(R* running, R result) {
  *running += std::move(result);
  return true;
}

/// @brief Keeps the largest result; start from the lowest value of R to see every one.
template <class R>
bool Max(R* running, R result) {
  if (*running < result) {
    *running = std::move(result);
  }
  return true;
}

/// @brief Keeps the smallest result; start from the highest value of R to see every one.
template <class R>
bool Min(R* running, R result) {
  if (result < *running) {
    *running = std::move(result);
  }
  return true;
}

/// @brief Keeps each result and ends the emission at the first one that converts to true.
template <class R>
bool UntilTrue(R* running, R result) {
  const bool found = static_cast<bool>(result);
  *running = std::move(result);
  return !found;
}

/// @brief Keeps each result and ends the emission at the first one that converts to false: with
/// an initial result of true, an emission answers whether every slot agreed.
template <class R>
bool AllTrue(R* running, R result) {
  const bool agreed = static_cast<bool>(result);
  *running = std::move(result);
  return agreed;
}

}  // namespace event::combine

#endif
