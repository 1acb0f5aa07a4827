// A slot that holds its handler, any callable, inside itself.
#ifndef EVENT_CALLABLE_SLOT_H
#define EVENT_CALLABLE_SLOT_H

#include <type_traits>
#include <utility>

#include "binding_tags.h"
#include "slot.h"
#include "traits.h"

namespace event {

// Endpoints are destroyed through their own classes, never through a base pointer, so the
// destructors are not virtual; -Wnon-virtual-dtor would flag every family.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/// @brief A slot whose handler is a callable of type F (a lambda with any captures, a function
/// object, a generic lambda) kept inside the slot: whatever its size, nothing is allocated.
///
/// The callable takes the longest prefix of the family's arguments that it can be called with;
/// only an `Invoke` with that many arguments calls it, any other answers R's zero value. Its
/// result must convert to R (in a family without a result it is discarded). Neither copyable nor
/// movable: make one in place, or with `MakeSlot`. Final, so that signals reach it without a
/// virtual call.
template <class F, class R, class A1, class A2, class A3, class A4, class A5>
class cCallableSlot final : public cSlot<R, A1, A2, A3, A4, A5> {
  using tTakes = detail::cTakes<F, A1, A2, A3, A4, A5>;
  static constexpr int kArity = tTakes::kArity;
  using tArgs = typename tTakes::tArgs;

  template <class TArgs>
  struct cResultOf;
  template <class... P>
  struct cResultOf<detail::cTypes<P...>> {
    using tType = std::invoke_result_t<F&, const P&...>;
  };
  // Asked only of a callable that takes some prefix, so that one that takes none gets one error.
  using tResult =
      typename std::conditional_t<(kArity >= 0), cResultOf<tArgs>, detail::cIdentity<void>>::tType;
  static constexpr bool kResultFits = kArity < 0 || detail::kResultFits<tResult, R>;

  // The member that runs the callable, made for the arguments it takes.
  template <class TArgs>
  struct cRunner;
  template <class... P>
  struct cRunner<detail::cTypes<P...>> {
    static constexpr R (cCallableSlot::*kRun)(const P&...) = &cCallableSlot::template Run<P...>;
  };

 public:
  /// @brief Keeps @p callable and takes @p name as the display name.
  cCallableSlot(F callable, const char* name)
      : cSlot<R, A1, A2, A3, A4, A5>(this, Method<cRunner<tArgs>::kRun>, name),
        mi_Callable(std::move(callable)) {
    // Here rather than in the class, so that the class stays usable and the sentence is the
    // only error.
    static_assert(kArity >= 0,
                  "the callable cannot be called with any prefix of the slot family's "
                  "arguments, not even with none");
    static_assert(kResultFits, "the callable's result does not convert to the slot's result type");
  }
  cCallableSlot(const cCallableSlot&) = delete;
  cCallableSlot& operator=(const cCallableSlot&) = delete;

  /// @brief Unlinks the slot before its callable is destroyed: whatever the callable's
  /// destruction does, a capture that emits a signal say, no signal reaches the callable then.
  ~cCallableSlot() { this->DisconnectAll(); }

 private:
  template <class... P>
  R Run(const P&... args) {
    if constexpr (kArity >= 0 && kResultFits) {
      if constexpr (std::is_void_v<R>) {
        mi_Callable(args...);
      } else {
        return static_cast<R>(mi_Callable(args...));
      }
    } else {
      return R();
    }
  }

  F mi_Callable;
};
#pragma GCC diagnostic pop

/// @brief Makes a slot of the family R, A1..A5 that holds @p callable: `auto log =
/// event::MakeSlot<void, int>([&](int value) { ... }, "Log");`.
template <class R, class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg, class A4 = cNoArg,
          class A5 = cNoArg, class F>
cCallableSlot<std::decay_t<F>, R, A1, A2, A3, A4, A5> MakeSlot(F&& callable, const char* name) {
  return cCallableSlot<std::decay_t<F>, R, A1, A2, A3, A4, A5>(std::forward<F>(callable), name);
}

}  // namespace event

#endif
