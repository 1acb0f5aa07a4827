// A mailbox that carries calls from any thread to the one thread that drains it.
#ifndef EVENT_QUEUE_MAILBOX_H
#define EVENT_QUEUE_MAILBOX_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "misuse.h"
#include "queue_cancel.h"
#include "queue_cell.h"
#include "thread_id.h"
#include "thread_owner.h"
#include "traits.h"

namespace event {

/// @brief A mailbox of deliveries: any thread posts, the owner thread drains.
///
/// A delivery is a callable and a copy of its arguments, posted on behalf of a sender (a queued
/// slot) and run later by `Drain` on the owner's thread, in post order. The storage of
/// `capacity` cells is allocated once, in the constructor; a post that finds every cell taken
/// takes a cell of the overflow instead, which allocates them on the heap a block at a time, so
/// a post never waits for the draining thread and never drops a delivery. No user code runs under
/// the queue's locks: arguments are copied, called and destroyed outside them, so a destructor or a
/// callable may post again. A queue is neither copyable nor movable, and it does not own its
/// senders or their callables; senders register for as long as they may post, and destroying the
/// queue before they are gone calls the misuse handler, in every build.
///
/// Posting threads spread over a few lanes, each with its own lock, pending list and free
/// cells, so that they seldom meet (queue_lanes.h); one shared counter numbers the posts, and
/// `Drain` merges the lanes by number into a batch that it runs without a lock (queue_drain.h),
/// from under which `Cancel` claims a sender's deliveries (queue_cancel.h).
class cQueue : private detail::cQueueCancel {
 public:
  /// @brief Bytes of arguments that one cell holds.
  static constexpr std::size_t kCellBytes = detail::kQueueCellBytes;

  /// @brief Makes an empty queue with @p capacity cells, owned by the calling thread.
  explicit cQueue(std::size_t capacity) : cQueueCancel(capacity) {}
  cQueue(const cQueue&) = delete;
  cQueue& operator=(const cQueue&) = delete;

  /// @brief Drops every pending delivery uncalled; calls the misuse handler first when senders
  /// still refer to the queue.
  ~cQueue() {
    if (mi_Senders != 0) {
      detail::ReportMisuse("event: queue destroyed while queued slots still refer to it");
    }
  }

  /// @brief Runs, on the calling thread, every delivery that was pending when it was called, in
  /// post order; deliveries posted meanwhile wait for the next call.
  ///
  /// A delivery whose callable throws is gone, its arguments destroyed; the exception leaves
  /// `Drain` and the deliveries after it stay pending. A `Drain` called from inside a delivery
  /// runs nothing.
  /// @return How many deliveries ran.
  std::size_t Drain() {
    CheckOwner();
    return RunPending();
  }

  /// @brief Blocks until a delivery is pending or @p milliseconds have passed.
  /// @return True when a delivery is pending.
  bool Wait(std::uint32_t milliseconds) {
    CheckOwner();
    return WaitForPost(milliseconds);
  }

  /// @brief Number of deliveries posted and neither run, running nor cancelled.
  std::size_t GetPending() const { return CountPending(); }
  /// @brief Number of cells allocated by the constructor.
  std::size_t GetCapacity() const { return mi_Capacity; }
  /// @brief Number of posts since construction that found every cell taken.
  std::size_t GetOverflowCount() const { return CountOverflows(); }

  /// @brief Makes the calling thread the owner, the one that may drain and wait.
  void AdoptThread() {
#if EVENT_THREAD_CHECKS
    mi_Owner.Adopt();
#endif
    mi_Thread = detail::CurrentThread();
  }

  /// @brief True when called on the owner's thread, the one whose `Drain` runs the deliveries.
  bool IsOwnerThread() const { return mi_Thread == detail::CurrentThread(); }

  /// @brief Installs @p wakeup, called with @p context on the posting thread by the first post
  /// since the last `Drain` began (or since construction), so that an event loop sleeps until
  /// there is work; null switches it off.
  ///
  /// A post may run the previous wakeup while this call replaces it: keep its context valid until
  /// the posting threads are done.
  void SetWakeup(void (*wakeup)(void* context), void* context) { InstallWakeup(wakeup, context); }

  /// @brief Registers a sender that may post from now on; the queue must outlive it.
  void AddSender() { ++mi_Senders; }
  /// @brief Withdraws a sender registered with `AddSender`.
  void RemoveSender() { --mi_Senders; }

  /// @brief Posts a call of @p target with copies of @p args, as their decayed types, on behalf
  /// of @p sender; any thread may post.
  ///
  /// `Drain` calls `target` with the copies as rvalues and then destroys them. The target must
  /// live until the delivery has run or its sender's deliveries are cancelled.
  template <class TTarget, class... TArgs>
  void Post(const void* sender, TTarget& target, TArgs&&... args) {
    Deliver<false>(nullptr, sender, target, std::forward<TArgs>(args)...);
  }

  /// @brief Posts a call of @p callable, with no arguments, from any thread: `Drain` runs it on
  /// the owner's thread, in post order with every other delivery.
  ///
  /// The callable is moved into a cell, so that it allocates nothing while a cell is free; one
  /// whose captures do not fit in `kCellBytes` bytes, or that takes arguments, does not compile.
  template <class F>
  void Post(F&& callable) {
    if constexpr (detail::IsPostable<std::decay_t<F>>()) {
      Deliver<false>(nullptr, &detail::kPostedCall, detail::kPostedCall, std::forward<F>(callable));
    }
  }

