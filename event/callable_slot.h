// A slot that holds its handler, any callable, inside itself.
#ifndef EVENT_CALLABLE_SLOT_H
#define EVENT_CALLABLE_SLOT_H

#include <type_traits>
#include <utility>

#include "binding_tags.h"
#include "leading_arguments.h"
#include "signature.h"
#include "slot.h"
#include "traits.h"

namespace event {

namespace detail {
/// The name of a link made in one line without a name of its own.
inline constexpr const char* kConnectionName = "Connection";

/// True for a callable that ties itself to a receiver (`cTracked`): the slot locks the receiver
/// around each call.
template <class F, class = void>
inline constexpr bool kIsTracked = false;
template <class F>
inline constexpr bool kIsTracked<F, std::void_t<typename F::tTrackedReceiver>> = true;

/// True for a receiver on a queue's thread (`cReceiver`), which `Connect` links through a link.
template <class T, class = void>
inline constexpr bool kIsReceiver = false;
template <class T>
inline constexpr bool kIsReceiver<T, std::void_t<typename T::tReceiverTag>> = true;

/// True for a callable that takes its own slot first (`cWithSelf`): the slot attaches itself.
template <class F, class = void>
inline constexpr bool kTakesSelf = false;
template <class F>
inline constexpr bool kTakesSelf<F, std::void_t<typename F::tSelfSlot>> = true;
}  // namespace detail

// Endpoints are destroyed through their own classes, never through a base pointer, so the
// destructors are not virtual; -Wnon-virtual-dtor would flag every family.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/// @brief A slot whose handler is a callable of type F (a lambda with any captures, a function
/// object, a generic lambda) kept inside the slot: whatever its size, nothing is allocated.
///
/// The callable takes the longest prefix of the family's arguments that it can be called with,
/// its leading arguments: every `Invoke` that passes at least that many calls it with the first
/// ones, as a slot of a shorter signature is called in Qt, and any other answers R's zero value.
/// Its result must convert to R (in a family without a result it is discarded). Neither copyable
/// nor movable: make one in place, with `MakeSlot`, or with a signal's one-line `Connect`. Final,
/// so that signals reach it without a virtual call.
template <class F, class R, class A1, class A2, class A3, class A4, class A5>
class cCallableSlot final : public cSlot<R, A1, A2, A3, A4, A5> {
  using tBase = cSlot<R, A1, A2, A3, A4, A5>;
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

  // The handler takes all the family's arguments and hands the callable its leading ones.
  using tLeading = detail::cLeading<cCallableSlot, kArity, R, A1, A2, A3, A4, A5>;
  friend tLeading;

 public:
  /// @brief Keeps @p callable and takes @p name as the display name.
  cCallableSlot(F callable, const char* name)
      : tBase(this, tLeading::kHandler, name), mi_Callable(std::move(callable)) {
    // Here rather than in the class, so that the class stays usable and the sentence is the
    // only error.
    static_assert(kArity >= 0,
                  "the callable cannot be called with any prefix of the slot family's "
                  "arguments, not even with none");
    static_assert(kResultFits, "the callable's result does not convert to the slot's result type");
    this->mp_Shorter = &tLeading::kShorter;
    if constexpr (detail::kTakesSelf<F>) {
      mi_Callable.Attach(*this);
    }
  }

  /// @brief Keeps @p callable, as above, and calls @p link with the slot, which links it from
  /// here, where it is built: the form that a signal's one-line `Connect` returns.
  template <class TLink, std::enable_if_t<std::is_invocable_v<TLink&, cCallableSlot&>, int> = 0>
  cCallableSlot(F callable, const char* name, TLink link)
      : cCallableSlot(std::move(callable), name) {
    link(*this);
  }
  cCallableSlot(const cCallableSlot&) = delete;
  cCallableSlot& operator=(const cCallableSlot&) = delete;

  /// @brief Unlinks the slot before its callable is destroyed: whatever the callable's
  /// destruction does, a capture that emits a signal say, no signal reaches the callable then.
  ~cCallableSlot() { this->DisconnectAll(); }

  /// @brief Blocks or unblocks every call that begins from now on, as every endpoint does.
  void SetBlocked(bool blocked) & { tBase::SetBlocked(blocked); }
  /// @brief Refused on a temporary: `signal.Connect(f).SetBlocked(true);` would block a link
  /// that ends with the statement.
  template <class TSlot = cCallableSlot>
  void SetBlocked(bool /*blocked*/) && {
    static_assert(sizeof(TSlot) == 0,
                  "a link made in one line ends with the statement: keep the slot in a variable "
                  "and block the variable");
  }

 private:
  // P are the first of the family's arguments, at least as many as the callable takes.
  template <class... P>
  R Run(const P&... args) {
    if constexpr (kArity < 0 || !kResultFits) {
      return R();
    } else {
      if constexpr (detail::kIsTracked<F>) {
        const auto receiver = mi_Callable.Lock();
        if (!receiver) {
          this->Withdraw();
          return R();
        }
        return Take<P...>(args...);
      } else {
        return Take<P...>(args...);
      }
    }
  }

  template <class... P>
  EVENT_INLINE R Take(const P&... args) {
    if constexpr (std::is_void_v<R>) {
      detail::TakeFirst<kArity, P...>(mi_Callable, args...);
    } else {
      return static_cast<R>(detail::TakeFirst<kArity, P...>(mi_Callable, args...));
    }
  }

  F mi_Callable;
};
#pragma GCC diagnostic pop

/// @brief Makes a slot that holds @p callable, of the family R, A1..A5 or of the signature R:
/// `auto log = event::MakeSlot<void, int>([&](int value) { ... }, "Log");` or, the same,
/// `event::MakeSlot<void(int)>(...)`.
template <class R, class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg, class A4 = cNoArg,
          class A5 = cNoArg, class F>
typename detail::cCallableOf<R, A1, A2, A3, A4, A5>::template tType<std::decay_t<F>> MakeSlot(
    F&& callable, const char* name) {
  using tSlot =
      typename detail::cCallableOf<R, A1, A2, A3, A4, A5>::template tType<std::decay_t<F>>;
  return tSlot(std::forward<F>(callable), name);
}

}  // namespace event

#endif
