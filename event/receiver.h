// A receiver on a queue's thread: it holds the callable that signals on any thread reach
// through their links, and its pending deliveries end with it.
#ifndef EVENT_RECEIVER_H
#define EVENT_RECEIVER_H

#include <mutex>
#include <type_traits>
#include <utility>

#include "queue_mailbox.h"
#include "receiver_core.h"
#include "receiver_link.h"
#include "signature.h"
#include "tracked_call.h"
#include "traits.h"

namespace event {

/// @brief The receiving end of calls from other threads, in Qt's way: it belongs to the thread
/// that owns its `cQueue` and holds the callable F, which that thread's `Drain` calls with copies
/// of the arguments A1..A5, or the first of them that F takes.
///
/// Signals on any thread link to it through a link made on their own thread:
/// `auto link = progress.Connect(receiver);` (see `cReceiverLink`), any number of them. What a
/// link posted is delivered even after the link is gone. Destroying the receiver, on its
/// queue's thread, drops every pending delivery to it uncalled, makes every later post a no-op,
/// and wakes the blocking calls that wait for it; whichever of a receiver and its links dies
/// first, no thread touches freed memory. A receiver made with `event::Tracked` calls F only
/// while the tracked object lives, locked around each call. The queue must outlive it. Neither
/// copyable nor movable: make one with `MakeReceiver`.
template <class F, class A1, class A2, class A3, class A4, class A5>
class cReceiver {
  using tTakes = detail::cTakes<F, A1, A2, A3, A4, A5, detail::cAcceptsCopies>;
  template <class, eLink, class, class, class, class, class, class>
  friend class cReceiverLink;

  template <class TArgs>
  struct cResultOf;
  template <class... P>
  struct cResultOf<detail::cTypes<P...>> {
    using tType = std::invoke_result_t<F&, std::decay_t<P>&&...>;
  };

 public:
  /// @brief Marks the type for the signal's and the connections' `Connect` forms.
  using tReceiverTag = void;
  /// @brief How many of the arguments the callable takes.
  static constexpr int kArity = tTakes::kArity;
  /// @brief How many arguments the family has.
  static constexpr int kCount = detail::kArgumentCount<A1, A2, A3, A4, A5>;
  /// @brief The family's arguments, decayed: what a linked signal's first arguments must be.
  using tFamily = typename detail::cDecayed<detail::tFirst<kCount, A1, A2, A3, A4, A5>>::tType;
  /// @brief What the callable answers, which a blocking link returns.
  using tResult = typename std::conditional_t<(kArity >= 0), cResultOf<typename tTakes::tArgs>,
                                              detail::cIdentity<void>>::tType;
  /// @brief The link, in the mode TMode names (queued when none), for the family of TSignal.
  template <class TSignal, class... TMode>
  using tLinkFor =
      std::remove_pointer_t<decltype(detail::LinkFor<cReceiver, detail::kModeOf<TMode...>>(
          static_cast<TSignal*>(nullptr)))>;

  /// @brief Keeps @p callable, registers with @p queue and takes @p name as the display name.
  cReceiver(cQueue& queue, F callable, const char* name)
      : mp_Queue(&queue), mi_Target{std::move(callable)}, mp_Name(name != nullptr ? name : "") {
    static_assert(kArity >= 0,
                  "the receiver's callable cannot be called with copies of any prefix of its "
                  "arguments, not even with none");
    queue.AddSender();
  }
  cReceiver(const cReceiver&) = delete;
  cReceiver& operator=(const cReceiver&) = delete;

  /// @brief Closes to every post, wakes the blocking calls, drops the pending deliveries and
  /// leaves the queue; on the queue's thread. The callable is destroyed last.
  ~cReceiver() {
    {
      const std::lock_guard lock(mi_Core->Mutex);
      mi_Core->Open = false;
      mi_Core->Changed.notify_all();
    }
    mp_Queue->Cancel(mi_Core.Get());
    mp_Queue->RemoveSender();
  }

  /// @brief Posts a call of @p callable, with no arguments, from any thread, as
  /// `cQueue::Post(callable)` does; it is dropped with the receiver.
  template <class G>
  void Post(G&& callable) {
    if constexpr (detail::IsPostable<std::decay_t<G>>()) {
      mp_Queue->PostWhile(mi_Core->Open, mi_Core.Get(), detail::kPostedCall,
                          std::forward<G>(callable));
    }
  }

  /// @brief The display name.
  const char* GetName() const { return mp_Name; }
  /// @brief The queue whose thread runs the deliveries.
  cQueue& GetQueue() const { return *mp_Queue; }

 private:
  const detail::cCoreReference& Core() const { return mi_Core; }
  detail::cDeliveryTarget<F>& Target() { return mi_Target; }

  cQueue* mp_Queue;
  detail::cCoreReference mi_Core;
  detail::cDeliveryTarget<F> mi_Target;
  const char* mp_Name;
};

/// @brief Makes a receiver of the arguments A1..A5, or of the signature void(A...), on
/// @p queue's thread, whose deliveries call @p callable: `auto report =
/// event::MakeReceiver<int>(queue, [&](int done) { ... }, "Report");`.
template <class A1 = cNoArg, class A2 = cNoArg, class A3 = cNoArg, class A4 = cNoArg,
          class A5 = cNoArg, class F>
typename detail::cArgumentsOf<cReceiver, A1, A2, A3, A4, A5>::template tType<std::decay_t<F>>
MakeReceiver(cQueue& queue, F&& callable, const char* name) {
  using tReceiver =
      typename detail::cArgumentsOf<cReceiver, A1, A2, A3, A4, A5>::template tType<std::decay_t<F>>;
  return tReceiver(queue, std::forward<F>(callable), name);
}

}  // namespace event

#endif
