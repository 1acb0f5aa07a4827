// Runs a script's operations on real signals and slots and writes what they do into a trace,
// in the same words as the reference model.
#ifndef EVENT_FUZZ_CORE_DRIVER_H
#define EVENT_FUZZ_CORE_DRIVER_H

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_script.h"
#include "event/event.h"

namespace fuzz {

using tSignal = event::cSignal<int, int, int, int, int, int>;
using tSlot = event::cSlot<int, int, int, int, int, int>;
using tEndpoint = event::cEventBase<int, int, int, int, int, int>;

class cDriver;

// A slot whose handler logs its call, runs the actions of the operation that created it and
// returns that operation's value plus its arguments.
class cProbeSlot final : public tSlot {
 public:
  static cProbeSlot* Make(cDriver& driver, int serial, const cOp& create) {
    const char* name = kNames[create.Name];
    switch (create.Kind) {
      case eKind::SlotWithoutObject:
        return new cProbeSlot(driver, serial, create, false, &cProbeSlot::On1, name);
      case eKind::SlotWithoutMember:
        return new cProbeSlot(driver, serial, create, true,
                              static_cast<int (cProbeSlot::*)(int)>(nullptr), name);
      default:
        break;
    }
    switch (create.Arity) {
      case 0:
        return new cProbeSlot(driver, serial, create, true, &cProbeSlot::On0, name);
      case 1:
        return new cProbeSlot(driver, serial, create, true, &cProbeSlot::On1, name);
      case 2:
        return new cProbeSlot(driver, serial, create, true, &cProbeSlot::On2, name);
      case 3:
        return new cProbeSlot(driver, serial, create, true, &cProbeSlot::On3, name);
      case 4:
        return new cProbeSlot(driver, serial, create, true, &cProbeSlot::On4, name);
      default:
        return new cProbeSlot(driver, serial, create, true, &cProbeSlot::On5, name);
    }
  }

  int On0() { return Note(nullptr, 0); }
  int On1(int a) {
    const int args[] = {a};
    return Note(args, 1);
  }
  int On2(int a, int b) {
    const int args[] = {a, b};
    return Note(args, 2);
  }
  int On3(int a, int b, int c) {
    const int args[] = {a, b, c};
    return Note(args, 3);
  }
  int On4(int a, int b, int c, int d) {
    const int args[] = {a, b, c, d};
    return Note(args, 4);
  }
  int On5(int a, int b, int c, int d, int e) {
    const int args[] = {a, b, c, d, e};
    return Note(args, 5);
  }

  int mi_Serial;

 private:
  template <class TMember>
  cProbeSlot(cDriver& driver, int serial, const cOp& create, bool bound, TMember member,
             const char* name)
      : tSlot(bound ? this : nullptr, member, name),
        mi_Serial(serial),
        mp_Driver(&driver),
        mp_Create(&create) {}

  int Note(const int* args, int count);

  cDriver* mp_Driver;
  const cOp* mp_Create;
};

// A signal whose combiners can stop at a limit or run actions of their own.
class cProbeSignal final : public tSignal {
 public:
  cProbeSignal(cDriver& driver, int serial, const char* name)
      : tSignal(name), mi_Serial(serial), mp_Driver(&driver) {}

  void Combine(const cOp& setCombiner);

  int mi_Serial;

 private:
  bool StopAt(int* running, int peerResult);
  bool Act(int* running, int peerResult);

  cDriver* mp_Driver;
  const cOp* mp_SetCombiner = nullptr;
};

class cDriver {
 public:
  struct cPlace {
    int Serial = -1;
    tEndpoint* Endpoint = nullptr;
    cProbeSlot* Slot = nullptr;
    cProbeSignal* Signal = nullptr;
  };

