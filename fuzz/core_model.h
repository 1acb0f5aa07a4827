// The reference model of the event core: endpoints as plain records, links as vectors of serial
// numbers, and every operation written out step by step from the library's documented rules. One
// model stands for a family with a result (int) or for one without (void).
#ifndef EVENT_FUZZ_CORE_MODEL_H
#define EVENT_FUZZ_CORE_MODEL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core_script.h"

namespace fuzz {

class cModel {
 public:
  struct cEndpoint {
    bool Alive = true;
    bool IsSignal = false;
    bool Valid = true;
    std::string Name;
    int Arity = 0;
    const cOp* Create = nullptr;
    std::uint32_t Timeout = 0;
    int BlockedResult = 0;
    double LastCallMs = 0.0;
    bool Busy = false;
    bool Blocked = false;
    int Guards = 0;         // guards open on the endpoint
    bool Held = false;      // made and owned by the driver's cConnections
    bool Expired = false;   // a tracked slot whose receiver the driver dropped
    bool Withdrew = false;  // called once expired: a held one is freed by the next change of them
    std::vector<int> Peers;
    eCombiner Combiner = eCombiner::Default;
    int InitialResult = 0;
    const cOp* SetCombiner = nullptr;
  };

  cModel(std::vector<std::string>& trace, bool hasResult)
      : mp_Trace(&trace), mi_HasResult(hasResult) {
    std::fill(std::begin(Places), std::end(Places), -1);
  }

  std::vector<std::string> PeerNames(int serial) const {
    std::vector<std::string> names;
    for (int peer : Endpoints[serial].Peers) {
      names.push_back(Endpoints[peer].Name);
    }
    return names;
  }

  // The operations, as Apply calls them.
  int SerialAt(int place) const { return Places[place]; }
  void StepClock(int step) { Now = fuzz::StepClock(Now, step); }
  void Invoke(int serial, const cOp& op) {
    const int result = Call(serial, op.Arity, op.Args);
    mp_Trace->push_back(mi_HasResult ? TraceResult("invoke", serial, result)
                                     : TraceDone("invoke", serial));
  }
  void SetTimeout(int serial, const cOp& op) {
    Endpoints[serial].Timeout = op.Milliseconds;
    SetBlockedResult(serial, op);
  }
  void SetBlocked(int serial, const cOp& op) { Endpoints[serial].Blocked = op.Value != 0; }
  // A family without a result has no blocked result to set.
  void SetBlockedResult(int serial, const cOp& op) {
    Endpoints[serial].BlockedResult = mi_HasResult ? op.Value : 0;
  }
  bool IsGuarded(int serial) const { return Endpoints[serial].Guards > 0; }
  void Guard(int serial, const cOp& op) {
    const bool was = Endpoints[serial].Blocked;
    Endpoints[serial].Blocked = true;
    ++Endpoints[serial].Guards;
    RunActions(op.Actions);
    --Endpoints[serial].Guards;
    Endpoints[serial].Blocked = was;
  }
  // Only a tracked slot has a receiver to drop.
  void Expire(int serial, const cOp& /*op*/) {
    Endpoints[serial].Expired =
        Endpoints[serial].Expired || IsTrackedKind(Endpoints[serial].Create->Kind);
  }
  // Only a signal with a result collects, and the collector sees what the combiner would.
  void Collect(int serial, const cOp& op) {
    if (mi_HasResult && Endpoints[serial].IsSignal) {
      Gate(serial, op.Arity, op.Args, &op);
      mp_Trace->push_back(TraceCollectDone(serial));
    }
  }
  // A family without a result has no combiner to set.
  void SetCombiner(int serial, const cOp& op) {
    if (mi_HasResult && Endpoints[serial].IsSignal) {
      Endpoints[serial].Combiner = op.Combiner;
      Endpoints[serial].InitialResult = op.Value;
      Endpoints[serial].SetCombiner = &op;
    }
  }

