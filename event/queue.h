// A mailbox that carries calls from any thread to the one thread that drains it.
#ifndef EVENT_QUEUE_H
#define EVENT_QUEUE_H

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
    cCell* const pending = std::exchange(mp_Head, nullptr);
    mp_Tail = nullptr;
    mi_Pending = 0;
    lock.unlock();
    if (referred) {
      detail::ReportMisuse("event: queue destroyed while queued slots still refer to it");
    }
    Discard(pending);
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
    const cDrainScope scope(*this);
    const std::uint64_t end = mi_NextSequence;
    std::size_t ran = 0;
    while (mp_Head != nullptr && mp_Head->Sequence < end) {
      cCell* const cell = mp_Head;
      mp_Head = cell->mp_Next;
      mp_Tail = mp_Head == nullptr ? nullptr : mp_Tail;
      --mi_Pending;
      mp_Running = cell;
      lock.unlock();
      {
        const cRunScope run(*this, lock);
        cell->mp_Run(cell->mp_Target, cell->Arguments, true);
      }
      ++ran;
    }
    return ran;
  }

  /// @brief Blocks until a delivery is pending or @p milliseconds have passed.
  /// @return True when a delivery is pending.
  bool Wait(std::uint32_t milliseconds) {
    CheckOwner();
    std::unique_lock lock(mi_Mutex);
    if (mp_Head == nullptr && milliseconds != 0) {
      mi_Waiting = true;
      mi_Posted.wait_for(lock, std::chrono::milliseconds(milliseconds),
                         [this] { return mp_Head != nullptr; });
      mi_Waiting = false;
    }
    return mp_Head != nullptr;
  }

  /// @brief Number of deliveries posted and neither run, running nor cancelled.
  std::size_t GetPending() const {
    const std::lock_guard lock(mi_Mutex);
    return mi_Pending;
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
    cCell** droppedEnd = &dropped;
    {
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
        cell->mp_Next = nullptr;
        *droppedEnd = cell;
        droppedEnd = &cell->mp_Next;
        --mi_Pending;
      }
      mp_Tail = kept;
      if (mp_DrainThread != detail::CurrentThread()) {
        ++mi_CancelWaiters;
        mi_Idle.wait(lock, [this, sender] {
          return mp_Running == nullptr || mp_Running->mp_Sender != sender;
        });
        --mi_CancelWaiters;
      }
    }
    Discard(dropped);
  }

 private:
  using tRun = void (*)(void* target, void* arguments, bool call);

  // One delivery. The arguments come first, so that their alignment costs no padding.
  struct cCell {
    alignas(std::max_align_t) unsigned char Arguments[kCellBytes];
    cCell* mp_Next = nullptr;
    const void* mp_Sender = nullptr;
    void* mp_Target = nullptr;
    tRun mp_Run = nullptr;
    std::uint64_t Sequence = 0;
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

  // Ends a delivery, however it ends: takes the lock back and gives its cell back.
  class cRunScope {
   public:
    cRunScope(cQueue& queue, std::unique_lock<std::mutex>& lock) : mi_Queue(queue), mi_Lock(lock) {}
    cRunScope(const cRunScope&) = delete;
    cRunScope& operator=(const cRunScope&) = delete;
    ~cRunScope() {
      mi_Lock.lock();
      mi_Queue.FreeLocked(std::exchange(mi_Queue.mp_Running, nullptr));
      if (mi_Queue.mi_CancelWaiters != 0) {
        mi_Queue.mi_Idle.notify_all();
      }
    }

   private:
    cQueue& mi_Queue;
    std::unique_lock<std::mutex>& mi_Lock;
  };

  // Marks the queue as draining on the calling thread, under the lock, for one `Drain`.
  class cDrainScope {
   public:
    explicit cDrainScope(cQueue& queue) : mi_Queue(queue) {
      mi_Queue.mi_Draining = true;
      mi_Queue.mp_DrainThread = detail::CurrentThread();
    }
    cDrainScope(const cDrainScope&) = delete;
    cDrainScope& operator=(const cDrainScope&) = delete;
    ~cDrainScope() { mi_Queue.mi_Draining = false; }

   private:
    cQueue& mi_Queue;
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
    cell->Sequence = mi_NextSequence++;
    (mp_Tail != nullptr ? mp_Tail->mp_Next : mp_Head) = cell;
    mp_Tail = cell;
    ++mi_Pending;
    mi_OverflowCount += cell->IsOverflow ? 1 : 0;
    const bool wake = mi_Waiting;
    lock.unlock();
    if (wake) {
      mi_Posted.notify_one();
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

  // Destroys the arguments of a list of unlinked cells, uncalled, then gives the cells back.
  void Discard(cCell* cells) {
    for (cCell* cell = cells; cell != nullptr; cell = cell->mp_Next) {
      cell->mp_Run(cell->mp_Target, cell->Arguments, false);
    }
    const std::lock_guard lock(mi_Mutex);
    while (cells != nullptr) {
      FreeLocked(std::exchange(cells, cells->mp_Next));
    }
  }

  mutable std::mutex mi_Mutex;
  std::condition_variable mi_Posted;
  std::condition_variable mi_Idle;
  std::unique_ptr<cCell[]> mi_Cells;
  std::size_t mi_Capacity;
  cCell* mp_Free = nullptr;
  cCell* mp_Head = nullptr;
  cCell* mp_Tail = nullptr;
  cCell* mp_Running = nullptr;
  const void* mp_DrainThread = nullptr;
  std::uint64_t mi_NextSequence = 0;
  std::size_t mi_Pending = 0;
  std::size_t mi_OverflowCount = 0;
  std::size_t mi_Senders = 0;
  int mi_CancelWaiters = 0;
  bool mi_Waiting = false;
  bool mi_Draining = false;
#if EVENT_THREAD_CHECKS
  cThreadOwner mi_Owner;
#endif
};

}  // namespace event

#endif
