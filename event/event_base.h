// The common base of signals and slots: links to peers, the call gate and the description text.
#ifndef EVENT_EVENT_BASE_H
#define EVENT_EVENT_BASE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "clock.h"
#include "direct_call.h"
#include "fwd.h"
#include "peer_list.h"
#include "thread_owner.h"
#include "traits.h"

namespace event {

// Endpoints are destroyed through their own classes, never through a base pointer, so the
// destructors are not virtual; -Wnon-virtual-dtor would flag every family.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/// @brief The abstract base of every signal and slot of one family (result R, arguments A1..A5).
///
/// An endpoint records its links to its peers on both sides; destroying either side undoes them,
/// in any order. Endpoints never own their peers, and they are neither copyable nor movable,
/// since a copy would duplicate raw links. Every `Invoke` runs inside the endpoint's call gate: a
/// re-entrance guard that answers `BusyResult`, and an optional minimum interval between calls
/// that answers `BlockedResult`, which also answers every call while the endpoint is blocked. The
/// only kinds of endpoint are `cSlot` and `cSignal`, and they are destroyed through their own
/// classes (the destructor is not virtual).
///
/// What a call of an endpoint reads (the gate and, in a slot, the sealed test and the resolved
/// handler) lies in its first cache line; slots are aligned to one.
template <class R, class A1, class A2, class A3, class A4, class A5>
class cEventBase {
 public:
  cEventBase(const cEventBase&) = delete;
  cEventBase& operator=(const cEventBase&) = delete;

  /// @brief True when this endpoint may take part in connections.
  virtual bool IsValid() { return true; }

  /// @brief Calls the endpoint with five arguments, through its call gate.
  virtual R Invoke(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) = 0;
  /// @brief Calls the endpoint with four arguments, through its call gate.
  virtual R Invoke(A1 a1, A2 a2, A3 a3, A4 a4) = 0;
  /// @brief Calls the endpoint with three arguments, through its call gate.
  virtual R Invoke(A1 a1, A2 a2, A3 a3) = 0;
  /// @brief Calls the endpoint with two arguments, through its call gate.
  virtual R Invoke(A1 a1, A2 a2) = 0;
  /// @brief Calls the endpoint with one argument, through its call gate.
  virtual R Invoke(A1 a1) = 0;
  /// @brief Calls the endpoint without arguments, through its call gate.
  virtual R Invoke() = 0;

  /// @brief Sets the minimum interval between calls and the result of a call that comes sooner.
  /// @param milliseconds The interval; 0 switches the interval test off.
  /// @param blockedResult What a call refused by the interval test returns.
  template <class TResult = R, std::enable_if_t<!std::is_void_v<TResult>, int> = 0>
  void SetTimeout(std::uint32_t milliseconds,
                  typename detail::cIdentity<TResult>::tType blockedResult) {
    CheckThread();
    Timeout = milliseconds;
    BlockedResult = blockedResult;
  }

  /// @brief Sets the minimum interval between calls; a call that comes sooner does nothing.
  /// @param milliseconds The interval; 0 switches the interval test off.
  template <class TResult = R, std::enable_if_t<std::is_void_v<TResult>, int> = 0>
  void SetTimeout(std::uint32_t milliseconds) {
    CheckThread();
    Timeout = milliseconds;
  }

  /// @brief Blocks or unblocks every call that begins from now on: a blocked endpoint runs
  /// nothing, records nothing and answers its blocked result. A running call finishes.
  void SetBlocked(bool blocked) {
    CheckThread();
    Blocked = blocked;
  }

  /// @brief True while calls are blocked.
  bool IsBlocked() const { return Blocked; }

  /// @brief Sets what a blocked call, or one refused by the interval test, answers.
  template <class TResult = R, std::enable_if_t<!std::is_void_v<TResult>, int> = 0>
  void SetBlockedResult(typename detail::cIdentity<TResult>::tType blockedResult) {
    CheckThread();
    BlockedResult = blockedResult;
  }

