// The sending endpoint: calls every linked slot in list order and folds their results.
#ifndef EVENT_SIGNAL_H
#define EVENT_SIGNAL_H

#include <type_traits>

#include "callable_slot.h"
#include "combiner.h"
#include "event_base.h"
#include "functor.h"
#include "slot.h"

namespace event {

// Endpoints are destroyed through their own classes, never through a base pointer, so the
// destructors are not virtual; -Wnon-virtual-dtor would flag every family.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/// @brief A signal: an emission calls every linked slot in list order with the same arguments
/// and, in a family with a result, folds their results through the combiner, which may also end
/// the emission early.
///
/// Until `SetCombiner` is called the signal combines with `DefaultCombiner`. A family without a
/// result (R void) has no combiner: every linked slot runs. A signal is always valid; its busy
/// result is 1 where an int converts to R, and R's zero value otherwise.
///
/// The list may change during an emission: a slot destroyed or disconnected meanwhile is not
/// called after that, every slot still linked is called at most once, a slot connected meanwhile
/// is not called by this emission, and a signal destroyed by one of its slots ends the emission,
/// which then returns the running result as it stands. Neither copyable nor movable; destroying
/// it unlinks it from every slot.
template <class R, class A1, class A2, class A3, class A4, class A5>
class cSignal : public cEventBase<R, A1, A2, A3, A4, A5>,
                public detail::cCombining<R, cSignal<R, A1, A2, A3, A4, A5>> {
  using tBase = cEventBase<R, A1, A2, A3, A4, A5>;
  using tFrame = typename tBase::cCallFrame;
  friend class detail::cCombining<R, cSignal>;

 public:
  /// @brief Creates an unlinked signal named @p name (kept, not copied; null means "").
  explicit cSignal(const char* name) : tBase(1, name != nullptr ? name : "", DefaultBusyResult()) {
    if constexpr (!std::is_void_v<R>) {
      this->Combiner = cMemberFunctor<cSignal, bool, R*, R>(this, &cSignal::DefaultCombiner);
      this->mi_Combine = this->Combiner.template Resolve<R*, R>();
    }
  }

  using tBase::Connect;

  /// @brief Links a new slot that holds @p callable (a lambda, a function object, a function
  /// pointer: anything but a pointer to an endpoint, which the other `Connect` links) and
  /// returns it: `auto link = changed.Connect([&](int value) { ... });`.
  ///
  /// The slot is built in the caller's variable and linked from its constructor, at the end or
  /// at the front of both lists. It is the link's handle and its scope: the link lasts until the
  /// slot is destroyed or unlinked (`link.DisconnectAll()`, `Disconnect(&link)`), and it can be
  /// blocked like any slot.
  template <class F,
            std::enable_if_t<!std::is_convertible_v<std::decay_t<F>, const tBase*>, int> = 0>
  [[nodiscard]] cCallableSlot<std::decay_t<F>, R, A1, A2, A3, A4, A5> Connect(
      F&& callable, const char* name = detail::kConnectionName, bool atEnd = true) {
    return {std::forward<F>(callable), name, *this, atEnd};
  }

  /// @brief Emits with five arguments.
  R Invoke(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) override {
    return Run<A1, A2, A3, A4, A5>(a1, a2, a3, a4, a5);
  }
  /// @brief Emits with four arguments.
  R Invoke(A1 a1, A2 a2, A3 a3, A4 a4) override { return Run<A1, A2, A3, A4>(a1, a2, a3, a4); }
  /// @brief Emits with three arguments.
  R Invoke(A1 a1, A2 a2, A3 a3) override { return Run<A1, A2, A3>(a1, a2, a3); }
  /// @brief Emits with two arguments.
  R Invoke(A1 a1, A2 a2) override { return Run<A1, A2>(a1, a2); }
  /// @brief Emits with one argument.
  R Invoke(A1 a1) override { return Run<A1>(a1); }
  /// @brief Emits without arguments.
  R Invoke() override { return Run<>(); }

 private:
  static detail::tStored<R> DefaultBusyResult() {
    // One only where an int is a value of R by plain conversion: a vector of one element, say,
    // would be a result that no slot gave.
    if constexpr (std::is_convertible_v<int, R>) {
      return R(1);
    } else {
      return {};
    }
  }

  template <class... P>
  R Run(const P&... args) {
    return this->Gate([&](tFrame& frame) {
      if constexpr (std::is_void_v<R>) {
        return Emit<P...>(frame, nullptr, args...);
      } else {
        if (this->mp_Walks != nullptr) {
          return Pick<P...>(*static_cast<const cWalks*>(this->mp_Walks))(*this, frame, args...);
        }
        return Emit<P...>(
            frame, [this](R& result, R& peerResult) { return this->Combine(result, peerResult); },
            args...);
      }
    });
  }

  // The frame's places follow every insertion and erasure made while the walk runs, and after a
  // call nothing of this signal is touched once the frame says it was destroyed.
  template <class... P, class TCombine>
  EVENT_INLINE R Emit(tFrame& frame, TCombine combine, const P&... args) {
    frame.End = this->Peers.Size();
    if constexpr (std::is_void_v<R>) {
      while (frame.Next < frame.End && !frame.Destroyed) {
        Call<P...>(*this->Peers[frame.Next++], args...);
      }
    } else {
      R result = this->InitialResult;
      while (frame.Next < frame.End) {
        R peerResult = Call<P...>(*this->Peers[frame.Next++], args...);
        if (frame.Destroyed) {
          return result;
        }
        // SetCombiner may run in a slot, so the combiner is looked up after every slot.
        const bool goOn = combine(result, peerResult);
        if (frame.Destroyed || !goOn) {
          return result;
        }
      }
      return result;
    }
  }

  // Every peer is a slot: Connect links a signal only with a slot, and no other kind of
  // endpoint exists. A sealed slot is known not to replace Invoke, so it is called without a
  // virtual call and without a copy of the arguments. Arities past the family's own arguments
  // always take the virtual call, which keeps every unit from compiling a slot's gate into them.
  template <class... P>
  static R Call(tBase& peer, const P&... args) {
    auto& slot = static_cast<cSlot<R, A1, A2, A3, A4, A5>&>(peer);
    if constexpr (static_cast<int>(sizeof...(P)) > detail::kArgumentCount<A1, A2, A3, A4, A5>) {
      return slot.Invoke(args...);
    } else {
      return slot.mi_Sealed ? slot.template Deliver<P...>(args...) : slot.Invoke(args...);
    }
  }

  // The emissions of every arity for the combiner F named at compile time, which inlines into
  // them; a SetCombiner from a slot during one of them applies from that slot's result on.
  template <class... P>
  using tWalk = R (*)(cSignal&, tFrame&, const P&...);
  struct cWalks {
    tWalk<> Walk0;
    tWalk<A1> Walk1;
    tWalk<A1, A2> Walk2;
    tWalk<A1, A2, A3> Walk3;
    tWalk<A1, A2, A3, A4> Walk4;
    tWalk<A1, A2, A3, A4, A5> Walk5;
  };

  template <auto F, class... P>
  static R WalkWith(cSignal& signal, tFrame& frame, const P&... args) {
    const void* const walks = signal.mp_Walks;
    return signal.template Emit<P...>(
        frame,
        [&signal, walks](R& result, R& peerResult) {
          return signal.mp_Walks == walks ? F(&result, peerResult)
                                          : signal.Combine(result, peerResult);
        },
        args...);
  }

  template <auto F>
  static const void* WalksFor() {
    static constexpr cWalks kWalks = {&WalkWith<F>,
                                      &WalkWith<F, A1>,
                                      &WalkWith<F, A1, A2>,
                                      &WalkWith<F, A1, A2, A3>,
                                      &WalkWith<F, A1, A2, A3, A4>,
                                      &WalkWith<F, A1, A2, A3, A4, A5>};
    return &kWalks;
  }

  template <class... P>
  static tWalk<P...> Pick(const cWalks& walks) {
    constexpr std::size_t kArity = sizeof...(P);
    if constexpr (kArity == 0) {
      return walks.Walk0;
    } else if constexpr (kArity == 1) {
      return walks.Walk1;
    } else if constexpr (kArity == 2) {
      return walks.Walk2;
    } else if constexpr (kArity == 3) {
      return walks.Walk3;
    } else if constexpr (kArity == 4) {
      return walks.Walk4;
    } else {
      return walks.Walk5;
    }
  }
};
#pragma GCC diagnostic pop

}  // namespace event

#endif
