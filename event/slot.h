// The receiving endpoint: runs one bound handler through its call gate.
#ifndef EVENT_SLOT_H
#define EVENT_SLOT_H

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "binding_tags.h"
#include "direct_call.h"
#include "event_base.h"
#include "functor.h"
#include "traits.h"

namespace event {

// Endpoints are destroyed through their own classes, never through a base pointer, so the
// destructors are not virtual; -Wnon-virtual-dtor would flag every family.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/// @brief A slot: calls its handler, a member function bound to an object or a free function,
/// when invoked.
///
/// The handler may take any 0 to 5 of the family's first arguments, each as the argument's type,
/// as a const reference to it or by value; an `Invoke` of another arity passes the call gate and
/// returns R's zero value without calling it. A slot whose object or function is null is named
/// "Uninitialized-Slot", is not valid and cannot be connected; a valid slot given a null name is
/// named "", as a signal is. Neither copyable nor movable;
/// destroying it unlinks it from every signal.
///
/// Aligned to a cache line, so that an emission reads one line of each slot it calls, wherever
/// the slot lives.
template <class R, class A1, class A2, class A3, class A4, class A5>
class alignas(detail::kCacheLine) cSlot : public cEventBase<R, A1, A2, A3, A4, A5> {
  using tBase = cEventBase<R, A1, A2, A3, A4, A5>;
  using tFrame = typename tBase::cCallFrame;

 public:
  /// @brief The holder type of the handler.
  using tHandler = cFunctor<R, A1, A2, A3, A4, A5>;

  /// @brief Binds @p member on @p object as the handler and takes @p name as the display name.
  /// @param name Kept, not copied; used only when the handler is bound.
  template <class T, class TResult, class... P>
  cSlot(typename detail::cIdentity<T>::tType* object, TResult (T::*member)(P...), const char* name)
      : tBase(0, kUninitializedName, {}),
        Handler(this->mi_Line.Slot.Direct, this->mi_Arity, object, member) {
    Bind(name);
    this->mi_Sealed = IsSealed(object) && this->mi_Arity == kCount;
  }

  /// @brief Binds the const @p member on @p object as the handler, as above.
  template <class T, class TResult, class... P>
  cSlot(typename detail::cIdentity<T>::tType* object, TResult (T::*member)(P...) const,
        const char* name)
      : tBase(0, kUninitializedName, {}),
        Handler(this->mi_Line.Slot.Direct, this->mi_Arity, object, member) {
    Bind(name);
    this->mi_Sealed = IsSealed(object) && this->mi_Arity == kCount;
  }

  /// @brief Binds the member function M, named at compile time, on @p object: the call reaches
  /// it through one trampoline, into which it may inline.
  template <auto M>
  cSlot(typename detail::cMemberTraits<decltype(M)>::tClass* object, cMethod<M> method,
        const char* name)
      : tBase(0, kUninitializedName, {}),
        Handler(this->mi_Line.Slot.Direct, this->mi_Arity, object, method) {
    Bind(name);
    this->mi_Sealed = IsSealed(object) && this->mi_Arity == kCount;
  }

  /// @brief Binds the free @p function as the handler.
  template <class TResult, class... P>
  cSlot(TResult (*function)(P...), const char* name)
      : tBase(0, kUninitializedName, {}),
        Handler(this->mi_Line.Slot.Direct, this->mi_Arity, function) {
    Bind(name);
  }

  /// @brief Binds the free function F, named at compile time, as the handler.
  template <auto F>
  cSlot(cFunction<F> function, const char* name)
      : tBase(0, kUninitializedName, {}),
        Handler(this->mi_Line.Slot.Direct, this->mi_Arity, function) {
    Bind(name);
  }

  /// @brief True when the handler holds a binding, whatever its arity.
  bool IsValid() override { return mi_Bound; }

