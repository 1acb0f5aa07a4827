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
#include "thread_id.h"
#include "thread_owner.h"

namespace event {

namespace detail {
inline std::atomic<unsigned> gNextLane{0};

// Spreads the posting threads over a queue's lanes: each thread takes the next number once.
inline unsigned ThreadLane() noexcept {
  thread_local const unsigned lane = gNextLane.fetch_add(1, std::memory_order_relaxed);
  return lane;
}
}  // namespace detail

/// @brief A mailbox of deliveries: any thread posts, the owner thread drains.
///
/// A delivery is a callable and a copy of its arguments, posted on behalf of a sender (a queued
/// slot) and run later by `Drain` on the owner's thread, in post order. The storage of
/// `capacity` cells is allocated once, in the constructor; a post that finds every cell taken
/// goes to a heap overflow list instead, so a post never waits for the draining thread and
/// never drops a delivery. No user code runs under the queue's locks: arguments are copied,
/// called and destroyed outside them, so a destructor or a callable may post again. A queue is
/// neither copyable nor movable, and it does not own its senders or their callables; senders
/// register for as long as they may post, and destroying the queue before they are gone calls
/// the misuse handler, in every build.
///
/// Posting threads spread over a few lanes, each with its own lock, pending list and free
/// cells, so that they seldom meet; one shared counter numbers the posts, and `Drain` merges
/// the lanes by number into a batch under a lock of its own, which `Cancel` takes too. The drain
/// then runs the batch from the front without that lock, claiming each cell by one atomic
/// exchange of its state and giving it back as soon as its delivery has run.
// The padding that the analyzer reports keeps each lane, and what the drain changes, on cache
// lines of their own.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
class cQueue {
 public:
  /// @brief Bytes of arguments that one cell holds.
  static constexpr std::size_t kCellBytes = 64;

  /// @brief Makes an empty queue with @p capacity cells, owned by the calling thread.
  explicit cQueue(std::size_t capacity)
      : mi_Cells(std::make_unique<cCell[]>(capacity)), mi_Capacity(capacity) {
    for (std::size_t i = capacity; i > 0; --i) {
      cCell& cell = mi_Cells[i - 1];
      cell.Lane = static_cast<unsigned char>((i - 1) % kLanes);
      cLane& lane = mi_Lanes[cell.Lane];
      cell.mp_Next = std::exchange(lane.mp_Free, &cell);
    }
  }
  cQueue(const cQueue&) = delete;
  cQueue& operator=(const cQueue&) = delete;

  /// @brief Drops every pending delivery uncalled; calls the misuse handler first when senders
  /// still refer to the queue.
  ~cQueue() {
    if (mi_Senders != 0) {
      detail::ReportMisuse("event: queue destroyed while queued slots still refer to it");
    }
    Discard(mp_Batch.exchange(nullptr));
    for (cLane& lane : mi_Lanes) {
      Discard(std::exchange(lane.mp_Head, nullptr));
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
    {
      const std::lock_guard lock(mi_Mutex);
      if (mi_Draining) {
        return 0;
      }
      TakeBatch();
    }
    const cDrainScope drain(*this);
    std::size_t ran = 0;
    // Only this thread changes the batch's first cell; a throw leaves the rest where they are.
    for (cCell* cell = mp_Batch.load(); cell != nullptr; cell = mp_Batch.load()) {
      if (RunFirst(*cell)) {
        ++ran;
      }
    }
    return ran;
  }

  /// @brief Blocks until a delivery is pending or @p milliseconds have passed.
  /// @return True when a delivery is pending.
  bool Wait(std::uint32_t milliseconds) {
    CheckOwner();
    if (GetPending() != 0 || milliseconds == 0) {
      return GetPending() != 0;
    }
    std::unique_lock lock(mi_Mutex);
    // Sequentially consistent against the post's count: either the post sees the waiter and
    // notifies, under this lock, or the wait sees the post.
    mi_Waiting = true;
    mi_Wake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                     [this] { return GetPending() != 0; });
    mi_Waiting = false;
    return GetPending() != 0;
  }