  // A slot of a linking kind is linked from its constructor, like any link made at that moment:
  // an emission running meanwhile does not call it.
  void Create(const cOp& op) {
    if (Places[op.Place] >= 0) {
      return;
    }
    const int signal = LinksOnCreate(op.Kind) ? Places[op.Other] : -1;
    const bool toSignal = signal >= 0 && Endpoints[signal].IsSignal;
    if (IsHeldKind(op.Kind) && !toSignal) {
      return;
    }
    if (IsHeldKind(op.Kind)) {
      FreeWithdrawn();
    }
    cEndpoint endpoint;
    const char* name = kNames[op.Name];
    endpoint.IsSignal = op.Kind == eKind::Signal;
    endpoint.Valid = IsValidKind(op.Kind);
    if (toSignal && UsesDefaultName(op)) {
      endpoint.Name = "Connection";
    } else if (endpoint.IsSignal || endpoint.Valid) {
      endpoint.Name = name != nullptr ? name : "";
    } else {
      endpoint.Name = "Uninitialized-Slot";
    }
    endpoint.Arity = op.Arity;
    endpoint.Create = &op;
    endpoint.Held = IsHeldKind(op.Kind);
    const int serial = static_cast<int>(Endpoints.size());
    Places[op.Place] = serial;
    Endpoints.push_back(endpoint);
    if (toSignal) {
      Link(signal, serial, op.AtEnd, op.Kind == eKind::GroupedSlot ? &op.Group : nullptr);
    }
  }

  // How many slots the driver's cConnections holds, not counting those that withdrew; each one
  // is in a place until it is destroyed, or freed after it withdrew.
  int HeldCount() const {
    return static_cast<int>(std::count_if(std::begin(Places), std::end(Places), [this](int serial) {
      return serial >= 0 && Endpoints[serial].Held && !Endpoints[serial].Withdrew;
    }));
  }
  bool IsWithdrawnGuarded() const {
    return std::any_of(std::begin(Places), std::end(Places), [this](int serial) {
      return serial >= 0 && Endpoints[serial].Held && Endpoints[serial].Withdrew &&
             Endpoints[serial].Guards > 0;
    });
  }
  // What the container's next Connect or Remove does first, or last.
  void FreeWithdrawn() {
    for (int place = 0; place < kPoolSize; ++place) {
      const int serial = Places[place];
      if (serial >= 0 && Endpoints[serial].Held && Endpoints[serial].Withdrew) {
        Destroy(place);
      }
    }
  }
  bool IsHeldGuarded() const {
    return std::any_of(std::begin(Places), std::end(Places), [this](int serial) {
      return serial >= 0 && Endpoints[serial].Held && Endpoints[serial].Guards > 0;
    });
  }

  void Remove(int serial, int place) {
    const bool held = Endpoints[serial].Held;
    if (held) {
      Destroy(place);
    }
    FreeWithdrawn();
    mp_Trace->push_back(TraceRemove(serial, held));
  }

  void Clear() {
    mp_Trace->push_back(TraceHeld("clear", HeldCount()));
    for (int place = 0; place < kPoolSize; ++place) {
      if (Places[place] >= 0 && Endpoints[Places[place]].Held) {
        Destroy(place);
      }
    }
  }

  // The slots stay where they are and stay held.
  void Move() { mp_Trace->push_back(TraceHeld("move", HeldCount())); }

  void Destroy(int place) {
    const int serial = Places[place];
    Places[place] = -1;
    Endpoints[serial].Alive = false;
    UnlinkAll(serial);
    // The driver destroys a held slot through the container's Remove.
    if (Endpoints[serial].Held) {
      FreeWithdrawn();
    }
  }

  void DisconnectAll(int serial, const cOp& /*op*/) { UnlinkAll(serial); }

  void Connect(int serial, const cOp& op) {
    int peer = -1;
    if (PeerAt(op.Other, peer)) {
      mp_Trace->push_back(TraceLink("connect", serial, peer, Link(serial, peer, op.AtEnd)));
    }
  }

  void ConnectInGroup(int serial, const cOp& op) {
    int peer = -1;
    if (Endpoints[serial].IsSignal && PeerAt(op.Other, peer)) {
      mp_Trace->push_back(
          TraceGroupLink(serial, peer, op.Group, Link(serial, peer, op.AtEnd, &op.Group)));
    }
  }