  /// @brief Sets what a call refused by the re-entrance guard answers from now on.
  template <class TResult = R, std::enable_if_t<!std::is_void_v<TResult>, int> = 0>
  void SetBusyResult(typename detail::cIdentity<TResult>::tType busyResult) {
    CheckThread();
    BusyResult = busyResult;
  }

  /// @brief Makes the calling thread the owner of this endpoint, for a graph built on one thread
  /// and handed to another. With EVENT_THREAD_CHECKS 1 every call and change of the endpoint
  /// from another thread first calls the misuse handler.
  void AdoptThread() {
#if EVENT_THREAD_CHECKS
    mi_Owner.Adopt();
#endif
  }

  /// @brief Links this endpoint and @p peer both ways, at the end or at the front of each list.
  ///
  /// Only a signal and a slot, both valid, are linked; any other pair, and an allocation failure,
  /// change nothing. An existing link keeps its place.
  /// @return True when the two are linked on return.
  bool Connect(cEventBase* peer, bool atEnd) {
    const int pairing = Pairing(peer);
    if (pairing <= 0) {
      return pairing == 0;
    }
    if (!peer->Reserve(atEnd) || !Reserve(atEnd)) {
      return false;
    }
    peer->InsertPeer(this, atEnd);
    InsertPeer(peer, atEnd);
    return true;
  }

  /// @brief Removes the link between this endpoint and @p peer from both lists.
  ///
  /// Safe during an emission of either side: a slot unlinked before its turn is not called.
  /// @return True when there was a link.
  bool Disconnect(cEventBase* peer) {
    CheckThread();
    if (peer == nullptr) {
      return false;
    }
    if (peer != this) {
      peer->CheckThread();
    }
    const bool mineIsShorter = Peers.Size() <= peer->Peers.Size();
    cEventBase& shorter = mineIsShorter ? *this : *peer;
    std::size_t position = 0;
    if (!shorter.IsConnected(mineIsShorter ? peer : this, position)) {
      return false;
    }
    shorter.ErasePeerAt(position);
    (mineIsShorter ? *peer : *this).RemovePeer(&shorter);
    return true;
  }

  /// @brief Removes every link of this endpoint, from both sides.
  void DisconnectAll() { UnlinkAll(false); }

  /// @brief Writes "<Signal|Slot> <Name> is connected to: " and the peers' names separated by
  /// ", ", or "Nothing\n", into @p buffer.
  /// @return False when the buffer is null or smaller than the name plus 50 bytes (nothing is
  /// written then), or when a peer's name does not fit (the text stays terminated).
  bool Describe(char* buffer, int size) const {
    const auto nameLength = static_cast<std::ptrdiff_t>(std::strlen(Name));
    if (buffer == nullptr || static_cast<std::ptrdiff_t>(size) < nameLength + 50) {
      return false;
    }
    char* end = Append(buffer, IsSignal != 0 ? "Signal " : "Slot ");
    end = Append(end, Name);
    end = Append(end, " is connected to: ");
    if (Peers.Size() == 0) {
      Append(end, "Nothing\n");
      return true;
    }
    std::ptrdiff_t remaining = size - (end - buffer);
    for (std::size_t i = 0; i < Peers.Size(); ++i) {
      const char* peerName = Peers[i]->Name;
      remaining -= static_cast<std::ptrdiff_t>(std::strlen(peerName)) + 2;
      if (remaining <= 5) {
        return false;
      }
      if (i > 0) {
        end = Append(end, ", ");
      }
      end = Append(end, peerName);
    }
    return true;
  }

