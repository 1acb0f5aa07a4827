// The drain of a queue: the batch it takes from the lanes and runs.
#ifndef EVENT_QUEUE_DRAIN_H
#define EVENT_QUEUE_DRAIN_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>

#include "queue_cell.h"
#include "queue_lanes.h"
#include "thread_id.h"
#include "traits.h"

namespace event::detail {

/// What `cQueue::SetWakeup` installs: called with its context by the post that wakes the queue.
using tWakeup = void (*)(void* context);

// `Drain` merges the lanes by number into a batch under a lock of its own, which `Cancel` takes
// too (queue_cancel.h), then runs the batch from the front without that lock, claiming each cell by
// one atomic exchange of its state and giving it back as soon as its delivery has run.
class cQueueDrain : protected cQueueLanes {
 public:
  explicit cQueueDrain(std::size_t capacity) : cQueueLanes(capacity) {}
  cQueueDrain(const cQueueDrain&) = delete;
  cQueueDrain& operator=(const cQueueDrain&) = delete;
  ~cQueueDrain() { Discard(mp_Batch.exchange(nullptr)); }

 protected:
  // `cQueue::Drain` past the owner's check.
  std::size_t RunPending() {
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
    for (cQueueCell* cell = mp_Batch.load(); cell != nullptr; cell = mp_Batch.load()) {
      if (RunFirst(*cell)) {
        ++ran;
      }
    }
    return ran;
  }

  // `cQueue::Wait` past the owner's check.
  bool WaitForPost(std::uint32_t milliseconds) {
    if (CountPending() != 0 || milliseconds == 0) {
      return CountPending() != 0;
    }
    std::unique_lock lock(mi_Mutex);
    // Sequentially consistent against the post's count: either the post sees the waiter and
    // notifies, under this lock, or the wait sees the post.
    mi_Waiting = true;
    mi_Wake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                     [this] { return CountPending() != 0; });
    mi_Waiting = false;
    return CountPending() != 0;
  }

  std::size_t CountPending() const {
    // Taken first: every delivery taken was posted before, so the difference never goes below
    // zero.
    const std::uint64_t taken = mi_Taken;
    return static_cast<std::size_t>(mi_Posts - taken);
  }

  // Called by every post once its cell is in a lane: wakes a `Wait`, and the first post since a
  // drain began calls the wakeup, outside the lock.
  void WakeWaiter() {
    if (mi_Waiting) {
      const std::lock_guard drainLock(mi_Mutex);
      mi_Wake.notify_one();
    }
    if (mi_HasWakeup && mi_WakeArmed && mi_WakeArmed.exchange(false)) {
      CallWakeup();
    }
  }

  EVENT_NOINLINE void CallWakeup() {
    tWakeup wakeup = nullptr;
    void* context = nullptr;
    {
      const std::lock_guard drainLock(mi_Mutex);
      wakeup = mp_Wakeup;
      context = mp_WakeupContext;
    }
    if (wakeup != nullptr) {
      wakeup(context);
    }
  }

  // `cQueue::SetWakeup`.
  void InstallWakeup(tWakeup wakeup, void* context) {
    const std::lock_guard lock(mi_Mutex);
    mp_Wakeup = wakeup;
    mp_WakeupContext = context;
    mi_HasWakeup = wakeup != nullptr;
  }

 private:
  // Ends the delivery of the batch's first cell, however it ends: takes the cell off the batch,
  // wakes a `Cancel` that may wait for it and gives the cell back, unless a `Cancel` still holds
  // it. The batch's first cell and the flags of waiting and reading `Cancel`s are sequentially
  // consistent, so either the `Cancel` sees the cell gone or the drain sees the `Cancel`.
  class cRunScope {
   public:
    cRunScope(cQueueDrain& drain, cQueueCell& cell, bool run)
        : mi_Drain(drain), mi_Cell(cell), mi_Run(run) {}
    cRunScope(const cRunScope&) = delete;
    cRunScope& operator=(const cRunScope&) = delete;
    ~cRunScope() {
      mi_Drain.mp_Batch = mi_Cell.mp_Next;
      if (mi_Drain.mi_CancelWaiters != 0 || mi_Drain.mi_Reading) {
        // A `Cancel` that read the batch before may still look at the cell until it unlocks.
        const std::lock_guard lock(mi_Drain.mi_Mutex);
        mi_Drain.mi_Idle.notify_all();
      }
      if (mi_Run || mi_Cell.State.exchange(kPassed) == kDiscarded) {
        mi_Drain.Free(&mi_Cell);
      }
    }

   private:
    cQueueDrain& mi_Drain;
    cQueueCell& mi_Cell;
    bool mi_Run;
  };

  // Ends a drain, however it ends, so that the next one may begin.
  class cDrainScope {
   public:
    explicit cDrainScope(cQueueDrain& drain) : mi_Drain(drain) {}
    cDrainScope(const cDrainScope&) = delete;
    cDrainScope& operator=(const cDrainScope&) = delete;
    ~cDrainScope() {
      const std::lock_guard lock(mi_Drain.mi_Mutex);
      mi_Drain.mi_Draining = false;
    }

   private:
    cQueueDrain& mi_Drain;
  };

  // Appends every post numbered before the drain began to the batch, behind what a throwing
  // delivery left there; called under the drain's lock.
  void TakeBatch() {
    cQueueCell* first = nullptr;
    cQueueCell* last = nullptr;
    // Armed before the count is read: a post left out of this batch is numbered after that read,
    // so it finds the wakeup armed.
    mi_WakeArmed = true;
    TakeInOrder(first, last);
    mi_Draining = true;
    mp_DrainThread = CurrentThread();
    if (first == nullptr) {
      return;
    }
    // The tail is the batch's last cell as long as the batch is not empty.
    if (mp_Batch.load() != nullptr) {
      mp_BatchTail->mp_Next = first;
    } else {
      mp_Batch = first;
    }
    mp_BatchTail = last;
  }

  // Runs the batch's first delivery unless a `Cancel` claimed it, then takes it off the batch.
  // @return True when it ran.
  bool RunFirst(cQueueCell& cell) {
    auto expected = kPending;
    const bool run = cell.State.compare_exchange_strong(expected, kRunning);
    const cRunScope scope(*this, cell, run);
    if (run) {
      ++mi_Taken;
      cell.mp_Run(cell.mp_Target, cell.Arguments, true);
    }
    return run;
  }

 protected:
  // What the drain changes for each delivery.
  alignas(64) std::atomic<std::uint64_t> mi_Taken{0};
  std::atomic<int> mi_CancelWaiters{0};
  std::mutex mi_Mutex;
  std::condition_variable mi_Wake;
  std::condition_variable mi_Idle;
  // The deliveries taken from the lanes and not yet run: the drain takes the first off as it
  // runs it, and leaves the rest to the next `Drain` when one throws.
  std::atomic<cQueueCell*> mp_Batch{nullptr};
  cQueueCell* mp_BatchTail = nullptr;
  std::atomic<bool> mi_Reading{false};  // while a `Cancel` walks the batch
  tThreadId mp_DrainThread = 0;
  bool mi_Draining = false;
  tWakeup mp_Wakeup = nullptr;  // and its context: read and written under the drain's lock
  void* mp_WakeupContext = nullptr;
};

}  // namespace event::detail

#endif