  void DisconnectGroup(int serial, const cOp& op) {
    if (!Endpoints[serial].IsSignal) {
      return;
    }
    std::vector<int> grouped;
    for (int peer : Endpoints[serial].Peers) {
      const cLink& link = mi_Links.at(std::pair(serial, peer));
      if (link.Section == eSection::Grouped && link.Group == op.Group) {
        grouped.push_back(peer);
      }
    }
    for (int peer : grouped) {
      Unlink(serial, peer);
    }
    mp_Trace->push_back(TraceDisconnectGroup(serial, op.Group, grouped.size()));
  }

  void Disconnect(int serial, const cOp& op) {
    int peer = -1;
    if (!PeerAt(op.Other, peer)) {
      return;
    }
    const std::vector<int>& peers = Endpoints[serial].Peers;
    const bool linked = std::find(peers.begin(), peers.end(), peer) != peers.end();
    if (linked) {
      Unlink(serial, peer);
    }
    mp_Trace->push_back(TraceLink("disconnect", serial, peer, linked));
  }

  void Describe(int serial, const cOp& op) {
    const cEndpoint& endpoint = Endpoints[serial];
    const auto nameLength = static_cast<long long>(endpoint.Name.size());
    const int size = DescribeSize(op.Size, op.Extra,
                                  DescribeNeed(endpoint.IsSignal, endpoint.Name, PeerNames(serial)),
                                  static_cast<int>(nameLength));
    const int* shownSize = op.Size == eDescribe::Null ? nullptr : &size;
    if (op.Size == eDescribe::Null || size < nameLength + 50) {
      mp_Trace->push_back(TraceDescribe(serial, shownSize, false, nullptr));
      return;
    }
    std::string text = std::string(endpoint.IsSignal ? "Signal" : "Slot") + " " + endpoint.Name +
                       " is connected to: ";
    if (endpoint.Peers.empty()) {
      text += "Nothing\n";
      mp_Trace->push_back(TraceDescribe(serial, shownSize, true, &text));
      return;
    }
    long long remaining = size - static_cast<long long>(text.size());
    for (std::size_t i = 0; i < endpoint.Peers.size(); ++i) {
      const std::string& peerName = Endpoints[endpoint.Peers[i]].Name;
      remaining -= static_cast<long long>(peerName.size()) + 2;
      if (remaining <= 5) {
        mp_Trace->push_back(TraceDescribe(serial, shownSize, false, &text));
        return;
      }
      if (i > 0) {
        text += ", ";
      }
      text += peerName;
    }
    mp_Trace->push_back(TraceDescribe(serial, shownSize, true, &text));
  }

  std::vector<cEndpoint> Endpoints;  // by serial number, the destroyed ones included
  int Places[kPoolSize];
  double Now = 0.0;

 private:
  // The peer that an operation names: a serial number, or -1 for the extra place; false for an
  // empty place, where the operation does nothing.
  bool PeerAt(int other, int& peer) const {
    peer = other < kPoolSize ? Places[other] : -1;
    return other >= kPoolSize || peer >= 0;
  }

  // Where a link puts the slot in the signal's list.
  enum class eSection : std::uint8_t { Front, Grouped, Back };
  struct cLink {
    long Made;  // when it was made, counted in links made so far
    eSection Section;
    int Group;
  };

  // Links the two, the slot in the signal's list in @p group when it is not null.
  bool Link(int serial, int peer, bool atEnd, const int* group = nullptr) {
    if (peer < 0 || peer == serial) {
      return false;
    }
    cEndpoint& self = Endpoints[serial];
    cEndpoint& other = Endpoints[peer];
    if (self.IsSignal == other.IsSignal || !other.Valid || !self.Valid) {
      return false;
    }
    if (std::find(self.Peers.begin(), self.Peers.end(), peer) != self.Peers.end()) {
      return true;
    }
    const auto [signal, slot] = LinkKey(serial, peer);
    const eSection section = group != nullptr ? eSection::Grouped
                             : atEnd          ? eSection::Back
                                              : eSection::Front;
    const cLink link{mi_NextLink++, section, group != nullptr ? *group : 0};
    std::vector<int>& signalPeers = Endpoints[signal].Peers;
    signalPeers.insert(signalPeers.begin() + SignalPlace(signal, link, atEnd), slot);
    std::vector<int>& slotPeers = Endpoints[slot].Peers;
    slotPeers.insert(atEnd ? slotPeers.end() : slotPeers.begin(), signal);
    mi_Links[std::pair(signal, slot)] = link;
    return true;
  }