  /// @brief Number of deliveries posted and neither run, running nor cancelled.
  std::size_t GetPending() const {
    // Taken first: every delivery taken was posted before, so the difference never goes below
    // zero.
    const std::uint64_t taken = mi_Taken;
    return static_cast<std::size_t>(mi_Posts - taken);
  }
  /// @brief Number of cells allocated by the constructor.
  std::size_t GetCapacity() const { return mi_Capacity; }
  /// @brief Number of posts since construction that found every cell taken.
  std::size_t GetOverflowCount() const { return mi_OverflowCount; }

  /// @brief Makes the calling thread the owner, the one that may drain and wait.
  void AdoptThread() {
#if EVENT_THREAD_CHECKS
    mi_Owner.Adopt();
#endif
  }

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
    const auto laneIndex = static_cast<unsigned char>(detail::ThreadLane() % kLanes);
    cLane& lane = mi_Lanes[laneIndex];
    std::unique_lock lock(lane.Mutex);
    cCell* cell = TakeFree(lane);
    if (cell != nullptr) {
      // Copies that run no user code are made under the lock: one lock per post.
      if constexpr (trivial) {
        fill(*cell);
        Publish(lane, laneIndex, cell, lock);
        return;
      }
    }
    lock.unlock();
    if (cell == nullptr) {
      cell = TakeFromOtherLanes();
    }
    if (cell == nullptr) {
      cell = new cCell;
      cell->IsOverflow = true;
    }
    cCellHold hold(*this, cell);
    fill(*cell);
    lock.lock();
    Publish(lane, laneIndex, hold.Release(), lock);
  }

  /// @brief Drops every pending delivery of @p sender: their arguments are destroyed and their
  /// targets never called.
  ///
  /// If one of its deliveries is running on the draining thread, returns only after it has,
  /// unless called from that very thread.
  void Cancel(const void* sender) {
    cCell* dropped = nullptr;
    const auto drop = [&dropped, this](cCell* cell) {
      cell->mp_NextDropped = std::exchange(dropped, cell);
      ++mi_Taken;
    };
    std::unique_lock lock(mi_Mutex);
    for (cLane& lane : mi_Lanes) {
      const std::lock_guard laneLock(lane.Mutex);
      lane.mp_Tail = Unlink(lane.mp_Head, sender, [&drop](cCell* cell) {
        // No drain will pass this cell: it is `Cancel`'s to give back.
        cell->State.store(kPassed, std::memory_order_relaxed);
        drop(cell);
      });
    }
    ClaimFromBatch(sender, drop);
    if (mp_DrainThread != detail::CurrentThread()) {
      ++mi_CancelWaiters;
      mi_Idle.wait(lock, [this, sender] { return !IsRunning(sender); });
      --mi_CancelWaiters;
    }
    lock.unlock();
    for (cCell* cell = dropped; cell != nullptr; cell = cell->mp_NextDropped) {
      cell->mp_Run(cell->mp_Target, cell->Arguments, false);
    }
    // Under the lock, so that no other `Cancel` reads a cell given back here.
    lock.lock();
    while (dropped != nullptr) {
      cCell* const cell = std::exchange(dropped, dropped->mp_NextDropped);
      // Whichever of the drain and `Cancel` is done with a claimed cell last gives it back.
      if (cell->State.exchange(kDiscarded) == kPassed) {
        Free(cell);
      }
    }
  }

 private:
  using tRun = void (*)(void* target, void* arguments, bool call);

  static constexpr unsigned kLanes = 8;

  // Where a cell stands. A pending cell is in a lane's list or in the batch, which a throwing
  // delivery leaves to the next `Drain`; a running one is the batch's first. A batch's cell that
  // `Cancel` takes is claimed while its arguments are destroyed, then discarded (the drain gives
  // it back when it passes it) or, when the drain passed it first, `Cancel` gives it back.
  enum eState : unsigned char { kPending, kRunning, kClaimed, kDiscarded, kPassed };

