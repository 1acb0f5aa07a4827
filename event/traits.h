// Compile-time helpers of the library: what a family's result is stored as, and which handlers
// fit a family's arguments.
#ifndef EVENT_TRAITS_H
#define EVENT_TRAITS_H

#include <type_traits>

#include "fwd.h"

// The call gate and a slot's call are small but sit below several template layers; compilers
// that give up inlining them there leave a call per slot in every emission.
// What only a misuse runs stays out of line, so that checking costs the callers no code, and so
// do the loops that every unit would otherwise compile into each of its endpoints' destructors.
// The walk's common path, a sealed slot called without events, is laid out straight.
#if defined(__GNUC__) || defined(__clang__)
#define EVENT_INLINE inline __attribute__((always_inline))
#define EVENT_NOINLINE __attribute__((noinline))
#define EVENT_COLD __attribute__((noinline, cold))
#define EVENT_LIKELY(condition) __builtin_expect(static_cast<bool>(condition), 1)
#define EVENT_UNLIKELY(condition) __builtin_expect(static_cast<bool>(condition), 0)
#elif defined(_MSC_VER)
#define EVENT_INLINE __forceinline
#define EVENT_NOINLINE __declspec(noinline)
#define EVENT_COLD __declspec(noinline)
#define EVENT_LIKELY(condition) (condition)
#define EVENT_UNLIKELY(condition) (condition)
#else
#define EVENT_INLINE inline
#define EVENT_NOINLINE
#define EVENT_COLD
#define EVENT_LIKELY(condition) (condition)
#define EVENT_UNLIKELY(condition) (condition)
#endif