  // Where a new link goes in a signal's list: the front slots, the newest first, then the
  // grouped ones by ascending group, each group in the order that atEnd makes, then the back
  // slots.
  std::ptrdiff_t SignalPlace(int signal, const cLink& link, bool atEnd) const {
    const std::vector<int>& peers = Endpoints[signal].Peers;
    if (link.Section != eSection::Grouped) {
      return link.Section == eSection::Front ? 0 : static_cast<std::ptrdiff_t>(peers.size());
    }
    std::ptrdiff_t place = 0;
    for (int peer : peers) {
      const cLink& other = mi_Links.at(std::pair(signal, peer));
      const bool ahead = other.Section == eSection::Front ||
                         (other.Section == eSection::Grouped &&
                          (other.Group < link.Group || (atEnd && other.Group == link.Group)));
      if (!ahead) {
        break;
      }
      ++place;
    }
    return place;
  }

  void UnlinkAll(int serial) {
    while (!Endpoints[serial].Peers.empty()) {
      Unlink(serial, Endpoints[serial].Peers.back());
    }
  }

  void Unlink(int serial, int peer) {
    for (const auto& [from, to] : {std::pair(serial, peer), std::pair(peer, serial)}) {
      std::vector<int>& list = Endpoints[from].Peers;
      list.erase(std::find(list.begin(), list.end(), to));
    }
    mi_Links.erase(LinkKey(serial, peer));
  }

  std::pair<int, int> LinkKey(int serial, int peer) const {
    return Endpoints[serial].IsSignal ? std::pair(serial, peer) : std::pair(peer, serial);
  }

  // True when the signal and the slot are linked by a link made before the mark @p before; a
  // link undone and made again counts as new.
  bool LinkedBefore(int signal, int slot, long before) const {
    const auto link = mi_Links.find(std::pair(signal, slot));
    return link != mi_Links.end() && link->second.Made < before;
  }

  // An Invoke of an endpoint: a slot class's own Invoke of its arity logs, calls the library's
  // and adds 1000; every other goes straight to the gate.
  int Call(int serial, int count, const int* args) {
    const cOp& create = *Endpoints[serial].Create;
    if (!ReplacesInvoke(create.Kind) || create.Extra != count) {
      return Gate(serial, count, args);
    }
    mp_Trace->push_back(TraceOverride(serial));
    const int result = Gate(serial, count, args);
    return mi_HasResult ? result + 1000 : 0;
  }

  // The call gate around a slot's handler or a signal's emission: the blocked test, the busy
  // test, the interval test. Endpoints is re-read after every call out, since a handler may
  // create endpoints and so move the records.
  // A Collect's emission passes its operation as @p collect.
  int Gate(int serial, int count, const int* args, const cOp* collect = nullptr) {
    cEndpoint& endpoint = Endpoints[serial];
    if (endpoint.Blocked) {
      return endpoint.BlockedResult;
    }
    if (endpoint.Busy) {
      return endpoint.IsSignal && mi_HasResult ? 1 : 0;
    }
    if (endpoint.Timeout != 0) {
      const bool blocked = static_cast<double>(endpoint.Timeout) + endpoint.LastCallMs > Now;
      endpoint.LastCallMs = Now;
      if (blocked) {
        return endpoint.BlockedResult;
      }
    }
    endpoint.Busy = true;
    const int result =
        endpoint.IsSignal ? Emit(serial, count, args, collect) : Handle(serial, count, args);
    if (Endpoints[serial].Alive) {
      Endpoints[serial].Busy = false;
    }
    return result;
  }

