// The walks of a signal's emission over its list, and the rules by which they hand over.
#ifndef EVENT_SIGNAL_WALKS_H
#define EVENT_SIGNAL_WALKS_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "fwd.h"
#include "traits.h"

namespace event::detail {

template <class TSignal>
class cSignalWalks;

/// @brief The walks that an emission of a `cSignal<R, A1..A5>` runs over the signal's list.
///
/// Which walk runs when:
///
/// - `Invoke` of the family's own arguments passes the signal's gate and runs `Emit`, which
///   starts the fast walk: `EmitResults` in a family with a result, `EmitVoid` without. It folds
///   with the combiner as it stood at the start (`cFoldAsAtStart`), or, after
///   `SetCombiner(Function<F>)`, runs `WalkWith<F>`, the same walk with F inlined (`cFoldWith`).
/// - `Collect` runs the same fast walk with the collector as its fold.
/// - The fast walks keep their place and the list in registers, test the end in the frame, and
///   publish the place in the frame before each call. A call that leaves events in the frame hands
///   over by `Next`: the signal destroyed stops the walk (`kStop`); the slot just called withdrew,
///   so its result is passed (`kPass`); the list moved, so the walk reads it again and goes on
///   (`kCombine`); a slot was linked in a group (`kReordered`), or, for a walk with a baked fold,
///   the combiner was replaced (`kRecombined`), so `Resume` folds the pending result and hands the
///   rest to `EmitChecking` (`kResume`, `kResumePassed`). A baked fold becomes `cFoldByCombiner`
///   there, which asks the signal's combiner after every slot.
/// - `EmitChecking` passes every slot linked in a group after the walk began, and calls each
///   slot through its virtual `Invoke`. An `Invoke` of another count of arguments than the
///   family's own runs it from the start, through the signal's `RunOther`.
///
/// The signal's `Call` calls one slot of the fast walks: directly when its gate word and its
/// class allow, through its `Invoke` otherwise.
template <class R, class A1, class A2, class A3, class A4, class A5>
class cSignalWalks<cSignal<R, A1, A2, A3, A4, A5>> {
  using tSignal = cSignal<R, A1, A2, A3, A4, A5>;
  using tBase = cEventBase<R, A1, A2, A3, A4, A5>;
  using tFrame = typename tSignal::tFrame;
  static constexpr int kCount = kArgumentCount<A1, A2, A3, A4, A5>;

 public:
  // How a walk folds the slots' results. One that asks the combiner every time follows any
  // SetCombiner by itself; one that has a combiner named at compile time baked in hands the rest
  // of the walk to the first kind when the combiner is replaced during it, or when the walk goes
  // on checking when each slot was linked.
  struct cFoldByCombiner {
    tSignal* mp_Signal;
    bool operator()(R& result, R& peerResult) const {
      return mp_Signal->Combine(result, peerResult);
    }
  };
  // The combiner as it stood when the walk began, kept where the walk keeps its own state.
  struct cFoldAsAtStart : tSignal::cFold {
    static constexpr bool kBaked = true;
  };
  template <auto F>
  struct cFoldWith {
    static constexpr bool kBaked = true;
    bool operator()(R& result, R& peerResult) const { return F(&result, peerResult); }
  };

  // The frame's places follow every insertion and erasure made while the walk runs, and after a
  // call nothing of the signal is touched once the frame says it was destroyed. A slot linked
  // in a group meanwhile may land inside the walk: from the first such link on, the walk passes
  // every slot linked in a group after it began. A slot that withdrew during its own call has
  // no result to combine.
  template <class... P, class TCombine>
  EVENT_INLINE static R Emit(tSignal& signal, tFrame& frame, TCombine combine, const P&... args) {
    const std::uint64_t start = signal.Begin(frame);
    if constexpr (static_cast<int>(sizeof...(P)) != kCount) {
      const auto call = [&args...](tBase& peer) -> R { return peer.Invoke(args...); };
      return EmitChecking(signal, frame, combine, signal.Initial(), start, call);
    } else if constexpr (std::is_void_v<R>) {
      return EmitVoid<P...>(signal, frame, combine, start, args...);
    } else {
      return EmitResults<P...>(signal, frame, combine, start, args...);
    }
  }

  // The walk that passes every slot linked in a group at or after the serial @p start, which
  // were linked during the emission; @p call calls one slot.
  template <class TCombine, class TCall>
  static R EmitChecking(tSignal& signal, tFrame& frame, TCombine& combine, tStored<R> result,
                        std::uint64_t start, const TCall& call) {
    while (frame.Next < frame.End) {
      const std::size_t place = frame.Next++;
      if (!signal.IsOlder(place, start)) {
        continue;
      }
      tBase* const peer = signal.PeerAt(place);
      if constexpr (std::is_void_v<R>) {
        call(*peer);
        if (frame.Destroyed()) {
          return;
        }
        frame.Events = 0;
      } else {
        R peerResult = call(*peer);
        if (frame.Destroyed()) {
          return result;
        }
        const unsigned events = std::exchange(frame.Events, 0U);
        if ((events & tSignal::kWithdrawn) != 0 && frame.mp_Withdrawn == peer) {
          continue;
        }
        const bool goOn = combine(result, peerResult);
        if (frame.Destroyed() || !goOn) {
          return result;
        }
        frame.Events = 0;
      }
    }
    if constexpr (!std::is_void_v<R>) {
      return result;
    }
  }