  // One delivery, on two whole cache lines: the arguments, then the rest.
  struct alignas(64) cCell {
    unsigned char Arguments[kCellBytes];
    cCell* mp_Next = nullptr;
    cCell* mp_NextDropped = nullptr;
    const void* mp_Sender = nullptr;
    void* mp_Target = nullptr;
    tRun mp_Run = nullptr;
    std::uint64_t Number = 0;
    std::atomic<eState> State{kPending};
    unsigned char Lane = 0;  // where the cell goes back: the lane it was last posted through
    bool IsOverflow = false;
  };

  // The posts of the threads that share a lane, in post order, and the lane's free cells.
  struct alignas(64) cLane {
    std::mutex Mutex;
    cCell* mp_Free = nullptr;
    // Cells given back since a post last took them all: the drain gives back without the lock.
    std::atomic<cCell*> mp_Returned{nullptr};
    cCell* mp_Head = nullptr;
    cCell* mp_Tail = nullptr;
    std::atomic<bool> HasPosts{false};  // lets a drain pass an empty lane without its lock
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

  // Ends the delivery of the batch's first cell, however it ends: takes the cell off the batch,
  // wakes a `Cancel` that may wait for it and gives the cell back, unless a `Cancel` still holds
  // it. The batch's first cell and the flags of waiting and reading `Cancel`s are sequentially
  // consistent, so either the `Cancel` sees the cell gone or the drain sees the `Cancel`.
  class cRunScope {
   public:
    cRunScope(cQueue& queue, cCell& cell, bool run) : mi_Queue(queue), mi_Cell(cell), mi_Run(run) {}
    cRunScope(const cRunScope&) = delete;
    cRunScope& operator=(const cRunScope&) = delete;
    ~cRunScope() {
      mi_Queue.mp_Batch = mi_Cell.mp_Next;
      if (mi_Queue.mi_CancelWaiters != 0 || mi_Queue.mi_Reading) {
        // A `Cancel` that read the batch before may still look at the cell until it unlocks.
        const std::lock_guard lock(mi_Queue.mi_Mutex);
        mi_Queue.mi_Idle.notify_all();
      }
      if (mi_Run || mi_Cell.State.exchange(kPassed) == kDiscarded) {
        mi_Queue.Free(&mi_Cell);
      }
    }

   private:
    cQueue& mi_Queue;
    cCell& mi_Cell;
    bool mi_Run;
  };

  // Ends a drain, however it ends, so that the next one may begin.
  class cDrainScope {
   public:
    explicit cDrainScope(cQueue& queue) : mi_Queue(queue) {}
    cDrainScope(const cDrainScope&) = delete;
    cDrainScope& operator=(const cDrainScope&) = delete;
    ~cDrainScope() {
      const std::lock_guard lock(mi_Queue.mi_Mutex);
      mi_Queue.mi_Draining = false;
    }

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
        mi_Queue.Free(mp_Cell);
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

  // Numbers a filled cell, appends it to @p lane and wakes a waiting `Wait`; unlocks @p lock.
  void Publish(cLane& lane, unsigned char laneIndex, cCell* cell,
               std::unique_lock<std::mutex>& lock) {
    cell->mp_Next = nullptr;
    cell->Lane = laneIndex;
    cell->State.store(kPending, std::memory_order_relaxed);
    // Numbered under the lane's lock, so that each lane's list is in number order and a drain
    // that locks the lane after reading the count finds every post numbered below it.
    // The flag comes first: a drain that reads the count with this post in it sees the flag.
    lane.HasPosts.store(true, std::memory_order_relaxed);
    cell->Number = mi_Posts++;
    (lane.mp_Tail != nullptr ? lane.mp_Tail->mp_Next : lane.mp_Head) = cell;
    lane.mp_Tail = cell;
    // Read before the unlock: from then on the drain may run the delivery and free the cell.
    const bool overflow = cell->IsOverflow;
    lock.unlock();
    if (overflow) {
      ++mi_OverflowCount;
    }
    if (mi_Waiting) {
      const std::lock_guard drainLock(mi_Mutex);
      mi_Wake.notify_one();
    }
  }

