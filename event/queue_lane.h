// One lane of a queue: the posts of the threads that share it, and its free cells.
#ifndef EVENT_QUEUE_LANE_H
#define EVENT_QUEUE_LANE_H

#include <atomic>
#include <mutex>

#include "queue_cell.h"

namespace event::detail {

inline std::atomic<unsigned> gNextLane{0};

// Spreads the posting threads over a queue's lanes: each thread takes the next number once.
inline unsigned ThreadLane() noexcept {
  thread_local const unsigned lane = gNextLane.fetch_add(1, std::memory_order_relaxed);
  return lane;
}

// The posts of the threads that share a lane, in post order, and the lane's free cells.
struct alignas(64) cQueueLane {
  std::mutex Mutex;
  cQueueCell* mp_Free = nullptr;
  // Cells given back since a post last took them all: the drain gives back without the lock.
  std::atomic<cQueueCell*> mp_Returned{nullptr};
  cQueueCell* mp_Head = nullptr;
  cQueueCell* mp_Tail = nullptr;
  std::atomic<bool> HasPosts{false};  // lets a drain pass an empty lane without its lock
};

// A free cell of @p lane, or null; called under the lane's lock.
inline cQueueCell* TakeFree(cQueueLane& lane) {
  if (lane.mp_Free == nullptr) {
    lane.mp_Free = lane.mp_Returned.exchange(nullptr, std::memory_order_acquire);
  }
  cQueueCell* const cell = lane.mp_Free;
  if (cell != nullptr) {
    lane.mp_Free = cell->mp_Next;
  }
  return cell;
}

// Unlinks the cells of @p sender from the list at @p head, hands each to @p drop and
// returns the list's last kept cell.
template <class TDrop>
cQueueCell* Unlink(cQueueCell*& head, const void* sender, const TDrop& drop) {
  cQueueCell* kept = nullptr;
  for (cQueueCell** link = &head; *link != nullptr;) {
    cQueueCell* const cell = *link;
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

}  // namespace event::detail

#endif
