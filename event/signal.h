// The sending endpoint: calls every linked slot in list order and folds their results.
#ifndef EVENT_SIGNAL_H
#define EVENT_SIGNAL_H

#include <type_traits>

#include "event_base.h"
#include "functor.h"
#include "slot.h"

namespace event {

// Endpoints are destroyed through their own classes, never through a base pointer, so the
// destructors are not virtual; -Wnon-virtual-dtor would flag every family.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/// @brief A signal: an emission calls every linked slot in list order with the same arguments
/// and folds their results through the combiner, which may also end the emission early.
///
/// The combiner is called after each slot with a pointer to the running result, which starts at
/// the initial result, and that slot's result; it answers true to go on. Until `SetCombiner` is
/// called the signal combines with `DefaultCombiner`. A signal is always valid, busy result 1.
///
/// The list may change during an emission: a slot destroyed meanwhile is not called after its
/// destruction, every slot still linked is called at most once, a slot connected meanwhile is not
/// called by this emission, and a signal destroyed by one of its slots ends the emission, which
/// then returns the running result as it stands. Neither copyable nor movable; destroying it
/// unlinks it from every slot.
template <class R, class A1, class A2, class A3, class A4, class A5>
class cSignal : public cEventBase<R, A1, A2, A3, A4, A5> {
  using tBase = cEventBase<R, A1, A2, A3, A4, A5>;
  using tFrame = typename tBase::cCallFrame;
  // Every peer of a signal is a slot: Connect links only a signal with a slot, and the base
  // admits no kind of endpoint besides these two. Calling through the slot's own class reaches
  // its final Invoke without a virtual call, so the slot's gate and handler inline here.
  using tSlot = cSlot<R, A1, A2, A3, A4, A5>;

 public:
  /// @brief The holder type of a combiner.
  using tCombiner = cFunctor<bool, R*, R>;

  /// @brief Creates an unlinked signal named @p name (kept, not copied; null means "").
  explicit cSignal(const char* name) : tBase(1, name != nullptr ? name : "", DefaultBusyResult()) {
    Combiner = cMemberFunctor<cSignal, bool, R*, R>(this, &cSignal::DefaultCombiner);
    mi_Combine = Combiner.Resolve(2);
  }

  /// @brief Replaces the combiner as a whole and sets the value every emission starts from.
  /// @param combiner Needs a two-argument binding; without one an emission stops after the first
  /// slot.
  void SetCombiner(tCombiner combiner, R initialResult) {
    Combiner = combiner;
    mi_Combine = Combiner.Resolve(2);
    mi_DefaultCombining = false;
    InitialResult = initialResult;
  }

  /// @brief The combiner a signal starts with: stores R's zero value and goes on.
  bool DefaultCombiner(R* result, R /*peerResult*/) {
    *result = R();
    return true;
  }

  /// @brief Emits with five arguments.
  R Invoke(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) override {
    return this->Gate([&](tFrame& frame) {
      return Emit(
          frame, [&](tBase& peer) { return static_cast<tSlot&>(peer).Invoke(a1, a2, a3, a4, a5); });
    });
  }
  /// @brief Emits with four arguments.
  R Invoke(A1 a1, A2 a2, A3 a3, A4 a4) override {
    return this->Gate([&](tFrame& frame) {
      return Emit(frame,
                  [&](tBase& peer) { return static_cast<tSlot&>(peer).Invoke(a1, a2, a3, a4); });
    });
  }
  /// @brief Emits with three arguments.
  R Invoke(A1 a1, A2 a2, A3 a3) override {
    return this->Gate([&](tFrame& frame) {
      return Emit(frame, [&](tBase& peer) { return static_cast<tSlot&>(peer).Invoke(a1, a2, a3); });
    });
  }
  /// @brief Emits with two arguments.
  R Invoke(A1 a1, A2 a2) override {
    return this->Gate([&](tFrame& frame) {
      return Emit(frame, [&](tBase& peer) { return static_cast<tSlot&>(peer).Invoke(a1, a2); });
    });
  }
  /// @brief Emits with one argument.
  R Invoke(A1 a1) override {
    return this->Gate([&](tFrame& frame) {
      return Emit(frame, [&](tBase& peer) { return static_cast<tSlot&>(peer).Invoke(a1); });
    });
  }
  /// @brief Emits without arguments.
  R Invoke() override {
    return this->Gate([&](tFrame& frame) {
      return Emit(frame, [&](tBase& peer) { return static_cast<tSlot&>(peer).Invoke(); });
    });
  }

  /// @brief The current combiner.
  const tCombiner& GetCombiner() const { return Combiner; }
  /// @brief The value every emission starts from.
  R GetInitialResult() const { return InitialResult; }

 private:
  static R DefaultBusyResult() {
    if constexpr (std::is_constructible_v<R, int>) {
      return R(1);
    } else {
      return R();
    }
  }

  // The frame's places follow every insertion and erasure made while the walk runs, and after a
  // call nothing of this signal is touched once the frame says it was destroyed.
  template <class TCall>
  R Emit(tFrame& frame, TCall call) {
    R result = InitialResult;
    frame.End = this->Peers.Size();
    while (frame.Next < frame.End) {
      tBase& peer = *this->Peers[frame.Next++];
      const R peerResult = call(peer);
      if (frame.Destroyed) {
        return result;
      }
      // The default combiner's effect is known, so it is applied without a call. SetCombiner
      // may run in a slot, so the test is made after every slot.
      if (mi_DefaultCombining) {
        result = R();
        continue;
      }
      const bool goOn = tCombiner::template Call<R*, R>(mi_Combine, &result, peerResult);
      if (frame.Destroyed || !goOn) {
        return result;
      }
    }
    return result;
  }

  tCombiner Combiner;
  R InitialResult{};
  // What Combiner's two-argument call reaches; renewed whenever Combiner changes.
  typename tCombiner::cResolved mi_Combine;
  bool mi_DefaultCombining = true;
};
#pragma GCC diagnostic pop

}  // namespace event

#endif