  // Appends every post numbered before the drain began to the batch, behind what a throwing
  // delivery left there, merging the lanes by number; called under the drain's lock.
  void TakeBatch() {
    cCell* firsts[kLanes] = {};
    cCell* lasts[kLanes] = {};
    unsigned lists = TakePosted(firsts, lasts, mi_Posts);
    mi_Draining = true;
    mp_DrainThread = detail::CurrentThread();
    if (lists == 0) {
      return;
    }
    cCell* first = nullptr;
    cCell** link = &first;
    // A single lane's list is in post order already.
    while (lists > 1) {
      unsigned earliest = 0;
      for (unsigned i = 1; i < lists; ++i) {
        earliest = firsts[i]->Number < firsts[earliest]->Number ? i : earliest;
      }
      cCell* const cell = firsts[earliest];
      *link = cell;
      link = &cell->mp_Next;
      firsts[earliest] = cell->mp_Next;
      if (firsts[earliest] == nullptr) {
        --lists;
        firsts[earliest] = firsts[lists];
        lasts[earliest] = lasts[lists];
      }
    }
    *link = firsts[0];
    // The tail is the batch's last cell as long as the batch is not empty.
    if (mp_Batch.load() != nullptr) {
      mp_BatchTail->mp_Next = first;
    } else {
      mp_Batch = first;
    }
    mp_BatchTail = lasts[0];
  }

  // Detaches the posts numbered before @p end of every lane that has some into @p firsts, with
  // their last cells in @p lasts. Each lane's list is taken whole under its lock, and the posts
  // numbered later, made after the drain began, are put back at its front; the walk between
  // runs without the lock.
  // @return How many lists it detached.
  unsigned TakePosted(cCell* (&firsts)[kLanes], cCell* (&lasts)[kLanes], std::uint64_t end) {
    unsigned count = 0;
    for (cLane& lane : mi_Lanes) {
      if (!lane.HasPosts.load(std::memory_order_relaxed)) {
        continue;
      }
      cCell* first = nullptr;
      {
        const std::lock_guard lock(lane.Mutex);
        first = std::exchange(lane.mp_Head, nullptr);
        lane.mp_Tail = nullptr;
        lane.HasPosts.store(false, std::memory_order_relaxed);
      }
      cCell* last = nullptr;
      cCell** cut = &first;
      while (*cut != nullptr && (*cut)->Number < end) {
        last = *cut;
        cut = &last->mp_Next;
      }
      if (cCell* const later = std::exchange(*cut, nullptr); later != nullptr) {
        cCell* laterLast = later;
        while (laterLast->mp_Next != nullptr) {
          laterLast = laterLast->mp_Next;
        }
        const std::lock_guard lock(lane.Mutex);
        laterLast->mp_Next = std::exchange(lane.mp_Head, later);
        lane.mp_Tail = laterLast->mp_Next == nullptr ? laterLast : lane.mp_Tail;
        lane.HasPosts.store(true, std::memory_order_relaxed);
      }
      if (first != nullptr) {
        firsts[count] = first;
        lasts[count++] = last;
      }
    }
    return count;
  }

  // A free cell of another lane, or null when every lane's cells are taken.
  cCell* TakeFromOtherLanes() {
    for (cLane& lane : mi_Lanes) {
      const std::lock_guard lock(lane.Mutex);
      if (cCell* const cell = TakeFree(lane); cell != nullptr) {
        return cell;
      }
    }
    return nullptr;
  }

  // Unlinks the cells of @p sender from the list at @p head, hands each to @p drop and
  // returns the list's last kept cell.
  template <class TDrop>
  static cCell* Unlink(cCell*& head, const void* sender, const TDrop& drop) {
    cCell* kept = nullptr;
    for (cCell** link = &head; *link != nullptr;) {
      cCell* const cell = *link;
      if (cell->mp_Sender != sender) {
        kept = cell;
        link = &cell->mp_Next;
        continue;
      }
      *link = cell->mp_Next;
      drop(cell);
    }
    return kept;
  }