  /// @brief Number of linked peers.
  std::size_t GetPeerCount() const { return Peers.Size(); }
  /// @brief The linked peer at place @p position, in calling order.
  cEventBase* GetPeer(std::size_t position) const { return Peers[position]; }
  /// @brief Display name; never null.
  const char* GetName() const { return Name; }
  /// @brief 1 for a signal, 0 for a slot.
  int GetIsSignal() const { return IsSignal; }
  /// @brief Minimum interval between calls in milliseconds; 0 when the interval test is off.
  std::uint32_t GetTimeout() const { return Timeout; }
  /// @brief Result of a call refused by the interval test.
  R GetBlockedResult() const { return Substitute(BlockedResult); }
  /// @brief Clock reading of the last call that reached the interval test, blocked or not.
  double GetLastCallMs() const { return LastCallMs; }
  /// @brief True while one of this endpoint's `Invoke` operations is running.
  bool IsBusy() const { return Busy; }
  /// @brief Result of a call that arrives while the endpoint is busy.
  R GetBusyResult() const { return Substitute(BusyResult); }

 protected:
  // What one running call shares with the code that may change this endpoint meanwhile: an
  // emission's place in the list, and what happened under it: a handler destroyed the
  // endpoint, the slot it is calling withdrew, leaving no result to combine, a slot was linked
  // in a group, which may land inside the walk, the list changed, so that the walk reads its
  // places and the list again, or the combiner was replaced. One word, so that the walk asks
  // about all of them with one test after each call, and keeps everything else in registers; an
  // unsigned rather than a byte, which every store may alias, so that the stores that end a
  // slot's call do not make the walk read it again.
  // A slot that a signal's walk calls shares the walk's frame, where its destruction leaves a bit
  // of its own.
  enum : unsigned char {
    kDestroyed = 1,
    kWithdrawn = 2,
    kReordered = 4,
    kMoved = 8,
    kRecombined = 16,
    kSlotDestroyed = 32
  };
  // Only a signal walks its list: a slot's call leaves the places unset, and nothing reads them.
  struct cCallFrame {
    std::size_t Next;
    std::size_t End;
    unsigned Events = 0;
    // The slot that withdrew; set, and read, only with kWithdrawn.
    const cEventBase* mp_Withdrawn;
    bool Destroyed() const { return (Events & kDestroyed) != 0; }
  };

  ~cEventBase() {
    if (mp_Frame != nullptr) {
      mp_Frame->Events |= IsSignal != 0 ? kDestroyed : kSlotDestroyed;
    }
    if (Peers.Size() > 0) {
      LeavePeers();
    }
  }

  /// @brief Calls the misuse handler when the calling thread does not own this endpoint; does
  /// nothing at all without thread checks.
  void CheckThread() const {
#if EVENT_THREAD_CHECKS
    CheckOwner();
#endif
  }
  /// @brief Runs @p work inside the call gate and returns its result, or the gate's substitute.
  ///
  /// `Busy` is cleared on every way out, an exception included, unless the work destroyed this
  /// endpoint, which leaves the event kGone in the frame: kDestroyed for a signal, kSlotDestroyed
  /// for a slot.
  template <unsigned char kGone = kDestroyed, class TWork>
  EVENT_INLINE R Gate(TWork&& work) {
    CheckThread();
    // One test for the common call, which is neither refused nor timed.
    if (EVENT_UNLIKELY((static_cast<unsigned>(Blocked) | static_cast<unsigned>(Busy) | Timeout) !=
                       0)) {
      const eAdmission admission = Admit();
      if (admission != kAdmitted) {
        return Substitute(admission == kBusy ? BusyResult : BlockedResult);
      }
    }
    cCallFrame frame;
    const cBusyScope<kGone> scope(*this, frame);
    return work(frame);
  }

  /// @brief What the gate and a signal's direct call of a slot test, read as one word: `Busy`,
  /// `Blocked`, the sealed flag, the arity and `Timeout`, in their order in memory.
  std::uint64_t GateWord() const {
    std::uint64_t word = 0;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(this) + kGateWordOffset,
                sizeof(word));
    return word;
  }

