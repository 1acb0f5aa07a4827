// A slot that carries each call to the thread that drains a queue.
#ifndef EVENT_QUEUED_SLOT_H
#define EVENT_QUEUED_SLOT_H

#include <type_traits>
#include <utility>

#include "binding_tags.h"
#include "leading_arguments.h"
#include "queue_mailbox.h"
#include "signature.h"
#include "slot.h"
#include "tracked_call.h"
#include "traits.h"

namespace event {

// Endpoints are destroyed through their own classes, never through a base pointer, so the
// destructors are not virtual; -Wnon-virtual-dtor would flag every family.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/// @brief A slot of a family without a result whose call posts a copy of its arguments to a
/// `cQueue`; the queue's thread later calls the callable F with them in `Drain`.
///
/// The slot belongs to the thread that creates it, the sender's, and is connected there like
/// any slot. Its gate runs on that thread: a refused call posts nothing. The callable takes the
/// longest prefix of the family's arguments whose copies, of their decayed types and as rvalues,
/// it accepts, its leading arguments; every `Invoke` that passes at least that many posts the
/// first ones. A reference argument is copied too, as the value it refers to. Destroying the
/// slot drops its pending deliveries, and waits for one that is running on the queue's thread,
/// unless it runs on this thread. A callable made with `event::Tracked` is called only while the
/// tracked object lives, locked on the queue's thread around each delivery. The queue must
/// outlive the slot. Neither copyable nor movable: make one with `MakeQueuedSlot`.
template <class F, class A1, class A2, class A3, class A4, class A5>
class cQueuedSlot final : public cSlot<void, A1, A2, A3, A4, A5> {
  using tTakes = detail::cTakes<F, A1, A2, A3, A4, A5, detail::cAcceptsCopies>;
  static constexpr int kArity = tTakes::kArity;

  // The handler takes all the family's arguments and posts the callable's leading ones.
  using tLeading = detail::cLeading<cQueuedSlot, kArity, void, A1, A2, A3, A4, A5>;
  friend tLeading;

 public:
  /// @brief Keeps @p callable, registers with @p queue and takes @p name as the display name.
  cQueuedSlot(cQueue& queue, F callable, const char* name)
      : cSlot<void, A1, A2, A3, A4, A5>(this, tLeading::kHandler, name),
        mp_Queue(&queue),
        mi_Callable{std::move(callable)} {
    static_assert(kArity >= 0,
                  "the callable cannot be called with any prefix of the slot family's "
                  "arguments, not even with none");
    queue.AddSender();
    this->mp_Shorter = &tLeading::kShorter;
  }
  cQueuedSlot(const cQueuedSlot&) = delete;
  cQueuedSlot& operator=(const cQueuedSlot&) = delete;

  /// @brief Leaves its signals, drops the pending deliveries, waits for a running one, and leaves
  /// the queue; the callable is destroyed last.
  ~cQueuedSlot() {
    // Unlinked first: a signal that the callable's destruction emits posts nothing then.
    this->DisconnectAll();
    mp_Queue->Cancel(this);
    mp_Queue->RemoveSender();
  }

 private:
  // P are the first of the family's arguments, at least as many as the callable takes.
  template <class... P>
  void Run(const P&... args) {
    if constexpr (kArity >= 0) {
      const auto post = [this](const auto&... taken) {
        mp_Queue->Post(this, mi_Callable, taken...);
      };
      detail::TakeFirst<kArity, P...>(post, args...);
    }
  }

  cQueue* mp_Queue;
  detail::cDeliveryTarget<F> mi_Callable;
};
#pragma GCC diagnostic pop

/// @brief Makes a queued slot of the family void, A1..A5, or of the signature void(A...), that
/// posts to @p queue and whose deliveries call @p callable: `auto progress =
/// event::MakeQueuedSlot<int>(queue, [&](int done) { ... }, "Progress");` or, the same,
/// `event::MakeQueuedSlot<void(int)>(...)`.
template <class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg, class A4 = cNoArg,
          class A5 = cNoArg, class F>
typename detail::cArgumentsOf<cQueuedSlot, A1, A2, A3, A4, A5>::template tType<std::decay_t<F>>
MakeQueuedSlot(cQueue& queue, F&& callable, const char* name) {
  using tSlot = typename detail::cArgumentsOf<cQueuedSlot, A1, A2, A3, A4,
                                              A5>::template tType<std::decay_t<F>>;
  return tSlot(queue, std::forward<F>(callable), name);
}

}  // namespace event

#endif