  // The emission of the family's own arguments for the combiner F named at compile time, which
  // inlines into it; a SetCombiner from a slot during one applies from that slot's result on,
  // through the combiner's holder.
  template <class TArgs>
  struct cWalkOf;
  template <class... P>
  struct cWalkOf<cTypes<P...>> {
    using tType = R (*)(tSignal&, tFrame&, const P&...);

    template <auto F>
    static R WalkWith(tSignal& signal, tFrame& frame, const P&... args) {
      return Emit<P...>(signal, frame, cFoldWith<F>{}, args...);
    }
  };

 private:
  template <class TCombine, class = void>
  struct cIsBaked : std::false_type {};
  template <class TCombine>
  struct cIsBaked<TCombine, std::void_t<decltype(TCombine::kBaked)>> : std::true_type {};

  // What a walk does after a call that left events in the frame; a walk with a baked combiner
  // stops using it once the combiner was replaced.
  enum eNext : unsigned char { kCombine, kPass, kStop, kResume, kResumePassed };
  template <bool kBakedFold = false>
  static eNext Next(tFrame& frame, const tBase* called) {
    if (frame.Destroyed()) {
      return kStop;
    }
    const unsigned events = std::exchange(frame.Events, 0U);
    const bool passed = (events & tSignal::kWithdrawn) != 0 && frame.mp_Withdrawn == called;
    constexpr unsigned char kResumes =
        kBakedFold ? tSignal::kReordered | tSignal::kRecombined : tSignal::kReordered;
    if ((events & kResumes) != 0) {
      return passed ? kResumePassed : kResume;
    }
    return passed ? kPass : kCombine;
  }

  using tCursor = typename tSignal::cCursor;

  // Takes the events that a call left, and reads the cursor again when the walk goes on here.
  // The call may have destroyed the signal, which nothing may then call a member of.
  template <bool kBakedFold = false>
  static eNext Settle(const tSignal& signal, tFrame& frame, const tBase* called, tCursor& at) {
    const eNext next = Next<kBakedFold>(frame, called);
    if (next != kStop && next < kResume) {
      at = signal.Cursor(frame);
    }
    return next;
  }

  template <class... P, class TCombine>
  EVENT_INLINE static void EmitVoid(tSignal& signal, tFrame& frame, TCombine& combine,
                                    std::uint64_t start, const P&... args) {
    tCursor at = signal.Cursor(frame);
    while (at.Place < frame.End) {
      tBase& peer = *at.Peers[at.Place];
      frame.Next = ++at.Place;
      tSignal::template Call<P...>(frame, peer, args...);
      if (EVENT_UNLIKELY(frame.Events != 0)) {
        const eNext next = Settle(signal, frame, nullptr, at);
        if (next == kStop) {
          return;
        }
        if (next >= kResume) {
          const auto call = [&args...](tBase& slot) { slot.Invoke(args...); };
          return EmitChecking(signal, frame, combine, {}, start, call);
        }
      }
    }
  }

  template <class... P, class TCombine>
  EVENT_INLINE static R EmitResults(tSignal& signal, tFrame& frame, TCombine& combine,
                                    std::uint64_t start, const P&... args) {
    R result = signal.InitialResult;
    tCursor at = signal.Cursor(frame);
    while (at.Place < frame.End) {
      tBase* const peer = at.Peers[at.Place];
      frame.Next = ++at.Place;
      R peerResult = tSignal::template Call<P...>(frame, *peer, args...);
      if (EVENT_UNLIKELY(frame.Events != 0)) {
        const eNext next = Settle<cIsBaked<TCombine>::value>(signal, frame, peer, at);
        if (next == kStop) {
          return result;
        }
        if (next >= kResume) {
          // A copy, so that the result's address, which only this cold path needs, does not
          // keep the result out of a register.
          tStored<R> pending = std::move(peerResult);
          return Resume<P...>(signal, frame, combine, result, next == kResume ? &pending : nullptr,
                              start, args...);
        }
        if (next == kPass) {
          continue;
        }
      }
      // SetCombiner may run in a slot, so the combiner is looked up after every slot.
      const bool goOn = combine(result, peerResult);
      const eNext after = EVENT_UNLIKELY(frame.Events != 0)
                              ? Settle<cIsBaked<TCombine>::value>(signal, frame, nullptr, at)
                              : kCombine;
      if (EVENT_UNLIKELY(after == kStop || !goOn)) {
        return result;
      }
      if (after >= kResume) {
        return Resume<P...>(signal, frame, combine, result, nullptr, start, args...);
      }
    }
    return result;
  }

  // The rest of a walk once a slot was linked in a group during it: folds the pending result,
  // if any, and goes on checking when each slot was linked.
  template <class... P, class TCombine>
  EVENT_COLD static R Resume(tSignal& signal, tFrame& frame, TCombine& combine, tStored<R> result,
                             tStored<R>* pending, std::uint64_t start, const P&... args) {
    if constexpr (cIsBaked<TCombine>::value) {
      cFoldByCombiner byCombiner{&signal};
      return Resume<P...>(signal, frame, byCombiner, std::move(result), pending, start, args...);
    }
    if (pending != nullptr) {
      const bool goOn = combine(result, *pending);
      if (frame.Destroyed() || !goOn) {
        return result;
      }
      frame.Events = 0;
    }
    const auto call = [&args...](tBase& peer) -> R { return peer.Invoke(args...); };
    return EmitChecking(signal, frame, combine, std::move(result), start, call);
  }
};

}  // namespace event::detail

#endif
