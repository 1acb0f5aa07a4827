// The lanes of a queue: where posting threads leave their deliveries, and the queue's cells.
#ifndef EVENT_QUEUE_LANES_H
#define EVENT_QUEUE_LANES_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "queue_cell.h"
#include "queue_lane.h"

namespace event::detail {

// The lanes and the cells, allocated once, that they hand out; one shared counter numbers the
// posts, so that the lists of the lanes merge into post order.
class cQueueLanes {
 public:
  static constexpr unsigned kLanes = 8;

  explicit cQueueLanes(std::size_t capacity)
      : mi_Cells(std::make_unique<cAlignedCell[]>(capacity)), mi_Capacity(capacity) {
    for (std::size_t i = capacity; i > 0; --i) {
      cQueueCell& cell = mi_Cells[i - 1].Cell;
      cell.Lane = static_cast<unsigned char>((i - 1) % kLanes);
      cQueueLane& lane = mi_Lanes[cell.Lane];
      cell.mp_Next = std::exchange(lane.mp_Free, &cell);
      lane.mi_ShowsFree = true;
      lane.Shared.HasFree.store(true, std::memory_order_relaxed);
    }
  }
  cQueueLanes(const cQueueLanes&) = delete;
  cQueueLanes& operator=(const cQueueLanes&) = delete;
  ~cQueueLanes() {
    for (cQueueLane& lane : mi_Lanes) {
      Discard(std::exchange(lane.mp_Head, nullptr));
      if (lane.mp_Block != nullptr) {
        cOverflowBlock::Release(lane.mp_Block, cOverflowBlock::kCells - lane.mi_BlockUsed);
      }
    }
  }

  // Posts since construction that found every cell taken.
  std::size_t CountOverflows() const {
    std::size_t count = 0;
    for (const cQueueLane& lane : mi_Lanes) {
      count += lane.mi_Overflows.load(std::memory_order_relaxed);
    }
    return count;
  }

 protected:
  // Numbers a filled cell and appends it to @p lane; unlocks @p lock.
  void Append(cQueueLane& lane, unsigned char laneIndex, cQueueCell* cell,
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
    // Before the unlock: from then on the drain may run the delivery and free the cell.
    if (cell->mp_Block != nullptr) {
      lane.mi_Overflows.store(lane.mi_Overflows.load(std::memory_order_relaxed) + 1,
                              std::memory_order_relaxed);
    }
    lock.unlock();
  }

  // Detaches every post numbered before the current count from the lanes, as `TakeBefore`.
  void TakeInOrder(cQueueCell*& first, cQueueCell*& last) { TakeBefore(mi_Posts, first, last); }

  // Detaches every post numbered before @p end, a count read before, from the lanes, merged by
  // number into @p first, with its last cell in @p last; both stay null when no post is pending.
  // Each lane's list is taken whole under its lock and cut while it is merged, which reads each
  // cell once: the posts numbered later, made since the count was read, go back to the front of
  // their lanes.
  void TakeBefore(std::uint64_t end, cQueueCell*& first, cQueueCell*& last) {
    cTaken taken;
    TakeLists(taken);
    cQueueCell** link = &first;
    while (taken.Count != 0) {
      // The rest of a single list is in post order already: taken whole unless it reaches the end.
      if (taken.Count == 1 && taken.Lasts[0]->Number < end) {
        *link = taken.Firsts[0];
        last = taken.Lasts[0];
        return;
      }
      unsigned earliest = 0;
      for (unsigned i = 1; i < taken.Count; ++i) {
        earliest = taken.Firsts[i]->Number < taken.Firsts[earliest]->Number ? i : earliest;
      }
      cQueueCell* const cell = taken.Firsts[earliest];
      if (cell->Number >= end) {
        break;
      }
      *link = cell;
      link = &cell->mp_Next;
      last = cell;
      taken.Firsts[earliest] = cell->mp_Next;
      if (taken.Firsts[earliest] == nullptr) {
        taken.Remove(earliest);
      }
    }
    *link = nullptr;
    for (unsigned i = 0; i < taken.Count; ++i) {
      PutBack(mi_Lanes[taken.Lanes[i]], taken.Firsts[i], taken.Lasts[i]);
    }
  }

  // Unlinks the pending cells of @p sender from every lane and hands each to @p drop; no drain
  // will pass them, so each is marked as passed: it is the caller's to give back.
  template <class TDrop>
  void UnlinkSender(const void* sender, const TDrop& drop) {
    for (cQueueLane& lane : mi_Lanes) {
      const std::lock_guard laneLock(lane.Mutex);
      lane.mp_Tail = Unlink(lane.mp_Head, sender, [&drop](cQueueCell* cell) {
        cell->State.store(kPassed, std::memory_order_relaxed);
        drop(cell);
      });
    }
  }

  // True when a lane other than @p own may have a free cell.
  bool OthersMayHaveFree(const cQueueLane& own) const {
    for (const cQueueLane& lane : mi_Lanes) {
      if (&lane != &own && MayHaveFree(lane)) {
        return true;
      }
    }
    return false;
  }

