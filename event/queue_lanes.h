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
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
class cQueueLanes {
 public:
  static constexpr unsigned kLanes = 8;

  // One of the cells allocated up front, on cache lines of its own.
  struct alignas(64) cAlignedCell {
    cQueueCell Cell;
  };

  explicit cQueueLanes(std::size_t capacity)
      : mi_Cells(std::make_unique<cAlignedCell[]>(capacity)), mi_Capacity(capacity) {
    for (std::size_t i = capacity; i > 0; --i) {
      cQueueCell& cell = mi_Cells[i - 1].Cell;
      cell.Lane = static_cast<unsigned char>((i - 1) % kLanes);
      cQueueLane& lane = mi_Lanes[cell.Lane];
      cell.mp_Next = std::exchange(lane.mp_Free, &cell);
    }
  }
  cQueueLanes(const cQueueLanes&) = delete;
  cQueueLanes& operator=(const cQueueLanes&) = delete;
  ~cQueueLanes() {
    for (cQueueLane& lane : mi_Lanes) {
      Discard(std::exchange(lane.mp_Head, nullptr));
    }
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
    // Read before the unlock: from then on the drain may run the delivery and free the cell.
    const bool overflow = cell->IsOverflow;
    lock.unlock();
    if (overflow) {
      ++mi_OverflowCount;
    }
  }

  // Detaches every post numbered before the current count from the lanes, merged by number
  // into @p first, with its last cell in @p last; both stay null when no post is pending.
  void TakeInOrder(cQueueCell*& first, cQueueCell*& last) {
    cQueueCell* firsts[kLanes] = {};
    cQueueCell* lasts[kLanes] = {};
    unsigned lists = TakePosted(firsts, lasts, mi_Posts);
    if (lists == 0) {
      return;
    }
    cQueueCell** link = &first;
    // A single lane's list is in post order already.
    while (lists > 1) {
      unsigned earliest = 0;
      for (unsigned i = 1; i < lists; ++i) {
        earliest = firsts[i]->Number < firsts[earliest]->Number ? i : earliest;
      }
      cQueueCell* const cell = firsts[earliest];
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
    last = lasts[0];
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

  // A free cell of another lane, or null when every lane's cells are taken.
  cQueueCell* TakeFromOtherLanes() {
    for (cQueueLane& lane : mi_Lanes) {
      const std::lock_guard lock(lane.Mutex);
      if (cQueueCell* const cell = TakeFree(lane); cell != nullptr) {
        return cell;
      }
    }
    return nullptr;
  }

  // Puts a cell back among its lane's free ones, or deletes it when it came from the heap. The
  // lane's returned cells are only ever taken all at once, so pushing needs no lock.
  void Free(cQueueCell* cell) {
    if (cell->IsOverflow) {
      delete cell;
      return;
    }
    std::atomic<cQueueCell*>& returned = mi_Lanes[cell->Lane].mp_Returned;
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
  std::atomic<std::size_t> mi_OverflowCount{0};
  std::unique_ptr<cAlignedCell[]> mi_Cells;
  std::size_t mi_Capacity;

 private:
  // Detaches the posts numbered before @p end of every lane that has some into @p firsts, with
  // their last cells in @p lasts. Each lane's list is taken whole under its lock, and the posts
  // numbered later, made after the drain began, are put back at its front; the walk between
  // runs without the lock.
  // @return How many lists it detached.
  unsigned TakePosted(cQueueCell* (&firsts)[kLanes], cQueueCell* (&lasts)[kLanes],
                      std::uint64_t end) {
    unsigned count = 0;
    for (cQueueLane& lane : mi_Lanes) {
      if (!lane.HasPosts.load(std::memory_order_relaxed)) {
        continue;
      }
      cQueueCell* first = nullptr;
      {
        const std::lock_guard lock(lane.Mutex);
        first = std::exchange(lane.mp_Head, nullptr);
        lane.mp_Tail = nullptr;
        lane.HasPosts.store(false, std::memory_order_relaxed);
      }
      cQueueCell* last = nullptr;
      cQueueCell** cut = &first;
      while (*cut != nullptr && (*cut)->Number < end) {
        last = *cut;
        cut = &last->mp_Next;
      }
      if (cQueueCell* const later = std::exchange(*cut, nullptr); later != nullptr) {
        cQueueCell* laterLast = later;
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
};

}  // namespace event::detail

#endif
