// The sender-side link to a receiver: a slot on the signal's thread that carries each call to the
// receiver's queue, queued, blocking or direct where it already is on the queue's thread.
#ifndef EVENT_RECEIVER_LINK_H
#define EVENT_RECEIVER_LINK_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "leading_arguments.h"
#include "queue_mailbox.h"
#include "receiver_core.h"
#include "slot.h"
#include "tracked_call.h"
#include "traits.h"

namespace event {

/// @brief How a link carries a call to its receiver.
enum class eLink {
  kQueued,    ///< posts it and returns at once, as Qt's queued connection
  kBlocking,  ///< posts it and waits for its result; runs it directly on the queue's thread
  kAuto,      ///< runs it directly on the queue's thread and posts it from any other
};

/// @brief Names a link's mode in a type, for `Connect(receiver, event::kBlocking)`.
template <eLink M>
struct cLinkMode {};

/// @brief A link that posts each call: the default.
inline constexpr cLinkMode<eLink::kQueued> kQueued{};
/// @brief A link whose call waits on the sender's thread for the receiver's result.
inline constexpr cLinkMode<eLink::kBlocking> kBlocking{};
/// @brief A link that calls the receiver directly when invoked on the queue's thread.
inline constexpr cLinkMode<eLink::kAuto> kAuto{};

/// @brief A blocking link's wait limit that means no limit: the default.
inline constexpr std::uint32_t kNoWaitLimit = std::numeric_limits<std::uint32_t>::max();

namespace detail {

template <class... TMode>
inline constexpr eLink kModeOf = eLink::kQueued;
template <eLink M>
inline constexpr eLink kModeOf<cLinkMode<M>> = M;

template <class TTypes>
struct cDecayed;
template <class... T>
struct cDecayed<cTypes<T...>> {
  using tType = cTypes<std::decay_t<T>...>;
};

// A blocking call on the sender's stack: what its delivery answers, once done. Done is written
// under the core's mutex.
template <class R>
struct cBlockedCall {
  std::optional<tStored<R>> Result;
  std::atomic<bool> Done{false};
};

// How long a blocking call watches for its answer before it sleeps: a round trip to a thread
// that sleeps costs two wake-ups, and a sender that is awake when the answer comes saves one.
inline constexpr std::chrono::microseconds kBlockingSpin{50};

// Keeps a callable's result, converted to R, in Result; keeps nothing for no result.
template <class R>
struct cTakeInto {
  template <class... T>
  void operator()(T&&... answer) const {
    if constexpr (!std::is_void_v<R>) {
      Result.emplace(static_cast<R>(std::forward<T>(answer))...);
    }
  }
  std::optional<tStored<R>>& Result;
};

// Travels with a blocking call's arguments: however the delivery ends, run, dropped or refused
// by a closed receiver, destroying it tells the waiting sender, as its last touch of the call.
template <class R>
class cCallTicket {
 public:
  cCallTicket(cBlockedCall<R>& call, cReceiverCore& core) : mp_Call(&call), mp_Core(&core) {}
  cCallTicket(cCallTicket&& other) noexcept
      : mp_Call(std::exchange(other.mp_Call, nullptr)), mp_Core(other.mp_Core) {}
  cCallTicket(const cCallTicket&) = delete;
  cCallTicket& operator=(const cCallTicket&) = delete;
  cCallTicket& operator=(cCallTicket&&) = delete;
  ~cCallTicket() {
    if (mp_Call != nullptr) {
      // Notified under the lock: the sender cannot return, and end the call, before it unlocks.
      const std::lock_guard lock(mp_Core->Mutex);
      mp_Call->Done = true;
      mp_Core->Changed.notify_all();
    }
  }
  cBlockedCall<R>& Call() const { return *mp_Call; }
  cReceiverCore& Core() const { return *mp_Core; }

 private:
  cBlockedCall<R>* mp_Call;
  cReceiverCore* mp_Core;
};

/// The link of TReceiver, in mode M, for the family of an endpoint; only named in unevaluated
/// contexts.
template <class TReceiver, eLink M, class R, class A1, class A2, class A3, class A4, class A5>
cReceiverLink<TReceiver, M, R, A1, A2, A3, A4, A5>* LinkFor(
    const cEventBase<R, A1, A2, A3, A4, A5>*);

}  // namespace detail

// Endpoints are destroyed through their own classes, never through a base pointer, so the
// destructors are not virtual; -Wnon-virtual-dtor would flag every family.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/// @brief A slot of the family R, A1..A5 that carries each call to a `cReceiver` on its queue's
/// thread: made by a signal's `Connect(receiver[, mode])` or `cConnections::Connect`.
///
/// The link belongs to the thread that makes it, the signal's, and its gate runs there. The
/// family's first arguments must be the receiver's, as their decayed types; each call passes the
/// receiver's callable copies of its leading ones. Queued (the default), a call posts and answers
/// the blocked result; blocking, it waits until the delivery ran and answers the callable's
/// result, or the blocked result when the receiver died first or the wait limit passed; auto, or
/// blocking, on the queue's own thread it calls the receiver directly. Destroying the link keeps
/// what it posted: the receiver still runs it. The queue must outlive the link. Neither copyable
/// nor movable.
template <class TReceiver, eLink M, class R, class A1, class A2, class A3, class A4, class A5>
class cReceiverLink final : public cSlot<R, A1, A2, A3, A4, A5> {
  using tBase = cSlot<R, A1, A2, A3, A4, A5>;
  static constexpr int kArity = TReceiver::kArity;
  static constexpr bool kFamilyFits = std::is_same_v<
      typename detail::cDecayed<detail::tFirst<TReceiver::kCount, A1, A2, A3, A4, A5>>::tType,
      typename TReceiver::tFamily>;
  static constexpr bool kResultFits =
      M == eLink::kQueued || detail::kResultFits<typename TReceiver::tResult, R>;
  using tLeading = detail::cLeading<cReceiverLink, kArity, R, A1, A2, A3, A4, A5>;
  friend tLeading;

