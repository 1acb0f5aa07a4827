// A callable that takes its own slot before the leading arguments, so that a handler can unlink
// or block itself.
#ifndef EVENT_SELF_CALLABLE_H
#define EVENT_SELF_CALLABLE_H

#include <utility>

namespace event::detail {

/// @brief Holds a callable F that a callable slot calls with the slot itself, as a TSelf&, and
/// then the leading arguments: `[](auto& self, int value) { self.DisconnectAll(); }`.
template <class F, class TSelf>
class cWithSelf {
 public:
  /// @brief Marks the type for the callable slot, which attaches itself once it is built.
  using tSelfSlot = TSelf;

  /// @brief Keeps @p callable; the slot that holds it attaches itself.
  explicit cWithSelf(F callable) : mi_Callable(std::move(callable)) {}

  /// @brief Calls F with the slot and @p args.
  template <class... P>
  auto operator()(P&&... args)
      -> decltype(std::declval<F&>()(std::declval<TSelf&>(), std::forward<P>(args)...)) {
    return mi_Callable(*mp_Self, std::forward<P>(args)...);
  }

  /// @brief Called by the slot that holds this callable, which never moves.
  void Attach(TSelf& self) { mp_Self = &self; }

 private:
  F mi_Callable;
  TSelf* mp_Self = nullptr;
};

}  // namespace event::detail

#endif