  /// @brief Posts as `Post` does while @p open, read under the lane's lock, is true, and
  /// otherwise destroys the copies at once: a sender that clears it and then cancels its
  /// deliveries leaves none behind, whatever its posting threads do meanwhile.
  template <class TTarget, class... TArgs>
  void PostWhile(const std::atomic<bool>& open, const void* sender, TTarget& target,
                 TArgs&&... args) {
    Deliver<true>(&open, sender, target, std::forward<TArgs>(args)...);
  }

  /// @brief Drops every pending delivery of @p sender: their arguments are destroyed and their
  /// targets never called.
  ///
  /// If one of its deliveries is running on the draining thread, returns only after it has,
  /// unless called from that very thread.
  void Cancel(const void* sender) { Drop(sender); }

 private:
  // `Post`, and `PostWhile` when kGated.
  template <bool kGated, class TTarget, class... TArgs>
  void Deliver(const std::atomic<bool>* open, const void* sender, TTarget& target,
               TArgs&&... args) {
    using tArguments = std::tuple<std::decay_t<TArgs>...>;
    static_assert(sizeof(tArguments) <= kCellBytes,
                  "arguments of a queued slot must fit in cQueue::kCellBytes bytes");
    static_assert(alignof(tArguments) <= alignof(std::max_align_t),
                  "arguments of a queued slot must not need more than std::max_align_t alignment");
    constexpr bool trivial =
        (std::is_trivially_constructible_v<std::decay_t<TArgs>, TArgs&&> && ...) &&
        std::is_trivially_destructible_v<tArguments>;
    const auto fill = [&](detail::cQueueCell& cell) {
      ::new (static_cast<void*>(cell.Arguments)) tArguments(std::forward<TArgs>(args)...);
      cell.mp_Sender = sender;
      cell.mp_Target = const_cast<void*>(static_cast<const void*>(&target));
      cell.mp_Run = &detail::RunDelivery<TTarget, tArguments>;
    };
    const auto laneIndex = static_cast<unsigned char>(detail::ThreadLane() % kLanes);
    detail::cQueueLane& lane = mi_Lanes[laneIndex];
    std::unique_lock lock(lane.Mutex);
    detail::cQueueCell* cell = detail::TakeFree(lane);
    if (cell == nullptr && !OthersMayHaveFree(lane)) {
      cell = detail::TakeFromBlock(lane);
    }
    if (cell != nullptr) {
      // Copies that run no user code are made under the lock: one lock per post.
      if constexpr (trivial) {
        fill(*cell);
        Publish<kGated>(open, lane, laneIndex, cell, lock);
        return;
      }
    }
    lock.unlock();
    if (cell == nullptr) {
      cell = TakeFromOtherLanes();
    }
    if (cell == nullptr) {
      cell = TakeOverflowCell(lane);
    }
    cCellHold hold(*this, cell);
    fill(*cell);
    lock.lock();
    Publish<kGated>(open, lane, laneIndex, hold.Release(), lock);
  }

  // Gives a cell back if copying the arguments into it throws.
  class cCellHold {
   public:
    cCellHold(cQueue& queue, detail::cQueueCell* cell) : mi_Queue(queue), mp_Cell(cell) {}
    cCellHold(const cCellHold&) = delete;
    cCellHold& operator=(const cCellHold&) = delete;
    ~cCellHold() {
      if (mp_Cell != nullptr) {
        mi_Queue.Free(mp_Cell);
      }
    }
    detail::cQueueCell* Release() { return std::exchange(mp_Cell, nullptr); }

   private:
    cQueue& mi_Queue;
    detail::cQueueCell* mp_Cell;
  };

  void CheckOwner() const {
#if EVENT_THREAD_CHECKS
    mi_Owner.Check("event: queue used on a thread that does not own it");
#endif
  }

  // Appends a filled cell to @p lane and wakes the drain, or, kGated, destroys its copies and
  // gives it back when @p open is false; unlocks @p lock.
  template <bool kGated>
  EVENT_INLINE void Publish(const std::atomic<bool>* open, detail::cQueueLane& lane,
                            unsigned char laneIndex, detail::cQueueCell* cell,
                            std::unique_lock<std::mutex>& lock) {
    if constexpr (kGated) {
      if (!*open) {
        Refuse(cell, lock);
        return;
      }
    }
    Append(lane, laneIndex, cell, lock);
    WakeWaiter();
  }

  // Destroys the copies in a cell that a closed sender posted and gives it back.
  EVENT_NOINLINE void Refuse(detail::cQueueCell* cell, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    const cCellHold hold(*this, cell);
    cell->mp_Run(cell->mp_Target, cell->Arguments, false);
  }

  std::atomic<std::size_t> mi_Senders{0};
  std::atomic<detail::tThreadId> mi_Thread{detail::CurrentThread()};
#if EVENT_THREAD_CHECKS
  cThreadOwner mi_Owner;
#endif
};

}  // namespace event

#endif
