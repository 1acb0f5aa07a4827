// A mailbox that carries calls from any thread to the one thread that drains it.
#ifndef EVENT_QUEUE_H
#define EVENT_QUEUE_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "misuse.h"
#include "thread_owner.h"

namespace event {

/// @brief A mailbox of deliveries: any thread posts, the owner thread drains.
///
/// A delivery is a callable and a copy of its arguments, posted on behalf of a sender (a queued
/// slot) and run later by `Drain` on the owner's thread, in post order. The storage of
/// `capacity` cells is allocated once, in the constructor; a post that finds every cell taken
/// goes to a heap overflow list instead, so a post never waits for the draining thread and
/// never drops a delivery. No user code runs under the queue's lock: arguments are copied,
/// called and destroyed outside it, so a destructor or a callable may post again. A queue is
/// neither copyable nor movable, and it does not own its senders or their callables; senders
/// register for as long as they may post, and destroying the queue before they are gone calls
/// the misuse handler, in every build.
///
/// A post takes the lock once. `Drain` takes it once to detach every pending delivery and once
/// to give the cells back; in between, it and `Cancel` claim each cell by one atomic exchange
/// of its state.
// The padding that the analyzer reports keeps what posts change and what the drain changes on
// separate cache lines.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
class cQueue {
 public:
  /// @brief Bytes of arguments that one cell holds.
  static constexpr std::size_t kCellBytes = 64;

  /// @brief Makes an empty queue with @p capacity cells, owned by the calling thread.
  explicit cQueue(std::size_t capacity)
      : mi_Cells(std::make_unique<cCell[]>(capacity)), mi_Capacity(capacity) {
    for (std::size_t i = capacity; i > 0; --i) {
      mi_Cells[i - 1].mp_Next = mp_Free;
      mp_Free = &mi_Cells[i - 1];
    }
  }
  cQueue(const cQueue&) = delete;
  cQueue& operator=(const cQueue&) = delete;

  /// @brief Drops every pending delivery uncalled; calls the misuse handler first when senders
  /// still refer to the queue.
  ~cQueue() {
    std::unique_lock lock(mi_Mutex);
    const bool referred = mi_Senders != 0;
    cCell* pending = std::exchange(mp_Head, nullptr);
    mp_Tail = nullptr;
    lock.unlock();
    if (referred) {
      detail::ReportMisuse("event: queue destroyed while queued slots still refer to it");
    }
    for (cCell* cell = pending; cell != nullptr; cell = cell->mp_Next) {
      cell->mp_Run(cell->mp_Target, cell->Arguments, false);
    }
    lock.lock();
    while (pending != nullptr) {
      FreeLocked(std::exchange(pending, pending->mp_Next));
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
    std::unique_lock lock(mi_Mutex);
    if (mi_Draining) {
      return 0;
    }
    cBatch batch(*this);
    lock.unlock();
    std::size_t ran = 0;
    for (cCell* cell = batch.First(); cell != nullptr; cell = cell->mp_Next) {
      auto expected = kPending;
      if (!cell->State.compare_exchange_strong(expected, kRunning)) {
        continue;
      }
      ++mi_Taken;
      {
        const cRunScope run(*this, *cell);
        cell->mp_Run(cell->mp_Target, cell->Arguments, true);
      }
      ++ran;
    }
    batch.Complete();
    return ran;
  }

  /// @brief Blocks until a delivery is pending or @p milliseconds have passed.
  /// @return True when a delivery is pending.
  bool Wait(std::uint32_t milliseconds) {
    CheckOwner();
    std::unique_lock lock(mi_Mutex);
    if (mp_Head == nullptr && milliseconds != 0) {
      mi_Waiting = true;
      mi_Wake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                       [this] { return mp_Head != nullptr; });
      mi_Waiting = false;
    }
    return mp_Head != nullptr;
  }

  /// @brief Number of deliveries posted and neither run, running nor cancelled.
  std::size_t GetPending() const {
    // Taken first: every delivery taken was posted before, so the difference never goes below
    // zero.
    const std::size_t taken = mi_Taken;
    return mi_Posted - taken;
  }
  /// @brief Number of cells allocated by the constructor.
  std::size_t GetCapacity() const { return mi_Capacity; }
  /// @brief Number of posts since construction that found every cell taken.
  std::size_t GetOverflowCount() const {
    const std::lock_guard lock(mi_Mutex);
    return mi_OverflowCount;
  }

