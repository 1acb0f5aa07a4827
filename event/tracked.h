// A callable that runs only while a receiver owned by a shared_ptr lives.
#ifndef EVENT_TRACKED_H
#define EVENT_TRACKED_H

// Without <memory>, which would cost every unit that includes the library more than all of the
// library's own headers: the pointers' types come from the caller, who has included it.
#include <type_traits>
#include <utility>

namespace event {

/// @brief A callable F tied to a receiver that a `std::shared_ptr` owns and that no slot owns,
/// watched through TWeak, its `std::weak_ptr`.
///
/// A callable slot that holds one (made by `MakeSlot`, a signal's one-line `Connect` or
/// `cConnections::Connect`) locks the receiver for each call, so that it cannot expire during
/// the call, and calls F with the arguments as usual. Once the receiver has expired, the slot is
/// not called: it unlinks itself from every endpoint the first time a call reaches it, and an
/// emission combines nothing for it. Make one with `event::Tracked`.
template <class TWeak, class F>
class cTracked {
 public:
  /// @brief Marks the type for the slots that lock the receiver around each call: the receiver's
  /// type.
  using tTrackedReceiver = typename TWeak::element_type;

  /// @brief Ties @p callable to @p receiver; use `event::Tracked` to make one.
  cTracked(TWeak receiver, F callable)
      : mi_Receiver(std::move(receiver)), mi_Callable(std::move(callable)) {}

  /// @brief Calls F with @p args; a slot calls it only while it holds the receiver locked.
  template <class... P>
  auto operator()(P&&... args) -> decltype(std::declval<F&>()(std::forward<P>(args)...)) {
    return mi_Callable(std::forward<P>(args)...);
  }

  /// @brief The receiver, owned for as long as the result lives; null once it has expired.
  auto Lock() const { return mi_Receiver.lock(); }

 private:
  TWeak mi_Receiver;
  F mi_Callable;
};

/// @brief Ties @p callable to @p receiver, a `std::weak_ptr`: `signal.Connect(event::Tracked(
/// weakView, [view = ...](int value) { ... }))`.
template <class TWeak, class F, class = decltype(std::declval<const TWeak&>().lock())>
cTracked<TWeak, std::decay_t<F>> Tracked(TWeak receiver, F&& callable) {
  return {std::move(receiver), std::forward<F>(callable)};
}

/// @brief Ties @p callable to the receiver that @p receiver, a `std::shared_ptr`, owns, through
/// a weak_ptr: the slot keeps no owner of it.
template <class TShared, class F, class TWeak = typename TShared::weak_type>
cTracked<TWeak, std::decay_t<F>> Tracked(const TShared& receiver, F&& callable) {
  return {TWeak(receiver), std::forward<F>(callable)};
}

}  // namespace event

#endif