  // A free cell of @p lane, or null; called under the lane's lock.
  static cCell* TakeFree(cLane& lane) {
    if (lane.mp_Free == nullptr) {
      lane.mp_Free = lane.mp_Returned.exchange(nullptr, std::memory_order_acquire);
    }
    cCell* const cell = lane.mp_Free;
    if (cell != nullptr) {
      lane.mp_Free = cell->mp_Next;
    }
    return cell;
  }

  // Puts a cell back among its lane's free ones, or deletes it when it came from the heap. The
  // lane's returned cells are only ever taken all at once, so pushing needs no lock.
  void Free(cCell* cell) {
    if (cell->IsOverflow) {
      delete cell;
      return;
    }
    std::atomic<cCell*>& returned = mi_Lanes[cell->Lane].mp_Returned;
    cell->mp_Next = returned.load(std::memory_order_relaxed);
    while (!returned.compare_exchange_weak(cell->mp_Next, cell, std::memory_order_release,
                                           std::memory_order_relaxed)) {
    }
  }

  // Destroys the pending deliveries of a list uncalled and gives their cells back.
  void Discard(cCell* list) {
    while (list != nullptr) {
      cCell* const cell = std::exchange(list, list->mp_Next);
      if (cell->State == kPending) {
        cell->mp_Run(cell->mp_Target, cell->Arguments, false);
      }
      Free(cell);
    }
  }

  // Runs the batch's first delivery unless a `Cancel` claimed it, then takes it off the batch.
  // @return True when it ran.
  bool RunFirst(cCell& cell) {
    auto expected = kPending;
    const bool run = cell.State.compare_exchange_strong(expected, kRunning);
    const cRunScope scope(*this, cell, run);
    if (run) {
      ++mi_Taken;
      cell.mp_Run(cell.mp_Target, cell.Arguments, true);
    }
    return run;
  }

  // Claims the batch's pending deliveries of @p sender and hands each to @p drop; called under
  // the drain's lock. While it reads the batch, the drain may end the delivery it runs but
  // starts no other one: it waits for the lock before it gives that cell back. So what the
  // sender loses is the end of its posts, never one between two that run.
  template <class TDrop>
  void ClaimFromBatch(const void* sender, const TDrop& drop) {
    mi_Reading = true;
    for (cCell* cell = mp_Batch; cell != nullptr; cell = cell->mp_Next) {
      auto expected = kPending;
      if (cell->mp_Sender == sender && cell->State.compare_exchange_strong(expected, kClaimed)) {
        drop(cell);
      }
    }
    mi_Reading = false;
  }

  // True while a delivery of @p sender runs: it is the batch's first cell then. Called under the
  // drain's lock.
  bool IsRunning(const void* sender) {
    mi_Reading = true;
    const cCell* const first = mp_Batch;
    const bool running = first != nullptr && first->mp_Sender == sender && first->State == kRunning;
    mi_Reading = false;
    return running;
  }

  cLane mi_Lanes[kLanes];
  // Posts since construction: the number of the next one.
  alignas(64) std::atomic<std::uint64_t> mi_Posts{0};
  std::atomic<bool> mi_Waiting{false};
  // What the drain changes for each delivery.
  alignas(64) std::atomic<std::uint64_t> mi_Taken{0};
  std::atomic<int> mi_CancelWaiters{0};
  std::mutex mi_Mutex;
  std::condition_variable mi_Wake;
  std::condition_variable mi_Idle;
  std::unique_ptr<cCell[]> mi_Cells;
  std::size_t mi_Capacity;
  // The deliveries taken from the lanes and not yet run: the drain takes the first off as it
  // runs it, and leaves the rest to the next `Drain` when one throws.
  std::atomic<cCell*> mp_Batch{nullptr};
  cCell* mp_BatchTail = nullptr;
  std::atomic<bool> mi_Reading{false};  // while a `Cancel` walks the batch
  detail::tThreadId mp_DrainThread = 0;
  std::atomic<std::size_t> mi_OverflowCount{0};
  std::atomic<std::size_t> mi_Senders{0};
  bool mi_Draining = false;
#if EVENT_THREAD_CHECKS
  cThreadOwner mi_Owner;
#endif
};

}  // namespace event

// The slot that posts to a queue comes with it.
#include "queued_slot.h"

#endif