namespace event::detail {

template <class T>
struct cIdentity {
  using tType = T;
};

/// What an endpoint keeps for a substitute result: R itself, or nothing for a family without one.
struct cNoResult {};
template <class R>
using tStored = std::conditional_t<std::is_void_v<R>, cNoResult, R>;

template <class... T>
struct cTypes {};

/// The value type of a family argument A: A without its reference and its const.
template <class A>
using tValue = std::remove_cv_t<std::remove_reference_t<A>>;

/// True when a handler's parameter P receives a family argument A: as A itself, as a reference
/// to a const value of it, which the slot binds to what it received, or as a copy of the value.
/// A family argument that is a reference to a non-const value is thus seen by a handler that
/// takes it so, and changes made there reach the caller and the later slots.
template <class P, class A>
inline constexpr bool kReceives =
    std::is_same_v<P, A> || std::is_same_v<P, const tValue<A>&> || std::is_same_v<P, tValue<A>>;

template <class TParams, class TArgs>
struct cIsPrefix : std::false_type {};
template <class... A>
struct cIsPrefix<cTypes<>, cTypes<A...>> : std::true_type {};
template <class P, class... Ps, class A, class... As>
struct cIsPrefix<cTypes<P, Ps...>, cTypes<A, As...>>
    : std::bool_constant<kReceives<P, A> && cIsPrefix<cTypes<Ps...>, cTypes<As...>>::value> {};

/// True when the parameters P... take the first sizeof...(P) of the family's arguments A...
template <class TParams, class... A>
inline constexpr bool kIsPrefix = cIsPrefix<TParams, cTypes<A...>>::value;

/// True when a handler's result TResult can be a family's result R (anything, for no result).
template <class TResult, class R>
inline constexpr bool kResultFits = std::is_void_v<R> || std::is_convertible_v<TResult, R>;

/// True when a handler of the result TResult and the parameters TParams fits the family R, A...
template <class TResult, class TParams, class R, class... A>
constexpr bool HandlerFits() {
  constexpr bool resultFits = kResultFits<TResult, R>;
  return resultFits && kIsPrefix<TParams, A...>;
}

/// The number of leading arguments of a family that are real, not the cNoArg placeholder.
template <class... A>
inline constexpr int kArgumentCount = 0;
template <class A, class... As>
inline constexpr int kArgumentCount<A, As...> =
    std::is_same_v<A, cNoArg> ? 0 : 1 + kArgumentCount<As...>;

/// True when F can be called with the arguments A..., as const lvalues: as a callable slot calls
/// its callable.
template <class F, class TArgs>
struct cAccepts;
template <class F, class... A>
struct cAccepts<F, cTypes<A...>> : std::is_invocable<F&, const A&...> {};

/// True when F can be called with copies of the arguments A..., of their decayed types, as
/// rvalues: as a queued slot's delivery calls its callable.
template <class F, class TArgs>
struct cAcceptsCopies;
template <class F, class... A>
struct cAcceptsCopies<F, cTypes<A...>> : std::is_invocable<F&, std::decay_t<A>&&...> {};

/// The first N of a family's five argument types.
template <int N, class A1, class A2, class A3, class A4, class A5>
struct cFirst {
  using tType = cTypes<A1, A2, A3, A4, A5>;
};
template <class A1, class A2, class A3, class A4, class A5>
struct cFirst<0, A1, A2, A3, A4, A5> {
  using tType = cTypes<>;
};
template <class A1, class A2, class A3, class A4, class A5>
struct cFirst<1, A1, A2, A3, A4, A5> {
  using tType = cTypes<A1>;
};
template <class A1, class A2, class A3, class A4, class A5>
struct cFirst<2, A1, A2, A3, A4, A5> {
  using tType = cTypes<A1, A2>;
};
template <class A1, class A2, class A3, class A4, class A5>
struct cFirst<3, A1, A2, A3, A4, A5> {
  using tType = cTypes<A1, A2, A3>;
};
template <class A1, class A2, class A3, class A4, class A5>
struct cFirst<4, A1, A2, A3, A4, A5> {
  using tType = cTypes<A1, A2, A3, A4>;
};
template <int N, class A1, class A2, class A3, class A4, class A5>
using tFirst = typename cFirst<N, A1, A2, A3, A4, A5>::tType;

/// The longest prefix, of at most N, of the arguments A1..A5 that F can be called with, in the
/// way TAccepts tells; -1 when F takes none of them.
template <template <class, class> class TAccepts, class F, int N, class A1, class A2, class A3,
          class A4, class A5>
constexpr int LongestAccepted() {
  if constexpr (N < 0) {
    return -1;
  } else if constexpr (TAccepts<F, tFirst<N, A1, A2, A3, A4, A5>>::value) {
    return N;
  } else {
    return LongestAccepted<TAccepts, F, N - 1, A1, A2, A3, A4, A5>();
  }
}

/// What a callable of type F takes of a family's arguments, called in the way TAccepts tells:
/// the longest prefix it accepts (-1: none), and those argument types (none when it accepts
/// none).
template <class F, class A1, class A2, class A3, class A4, class A5,
          template <class, class> class TAccepts = cAccepts>
struct cTakes {
  static constexpr int kArity =
      LongestAccepted<TAccepts, F, kArgumentCount<A1, A2, A3, A4, A5>, A1, A2, A3, A4, A5>();
  using tArgs = tFirst<(kArity < 0 ? 0 : kArity), A1, A2, A3, A4, A5>;
};

/// The parts of a member function pointer type: its class, result and parameters.
template <class TMember>
struct cMemberTraits;
template <class T, class TResult, class... P>
struct cMemberTraits<TResult (T::*)(P...)> {
  using tClass = T;
  using tResult = TResult;
  using tParams = cTypes<P...>;
};
template <class T, class TResult, class... P>
struct cMemberTraits<TResult (T::*)(P...) const> : cMemberTraits<TResult (T::*)(P...)> {};
template <class T, class TResult, class... P>
struct cMemberTraits<TResult (T::*)(P...) noexcept> : cMemberTraits<TResult (T::*)(P...)> {};
template <class T, class TResult, class... P>
struct cMemberTraits<TResult (T::*)(P...) const noexcept> : cMemberTraits<TResult (T::*)(P...)> {};

/// The parts of a free function pointer type.
template <class TFunction>
struct cFunctionTraits;
template <class TResult, class... P>
struct cFunctionTraits<TResult (*)(P...)> {
  using tResult = TResult;
  using tParams = cTypes<P...>;
};
template <class TResult, class... P>
struct cFunctionTraits<TResult (*)(P...) noexcept> : cFunctionTraits<TResult (*)(P...)> {};

template <class TTypes>
inline constexpr int kCount = 0;
template <class... T>
inline constexpr int kCount<cTypes<T...>> = static_cast<int>(sizeof...(T));

}  // namespace event::detail

#endif