  /// @brief Runs the handler with five arguments.
  R Invoke(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) override {
    return Deliver<A1, A2, A3, A4, A5>(a1, a2, a3, a4, a5);
  }
  /// @brief Runs the handler with four arguments.
  R Invoke(A1 a1, A2 a2, A3 a3, A4 a4) override { return Deliver<A1, A2, A3, A4>(a1, a2, a3, a4); }
  /// @brief Runs the handler with three arguments.
  R Invoke(A1 a1, A2 a2, A3 a3) override { return Deliver<A1, A2, A3>(a1, a2, a3); }
  /// @brief Runs the handler with two arguments.
  R Invoke(A1 a1, A2 a2) override { return Deliver<A1, A2>(a1, a2); }
  /// @brief Runs the handler with one argument.
  R Invoke(A1 a1) override { return Deliver<A1>(a1); }
  /// @brief Runs the handler without arguments.
  R Invoke() override { return Deliver<>(); }

  /// @brief The holder of the handler.
  const tHandler& GetHandler() const { return Handler; }

  /// @brief A shorter call: runs the handler for an `Invoke` with the arguments of the types P,
  /// the first of the family's, fewer than the handler's arity.
  template <class... P>
  using tShorterCall = R (*)(cSlot&, const P&...);

  /// @brief The shorter calls of a slot class whose handler also takes fewer arguments than its
  /// arity, one for each count below five; null where that count calls nothing.
  struct cShorterCalls {
    tShorterCall<> Call0 = nullptr;                ///< For an `Invoke` without arguments.
    tShorterCall<A1> Call1 = nullptr;              ///< For an `Invoke` of one argument.
    tShorterCall<A1, A2> Call2 = nullptr;          ///< For an `Invoke` of two arguments.
    tShorterCall<A1, A2, A3> Call3 = nullptr;      ///< For an `Invoke` of three arguments.
    tShorterCall<A1, A2, A3, A4> Call4 = nullptr;  ///< For an `Invoke` of four arguments.

    /// @brief The call for as many arguments as P has.
    template <class... P>
    constexpr tShorterCall<P...> Pick() const {
      constexpr std::size_t kTaken = sizeof...(P);
      if constexpr (kTaken == 0) {
        return Call0;
      } else if constexpr (kTaken == 1) {
        return Call1;
      } else if constexpr (kTaken == 2) {
        return Call2;
      } else if constexpr (kTaken == 3) {
        return Call3;
      } else {
        return Call4;
      }
    }
  };

 protected:
  /// @brief Set by a slot class that takes leading arguments, before it is linked: what an
  /// `Invoke` of fewer arguments than the handler's arity calls. Null for every other slot.
  const cShorterCalls* mp_Shorter = nullptr;

 private:
  friend class cSignal<R, A1, A2, A3, A4, A5>;

  static constexpr const char* kUninitializedName = "Uninitialized-Slot";

  // What every Invoke does, with the arguments by reference: a signal calls it directly on a
  // sealed slot, which then gets no copy of its own.
  template <class... P>
  EVENT_INLINE R Deliver(const P&... args) {
    if constexpr (static_cast<int>(sizeof...(P)) > kCount) {
      return PassGate();
    } else {
      return this->template Gate<tBase::kSlotDestroyed>(
          [&](tFrame&) { return CallHandler<P...>(args...); });
    }
  }

  // What a signal's walk calls on a slot that does not replace Invoke, whose gate word it found
  // open and of the arity of all the family's arguments. The slot runs in the walk's frame,
  // which the walk tests after every call anyway.
  template <class... P>
  EVENT_INLINE R DeliverOpen(tFrame& walk, const P&... args) {
    this->CheckThread();
    const typename tBase::template cBusyScope<tBase::kSlotDestroyed, true> scope(*this, walk);
    return detail::CallDirect<R, P...>(this->mi_Line.Slot.Direct, args...);
  }

  // Every Invoke past the family's own arguments: placeholders reach no handler, so the call
  // only passes the gate, as every call does.
  EVENT_COLD R PassGate() {
    return this->template Gate<tBase::kSlotDestroyed>([](tFrame&) { return R(); });
  }

  static constexpr int kCount = detail::kArgumentCount<A1, A2, A3, A4, A5>;