  /// @brief Makes the calling thread the owner, the one that may drain and wait.
  void AdoptThread() {
#if EVENT_THREAD_CHECKS
    mi_Owner.Adopt();
#endif
  }

  /// @brief Registers a sender that may post from now on; the queue must outlive it.
  void AddSender() {
    const std::lock_guard lock(mi_Mutex);
    ++mi_Senders;
  }
  /// @brief Withdraws a sender registered with `AddSender`.
  void RemoveSender() {
    const std::lock_guard lock(mi_Mutex);
    --mi_Senders;
  }

  /// @brief Posts a call of @p target with copies of @p args, as their decayed types, on behalf
  /// of @p sender; any thread may post.
  ///
  /// `Drain` calls `target` with the copies as rvalues and then destroys them. The target must
  /// live until the delivery has run or its sender's deliveries are cancelled.
  template <class TTarget, class... TArgs>
  void Post(const void* sender, TTarget& target, TArgs&&... args) {
    using tArguments = std::tuple<std::decay_t<TArgs>...>;
    static_assert(sizeof(tArguments) <= kCellBytes,
                  "arguments of a queued slot must fit in cQueue::kCellBytes bytes");
    static_assert(alignof(tArguments) <= alignof(std::max_align_t),
                  "arguments of a queued slot must not need more than std::max_align_t alignment");
    constexpr bool trivial =
        (std::is_trivially_constructible_v<std::decay_t<TArgs>, TArgs&&> && ...) &&
        std::is_trivially_destructible_v<tArguments>;
    const auto fill = [&](cCell& cell) {
      ::new (static_cast<void*>(cell.Arguments)) tArguments(std::forward<TArgs>(args)...);
      cell.mp_Sender = sender;
      cell.mp_Target = const_cast<void*>(static_cast<const void*>(&target));
      cell.mp_Run = &Run<TTarget, tArguments>;
    };
    std::unique_lock lock(mi_Mutex);
    cCell* cell = mp_Free;
    if (cell != nullptr) {
      mp_Free = cell->mp_Next;
      // Copies that run no user code are made under the lock: one lock per post.
      if constexpr (trivial) {
        fill(*cell);
        Publish(cell, lock);
        return;
      }
    }
    lock.unlock();
    if (cell == nullptr) {
      cell = new cCell;
      cell->IsOverflow = true;
    }
    cCellHold hold(*this, cell);
    fill(*cell);
    lock.lock();
    Publish(hold.Release(), lock);
  }

  /// @brief Drops every pending delivery of @p sender: their arguments are destroyed and their
  /// targets never called.
  ///
  /// If one of its deliveries is running on the draining thread, returns only after it has,
  /// unless called from that very thread.
  void Cancel(const void* sender) {
    cCell* dropped = nullptr;
    std::unique_lock lock(mi_Mutex);
    cCell* kept = nullptr;
    for (cCell** link = &mp_Head; *link != nullptr;) {
      cCell* const cell = *link;
      if (cell->mp_Sender != sender) {
        kept = cell;
        link = &cell->mp_Next;
        continue;
      }
      *link = cell->mp_Next;
      mi_PendingOverflow -= cell->IsOverflow ? 1 : 0;
      cell->mp_NextDropped = std::exchange(dropped, cell);
      ++mi_Taken;
    }
    mp_Tail = kept;
    for (cCell* cell = mp_Batch; cell != nullptr; cell = cell->mp_Next) {
      auto expected = kPending;
      if (cell->mp_Sender == sender && cell->State.compare_exchange_strong(expected, kClaimed)) {
        cell->mp_NextDropped = std::exchange(dropped, cell);
        ++mi_Taken;
        ++mi_BatchClaims;
      }
    }
    if (mp_DrainThread != detail::CurrentThread()) {
      ++mi_CancelWaiters;
      mi_Idle.wait(lock, [this, sender] { return !IsRunning(sender); });
      --mi_CancelWaiters;
    }
    lock.unlock();
    for (cCell* cell = dropped; cell != nullptr; cell = cell->mp_NextDropped) {
      cell->mp_Run(cell->mp_Target, cell->Arguments, false);
    }
    lock.lock();
    while (dropped != nullptr) {
      cCell* const cell = std::exchange(dropped, dropped->mp_NextDropped);
      // A cell of a running batch is the drain's to give back, unless that batch has ended.
      if (cell->State == kClaimed) {
        cell->State = kDiscarded;
      } else {
        FreeLocked(cell);
      }
    }
  }

