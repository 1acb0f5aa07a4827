// The calls of a slot class whose callable takes the leading arguments of every Invoke that
// passes enough of them.
#ifndef EVENT_LEADING_ARGUMENTS_H
#define EVENT_LEADING_ARGUMENTS_H

#include <cstddef>
#include <utility>

#include "binding_tags.h"
#include "slot.h"
#include "traits.h"

namespace event::detail {

/// @brief The handler and the shorter calls of a slot class TSlot, derived from the slot of the
/// family R, A1..A5, whose callable takes the first K of the family's arguments.
///
/// TSlot has a member template `Run<P...>(const P&... args)`, P the first of the family's
/// argument types, at least K of them, which hands the callable the first K (`TakeFirst`). The
/// handler is `Run` of all the family's arguments, the ones that the common emission passes; an
/// `Invoke` of fewer, but at least K, reaches `Run` through the shorter calls.
template <class TSlot, int K, class R, class A1, class A2, class A3, class A4, class A5>
class cLeading {
  using tSlot = cSlot<R, A1, A2, A3, A4, A5>;
  static constexpr int kCount = kArgumentCount<A1, A2, A3, A4, A5>;
  template <int N>
  using tFirst = detail::tFirst<N, A1, A2, A3, A4, A5>;

  template <class TArgs>
  struct cRunner;
  template <class... P>
  struct cRunner<cTypes<P...>> {
    static constexpr R (TSlot::*kRun)(const P&...) = &TSlot::template Run<P...>;
    static R Shorter(tSlot& slot, const P&... args) {
      return static_cast<TSlot&>(slot).template Run<P...>(args...);
    }
  };

  template <class... P>
  static constexpr typename tSlot::template tShorterCall<P...> ShorterCall(cTypes<P...> /*first*/) {
    constexpr auto kTaken = static_cast<int>(sizeof...(P));
    if constexpr (kTaken >= K && kTaken < kCount) {
      return &cRunner<cTypes<P...>>::Shorter;
    } else {
      return nullptr;
    }
  }

 public:
  /// @brief The handler, named for `cSlot`'s `Method` constructor.
  static constexpr cMethod<cRunner<tFirst<kCount>>::kRun> kHandler{};

  /// @brief The shorter calls, for `cSlot::mp_Shorter`.
  static constexpr typename tSlot::cShorterCalls kShorter = {
      ShorterCall(tFirst<0>{}), ShorterCall(tFirst<1>{}), ShorterCall(tFirst<2>{}),
      ShorterCall(tFirst<3>{}), ShorterCall(tFirst<4>{})};
};

// The first arguments of a call, picked by hand rather than by std::get from a tuple, whose
// header would cost every unit that includes the library more than the slots' own headers. P
// are named, not deduced, so that a reference to a non-const value stays one.
template <class... P>
struct cPick {
  template <std::size_t I, class Q0, class... Q>
  EVENT_INLINE static decltype(auto) Nth(const Q0& first, const Q&... rest) {
    if constexpr (I == 0) {
      return first;
    } else {
      return Nth<I - 1, Q...>(rest...);
    }
  }

  template <std::size_t... I, class TCall>
  EVENT_INLINE static decltype(auto) Take(std::index_sequence<I...> /*taken*/, TCall& call,
                                          const P&... args) {
    return call(Nth<I, P...>(args...)...);
  }
};

/// @brief Calls @p call with the first K of @p args, each as it was received: P are named, not
/// deduced, so that a reference to a non-const value stays one.
template <int K, class... P, class TCall>
EVENT_INLINE decltype(auto) TakeFirst(TCall& call, const P&... args) {
  return cPick<P...>::Take(std::make_index_sequence<static_cast<std::size_t>(K)>{}, call, args...);
}

}  // namespace event::detail

#endif
