// The reference model of the event core: endpoints as plain records, links as vectors of serial
// numbers, and every operation written out step by step from the library's documented rules.
#ifndef EVENT_FUZZ_CORE_MODEL_H
#define EVENT_FUZZ_CORE_MODEL_H

#include <algorithm>
#include <cstdint>
#include <string>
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
    bool TimeoutSet = false;
    double LastCallMs = 0.0;
    bool Busy = false;
    std::vector<int> Peers;
    eCombiner Combiner = eCombiner::Default;
    int InitialResult = 0;
    const cOp* SetCombiner = nullptr;
  };

  explicit cModel(std::vector<std::string>& trace) : mp_Trace(&trace) {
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
    mp_Trace->push_back(TraceResult("invoke", serial, Call(serial, op.Arity, op.Args)));
  }
  void SetTimeout(int serial, const cOp& op) {
    Endpoints[serial].Timeout = op.Milliseconds;
    Endpoints[serial].BlockedResult = op.Value;
    Endpoints[serial].TimeoutSet = true;
  }
  void SetCombiner(int serial, const cOp& op) {
    if (Endpoints[serial].IsSignal) {
      Endpoints[serial].Combiner = op.Combiner;
      Endpoints[serial].InitialResult = op.Value;
      Endpoints[serial].SetCombiner = &op;
    }
  }

  void Create(const cOp& op) {
    if (Places[op.Place] >= 0) {
      return;
    }
    cEndpoint endpoint;
    const char* name = kNames[op.Name];
    endpoint.IsSignal = op.Kind == eKind::Signal;
    endpoint.Valid = op.Kind == eKind::Signal || op.Kind == eKind::Slot;
    if (endpoint.IsSignal) {
      endpoint.Name = name != nullptr ? name : "";
    } else {
      endpoint.Name = endpoint.Valid && name != nullptr ? name : "Uninitialized-Slot";
    }
    endpoint.Arity = op.Arity;
    endpoint.Create = &op;
    Places[op.Place] = static_cast<int>(Endpoints.size());
    Endpoints.push_back(endpoint);
  }

  void Destroy(int place) {
    const int serial = Places[place];
    Places[place] = -1;
    cEndpoint& endpoint = Endpoints[serial];
    endpoint.Alive = false;
    for (int peer : endpoint.Peers) {
      std::vector<int>& list = Endpoints[peer].Peers;
      list.erase(std::find(list.begin(), list.end(), serial));
    }
    endpoint.Peers.clear();
  }

  void Connect(int serial, const cOp& op) {
    int peer = -1;
    if (op.Other < kPoolSize) {
      peer = Places[op.Other];
      if (peer < 0) {
        return;
      }
    }
    const bool linked = Link(serial, peer, op.AtEnd);
    mp_Trace->push_back("connect #" + std::to_string(serial) + " #" + std::to_string(peer) +
                        " -> " + (linked ? "true" : "false"));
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
  bool Link(int serial, int peer, bool atEnd) {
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
    other.Peers.insert(atEnd ? other.Peers.end() : other.Peers.begin(), serial);
    self.Peers.insert(atEnd ? self.Peers.end() : self.Peers.begin(), peer);
    return true;
  }

  // The call gate around a slot's handler or a signal's emission. Endpoints is re-read after
  // every call out, since a handler may create endpoints and so move the records.
  int Call(int serial, int count, const int* args) {
    cEndpoint& endpoint = Endpoints[serial];
    if (endpoint.Busy) {
      return endpoint.IsSignal ? 1 : 0;
    }
    if (endpoint.Timeout != 0) {
      const bool blocked = static_cast<double>(endpoint.Timeout) + endpoint.LastCallMs > Now;
      endpoint.LastCallMs = Now;
      if (blocked) {
        return endpoint.BlockedResult;
      }
    }
    endpoint.Busy = true;
    const int result = endpoint.IsSignal ? Emit(serial, count, args) : Handle(serial, count, args);
    if (Endpoints[serial].Alive) {
      Endpoints[serial].Busy = false;
    }
    return result;
  }

  int Handle(int serial, int count, const int* args) {
    const cEndpoint& slot = Endpoints[serial];
    if (!slot.Valid || slot.Arity != count) {
      return 0;
    }
    const cOp& create = *slot.Create;
    mp_Trace->push_back(TraceCall(serial, args, count));
    int result = create.Value;
    for (int i = 0; i < count; ++i) {
      result += args[i];
    }
    RunActions(create.Actions);
    return result;
  }

  // Calls the slots listed when the emission starts, in that order, each only while it is
  // still alive; stops as soon as the signal itself is gone.
  int Emit(int serial, int count, const int* args) {
    int running = Endpoints[serial].InitialResult;
    const std::vector<int> listed = Endpoints[serial].Peers;
    for (int peer : listed) {
      if (!Endpoints[peer].Alive) {
        continue;
      }
      const int peerResult = Call(peer, count, args);
      if (!Endpoints[serial].Alive) {
        return running;
      }
      const bool goOn = Combine(serial, running, peerResult);
      if (!Endpoints[serial].Alive || !goOn) {
        return running;
      }
    }
    return running;
  }

  bool Combine(int serial, int& running, int peerResult) {
    const cEndpoint& signal = Endpoints[serial];
    switch (signal.Combiner) {
      case eCombiner::Default:
        running = 0;
        return true;
      case eCombiner::Sum:
        mp_Trace->push_back(TraceCombine(running, peerResult));
        running += peerResult;
        return true;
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
  int mi_Budget = kActionBudget;
};

}  // namespace fuzz

#endif