 private:
  using tRun = void (*)(void* target, void* arguments, bool call);

  // Where a cell stands. A pending cell is in the pending list or in the batch of the running
  // `Drain`; a batch's cell that `Cancel` takes is claimed while its arguments are destroyed,
  // then discarded (the drain gives it back) or, when the batch ended first, orphaned (`Cancel`
  // gives it back).
  enum eState : unsigned char { kPending, kRunning, kDone, kClaimed, kDiscarded, kOrphaned };

  // One delivery, on two whole cache lines: the arguments, then the rest.
  struct alignas(64) cCell {
    unsigned char Arguments[kCellBytes];
    cCell* mp_Next = nullptr;
    cCell* mp_NextDropped = nullptr;
    const void* mp_Sender = nullptr;
    void* mp_Target = nullptr;
    tRun mp_Run = nullptr;
    std::atomic<eState> State{kPending};
    bool IsOverflow = false;
  };

  // Destroys the arguments on every way out of a delivery, a throwing target included.
  template <class TArguments>
  class cArgumentsScope {
   public:
    explicit cArgumentsScope(void* arguments)
        : mp_Values(std::launder(static_cast<TArguments*>(arguments))) {}
    cArgumentsScope(const cArgumentsScope&) = delete;
    cArgumentsScope& operator=(const cArgumentsScope&) = delete;
    ~cArgumentsScope() { mp_Values->~TArguments(); }
    TArguments& Values() const { return *mp_Values; }

   private:
    TArguments* mp_Values;
  };

  template <class TTarget, class TArguments>
  static void Run(void* target, void* arguments, bool call) {
    const cArgumentsScope<TArguments> scope(arguments);
    if (call) {
      std::apply(*static_cast<TTarget*>(target), std::move(scope.Values()));
    }
  }

  // Ends a delivery, however it ends, and wakes a `Cancel` that may wait for it. The state and
  // the waiter count are sequentially consistent, so either the waiter sees the delivery done
  // or the drain sees the waiter.
  class cRunScope {
   public:
    cRunScope(cQueue& queue, cCell& cell) : mi_Queue(queue), mi_Cell(cell) {}
    cRunScope(const cRunScope&) = delete;
    cRunScope& operator=(const cRunScope&) = delete;
    ~cRunScope() {
      mi_Cell.State = kDone;
      if (mi_Queue.mi_CancelWaiters != 0) {
        const std::lock_guard lock(mi_Queue.mi_Mutex);
        mi_Queue.mi_Idle.notify_all();
      }
    }

   private:
    cQueue& mi_Queue;
    cCell& mi_Cell;
  };

  // The deliveries of one `Drain`: every pending one, detached under the lock when it begins
  // and given back under the lock when it ends, however it ends.
  class cBatch {
   public:
    // Called under the lock.
    explicit cBatch(cQueue& queue)
        : mi_Queue(queue),
          mp_First(std::exchange(queue.mp_Head, nullptr)),
          mp_Last(std::exchange(queue.mp_Tail, nullptr)),
          mi_Overflow(std::exchange(queue.mi_PendingOverflow, 0)) {
      mi_Queue.mp_Batch = mp_First;
      mi_Queue.mi_Draining = true;
      mi_Queue.mp_DrainThread = detail::CurrentThread();
    }
    cBatch(const cBatch&) = delete;
    cBatch& operator=(const cBatch&) = delete;
    ~cBatch() {
      const std::lock_guard lock(mi_Queue.mi_Mutex);
      mi_Queue.mp_Batch = nullptr;
      mi_Queue.mi_Draining = false;
      const bool claimed = std::exchange(mi_Queue.mi_BatchClaims, 0) != 0;
      if (mp_First == nullptr) {
        return;
      }
      // The common end: every cell ran and came from the storage, so the batch is a ready-made
      // free list.
      if (mi_Complete && !claimed && mi_Overflow == 0) {
        mp_Last->mp_Next = mi_Queue.mp_Free;
        mi_Queue.mp_Free = mp_First;
        return;
      }
      GiveBack();
    }

    cCell* First() const { return mp_First; }
    void Complete() { mi_Complete = true; }

