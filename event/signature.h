// Families spelled as function types: tSignal<int(const std::string&)> is cSignal<int, const
// std::string&>, as the signal libraries that take a signature spell it.
#ifndef EVENT_SIGNATURE_H
#define EVENT_SIGNATURE_H

#include "fwd.h"

namespace event {

namespace detail {

template <class TSignature>
struct cSignature {
  static_assert(sizeof(TSignature) == 0,
                "a family's signature is a function type R(A...) with at most five arguments");
};
template <class R, class... A>
struct cSignature<R(A...)> {
  static_assert(sizeof...(A) <= 5, "a family has at most five arguments");
  using tSignal = cSignal<R, A...>;
  using tSlot = cSlot<R, A...>;
};

/// The callable slot of the family R, A1..A5, or of the signature R when it is a function type.
template <class R, class A1, class A2, class A3, class A4, class A5>
struct cCallableOf {
  template <class F>
  using tType = cCallableSlot<F, R, A1, A2, A3, A4, A5>;
};
template <class R, class... A>
struct cCallableOf<R(A...), cNoArg, cNoArg, cNoArg, cNoArg, cNoArg> {
  template <class F>
  using tType = cCallableSlot<F, R, A...>;
};

/// The class TClass<F, A1..A5> of a callable F and the arguments A1..A5 or, when A1 is a
/// signature void(A...) without a result, of its arguments.
template <template <class, class, class, class, class, class> class TClass, class A1 = cNoArg,
          class A2 = cNoArg, class A3 = cNoArg, class A4 = cNoArg, class A5 = cNoArg>
struct cArgumentsOf {
  template <class F>
  using tType = TClass<F, A1, A2, A3, A4, A5>;
};
template <template <class, class, class, class, class, class> class TClass, class... A>
struct cArgumentsOf<TClass, void(A...), cNoArg, cNoArg, cNoArg, cNoArg>
    : cArgumentsOf<TClass, A...> {
  static_assert(sizeof...(A) <= 5, "a family has at most five arguments");
};

/// The callable slot, holding an F, of the family of an endpoint (a signal of a class derived
/// from one too); only named in unevaluated contexts.
template <class F, class R, class A1, class A2, class A3, class A4, class A5>
cCallableSlot<F, R, A1, A2, A3, A4, A5>* CallableFor(const cEventBase<R, A1, A2, A3, A4, A5>*);

}  // namespace detail

/// @brief The signal of the family spelled as a function type: `tSignal<void(int)>` is
/// `cSignal<void, int>`.
template <class TSignature>
using tSignal = typename detail::cSignature<TSignature>::tSignal;

/// @brief The slot of the family spelled as a function type: `tSlot<int(int, int)>` is
/// `cSlot<int, int, int>`.
template <class TSignature>
using tSlot = typename detail::cSignature<TSignature>::tSlot;

}  // namespace event

#endif