  // A free cell of any lane, or null when every lane's cells are taken. Only the lanes that seem
  // to have one are locked: in a flood, when none has, posts do not queue up on each other's locks.
  cQueueCell* TakeFromOtherLanes() {
    for (cQueueLane& lane : mi_Lanes) {
      if (!MayHaveFree(lane)) {
        continue;
      }
      const std::lock_guard lock(lane.Mutex);
      if (cQueueCell* const cell = TakeFree(lane); cell != nullptr) {
        return cell;
      }
    }
    return nullptr;
  }

  // A cell of the overflow's block that @p lane hands out, or of a new one when it has none left.
  // The block is made without the lock; another thread of the lane may have put one there
  // meanwhile, and the lane lets go of the cells that it has not handed out of that one, outside
  // the lock too, since that may delete it.
  static cQueueCell* TakeOverflowCell(cQueueLane& lane) {
    {
      const std::lock_guard lock(lane.Mutex);
      if (cQueueCell* const cell = TakeFromBlock(lane); cell != nullptr) {
        return cell;
      }
    }
    auto* const block = new cOverflowBlock;
    cOverflowBlock* replaced = nullptr;
    unsigned unused = 0;
    cQueueCell* cell = nullptr;
    {
      const std::lock_guard lock(lane.Mutex);
      replaced = std::exchange(lane.mp_Block, block);
      unused = cOverflowBlock::kCells - std::exchange(lane.mi_BlockUsed, 0U);
      cell = TakeFromBlock(lane);
    }
    if (replaced != nullptr) {
      cOverflowBlock::Release(replaced, unused);
    }
    return cell;
  }

  // Puts a cell back among its lane's free ones, or gives it back to its block of the overflow.
  // The lane's returned cells are only ever taken all at once, so pushing needs no lock.
  void Free(cQueueCell* cell) {
    if (cell->mp_Block != nullptr) {
      cOverflowBlock::Release(cell->mp_Block, 1);
      return;
    }
    std::atomic<cQueueCell*>& returned = mi_Lanes[cell->Lane].Shared.mp_Returned;
    cell->mp_Next = returned.load(std::memory_order_relaxed);
    while (!returned.compare_exchange_weak(cell->mp_Next, cell, std::memory_order_release,
                                           std::memory_order_relaxed)) {
    }
  }

  // Destroys the pending deliveries of a list uncalled and gives their cells back.
  void Discard(cQueueCell* list) {
    while (list != nullptr) {
      cQueueCell* const cell = std::exchange(list, list->mp_Next);
      if (cell->State == kPending) {
        cell->mp_Run(cell->mp_Target, cell->Arguments, false);
      }
      Free(cell);
    }
  }

  cQueueLane mi_Lanes[kLanes];
  // Posts since construction: the number of the next one.
  alignas(64) std::atomic<std::uint64_t> mi_Posts{0};
  // Set while the drain waits for a post: on the line that every post writes anyway.
  std::atomic<bool> mi_Waiting{false};
  // Whether a wakeup is installed, and whether the next post calls it: set as a drain begins.
  std::atomic<bool> mi_HasWakeup{false};
  std::atomic<bool> mi_WakeArmed{true};
  std::unique_ptr<cAlignedCell[]> mi_Cells;
  std::size_t mi_Capacity;

 private:
  // The lists of the lanes that had posts, each with its first and last cell and its lane.
  struct cTaken {
    cQueueCell* Firsts[kLanes] = {};
    cQueueCell* Lasts[kLanes] = {};
    unsigned char Lanes[kLanes] = {};
    unsigned Count = 0;

    void Remove(unsigned index) {
      --Count;
      Firsts[index] = Firsts[Count];
      Lasts[index] = Lasts[Count];
      Lanes[index] = Lanes[Count];
    }
  };

  // Detaches the whole list of every lane that has posts into @p taken.
  void TakeLists(cTaken& taken) {
    for (unsigned index = 0; index < kLanes; ++index) {
      cQueueLane& lane = mi_Lanes[index];
      if (!lane.HasPosts.load(std::memory_order_relaxed)) {
        continue;
      }
      cQueueCell* first = nullptr;
      cQueueCell* last = nullptr;
      {
        const std::lock_guard lock(lane.Mutex);
        first = std::exchange(lane.mp_Head, nullptr);
        last = std::exchange(lane.mp_Tail, nullptr);
        lane.HasPosts.store(false, std::memory_order_relaxed);
      }
      if (first != nullptr) {
        taken.Firsts[taken.Count] = first;
        taken.Lasts[taken.Count] = last;
        taken.Lanes[taken.Count++] = static_cast<unsigned char>(index);
      }
    }
  }

  // Puts the posts from @p first to @p last back at the front of @p lane, before those posted
  // since they were taken.
  static void PutBack(cQueueLane& lane, cQueueCell* first, cQueueCell* last) {
    const std::lock_guard lock(lane.Mutex);
    last->mp_Next = std::exchange(lane.mp_Head, first);
    lane.mp_Tail = last->mp_Next == nullptr ? last : lane.mp_Tail;
    lane.HasPosts.store(true, std::memory_order_relaxed);
  }
};

}  // namespace event::detail

#endif