   private:
    // Frees what ran or was discarded, leaves the cells still claimed to their `Cancel`, and
    // puts the deliveries that a throwing one left pending back at the front, in order.
    void GiveBack() {
      cCell* kept = nullptr;
      cCell* keptLast = nullptr;
      std::size_t keptOverflow = 0;
      for (cCell* cell = mp_First; cell != nullptr;) {
        cCell* const next = cell->mp_Next;
        const eState state = cell->State;
        if (state == kPending) {
          (keptLast != nullptr ? keptLast->mp_Next : kept) = cell;
          keptLast = cell;
          keptOverflow += cell->IsOverflow ? 1 : 0;
        } else if (state == kClaimed) {
          cell->State = kOrphaned;
        } else {
          mi_Queue.FreeLocked(cell);
        }
        cell = next;
      }
      if (kept == nullptr) {
        return;
      }
      keptLast->mp_Next = mi_Queue.mp_Head;
      if (mi_Queue.mp_Head == nullptr) {
        mi_Queue.mp_Tail = keptLast;
      }
      mi_Queue.mp_Head = kept;
      mi_Queue.mi_PendingOverflow += keptOverflow;
    }

    cQueue& mi_Queue;
    cCell* mp_First;
    cCell* mp_Last;
    std::size_t mi_Overflow;
    bool mi_Complete = false;
  };

  // Gives a cell back if copying the arguments into it throws.
  class cCellHold {
   public:
    cCellHold(cQueue& queue, cCell* cell) : mi_Queue(queue), mp_Cell(cell) {}
    cCellHold(const cCellHold&) = delete;
    cCellHold& operator=(const cCellHold&) = delete;
    ~cCellHold() {
      if (mp_Cell != nullptr) {
        const std::lock_guard lock(mi_Queue.mi_Mutex);
        mi_Queue.FreeLocked(mp_Cell);
      }
    }
    cCell* Release() { return std::exchange(mp_Cell, nullptr); }

   private:
    cQueue& mi_Queue;
    cCell* mp_Cell;
  };

  void CheckOwner() const {
#if EVENT_THREAD_CHECKS
    mi_Owner.Check("event: queue used on a thread that does not own it");
#endif
  }

  // Appends a filled cell to the pending list and wakes a waiting `Wait`; unlocks @p lock.
  void Publish(cCell* cell, std::unique_lock<std::mutex>& lock) {
    cell->mp_Next = nullptr;
    cell->State.store(kPending, std::memory_order_relaxed);
    (mp_Tail != nullptr ? mp_Tail->mp_Next : mp_Head) = cell;
    mp_Tail = cell;
    mi_Posted.store(mi_Posted.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    mi_OverflowCount += cell->IsOverflow ? 1 : 0;
    mi_PendingOverflow += cell->IsOverflow ? 1 : 0;
    const bool wake = mi_Waiting;
    lock.unlock();
    if (wake) {
      mi_Wake.notify_one();
    }
  }

  void FreeLocked(cCell* cell) {
    if (cell->IsOverflow) {
      delete cell;
      return;
    }
    cell->mp_Next = mp_Free;
    mp_Free = cell;
  }

  // True while a delivery of @p sender runs; called under the lock.
  bool IsRunning(const void* sender) const {
    for (const cCell* cell = mp_Batch; cell != nullptr; cell = cell->mp_Next) {
      if (cell->mp_Sender == sender && cell->State == kRunning) {
        return true;
      }
    }
    return false;
  }

  // What every post changes, on one cache line; posts are counted under the lock and read
  // without it.
  alignas(64) mutable std::mutex mi_Mutex;
  cCell* mp_Free = nullptr;
  cCell* mp_Head = nullptr;
  cCell* mp_Tail = nullptr;
  std::atomic<std::size_t> mi_Posted{0};
  std::size_t mi_PendingOverflow = 0;
  std::size_t mi_OverflowCount = 0;
  bool mi_Waiting = false;
  // What the drain changes for each delivery, on a line of its own.
  alignas(64) std::atomic<std::size_t> mi_Taken{0};
  std::atomic<int> mi_CancelWaiters{0};
  std::condition_variable mi_Wake;
  std::condition_variable mi_Idle;
  std::unique_ptr<cCell[]> mi_Cells;
  std::size_t mi_Capacity;
  cCell* mp_Batch = nullptr;
  const void* mp_DrainThread = nullptr;
  std::size_t mi_BatchClaims = 0;
  std::size_t mi_Senders = 0;
  bool mi_Draining = false;
#if EVENT_THREAD_CHECKS
  cThreadOwner mi_Owner;
#endif
};

}  // namespace event

// The slot that posts to a queue comes with it.
#include "queued_slot.h"

#endif