  explicit cDriver(std::vector<std::string>& trace)
      : mp_Trace(&trace), mp_PreviousClock(event::SetClock(&ReadFakeClock)) {
    sNow = 0.0;
    spCurrent = this;
  }
  cDriver(const cDriver&) = delete;
  cDriver& operator=(const cDriver&) = delete;
  ~cDriver() {
    for (int place = 0; place < kPoolSize; ++place) {
      Destroy(place);
    }
    event::SetClock(mp_PreviousClock);
    spCurrent = nullptr;
  }

  void RunActions(const std::vector<cOp>& actions) { fuzz::RunActions(*this, actions, mi_Budget); }

  void Trace(std::string line) { mp_Trace->push_back(std::move(line)); }

  // The serial number of a live endpoint, or -1 for a pointer to none.
  int SerialOf(const tEndpoint* endpoint) const {
    for (const cPlace& place : Places) {
      if (place.Endpoint != nullptr && place.Endpoint == endpoint) {
        return place.Serial;
      }
    }
    return -1;
  }

  static cDriver& Current() { return *spCurrent; }

  // The operations, as Apply calls them.
  int SerialAt(int place) const { return Places[place].Serial; }
  static void StepClock(int step) { sNow = fuzz::StepClock(sNow, step); }
  void Invoke(int serial, const cOp& op) {
    Trace(TraceResult("invoke", serial, Call(*Places[op.Place].Endpoint, op.Arity, op.Args)));
  }
  void SetTimeout(int /*serial*/, const cOp& op) {
    Places[op.Place].Endpoint->SetTimeout(op.Milliseconds, op.Value);
  }
  void SetCombiner(int /*serial*/, const cOp& op) {
    if (Places[op.Place].Signal != nullptr) {
      Places[op.Place].Signal->Combine(op);
    }
  }

  void Create(const cOp& op) {
    cPlace& place = Places[op.Place];
    if (place.Endpoint != nullptr) {
      return;
    }
    place.Serial = mi_NextSerial++;
    if (op.Kind == eKind::Signal) {
      place.Signal = new cProbeSignal(*this, place.Serial, kNames[op.Name]);
      place.Endpoint = place.Signal;
    } else {
      place.Slot = cProbeSlot::Make(*this, place.Serial, op);
      place.Endpoint = place.Slot;
    }
  }

  // The place is emptied first: the endpoint may be running, and what it runs next must find
  // it gone.
  void Destroy(int index) {
    const cPlace place = Places[index];
    Places[index] = cPlace();
    delete place.Slot;
    delete place.Signal;
  }

  void Connect(int serial, const cOp& op) {
    tEndpoint* peer = nullptr;
    if (op.Other < kPoolSize) {
      peer = Places[op.Other].Endpoint;
      if (peer == nullptr) {
        return;
      }
    }
    const int peerSerial = op.Other < kPoolSize ? Places[op.Other].Serial : -1;
    const bool linked = Places[op.Place].Endpoint->Connect(peer, op.AtEnd);
    Trace("connect #" + std::to_string(serial) + " #" + std::to_string(peerSerial) + " -> " +
          (linked ? "true" : "false"));
  }

  // The buffer has exactly the size passed, so that any write beyond it is an overrun the
  // address sanitizer reports.
  void Describe(int serial, const cOp& op) {
    const tEndpoint& endpoint = *Places[op.Place].Endpoint;
    std::vector<std::string> peerNames;
    for (std::size_t i = 0; i < endpoint.GetPeerCount(); ++i) {
      peerNames.emplace_back(endpoint.GetPeer(i)->GetName());
    }
    const int size = DescribeSize(
        op.Size, op.Extra, DescribeNeed(endpoint.GetIsSignal() != 0, endpoint.GetName(), peerNames),
        static_cast<int>(std::strlen(endpoint.GetName())));
    if (op.Size == eDescribe::Null) {
      Trace(TraceDescribe(serial, nullptr, endpoint.Describe(nullptr, size), nullptr));
      return;
    }
    const auto length = static_cast<std::size_t>(std::max(size, 0));
    const std::unique_ptr<char[]> buffer(new char[length]);
    std::memset(buffer.get(), '#', length);
    const bool answer = endpoint.Describe(buffer.get(), size);
    const char* const end = std::find(buffer.get(), buffer.get() + length, '\0');
    if (std::all_of(buffer.get(), buffer.get() + length, [](char c) { return c == '#'; })) {
      Trace(TraceDescribe(serial, &size, answer, nullptr));
    } else if (end == buffer.get() + length) {
      Trace(TraceDescribe(serial, &size, answer, nullptr) + " but written without an end");
    } else {
      const std::string text(static_cast<const char*>(buffer.get()), end);
      Trace(TraceDescribe(serial, &size, answer, &text));
    }
  }

