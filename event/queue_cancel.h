// The cancellation of a sender's deliveries, from the lanes and from under the drain.
#ifndef EVENT_QUEUE_CANCEL_H
#define EVENT_QUEUE_CANCEL_H

#include <cstddef>
#include <mutex>
#include <utility>

#include "queue_cell.h"
#include "queue_drain.h"
#include "thread_id.h"

namespace event::detail {

// `Cancel` unlinks a sender's pending cells from the lanes and claims those of the batch under
// the drain's lock, waits for the sender's running delivery, and destroys the arguments of what
// it took without any lock.
class cQueueCancel : protected cQueueDrain {
 public:
  explicit cQueueCancel(std::size_t capacity) : cQueueDrain(capacity) {}

 protected:
  // `cQueue::Cancel`.
  void Drop(const void* sender) {
    cQueueCell* dropped = nullptr;
    const auto drop = [&dropped, this](cQueueCell* cell) {
      cell->mp_NextDropped = std::exchange(dropped, cell);
      ++mi_Taken;
    };
    std::unique_lock lock(mi_Mutex);
    UnlinkSender(sender, drop);
    ClaimFromBatch(sender, drop);
    if (mp_DrainThread != CurrentThread()) {
      ++mi_CancelWaiters;
      mi_Idle.wait(lock, [this, sender] { return !IsRunning(sender); });
      --mi_CancelWaiters;
    }
    lock.unlock();
    for (cQueueCell* cell = dropped; cell != nullptr; cell = cell->mp_NextDropped) {
      cell->mp_Run(cell->mp_Target, cell->Arguments, false);
    }
    // Under the lock, so that no other `Cancel` reads a cell given back here.
    lock.lock();
    while (dropped != nullptr) {
      cQueueCell* const cell = std::exchange(dropped, dropped->mp_NextDropped);
      // Whichever of the drain and `Cancel` is done with a claimed cell last gives it back.
      if (cell->State.exchange(kDiscarded) == kPassed) {
        Free(cell);
      }
    }
  }

 private:
  // Claims the batch's pending deliveries of @p sender and hands each to @p drop; called under
  // the drain's lock. While it reads the batch, the drain may end the delivery it runs but
  // starts no other one: it waits for the lock before it gives that cell back. So what the
  // sender loses is the end of its posts, never one between two that run.
  template <class TDrop>
  void ClaimFromBatch(const void* sender, const TDrop& drop) {
    mi_Reading = true;
    for (cQueueCell* cell = mp_Batch; cell != nullptr; cell = cell->mp_Next) {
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
    const cQueueCell* const first = mp_Batch;
    const bool running = first != nullptr && first->mp_Sender == sender && first->State == kRunning;
    mi_Reading = false;
    return running;
  }
};

}  // namespace event::detail

#endif