 public:
  /// @brief Links to @p receiver, takes @p name as the display name and calls @p link with the
  /// new slot, which links it to its signal from here.
  template <class TLink>
  cReceiverLink(TReceiver& receiver, const char* name, TLink link)
      : tBase(this, tLeading::kHandler, name),
        mp_Queue(&receiver.GetQueue()),
        mp_Receiver(&receiver),
        mi_Core(receiver.Core()) {
    // Here rather than in the class, so that the class stays usable and the sentence is the
    // only error.
    static_assert(kFamilyFits, "the signal's first arguments must be the receiver's arguments");
    static_assert(!kFamilyFits || kResultFits,
                  "the receiver's result does not convert to the signal's result type");
    mp_Queue->AddSender();
    this->mp_Shorter = &tLeading::kShorter;
    link(*this);
  }
  cReceiverLink(const cReceiverLink&) = delete;
  cReceiverLink& operator=(const cReceiverLink&) = delete;

  /// @brief Leaves its signals; what it posted stays pending for the receiver.
  ~cReceiverLink() {
    this->DisconnectAll();
    mp_Queue->RemoveSender();
  }

  /// @brief Bounds how long a blocking call waits for its delivery, in milliseconds;
  /// `kNoWaitLimit` waits for as long as it takes. A call that gives up withdraws its delivery
  /// and answers the blocked result.
  void SetWaitLimit(std::uint32_t milliseconds) { mi_WaitLimit = milliseconds; }

 private:
  // Runs a blocking call's delivery on the queue's thread: the receiver lives while it is open,
  // since only that thread closes it.
  struct cBlockingTarget {
    template <class... V>
    void operator()(detail::cCallTicket<R>&& ticket, V&&... values) const {
      if (!ticket.Core().Open) {
        return;
      }
      detail::CallTracked(mp_Receiver->Target().Callable,
                          detail::cTakeInto<R>{ticket.Call().Result}, std::forward<V>(values)...);
    }
    TReceiver* mp_Receiver;
  };

  // P are the first of the family's arguments, at least as many as the callable takes.
  template <class... P>
  R Run(const P&... args) {
    if constexpr (!kFamilyFits || !kResultFits) {
      return this->GetBlockedResult();
    } else {
      const auto deliver = [this](const auto&... taken) { return this->Deliver(taken...); };
      return detail::TakeFirst<kArity, P...>(deliver, args...);
    }
  }

  template <class... V>
  R Deliver(const V&... values) {
    if constexpr (M != eLink::kQueued) {
      if (mp_Queue->IsOwnerThread()) {
        return CallHere(values...);
      }
    }
    if constexpr (M == eLink::kBlocking) {
      return CallAndWait(values...);
    } else {
      mp_Queue->PostWhile(mi_Core->Open, mi_Core.Get(), mp_Receiver->Target(), values...);
      return this->GetBlockedResult();
    }
  }

  // On the queue's thread, where the receiver is alive while its core is open.
  template <class... V>
  R CallHere(const V&... values) {
    std::optional<detail::tStored<R>> result;
    if (mi_Core->Open) {
      detail::CallTracked(mp_Receiver->Target().Callable, detail::cTakeInto<R>{result},
                          std::decay_t<V>(values)...);
    }
    return Answer(result);
  }

  template <class... V>
  R CallAndWait(const V&... values) {
    detail::cBlockedCall<R> call;
    detail::cReceiverCore& core = *mi_Core;
    // Keyed by the call, so that a call that gives up withdraws its own delivery only.
    mp_Queue->PostWhile(core.Open, &call, mi_Blocking, detail::cCallTicket<R>(call, core),
                        values...);
    const auto spinStart = std::chrono::steady_clock::now();
    while (!call.Done && std::chrono::steady_clock::now() - spinStart < detail::kBlockingSpin) {
      std::this_thread::yield();
    }
    bool done = false;
    {
      std::unique_lock lock(core.Mutex);
      const auto over = [&call, &core] { return call.Done || !core.Open; };
      if (mi_WaitLimit == kNoWaitLimit) {
        core.Changed.wait(lock, over);
      } else {
        core.Changed.wait_for(lock, std::chrono::milliseconds(mi_WaitLimit), over);
      }
      done = call.Done;
    }
    if (!done) {
      // Drops the delivery, or waits for it when it runs; either way its ticket is gone after.
      mp_Queue->Cancel(&call);
    }
    std::optional<detail::tStored<R>> result;
    {
      const std::lock_guard lock(core.Mutex);
      result = std::move(call.Result);
    }
    return Answer(result);
  }

  R Answer(std::optional<detail::tStored<R>>& result) {
    if constexpr (std::is_void_v<R>) {
      static_cast<void>(result);
    } else {
      return result ? std::move(*result) : this->GetBlockedResult();
    }
  }

  cQueue* mp_Queue;
  TReceiver* mp_Receiver;  // reached only while the core is open, or by its queue's deliveries
  detail::cCoreReference mi_Core;
  cBlockingTarget mi_Blocking{mp_Receiver};
  std::uint32_t mi_WaitLimit = kNoWaitLimit;
};
#pragma GCC diagnostic pop

}  // namespace event

#endif
