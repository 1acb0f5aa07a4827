// The sending endpoint: calls every linked slot in list order and folds their results.
#ifndef EVENT_SIGNAL_H
#define EVENT_SIGNAL_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "callable_slot.h"
#include "combiner.h"
#include "event_base.h"
#include "functor.h"
#include "group_order.h"
#include "self_callable.h"
#include "signal_walks.h"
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
  // The walks of an emission, in signal_walks.h, which read the list and the combiner here.
  using tWalks = detail::cSignalWalks<cSignal>;
  friend class detail::cCombining<R, cSignal>;
  friend tWalks;

 public:
  /// @brief Creates an unlinked signal named @p name (kept, not copied; null means "").
  explicit cSignal(const char* name) : tBase(1, name != nullptr ? name : "", DefaultBusyResult()) {}

  using tBase::Connect;

  /// @brief Links a new slot that holds @p callable (a lambda, a function object, a function
  /// pointer: anything but a pointer to an endpoint, which the other `Connect` links) and
  /// returns it: `auto link = changed.Connect([&](int value) { ... });`.
  ///
  /// The slot is built in the caller's variable and linked from its constructor, at the end or
  /// at the front of both lists. It is the link's handle and its scope: the link lasts until the
  /// slot is destroyed or unlinked (`link.DisconnectAll()`, `Disconnect(&link)`), and it can be
  /// blocked like any slot.
  template <class F, std::enable_if_t<!std::is_convertible_v<std::decay_t<F>, const tBase*> &&
                                          !detail::kIsReceiver<std::decay_t<F>>,
                                      int> = 0>
  [[nodiscard]] cCallableSlot<std::decay_t<F>, R, A1, A2, A3, A4, A5> Connect(
      F&& callable, const char* name = detail::kConnectionName, bool atEnd = true) {
    return {std::forward<F>(callable), name,
            [this, atEnd](tBase& slot) { this->tBase::Connect(&slot, atEnd); }};
  }

  /// @brief Links a new link to @p receiver, a `cReceiver` (receiver.h), made on this thread and
  /// queued, or in the mode named (`event::kBlocking`, `event::kAuto`), and returns it:
  /// `auto link = progress.Connect(receiver);`.
  template <class TReceiver, class... TMode,
            std::enable_if_t<detail::kIsReceiver<TReceiver>, int> = 0>
  [[nodiscard]] typename TReceiver::template tLinkFor<cSignal, TMode...> Connect(
      TReceiver& receiver, TMode... /*mode*/) {
    return {receiver, receiver.GetName(),
            [this](tBase& slot) { this->tBase::Connect(&slot, true); }};
  }

  /// @brief Links a new slot that holds @p callable and returns it, as the one-line `Connect`
  /// does; the callable takes the slot itself, as the family's `cSlot&`, before its leading
  /// arguments, so that it can unlink itself during its call, under the usual rules:
  /// `auto link = changed.ConnectExtended([](auto& self, int v) { self.DisconnectAll(); });`.
  template <class F>
  [[nodiscard]] cCallableSlot<detail::cWithSelf<std::decay_t<F>, cSlot<R, A1, A2, A3, A4, A5>>, R,
                              A1, A2, A3, A4, A5>
  ConnectExtended(F&& callable, const char* name = detail::kConnectionName, bool atEnd = true) {
    return Connect(
        detail::cWithSelf<std::decay_t<F>, cSlot<R, A1, A2, A3, A4, A5>>(std::forward<F>(callable)),
        name, atEnd);
  }

  /// @brief Links @p peer, as `Connect` does, in the ordered group @p group: an emission calls
  /// the slots linked at the front, then the grouped slots by ascending group number, each
  /// group in its own order (@p atEnd puts the slot at the end of its group, or at its front),
  /// then the slots linked at the end.
  ///
  /// A pair that is linked already keeps its place and group; a refused pair, and an allocation
  /// failure, change nothing. A slot linked in a group during an emission is not called by it.
  /// @return True when the two are linked on return.
  bool ConnectInGroup(tBase* peer, int group, bool atEnd = true) {
    const int pairing = this->Pairing(peer);
    if (pairing <= 0) {
      return pairing == 0;
    }
    if (!peer->Reserve(atEnd) || !this->Reserve(true) || !mi_Groups.Reserve()) {
      return false;
    }
    const std::size_t index = mi_Groups.Place(group, atEnd);
    peer->InsertPeer(this, atEnd);
    mi_Groups.Insert(index, group);
    this->InsertPeerAt(peer, this->mi_Front + index);
    this->mi_Ordered = true;
    if (this->mp_Frame != nullptr) {
      this->mp_Frame->Events |= tBase::kReordered;
    }
    return true;
  }

  /// @brief Links a new slot that holds @p callable in the group @p group, as `ConnectInGroup`
  /// does, and returns it, as the one-line `Connect` does.
  template <class F,
            std::enable_if_t<!std::is_convertible_v<std::decay_t<F>, const tBase*>, int> = 0>
  [[nodiscard]] cCallableSlot<std::decay_t<F>, R, A1, A2, A3, A4, A5> ConnectInGroup(
      F&& callable, int group, const char* name = detail::kConnectionName, bool atEnd = true) {
    return {std::forward<F>(callable), name,
            [this, group, atEnd](tBase& slot) { ConnectInGroup(&slot, group, atEnd); }};
  }

  /// @brief Unlinks every slot linked in @p group.
  /// @return How many it unlinked.
  std::size_t DisconnectGroup(int group) {
    this->CheckThread();
    std::size_t count = 0;
    // From the back: each unlinking erases the entry behind the next one looked at.
    for (std::size_t index = mi_Groups.Size(); index > 0; --index) {
      if (mi_Groups[index - 1].Group == group) {
        this->Disconnect(this->Peers[this->mi_Front + index - 1]);
        ++count;
      }
    }
    return count;
  }

  /// @brief Emits as `Invoke` does with @p args, the first of the family's arguments, but hands
  /// each slot's result to `collector(R result)` instead of the combiner, which is neither
  /// called nor changed; a collector that returns false ends the emission, one that returns
  /// void never does. A refused call (busy, blocked, too soon) calls the collector not at all.
  template <class TCollector, class... P, class TResult = R,
            std::enable_if_t<!std::is_void_v<TResult>, int> = 0>
  void Collect(TCollector&& collector, P&&... args) {
    static_assert(sizeof...(P) <= 5, "an emission passes at most five arguments");
    CollectWith(detail::tFirst<static_cast<int>(sizeof...(P)), A1, A2, A3, A4, A5>{}, collector,
                std::forward<P>(args)...);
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
  void PlaceErased(std::size_t place) override {
    if (place < mi_Groups.Size()) {
      mi_Groups.Erase(place);
      this->mi_Ordered = mi_Groups.Size() != 0;
    }
  }

  // True when the slot at @p place was linked before the emission that began at @p start of the
  // serials: always, unless it was linked in a group.
  bool IsOlder(std::size_t place, std::uint64_t start) const {
    const std::size_t index = place - this->mi_Front;  // wraps past the end for a front place
    return index >= mi_Groups.Size() || mi_Groups[index].Serial < start;
  }

  static detail::tStored<R> DefaultBusyResult() {
    // One only where an int is a value of R by plain conversion: a vector of one element, say,
    // would be a result that no slot gave.
    if constexpr (std::is_convertible_v<int, R>) {
      return R(1);
    } else {
      return {};
    }
  }

  static constexpr int kCount = detail::kArgumentCount<A1, A2, A3, A4, A5>;

  // The common emission passes the family's own arguments and takes the fast walks; every other
  // count of arguments shares one walk, which calls each slot's Invoke of that count.
  template <class... P>
  R Run(const P&... args) {
    if constexpr (static_cast<int>(sizeof...(P)) != kCount) {
      const auto call = [&args...](tBase& peer) -> R { return peer.Invoke(args...); };
      return RunOther(&CallThrough<decltype(call)>, &call);
    } else {
      return this->Gate([&](tFrame& frame) {
        if constexpr (std::is_void_v<R>) {
          return tWalks::template Emit<P...>(*this, frame, nullptr, args...);
        } else {
          if (this->mi_Line.Signal.Walks != nullptr) {
            using tWalk = typename tWalkOf<>::tType;
            return reinterpret_cast<tWalk>(this->mi_Line.Signal.Walks)(*this, frame, args...);
          }
          using tFold = typename tWalks::cFoldAsAtStart;
          return tWalks::template Emit<P...>(*this, frame, tFold{{this->Fold()}}, args...);
        }
      });
    }
  }

  template <class TCall>
  static R CallThrough(const void* call, tBase& peer) {
    return (*static_cast<const TCall*>(call))(peer);
  }

  EVENT_COLD R RunOther(R (*call)(const void*, tBase&), const void* context) {
    return this->Gate([&](tFrame& frame) {
      const auto callPeer = [call, context](tBase& peer) { return call(context, peer); };
      if constexpr (std::is_void_v<R>) {
        std::nullptr_t none = nullptr;
        return tWalks::EmitChecking(*this, frame, none, {}, Begin(frame), callPeer);
      } else {
        typename tWalks::cFoldByCombiner byCombiner{this};
        return tWalks::EmitChecking(*this, frame, byCombiner, Initial(), Begin(frame), callPeer);
      }
    });
  }

  // Starts the walk of an emission; every slot linked in a group from here on is newer than it.
  std::uint64_t Begin(tFrame& frame) const {
    frame.Next = 0;
    frame.End = this->Peers.Size();
    return mi_Groups.NextSerial();
  }

  template <class... Q, class TCollector, class... P>
  void CollectWith(detail::cTypes<Q...> /*family*/, TCollector& collector, P&&... args) {
    RunCollect<Q...>(collector, std::forward<P>(args)...);
  }

  template <class... Q, class TCollector>
  void RunCollect(TCollector& collector, const Q&... args) {
    this->Gate([&](tFrame& frame) {
      return tWalks::template Emit<Q...>(
          *this, frame,
          [&collector](R& /*running*/, R& result) {
            if constexpr (std::is_void_v<decltype(collector(std::move(result)))>) {
              collector(std::move(result));
              return true;
            } else {
              return static_cast<bool>(collector(std::move(result)));
            }
          },
          args...);
    });
  }

  // The combiner's call, in the bytes of the base that only a slot's call reads otherwise.
  detail::cCombinerLine& CombinerLine() { return this->mi_Line.Signal; }
  const detail::cCombinerLine& CombinerLine() const { return this->mi_Line.Signal; }

  // Tells a running emission that the combiner was replaced.
  void Recombined() {
    if (this->mp_Frame != nullptr) {
      this->mp_Frame->Events |= tBase::kRecombined;
    }
  }

  // The fast walks keep their place and the list in registers, and publish the place in the
  // frame before each call, where a change of the list moves it; after a call that left events
  // they read both again. The end they compare in the frame, where it is one operand of the
  // loop's test, so that the register goes to the list.
  struct cCursor {
    tBase* const* Peers;
    std::size_t Place;
  };
  cCursor Cursor(const tFrame& frame) const { return {this->Peers.Begin(), frame.Next}; }

  tBase* PeerAt(std::size_t place) const { return this->Peers[place]; }

  detail::tStored<R> Initial() const {
    if constexpr (std::is_void_v<R>) {
      return {};
    } else {
      return this->InitialResult;
    }
  }

  // Every peer is a slot: Connect links a signal only with a slot, and no other kind of
  // endpoint exists. A slot known not to replace Invoke, by its final class (sealed) or by its
  // table of virtual functions, is called without a virtual call and without a copy of the
  // arguments; one test of its gate word finds the common call, which the gate lets in and
  // which reaches a handler of all the family's arguments.
  template <class... P>
  EVENT_INLINE static R Call(tFrame& frame, tBase& peer, const P&... args) {
    using tSlot = cSlot<R, A1, A2, A3, A4, A5>;
    auto& slot = static_cast<tSlot&>(peer);
    const std::uint64_t word = slot.GateWord();
    // A class that is not final, the common case, is tested first.
    if (EVENT_LIKELY((word == tBase::OpenGateWord(false, kCount) &&
                      tSlot::TableOf(slot) == slot.mi_Line.Slot.SealedTable) ||
                     word == tBase::OpenGateWord(true, kCount))) {
      return slot.template DeliverOpen<P...>(frame, args...);
    }
    if (slot.mi_Sealed || tSlot::TableOf(slot) == slot.mi_Line.Slot.SealedTable) {
      return slot.template Deliver<P...>(args...);
    }
    return slot.Invoke(args...);
  }

  // The walks for a combiner named at compile time, for the family's own arguments; named only
  // in function bodies, where this class is complete.
  template <class TWalks = tWalks>
  using tWalkOf = typename TWalks::template cWalkOf<detail::tFirst<kCount, A1, A2, A3, A4, A5>>;

  template <auto F>
  static void (*WalksFor())() {
    return reinterpret_cast<void (*)()>(&tWalkOf<>::template WalkWith<F>);
  }

  detail::cGroupOrder mi_Groups;
};
#pragma GCC diagnostic pop

}  // namespace event

#endif
