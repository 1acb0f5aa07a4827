// One lane of a queue: the posts of the threads that share it, and its free cells.
#ifndef EVENT_QUEUE_LANE_H
#define EVENT_QUEUE_LANE_H

#include <atomic>
#include <cstddef>
#include <mutex>

#include "queue_cell.h"

namespace event::detail {

inline std::atomic<unsigned> gNextLane{0};

// Spreads the posting threads over a queue's lanes: each thread takes the next number once.
inline unsigned ThreadLane() noexcept {
  thread_local const unsigned lane = gNextLane.fetch_add(1, std::memory_order_relaxed);
  return lane;
}

// What other lanes' posts read to find a free cell: on a line of its own, which this lane's posts
// do not write while they find cells here.
struct alignas(64) cLaneFree {
  // Cells given back since a post last took them all: the drain gives back without the lock.
  std::atomic<cQueueCell*> mp_Returned{nullptr};
  std::atomic<bool> HasFree{false};  // whether the lane's own list holds a free cell
};

// The posts of the threads that share a lane, in post order, and the lane's free cells.
struct alignas(64) cQueueLane {
  std::mutex Mutex;
  cQueueCell* mp_Free = nullptr;
  cQueueCell* mp_Head = nullptr;
  cQueueCell* mp_Tail = nullptr;
  // The overflow's block that the lane hands out cells of, and how many it handed out.
  cOverflowBlock* mp_Block = nullptr;
  unsigned mi_BlockUsed = 0;
  std::atomic<bool> HasPosts{false};  // lets a drain pass an empty lane without its lock
  bool mi_ShowsFree = false;          // what Shared.HasFree says
  // Posts through this lane that found every cell taken; written under the lock only.
  std::atomic<std::size_t> mi_Overflows{0};
  cLaneFree Shared;
};

// A free cell of @p lane, or null; called under the lane's lock.
inline cQueueCell* TakeFree(cQueueLane& lane) {
  // Looked at before it is taken: in a flood, when nothing comes back, the line stays shared with
  // the posts of other lanes that look at it too.
  if (lane.mp_Free == nullptr &&
      lane.Shared.mp_Returned.load(std::memory_order_relaxed) != nullptr) {
    lane.mp_Free = lane.Shared.mp_Returned.exchange(nullptr, std::memory_order_acquire);
  }
  cQueueCell* const cell = lane.mp_Free;
  if (cell == nullptr) {
    return nullptr;
  }
  lane.mp_Free = cell->mp_Next;
  // Compared with the lane's own copy: the shared line, which the drain writes as it gives cells
  // back, is written only when the answer changes.
  if ((lane.mp_Free != nullptr) != lane.mi_ShowsFree) {
    lane.mi_ShowsFree = !lane.mi_ShowsFree;
    lane.Shared.HasFree.store(lane.mi_ShowsFree, std::memory_order_relaxed);
  }
  return cell;
}

// True when @p lane may have a free cell; a hint, read without the lane's lock.
inline bool MayHaveFree(const cQueueLane& lane) {
  return lane.Shared.HasFree.load(std::memory_order_relaxed) ||
         lane.Shared.mp_Returned.load(std::memory_order_relaxed) != nullptr;
}

// The next cell of the overflow's block that @p lane hands out, or null when it has none left;
// called under the lane's lock.
inline cQueueCell* TakeFromBlock(cQueueLane& lane) {
  cOverflowBlock* const block = lane.mp_Block;
  if (block == nullptr) {
    return nullptr;
  }
  cQueueCell* const cell = &block->Cells[lane.mi_BlockUsed++].Cell;
  if (lane.mi_BlockUsed == cOverflowBlock::kCells) {
    lane.mp_Block = nullptr;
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
