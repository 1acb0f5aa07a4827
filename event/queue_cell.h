// One delivery of a queue: the cell that holds a callable's target and a copy of its arguments,
// and the blocks of cells that the overflow allocates.
#ifndef EVENT_QUEUE_CELL_H
#define EVENT_QUEUE_CELL_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

namespace event::detail {

/// Bytes of arguments that one cell holds.
inline constexpr std::size_t kQueueCellBytes = 64;

using tDeliveryRun = void (*)(void* target, void* arguments, bool call);

// Where a cell stands. A pending cell is in a lane's list or in the batch, which a throwing
// delivery leaves to the next `Drain`; a running one is the batch's first. A batch's cell that
// `Cancel` takes is claimed while its arguments are destroyed, then discarded (the drain gives
// it back when it passes it) or, when the drain passed it first, `Cancel` gives it back.
enum eCellState : unsigned char { kPending, kRunning, kClaimed, kDiscarded, kPassed };

struct cOverflowBlock;

// One delivery. What the drain reads of every cell comes first, so that with the first 16 bytes
// of the arguments it fills the cell's first cache line: a delivery of small arguments costs the
// drain one line. Every cell sits on whole cache lines of its own.
struct cQueueCell {
  cQueueCell* mp_Next = nullptr;
  std::uint64_t Number = 0;
  tDeliveryRun mp_Run = nullptr;
  void* mp_Target = nullptr;
  cOverflowBlock* mp_Block = nullptr;  // the overflow's block of the cell; null for the queue's own
  std::atomic<eCellState> State{kPending};
  unsigned char Lane = 0;  // where one of the queue's own cells goes back: the lane of its post
  alignas(std::max_align_t) unsigned char Arguments[kQueueCellBytes];
  const void* mp_Sender = nullptr;
  cQueueCell* mp_NextDropped = nullptr;
};
static_assert(offsetof(cQueueCell, Arguments) + 16 <= 64 && sizeof(cQueueCell) <= 128);

struct alignas(64) cAlignedCell {
  cQueueCell Cell;
};

// Cells for the posts that find every one of the queue's own cells taken. A lane hands them out
// in order, so one allocation serves many posts and the drain reads them from consecutive lines;
// the block is deleted once every cell is given back.
struct cOverflowBlock {
  static constexpr unsigned kCells = 32;

  cOverflowBlock() {
    for (cAlignedCell& cell : Cells) {
      cell.Cell.mp_Block = this;
    }
  }

  // Gives back @p count cells; the one who gives back the last deletes the block.
  static void Release(cOverflowBlock* block, unsigned count) {
    if (block->Held.fetch_sub(count, std::memory_order_acq_rel) == count) {
      delete block;
    }
  }

  cAlignedCell Cells[kCells];
  // Cells not given back: those a delivery holds, and those the lane has not handed out yet.
  std::atomic<unsigned> Held{kCells};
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

// The cell's `mp_Run` for a target of type TTarget and arguments stored as TArguments: calls the
// target with them as rvalues when @p call is true, and destroys them in any case.
template <class TTarget, class TArguments>
void RunDelivery(void* target, void* arguments, bool call) {
  const cArgumentsScope<TArguments> scope(arguments);
  if (call) {
    std::apply(*static_cast<TTarget*>(target), std::move(scope.Values()));
  }
}

/// True when a cell holds the values T... as a delivery's arguments.
template <class... T>
inline constexpr bool kFitsInCell = sizeof(std::tuple<T...>) <= kQueueCellBytes &&
                                    alignof(std::tuple<T...>) <= alignof(std::max_align_t);

/// True when a callable F may be posted; otherwise one sentence says why not.
template <class F>
constexpr bool IsPostable() {
  constexpr bool fits = kFitsInCell<F>;
  static_assert(fits,
                "a posted callable's captures must fit in cQueue::kCellBytes bytes, aligned to no "
                "more than std::max_align_t");
  constexpr bool callable = std::is_invocable_v<F&&>;
  static_assert(callable, "a posted callable must take no arguments");
  return fits && callable;
}

// The target of a posted callable, which the cell holds as its one argument.
struct cPostedCall {
  template <class F>
  void operator()(F&& callable) const {
    std::forward<F>(callable)();
  }
};
inline constexpr cPostedCall kPostedCall{};

}  // namespace event::detail

#endif