  /// @brief The gate word of an endpoint that lets a call in, is sealed or not, and has the
  /// arity @p arity.
  static std::uint64_t OpenGateWord(bool sealed, int arity) {
    const unsigned char bytes[sizeof(std::uint64_t)] = {
        0, 0, static_cast<unsigned char>(sealed ? 1 : 0), static_cast<unsigned char>(arity)};
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
  }

  /// @brief Unlinks this endpoint from every peer, as `DisconnectAll` does, and tells an
  /// emission of a peer that is calling it that this call leaves no result to combine.
  void Withdraw() { UnlinkAll(true); }

 private:
  friend class cSlot<R, A1, A2, A3, A4, A5>;
  friend class cSignal<R, A1, A2, A3, A4, A5>;

  enum eAdmission : unsigned char { kAdmitted, kBusy, kRefused };

  // The gate's tests in their order, for a call that is blocked, busy or timed: the interval
  // test records the call's time whether it lets the call in or not.
  EVENT_COLD eAdmission Admit() {
    if (Blocked) {
      return kRefused;
    }
    if (Busy) {
      return kBusy;
    }
    if (Timeout != 0) {
      const double now = ReadClockMs();
      const bool tooSoon = static_cast<double>(Timeout) + LastCallMs > now;
      LastCallMs = now;
      if (tooSoon) {
        return kRefused;
      }
    }
    return kAdmitted;
  }

  // Marks the endpoint busy in @p frame for the time of a call; kGone is the event that the
  // endpoint's destruction leaves in the frame. In a walk's frame (kInWalk) the common call
  // leaves no events at all, and testing that first lets the walk share the test it makes after
  // every call; elsewhere the second test would only cost code.
  template <unsigned char kGone, bool kInWalk = false>
  class cBusyScope {
   public:
// The frame outlives its registration on every path: the destructor below unregisters it, or
// the endpoint is gone. g++ cannot see the second case and warns about the store.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    cBusyScope(cEventBase& endpoint, cCallFrame& frame) : mi_Endpoint(endpoint), mi_Frame(frame) {
      mi_Endpoint.Busy = true;
      mi_Endpoint.mp_Frame = &mi_Frame;
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
    cBusyScope(const cBusyScope&) = delete;
    cBusyScope& operator=(const cBusyScope&) = delete;
    EVENT_INLINE ~cBusyScope() {
      const unsigned events = mi_Frame.Events;
      if (EVENT_LIKELY((kInWalk && events == 0) || (events & kGone) == 0)) {
        mi_Endpoint.Busy = false;
        mi_Endpoint.mp_Frame = nullptr;
      }
    }

   private:
    cEventBase& mi_Endpoint;
    cCallFrame& mi_Frame;
  };

  // Takes this endpoint out of every peer's list, on destruction; its own list goes with it.
  EVENT_NOINLINE void LeavePeers() {
    CheckThread();
    for (std::size_t i = 0; i < Peers.Size(); ++i) {
      Peers[i]->CheckThread();
      Peers[i]->RemovePeer(this);
    }
    Peers.Clear();
  }

  // Unlinks every peer, from both sides; with @p withdraw, a peer's running emission also hears
  // that this endpoint's call leaves no result to combine.
  EVENT_NOINLINE void UnlinkAll(bool withdraw) {
    if (Peers.Size() > 0) {
      CheckThread();
    }
    // From the back, where erasing moves nothing; each step erases the entry it read.
    while (Peers.Size() > 0) {
      const std::size_t last = Peers.Size() - 1;
      cEventBase& peer = *Peers[last];
      peer.CheckThread();
      if (withdraw && peer.IsCalling(*this)) {
        peer.mp_Frame->Events |= kWithdrawn;
        peer.mp_Frame->mp_Withdrawn = this;
      }
      peer.RemovePeer(this);
      ErasePeerAt(last);
    }
  }