  int Handle(int serial, int count, const int* args) {
    const cEndpoint& slot = Endpoints[serial];
    const cOp& create = *slot.Create;
    // A callable takes the leading arguments of any call that passes enough; every other
    // handler answers only its own arity.
    const bool leading = create.Kind == eKind::CallableSlot || create.Kind == eKind::LambdaSlot ||
                         LinksOnCreate(create.Kind);
    if (!slot.Valid || (leading ? count < slot.Arity : slot.Arity != count)) {
      return 0;
    }
    // An expired receiver: the slot withdraws instead of running, whoever called it.
    if (slot.Expired) {
      Endpoints[serial].Withdrew = true;
      UnlinkAll(serial);
      mi_Withdrew = true;
      return 0;
    }
    mp_Trace->push_back(TraceCall(serial, args, slot.Arity));
    int result = create.Value;
    for (int i = 0; i < slot.Arity; ++i) {
      result += args[i];
    }
    RunActions(create.Actions);
    // What the actions reached may have withdrawn, but this call did not.
    mi_Withdrew = false;
    return result;
  }

  // Calls the slots listed when the emission starts, in that order, each only while that link
  // still holds (a slot destroyed or unlinked meanwhile is skipped, one linked again meanwhile
  // too); stops as soon as the signal itself is gone. Without a result nothing is combined, and
  // nothing is for a slot that withdrew when called. A Collect hands each result to its
  // collector instead of the combiner.
  int Emit(int serial, int count, const int* args, const cOp* collect) {
    int running = Endpoints[serial].InitialResult;
    int collected = 0;
    const std::vector<int> listed = Endpoints[serial].Peers;
    const long start = mi_NextLink;
    for (int peer : listed) {
      if (!LinkedBefore(serial, peer, start)) {
        continue;
      }
      mi_Withdrew = false;
      const int peerResult = Call(peer, count, args);
      const bool withdrew = std::exchange(mi_Withdrew, false);
      if (!Endpoints[serial].Alive) {
        return running;
      }
      if (!mi_HasResult || withdrew) {
        continue;
      }
      const bool goOn = collect != nullptr ? Collected(*collect, collected, peerResult)
                                           : Combine(serial, running, peerResult);
      if (!Endpoints[serial].Alive || !goOn) {
        return running;
      }
    }
    return running;
  }

  // The collector of a Collect: it traces, runs the operation's actions and goes on while it has
  // seen fewer results than a limit other than 0.
  bool Collected(const cOp& collect, int& collected, int peerResult) {
    mp_Trace->push_back(TraceCollected(peerResult));
    ++collected;
    RunActions(collect.Actions);
    return collect.Extra == 0 || collected < collect.Extra;
  }

  bool Combine(int serial, int& running, int peerResult) {
    const cEndpoint& signal = Endpoints[serial];
    switch (signal.Combiner) {
      case eCombiner::Default:
        running = 0;
        return true;
      case eCombiner::Sum:
      case eCombiner::FunctionSum:
        mp_Trace->push_back(TraceCombine(running, peerResult));
        running += peerResult;
        return true;
      case eCombiner::FunctionEven:
        mp_Trace->push_back(TraceCombine(running, peerResult));
        running += peerResult;
        return running % 2 == 0;
      case eCombiner::StopAt:
        mp_Trace->push_back(TraceCombine(running, peerResult));
        running += peerResult;
        return running < signal.SetCombiner->Extra;
      case eCombiner::Act: {
        mp_Trace->push_back(TraceCombine(running, peerResult));
        running += peerResult;
        RunActions(signal.SetCombiner->Actions);
        return true;
      }
      case eCombiner::Empty:
      case eCombiner::OneArg:
      case eCombiner::Count:
        break;
    }
    return false;
  }

  void RunActions(const std::vector<cOp>& actions) { fuzz::RunActions(*this, actions, mi_Budget); }

  std::vector<std::string>* mp_Trace;
  bool mi_HasResult;
  int mi_Budget = kActionBudget;
  // Every live link, by (signal, slot).
  std::map<std::pair<int, int>, cLink> mi_Links;
  long mi_NextLink = 0;
  // Set by a call of a slot that withdrew, and cleared by one that ran, so that the emission
  // that made the call knows after it.
  bool mi_Withdrew = false;
};

}  // namespace fuzz

#endif
