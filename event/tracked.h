// A callable that runs only while a receiver owned by a shared_ptr lives.
#ifndef EVENT_TRACKED_H
#define EVENT_TRACKED_H

#include <memory>
#include <type_traits>
#include <utility>

namespace event {

/// @brief A callable F tied to a receiver that a `std::shared_ptr` owns and that no slot owns.
///
/// A callable slot that holds one (made by `MakeSlot`, a signal's one-line `Connect` or
/// `cConnections::Connect`) locks the receiver for each call, so that it cannot expire during
/// the call, and calls F with the arguments as usual. Once the receiver has expired, the slot is
/// not called: it unlinks itself from every endpoint the first time a call reaches it, and an
/// emission combines nothing for it. Make one with `event::Tracked`.
template <class T, class F>
class cTracked {
 public:
  /// @brief Marks the type for the slots that lock the receiver around each call.
  using tTrackedReceiver = T;

  /// @brief Ties @p callable to @p receiver; use `event::Tracked` to make one.
  cTracked(std::weak_ptr<T> receiver, F callable)
      : mi_Receiver(std::move(receiver)), mi_Callable(std::move(callable)) {}

  /// @brief Calls F with @p args; a slot calls it only while it holds the receiver locked.
  template <class... P>
  auto operator()(P&&... args) -> decltype(std::declval<F&>()(std::forward<P>(args)...)) {
    return mi_Callable(std::forward<P>(args)...);
  }

  /// @brief The receiver, owned for as long as the result lives; null once it has expired.
  std::shared_ptr<T> Lock() const { return mi_Receiver.lock(); }

 private:
  std::weak_ptr<T> mi_Receiver;
  F mi_Callable;
};

/// @brief Ties @p callable to @p receiver: `signal.Connect(event::Tracked(weakView, [view = ...]
/// (int value) { ... }))`.
template <class T, class F>
cTracked<T, std::decay_t<F>> Tracked(std::weak_ptr<T> receiver, F&& callable) {
  return {std::move(receiver), std::forward<F>(callable)};
}

/// @brief Ties @p callable to the receiver @p receiver owns, through a weak_ptr: the slot keeps
/// no owner of it.
template <class T, class F>
cTracked<T, std::decay_t<F>> Tracked(const std::shared_ptr<T>& receiver, F&& callable) {
  return {std::weak_ptr<T>(receiver), std::forward<F>(callable)};
}

}  // namespace event

#endif