  // True when a running emission of this signal is calling @p slot: the place before the walk's
  // next one follows every change of the list and holds the slot it called, unless that slot
  // was unlinked or another was linked in a group right behind it meanwhile. A tracked slot
  // withdraws before it runs anything, so only the emission calling it hears of it, and a slot
  // that took the memory of one destroyed during its call is not taken for that one; the walk
  // still compares the slot it called, for a withdrawal that another slot's call causes.
  bool IsCalling(const cEventBase& slot) const {
    return mp_Frame != nullptr && IsSignal != 0 && mp_Frame->Next > 0 &&
           Peers[mp_Frame->Next - 1] == &slot;
  }

  // Makes room for one insertion at the given end; a running emission reads the list again,
  // which may have moved even when the link is not made in the end.
  bool Reserve(bool atEnd) {
    ListChanges();
    return Peers.Reserve(atEnd);
  }

  // The frame of a running emission of this signal, told that the list changes; null for a
  // slot and when none runs.
  cCallFrame* ListChanges() {
    if (mp_Frame == nullptr || IsSignal == 0) {
      return nullptr;
    }
    mp_Frame->Events |= kMoved;
    return mp_Frame;
  }

  // Whether @p peer may be linked with this endpoint: -1 for a refused pair, 0 for one linked
  // already, 1 for one that may be linked.
  int Pairing(cEventBase* peer) {
    // Before anything of either side is read: a pair that turns out to be refused or linked
    // already, a self-link and a null peer too, was still used from this thread.
    CheckThread();
    if (peer == nullptr || peer == this) {
      return -1;
    }
    peer->CheckThread();
    if (peer->IsSignal == IsSignal || !peer->IsValid() || !IsValid()) {
      return -1;
    }
    // Links are symmetric, so the shorter list answers for both.
    const bool mineIsShorter = Peers.Size() <= peer->Peers.Size();
    std::size_t position = 0;
    const bool linked =
        mineIsShorter ? IsConnected(peer, position) : peer->IsConnected(this, position);
    return linked ? 0 : 1;
  }

  // The list-changing operations are private: Connect asks only one list whether a pair is
  // linked, which holds only while nothing outside this class can make the two lists differ.
  /// @brief True if @p peer is in this endpoint's list; then @p position is its place.
  bool IsConnected(const cEventBase* peer, std::size_t& position) const {
    return Peers.Find(peer, position);
  }

  /// @brief Erases @p peer from this endpoint's own list, if it is there.
  void RemovePeer(const cEventBase* peer) {
    std::size_t position = 0;
    if (IsConnected(peer, position)) {
      ErasePeerAt(position);
    }
  }

  // A running emission's places follow the erasure, so that it neither skips nor repeats a peer.
  void ErasePeerAt(std::size_t position) {
    Peers.EraseAt(position);
    if (cCallFrame* const walk = ListChanges()) {
      walk->End -= position < walk->End ? 1 : 0;
      walk->Next -= position < walk->Next ? 1 : 0;
    }
    if (position < mi_Front) {
      --mi_Front;
    } else if (mi_Ordered) {
      PlaceErased(position - mi_Front);
    }
  }

  // Called on a signal that links in groups after an erasure at @p place past its front slots,
  // counted from the first place after them; never on any other endpoint.
  virtual void PlaceErased(std::size_t /*place*/) {}

  using tStored = detail::tStored<R>;

#if EVENT_THREAD_CHECKS
  // Out of line, once for a family rather than inlined into every call and change that checks:
  // the checks are for debug builds, whose compile time they would cost more than their calls.
  EVENT_NOINLINE void CheckOwner() const {
    if (!mi_Owner.IsCurrent()) {
      ReportThread();
    }
  }
  // Out of the way of the calls that check: it formats and reports, which only misuse needs.
  EVENT_COLD void ReportThread() const { detail::ReportEndpointMisuse(IsSignal != 0, Name); }
#endif