  // True when the slot is bound to a member of its own class T, T is final and replaces none of
  // the Invoke operations: then Invoke is known to be Deliver, and a signal may skip the
  // virtual call. Any doubt, a handler on another object say, answers false. Only a handler of
  // all the family's arguments is sealed too, so that a signal's call skips the arity test.
  template <class T>
  bool IsSealed(T* object) const {
    if constexpr (std::is_final_v<T> && std::is_convertible_v<T*, cSlot*> &&
                  cKeepsInvoke<T>::value) {
      return static_cast<const cSlot*>(object) == this;
    } else {
      return false;
    }
  }

  // The table of virtual functions that @p slot has now. Tables never change, so one whose Invoke
  // are cSlot's, as the one a slot has in cSlot's own constructor, always has them: a slot that
  // has that table, a cSlot itself or a subclass still in cSlot's own construction or
  // destruction, is known not to replace Invoke, and a subclass that does gets a table of its
  // own once its constructor begins.
  static const void* TableOf(const cSlot& slot) {
    const void* table = nullptr;
    std::memcpy(&table, static_cast<const void*>(&slot), sizeof(table));
    return table;
  }

  template <class... P>
  struct cOwner {
    template <class C>
    static C* Of(R (C::*)(P...));
  };
  template <class T, class = void>
  struct cKeepsInvoke : std::false_type {};
  template <class T>
  struct cKeepsInvoke<
      T, std::enable_if_t<(
             std::is_same_v<decltype(cOwner<>::Of(&T::Invoke)), cSlot*> &&
             std::is_same_v<decltype(cOwner<A1>::Of(&T::Invoke)), cSlot*> &&
             std::is_same_v<decltype(cOwner<A1, A2>::Of(&T::Invoke)), cSlot*> &&
             std::is_same_v<decltype(cOwner<A1, A2, A3>::Of(&T::Invoke)), cSlot*> &&
             std::is_same_v<decltype(cOwner<A1, A2, A3, A4>::Of(&T::Invoke)), cSlot*> &&
             std::is_same_v<decltype(cOwner<A1, A2, A3, A4, A5>::Of(&T::Invoke)), cSlot*>)>>
      : std::true_type {};

  void Bind(const char* name) {
    this->mi_Line.Slot.SealedTable = TableOf(*this);
    mi_Bound = Handler.IsBound();
    if (mi_Bound) {
      this->Name = name != nullptr ? name : "";
    }
  }

  // The handler never changes after construction and holds one binding of one arity, so every
  // other arity finds nothing, and that one always finds the same. A slot without a binding has
  // no arity.
  template <class... P>
  EVENT_INLINE R CallHandler(const P&... args) {
    if (EVENT_UNLIKELY(this->mi_Arity != static_cast<signed char>(sizeof...(P)))) {
      return CallShorter<P...>(args...);
    }
    return detail::CallDirect<R, P...>(this->mi_Line.Slot.Direct, args...);
  }

  // An Invoke of fewer arguments than the handler's arity: R's zero value, unless the slot class
  // takes leading arguments and has a call for this many.
  template <class... P>
  EVENT_COLD R CallShorter(const P&... args) {
    if constexpr (sizeof...(P) < 5) {
      if (mp_Shorter != nullptr) {
        const tShorterCall<P...> call = mp_Shorter->template Pick<P...>();
        if (call != nullptr) {
          return call(*this, args...);
        }
      }
    }
    return R();
  }

  // The handler, bound where it lives: building a binding object and copying it in would cost
  // several times the binding itself. What a call reaches it writes, resolved once, into the
  // endpoint's first cache line; a function named at compile time is reached through a
  // trampoline made for it.
  class cBoundHandler final : public tHandler {
    template <int N>
    using tFamilyFirst = detail::tFirst<N, A1, A2, A3, A4, A5>;
    using tDirect = detail::cDirectCall;

   public:
    template <class TObject, class TMember>
    cBoundHandler(tDirect& direct, signed char& arity, TObject* object, TMember member) {
      using tTraits = detail::cMemberTraits<TMember>;
      using tParams = typename tTraits::tParams;
      if constexpr (Fits<typename tTraits::tResult, tParams>()) {
        BindMember<typename tTraits::tClass>(direct, arity, object, member,
                                             tFamilyFirst<detail::kCount<tParams>>{});
      }
    }