  cPlace Places[kPoolSize];

 private:
  static double ReadFakeClock() noexcept { return sNow; }

  static int Call(tEndpoint& endpoint, int count, const int* a) {
    switch (count) {
      case 0:
        return endpoint.Invoke();
      case 1:
        return endpoint.Invoke(a[0]);
      case 2:
        return endpoint.Invoke(a[0], a[1]);
      case 3:
        return endpoint.Invoke(a[0], a[1], a[2]);
      case 4:
        return endpoint.Invoke(a[0], a[1], a[2], a[3]);
      default:
        return endpoint.Invoke(a[0], a[1], a[2], a[3], a[4]);
    }
  }

  inline static double sNow = 0.0;
  inline static cDriver* spCurrent = nullptr;

  std::vector<std::string>* mp_Trace;
  event::tClock mp_PreviousClock;
  int mi_NextSerial = 0;
  int mi_Budget = kActionBudget;
};

// Nothing of this slot is touched after the actions: they may destroy it.
inline int cProbeSlot::Note(const int* args, int count) {
  cDriver& driver = *mp_Driver;
  const cOp& create = *mp_Create;
  driver.Trace(TraceCall(mi_Serial, args, count));
  int result = create.Value;
  for (int i = 0; i < count; ++i) {
    result += args[i];
  }
  driver.RunActions(create.Actions);
  return result;
}

inline bool Sum(int* running, int peerResult) {
  cDriver::Current().Trace(TraceCombine(*running, peerResult));
  *running += peerResult;
  return true;
}

inline bool OneArg(int* /*running*/) { return true; }

inline void cProbeSignal::Combine(const cOp& setCombiner) {
  mp_SetCombiner = &setCombiner;
  tCombiner combiner;
  switch (setCombiner.Combiner) {
    case eCombiner::Default:
      combiner = event::cMemberFunctor<tSignal, bool, int*, int>(this, &tSignal::DefaultCombiner);
      break;
    case eCombiner::Sum:
      combiner = event::cFreeFunctor<bool, int*, int>(&Sum);
      break;
    case eCombiner::StopAt:
      combiner = event::cMemberFunctor<cProbeSignal, bool, int*, int>(this, &cProbeSignal::StopAt);
      break;
    case eCombiner::OneArg:
      combiner = event::cFreeFunctor<bool, int*, int>(&OneArg);
      break;
    case eCombiner::Act:
      combiner = event::cMemberFunctor<cProbeSignal, bool, int*, int>(this, &cProbeSignal::Act);
      break;
    case eCombiner::Empty:
    case eCombiner::Count:
      break;
  }
  SetCombiner(combiner, setCombiner.Value);
}

inline bool cProbeSignal::StopAt(int* running, int peerResult) {
  mp_Driver->Trace(TraceCombine(*running, peerResult));
  *running += peerResult;
  return *running < mp_SetCombiner->Extra;
}

// Nothing of this signal is touched after the actions: they may destroy it.
inline bool cProbeSignal::Act(int* running, int peerResult) {
  cDriver& driver = *mp_Driver;
  const cOp& setCombiner = *mp_SetCombiner;
  driver.Trace(TraceCombine(*running, peerResult));
  *running += peerResult;
  driver.RunActions(setCombiner.Actions);
  return true;
}

}  // namespace fuzz

#endif