  cEventBase(int isSignal, const char* name, tStored busyResult)
      : mi_Line(isSignal),
        IsSignal(static_cast<unsigned char>(isSignal)),
        BusyResult(busyResult),
        Name(name) {
// Conditionally supported for a class with virtual functions; both compilers lay such a class
// out as written after its vtable pointer, and this checks that they did.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(cEventBase, mi_Line) + sizeof(mi_Line) <= detail::kCacheLine,
                  "what a call reads must lie in the endpoint's first cache line");
    static_assert(offsetof(cEventBase, Busy) == kGateWordOffset &&
                      offsetof(cEventBase, Blocked) == kGateWordOffset + 1 &&
                      offsetof(cEventBase, mi_Sealed) == kGateWordOffset + 2 &&
                      offsetof(cEventBase, mi_Arity) == kGateWordOffset + 3 &&
                      offsetof(cEventBase, Timeout) == kGateWordOffset + 4 &&
                      sizeof(Timeout) == 4 && sizeof(bool) == 1,
                  "the gate word must hold the busy and blocked flags, the seal, the arity and "
                  "the timeout, in this order");
#pragma GCC diagnostic pop
  }

  // A substitute result as R; a family without a result has nothing to answer.
  static R Substitute(const tStored& value) {
    if constexpr (!std::is_void_v<R>) {
      return value;
    }
  }

  static char* Append(char* end, const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(end, text, length + 1);
    return end + length;
  }

  void InsertPeer(cEventBase* peer, bool atEnd) {
    Peers.Insert(peer, atEnd);
    cCallFrame* const walk = ListChanges();
    if (!atEnd) {
      ++mi_Front;
      if (walk != nullptr) {
        ++walk->Next;
        ++walk->End;
      }
    }
  }

  // Inserts @p peer at @p position, past the front slots, where the places of a running
  // emission follow it: a peer inserted at or before the walk's next place is never reached, one
  // inserted inside the rest of the walk is reached unless the walk passes it;
  // `Reserve(true)` must have made room.
  void InsertPeerAt(cEventBase* peer, std::size_t position) {
    Peers.InsertAt(position, peer);
    if (cCallFrame* const walk = ListChanges()) {
      walk->End += position < walk->End ? 1 : 0;
      walk->Next += position <= walk->Next ? 1 : 0;
    }
  }

  // Where the gate word begins: right after the vtable pointer.
  static constexpr std::size_t kGateWordOffset = sizeof(void*);

  // First, beside the vtable pointer: what a call reads. The sealed tests, the arity and the
  // resolved handler are a slot's, and a signal leaves them empty: a class's own fields come
  // after all of its base's, so only here do they share the busy flag's cache line. The time of
  // the last call is read only by a timed call, which reads the clock as well.
  bool Busy = false;
  bool Blocked = false;
  bool mi_Sealed = false;
  signed char mi_Arity = -1;
  std::uint32_t Timeout = 0;
  cCallFrame* mp_Frame = nullptr;
  // A slot's handler and sealed table, or a signal's combiner call: each kind of endpoint reads
  // only its own member, so both share the bytes beside the gate.
  union uLine {
    explicit uLine(int isSignal) {
      if (isSignal != 0) {
        ::new (static_cast<void*>(&Signal)) detail::cCombinerLine();
      } else {
        ::new (static_cast<void*>(&Slot)) detail::cSlotLine();
      }
    }
    detail::cSlotLine Slot;
    detail::cCombinerLine Signal;
  } mi_Line;

  double LastCallMs = 0.0;
  cPeerList<cEventBase> Peers;
  // The flags and the substitute results lie side by side, so that their padding is shared: a
  // family without a result packs all four and the front count into one word.
  unsigned char IsSignal;
  // Set by a signal while it has slots linked in groups.
  bool mi_Ordered = false;
  tStored BlockedResult{};
  tStored BusyResult;
  // How many peers were linked at the front and are still there, ahead of every slot linked in
  // a group; kept by every endpoint, read by signals only.
  std::uint32_t mi_Front = 0;
  const char* Name;
#if EVENT_THREAD_CHECKS
  cThreadOwner mi_Owner;
#endif
};
#pragma GCC diagnostic pop

}  // namespace event

#endif