    template <class TObject, auto M>
    cBoundHandler(tDirect& direct, signed char& arity, TObject* object, cMethod<M> /*method*/)
        : cBoundHandler(direct, arity, object, M) {
      using tTraits = detail::cMemberTraits<decltype(M)>;
      using tParams = typename tTraits::tParams;
      if constexpr (kFits<typename tTraits::tResult, tParams>) {
        if (direct.Function != nullptr) {
          UseMethod<M, typename tTraits::tClass>(direct, tFamilyFirst<detail::kCount<tParams>>{});
        }
      }
    }

    template <class TResult, class... P>
    cBoundHandler(tDirect& direct, signed char& arity, TResult (*function)(P...)) {
      if constexpr (Fits<TResult, detail::cTypes<P...>>()) {
        BindFunction(direct, arity, function, tFamilyFirst<static_cast<int>(sizeof...(P))>{});
      }
    }

    template <auto F>
    cBoundHandler(tDirect& direct, signed char& arity, cFunction<F> /*function*/)
        : cBoundHandler(direct, arity, F) {
      using tTraits = detail::cFunctionTraits<decltype(F)>;
      using tParams = typename tTraits::tParams;
      if constexpr (kFits<typename tTraits::tResult, tParams>) {
        if (direct.Function != nullptr) {
          UseFunction<F>(direct, tFamilyFirst<detail::kCount<tParams>>{});
        }
      }
    }

   private:
    template <class TResult, class TParams>
    static constexpr bool kFits = detail::HandlerFits<TResult, TParams, R, A1, A2, A3, A4, A5>();

    // One readable error for a handler that does not fit, before any deeper one: the binding
    // code is not instantiated then.
    template <class TResult, class TParams>
    static constexpr bool Fits() {
      constexpr bool resultFits = detail::kResultFits<TResult, R>;
      constexpr bool prefix = detail::kIsPrefix<TParams, A1, A2, A3, A4, A5>;
      static_assert(resultFits, "the handler's result does not convert to the slot's result type");
      static_assert(!resultFits || prefix,
                    "the handler's parameters are not a prefix of the slot family's arguments "
                    "(each taken as the argument's type, as a const reference to it or by "
                    "value)");
      return resultFits && prefix;
    }

    // P are the family's own argument types of the handler's arity: the trampolines take them.
    template <class TClass, class TObject, class TMember, class... P>
    void BindMember(tDirect& direct, signed char& arity, TObject* object, TMember member,
                    detail::cTypes<P...> /*family*/) {
      this->template BindObjectMember<TClass, P...>(object, member);
      Publish<sizeof(TMember), P...>(direct, arity);
    }

    template <class TFunction, class... P>
    void BindFunction(tDirect& direct, signed char& arity, TFunction function,
                      detail::cTypes<P...> /*family*/) {
      if constexpr (std::is_same_v<TFunction, R (*)(P...)>) {
        this->BindFree(function);
      } else {
        this->template BindFreeThrough<TFunction, P...>(function);
      }
      Publish<sizeof(TFunction), P...>(direct, arity);
    }

    // Writes the binding, as a call of its arity resolves it, where the endpoint's calls read it.
    template <std::size_t kSize, class... P>
    void Publish(tDirect& direct, signed char& arity) const {
      const auto resolved = this->template Resolve<P...>();
      direct = detail::MakeDirectCall<kSize, R, P...>(resolved.Function, resolved.Object,
                                                      resolved.Pointer);
      arity = direct.Function != nullptr ? static_cast<signed char>(sizeof...(P)) : -1;
    }

    template <auto M, class TClass, class... P>
    static void UseMethod(tDirect& direct, detail::cTypes<P...> /*family*/) {
      direct.Function =
          reinterpret_cast<void (*)()>(&tHandler::template CallMethod<M, TClass, P...>);
    }

    template <auto F, class... P>
    static void UseFunction(tDirect& direct, detail::cTypes<P...> /*family*/) {
      direct.Function = reinterpret_cast<void (*)()>(&tHandler::template CallFunction<F, P...>);
    }
  };

  cBoundHandler Handler;
  bool mi_Bound = false;  // Handler.IsBound(), which Connect asks of both ends of every link
};
#pragma GCC diagnostic pop

}  // namespace event

#endif
