// Runs a script's operations on real signals and slots and writes what they do into a trace,
// in the same words as the reference model. One driver runs a family with a result (R int) or
// one without (R void); both have five int arguments.
#ifndef EVENT_FUZZ_CORE_DRIVER_H
#define EVENT_FUZZ_CORE_DRIVER_H

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core_script.h"
#include "event/event.h"

namespace fuzz {

template <class R>
using tSignal = event::cSignal<R, int, int, int, int, int>;
template <class R>
using tSlot = event::cSlot<R, int, int, int, int, int>;
template <class R>
using tEndpoint = event::cEventBase<R, int, int, int, int, int>;

template <class R>
class cDriver;

// An int for each index, to spell a parameter list of a given length.
template <std::size_t>
using tInt = int;

// Calls @p make with std::integral_constant<int, V> for the run-time @p value, 0 to kLast.
template <int kLast, class TMake>
auto Choose(int value, TMake&& make) {
  if constexpr (kLast == 0) {
    return make(std::integral_constant<int, 0>{});
  } else {
    return value == kLast ? make(std::integral_constant<int, kLast>{})
                          : Choose<kLast - 1>(value, std::forward<TMake>(make));
  }
}

// The probe of every slot: logs the call, runs the actions of the operation that created the
// slot and returns that operation's value plus the arguments. Nothing of the slot is touched
// after the actions: they may destroy it.
template <class R>
int Probe(cDriver<R>& driver, int serial, const cOp& create, const int* args, int count) {
  driver.Trace(TraceCall(serial, args, count));
  int result = create.Value;
  for (int i = 0; i < count; ++i) {
    result += args[i];
  }
  driver.RunActions(create.Actions);
  return result;
}

// What a slot class bound to itself keeps for its probe.
template <class R>
struct cProbeTarget {
  template <std::size_t... I>
  R Run(tInt<I>... args) const {
    const int list[] = {args..., 0};
    return static_cast<R>(Probe(*Driver, Serial, *Create, list, sizeof...(I)));
  }

  cDriver<R>* Driver;
  int Serial;
  const cOp* Create;
};

// A slot whose handler is one of its own member functions, by pointer or named at compile time.
// The class is final and keeps every Invoke, so a signal calls it on the sealed path.
template <class R>
class cProbeSlot final : public tSlot<R> {
 public:
  template <class THandler>
  cProbeSlot(const cProbeTarget<R>& target, bool bound, THandler handler)
      : tSlot<R>(bound ? this : nullptr, handler, kNames[target.Create->Name]), mi_Target(target) {}

  template <std::size_t... I>
  R On(tInt<I>... args) {
    return mi_Target.template Run<I...>(args...);
  }

 private:
  cProbeTarget<R> mi_Target;
};

// What a slot class's own Invoke does: it logs, then calls the library's Invoke and adds 1000
// to its result. Signals must reach it, so they may not take the sealed path to the handler.
// Nothing of the slot is touched after the library's Invoke: the handler may destroy it.
template <class R, class... P>
R CallReplaced(const cProbeTarget<R>& target, tSlot<R>& slot, P... args) {
  target.Driver->Trace(TraceOverride(target.Serial));
  if constexpr (std::is_void_v<R>) {
    slot.tSlot<R>::Invoke(args...);
  } else {
    return slot.tSlot<R>::Invoke(args...) + 1000;
  }
}

// A final slot bound to its own handler, as above, that replaces the Invoke of sizeof...(I)
// arguments.
template <class R, class TIndices>
class cOverrideSlot;
template <class R, std::size_t... I>
class cOverrideSlot<R, std::index_sequence<I...>> final : public tSlot<R> {
 public:
  template <class THandler>
  cOverrideSlot(const cProbeTarget<R>& target, THandler handler)
      : tSlot<R>(this, handler, kNames[target.Create->Name]), mi_Target(target) {}

  template <std::size_t... J>
  R On(tInt<J>... args) {
    return mi_Target.template Run<J...>(args...);
  }

  using tSlot<R>::Invoke;
  R Invoke(tInt<I>... args) override { return CallReplaced(mi_Target, *this, args...); }

 private:
  cProbeTarget<R> mi_Target;
};

// A slot bound to its own handler whose class is not final, so that a subclass may replace an
// Invoke.
template <class R>
class cOpenSlot : public tSlot<R> {
 public:
  template <class THandler>
  cOpenSlot(const cProbeTarget<R>& target, THandler handler)
      : tSlot<R>(this, handler, kNames[target.Create->Name]), mi_Target(target) {}

  template <std::size_t... J>
  R On(tInt<J>... args) {
    return mi_Target.template Run<J...>(args...);
  }

 protected:
  cProbeTarget<R> mi_Target;
};

// The final subclass of cOpenSlot that replaces the Invoke of sizeof...(I) arguments.
template <class R, class TIndices>
class cSubclassOverrideSlot;
template <class R, std::size_t... I>
class cSubclassOverrideSlot<R, std::index_sequence<I...>> final : public cOpenSlot<R> {
 public:
  using cOpenSlot<R>::cOpenSlot;

  using tSlot<R>::Invoke;
  R Invoke(tInt<I>... args) override { return CallReplaced(this->mi_Target, *this, args...); }
};

// The free-function handler of the slot at place kPlace; it finds the slot's record there.
template <class R, int kPlace, std::size_t... I>
R OnFree(tInt<I>... args) {
  cDriver<R>& driver = cDriver<R>::Current();
  const auto& place = driver.Places[kPlace];
  const int list[] = {args..., 0};
  return static_cast<R>(Probe(driver, place.Serial, *place.Create, list, sizeof...(I)));
}

// The same, with its parameters as const references, which the slot reaches through a trampoline.
template <class R, int kPlace, std::size_t... I>
R OnFreeByReference(const tInt<I>&... args) {
  return OnFree<R, kPlace, I...>(args...);
}

// A function object with state that takes exactly sizeof...(I) arguments and returns a long,
// which the slot converts to R or discards.
template <class R, class TIndices>
struct cProbeCall;
template <class R, std::size_t... I>
struct cProbeCall<R, std::index_sequence<I...>> {
  long operator()(tInt<I>... args) const {
    const int list[] = {args..., 0};
    return Probe(*Driver, Serial, *Create, list, sizeof...(I));
  }

  cDriver<R>* Driver;
  int Serial;
  const cOp* Create;
};

// A signal whose combiners can stop at a limit or run actions of their own.
template <class R>
class cProbeSignal final : public tSignal<R> {
 public:
  cProbeSignal(cDriver<R>& driver, const char* name) : tSignal<R>(name), mp_Driver(&driver) {}

  void Combine(const cOp& setCombiner);

 private:
  bool StopAt(int* running, int peerResult);
  bool Act(int* running, int peerResult);

  cDriver<R>* mp_Driver;
  const cOp* mp_SetCombiner = nullptr;
};

template <class R>
class cDriver {
 public:
  using tEndpoint = fuzz::tEndpoint<R>;

  struct cPlace {
    int Serial = -1;
    const cOp* Create = nullptr;
    tEndpoint* Endpoint = nullptr;
    cProbeSignal<R>* Signal = nullptr;
    void* Box = nullptr;              // what owns the endpoint
    void (*Delete)(void*) = nullptr;  // deletes the box through its own class
    int Guards = 0;                   // guards open on the endpoint
    bool Held = false;                // owned by Links instead of a box
    bool Withdrew = false;          // a held slot that withdrew, which Links frees when it changes
    std::shared_ptr<int> Receiver;  // what a tracked slot's callable is tied to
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
    tEndpoint& endpoint = *Places[op.Place].Endpoint;
    if constexpr (std::is_void_v<R>) {
      Call(endpoint, op.Arity, op.Args);
      Trace(TraceDone("invoke", serial));
    } else {
      Trace(TraceResult("invoke", serial, Call(endpoint, op.Arity, op.Args)));
    }
  }
  void SetTimeout(int /*serial*/, const cOp& op) {
    if constexpr (std::is_void_v<R>) {
      Places[op.Place].Endpoint->SetTimeout(op.Milliseconds);
    } else {
      Places[op.Place].Endpoint->SetTimeout(op.Milliseconds, op.Value);
    }
  }
  void SetBlocked(int /*serial*/, const cOp& op) {
    Places[op.Place].Endpoint->SetBlocked(op.Value != 0);
  }
  void SetBlockedResult(int /*serial*/, const cOp& op) {
    if constexpr (!std::is_void_v<R>) {
      Places[op.Place].Endpoint->SetBlockedResult(op.Value);
    }
  }
  bool IsGuarded(int serial) const {
    return std::any_of(std::begin(Places), std::end(Places), [serial](const cPlace& place) {
      return place.Serial == serial && place.Guards > 0;
    });
  }
  // The place keeps its endpoint while the guard is open: Apply destroys no guarded endpoint.
  void Guard(int /*serial*/, const cOp& op) {
    cPlace& place = Places[op.Place];
    ++place.Guards;
    {
      const event::cBlockGuard guard(*place.Endpoint);
      RunActions(op.Actions);
    }
    --place.Guards;
  }
  void Expire(int /*serial*/, const cOp& op) { Places[op.Place].Receiver.reset(); }

  // The collector must not touch the signal: its actions may destroy it.
  void Collect(int serial, const cOp& op) {
    if constexpr (!std::is_void_v<R>) {
      cProbeSignal<R>* const signal = Places[op.Place].Signal;
      if (signal == nullptr) {
        return;
      }
      int collected = 0;
      const auto record = [this, &op, &collected](int result) {
        Trace(TraceCollected(result));
        ++collected;
        RunActions(op.Actions);
      };
      if (op.Extra == 0) {
        CollectFrom(*signal, record, op.Arity, op.Args);
      } else {
        CollectFrom(
            *signal,
            [&](int result) {
              record(result);
              return collected < op.Extra;
            },
            op.Arity, op.Args);
      }
      Trace(TraceCollectDone(serial));
    }
  }

  void ConnectInGroup(int serial, const cOp& op) {
    tEndpoint* peer = nullptr;
    cProbeSignal<R>* const signal = Places[op.Place].Signal;
    if (signal == nullptr || !PeerAt(op.Other, peer)) {
      return;
    }
    const bool linked = op.AtEnd ? signal->ConnectInGroup(peer, op.Group)
                                 : signal->ConnectInGroup(peer, op.Group, false);
    Trace(TraceGroupLink(serial, SerialOf(peer), op.Group, linked));
  }

  void DisconnectGroup(int serial, const cOp& op) {
    if (Places[op.Place].Signal != nullptr) {
      Trace(TraceDisconnectGroup(serial, op.Group,
                                 Places[op.Place].Signal->DisconnectGroup(op.Group)));
    }
  }

  void SetCombiner(int /*serial*/, const cOp& op) {
    if constexpr (!std::is_void_v<R>) {
      if (Places[op.Place].Signal != nullptr) {
        Places[op.Place].Signal->Combine(op);
      }
    }
  }

  void Create(const cOp& op) {
    cPlace& place = Places[op.Place];
    if (place.Endpoint != nullptr || (IsHeldKind(op.Kind) && Places[op.Other].Signal == nullptr)) {
      return;
    }
    place.Serial = mi_NextSerial++;
    place.Create = &op;
    if (op.Kind == eKind::Signal) {
      place.Signal = Own(place, [&] { return cProbeSignal<R>(*this, kNames[op.Name]); });
    } else {
      Choose<5>(op.Arity, [&](auto arity) {
        MakeSlot(place, std::make_index_sequence<decltype(arity)::value>{});
      });
    }
  }

  // The place is emptied first: the endpoint may be running, and what it runs next must find
  // it gone. A held slot is only ever destroyed by Links, and a refusal shows in the trace.
  void Destroy(int index) {
    const cPlace place = Places[index];
    Places[index] = cPlace();
    if (place.Held) {
      if (!Links.Remove(*place.Endpoint)) {
        Trace(TraceRemove(place.Serial, false) + " for a held slot");
      }
      ForgetWithdrawn();
    } else if (place.Delete != nullptr) {
      place.Delete(place.Box);
    }
  }

  // The place is emptied first, as in Destroy, and given back when nothing was destroyed.
  void Remove(int serial, int index) {
    const cPlace place = Places[index];
    Places[index] = cPlace();
    const bool removed = Links.Remove(*place.Endpoint);
    if (!removed) {
      Places[index] = place;
    }
    ForgetWithdrawn();
    Trace(TraceRemove(serial, removed));
  }

  void Clear() {
    Trace(TraceHeld("clear", static_cast<int>(Links.Size())));
    for (cPlace& place : Places) {
      if (place.Held) {
        place = cPlace();
      }
    }
    Links.Clear();
  }

  void Move() { Trace(TraceHeld("move", static_cast<int>(Links.Size()))); }

  // Links freed the held slots that withdrew.
  void ForgetWithdrawn() {
    for (cPlace& place : Places) {
      if (place.Held && place.Withdrew) {
        place = cPlace();
      }
    }
  }
  bool IsWithdrawnGuarded() const {
    return std::any_of(std::begin(Places), std::end(Places), [](const cPlace& place) {
      return place.Held && place.Withdrew && place.Guards > 0;
    });
  }

  bool IsHeldGuarded() const {
    return std::any_of(std::begin(Places), std::end(Places),
                       [](const cPlace& place) { return place.Held && place.Guards > 0; });
  }

  void Connect(int serial, const cOp& op) {
    tEndpoint* peer = nullptr;
    if (!PeerAt(op.Other, peer)) {
      return;
    }
    Trace(TraceLink("connect", serial, SerialOf(peer),
                    Places[op.Place].Endpoint->Connect(peer, op.AtEnd)));
  }

  void Disconnect(int serial, const cOp& op) {
    tEndpoint* peer = nullptr;
    if (!PeerAt(op.Other, peer)) {
      return;
    }
    Trace(TraceLink("disconnect", serial, SerialOf(peer),
                    Places[op.Place].Endpoint->Disconnect(peer)));
  }

  void DisconnectAll(int /*serial*/, const cOp& op) { Places[op.Place].Endpoint->DisconnectAll(); }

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
  event::cConnections Links;  // the holder of every HeldSlot

 private:
  static double ReadFakeClock() noexcept { return sNow; }

  // Endpoint classes are not final and their destructors not virtual, so each one lives in a
  // box that is deleted as what it is. It is built in place from what @p make returns.
  template <class T>
  struct cBox {
    T Endpoint;
  };

  template <class T>
  static void DeleteBox(void* box) {
    delete static_cast<cBox<T>*>(box);
  }

  template <class TMake>
  static auto* Own(cPlace& place, TMake make) {
    using tMade = decltype(make());
    auto* const box = new cBox<tMade>{make()};
    place.Endpoint = &box->Endpoint;
    place.Box = box;
    place.Delete = &DeleteBox<tMade>;
    return &box->Endpoint;
  }

  // The peer that an operation names: an endpoint, or null for the extra place; false for an
  // empty place, where the operation does nothing.
  bool PeerAt(int other, tEndpoint*& peer) const {
    peer = other < kPoolSize ? Places[other].Endpoint : nullptr;
    return other >= kPoolSize || peer != nullptr;
  }

  // A slot of the created kind whose handler takes sizeof...(I) arguments.
  template <std::size_t... I>
  void MakeSlot(cPlace& place, std::index_sequence<I...> arity) {
    using tProbe = cProbeSlot<R>;
    using tCall = cProbeCall<R, std::index_sequence<I...>>;
    const cOp& op = *place.Create;
    const int serial = place.Serial;
    const char* const name = kNames[op.Name];
    const tCall call{this, serial, &op};
    const cProbeTarget<R> target{this, serial, &op};
    switch (op.Kind) {
      case eKind::Slot:
      case eKind::SlotWithoutObject:
        Own(place,
            [&] { return tProbe(target, op.Kind == eKind::Slot, &tProbe::template On<I...>); });
        break;
      case eKind::SlotWithoutMember:
        Own(place,
            [&] { return tProbe(target, true, static_cast<R (tProbe::*)(tInt<I>...)>(nullptr)); });
        break;
      case eKind::MethodSlot:
        Own(place, [&] { return tProbe(target, true, event::Method<&tProbe::template On<I...>>); });
        break;
      case eKind::OverrideSlot:
        Choose<5>(op.Extra, [&](auto overridden) {
          using tOverride = cOverrideSlot<R, std::make_index_sequence<decltype(overridden)::value>>;
          Own(place, [&] { return tOverride(target, &tOverride::template On<I...>); });
        });
        break;
      case eKind::SubclassOverrideSlot:
        Choose<5>(op.Extra, [&](auto overridden) {
          using tOverride =
              cSubclassOverrideSlot<R, std::make_index_sequence<decltype(overridden)::value>>;
          Own(place, [&] { return tOverride(target, &cOpenSlot<R>::template On<I...>); });
        });
        break;
      case eKind::FunctionSlot:
      case eKind::FreeSlot:
        Choose<kPoolSize - 1>(
            op.Place, [&](auto where) { MakeFreeSlot<decltype(where)::value>(place, arity); });
        break;
      case eKind::SlotWithoutFunction:
        Own(place, [&] { return tSlot<R>(static_cast<R (*)(tInt<I>...)>(nullptr), name); });
        break;
      case eKind::CallableSlot:
        Own(place, [&] { return event::MakeSlot<R, int, int, int, int, int>(call, name); });
        break;
      case eKind::LinkedSlot:
      case eKind::GroupedSlot:
        // Without a signal to link to, either is a plain callable slot.
        if (Places[op.Other].Signal == nullptr) {
          Own(place, [&] { return event::MakeSlot<R, int, int, int, int, int>(call, name); });
        } else if (op.Kind == eKind::LinkedSlot) {
          MakeLinkedSlot(place, *Places[op.Other].Signal, call);
        } else {
          MakeGroupedSlot(place, *Places[op.Other].Signal, call);
        }
        break;
      case eKind::HeldSlot:
        MakeHeldSlot(place, *Places[op.Other].Signal, call);
        break;
      case eKind::TrackedSlot:
      case eKind::TrackedHeldSlot:
        MakeTrackedSlot(place, call);
        break;
      default:
        // The padding makes the captures larger than any small buffer would be; it is read
        // before the call, whose actions may destroy the slot.
        Own(place, [&] {
          return event::MakeSlot<R, int, int, int, int, int>(
              [call, padding = std::array<char, 64>{}](
                  auto... args) -> decltype(std::declval<const tCall&>()(args...)) {
                const char zero = padding[sizeof...(args)];
                return call(args...) + zero;
              },
              name);
        });
        break;
    }
  }

  template <class TCall>
  void MakeLinkedSlot(cPlace& place, cProbeSignal<R>& signal, const TCall& call) {
    const cOp& op = *place.Create;
    if (UsesDefaultName(op)) {
      Own(place, [&] { return signal.Connect(call); });
    } else {
      Own(place, [&] { return signal.Connect(call, kNames[op.Name], op.AtEnd); });
    }
  }

  template <class TCall>
  void MakeGroupedSlot(cPlace& place, cProbeSignal<R>& signal, const TCall& call) {
    const cOp& op = *place.Create;
    if (UsesDefaultName(op)) {
      Own(place, [&] { return signal.ConnectInGroup(call, op.Group); });
    } else {
      Own(place, [&] { return signal.ConnectInGroup(call, op.Group, kNames[op.Name], op.AtEnd); });
    }
  }

  // The receiver lives in the place; the one-line links tie to it through its shared_ptr, the
  // held ones through a weak_ptr.
  template <class TCall>
  void MakeTrackedSlot(cPlace& place, const TCall& call) {
    const cOp& op = *place.Create;
    place.Receiver = std::make_shared<int>(place.Serial);
    cProbeSignal<R>* const signal = Places[op.Other].Signal;
    if (op.Kind == eKind::TrackedHeldSlot) {
      MakeHeldSlot(place, *signal, cWatchedTie<TCall>(place.Receiver, call, place.Withdrew));
    } else if (signal != nullptr) {
      MakeLinkedSlot(place, *signal, event::Tracked(place.Receiver, call));
    } else {
      Own(place, [&] {
        return event::MakeSlot<R, int, int, int, int, int>(event::Tracked(place.Receiver, call),
                                                           kNames[op.Name]);
      });
    }
  }

  // A held slot's tie to its receiver that tells the place when the slot withdraws, which it
  // does whenever the lock fails.
  template <class TCall>
  class cWatchedTie : public event::cTracked<std::weak_ptr<int>, TCall> {
   public:
    cWatchedTie(const std::shared_ptr<int>& receiver, const TCall& call, bool& withdrew)
        : event::cTracked<std::weak_ptr<int>, TCall>(receiver, call), mp_Withdrew(&withdrew) {}
    std::shared_ptr<int> Lock() const {
      std::shared_ptr<int> receiver = event::cTracked<std::weak_ptr<int>, TCall>::Lock();
      *mp_Withdrew = *mp_Withdrew || !receiver;
      return receiver;
    }

   private:
    bool* mp_Withdrew;
  };

  template <class TCall>
  void MakeHeldSlot(cPlace& place, cProbeSignal<R>& signal, const TCall& call) {
    const cOp& op = *place.Create;
    place.Endpoint = UsesDefaultName(op) ? &Links.Connect(signal, call)
                                         : &Links.Connect(signal, call, kNames[op.Name], op.AtEnd);
    place.Held = true;
    ForgetWithdrawn();
  }

  // A slot at place kPlace whose handler is a free function made for that place; half of the
  // pointer slots take their arguments as const references.
  template <int kPlace, std::size_t... I>
  void MakeFreeSlot(cPlace& place, std::index_sequence<I...> /*arity*/) {
    const char* const name = kNames[place.Create->Name];
    if (place.Create->Kind == eKind::FunctionSlot) {
      Own(place, [&] { return tSlot<R>(event::Function<&OnFree<R, kPlace, I...>>, name); });
    } else if constexpr (sizeof...(I) % 2 == 1) {
      Own(place, [&] { return tSlot<R>(&OnFreeByReference<R, kPlace, I...>, name); });
    } else {
      Own(place, [&] { return tSlot<R>(&OnFree<R, kPlace, I...>, name); });
    }
  }

  template <class TCollector>
  static void CollectFrom(cProbeSignal<R>& signal, const TCollector& collector, int count,
                          const int* a) {
    switch (count) {
      case 0:
        signal.Collect(collector);
        break;
      case 1:
        signal.Collect(collector, a[0]);
        break;
      case 2:
        signal.Collect(collector, a[0], a[1]);
        break;
      case 3:
        signal.Collect(collector, a[0], a[1], a[2]);
        break;
      case 4:
        signal.Collect(collector, a[0], a[1], a[2], a[3]);
        break;
      default:
        signal.Collect(collector, a[0], a[1], a[2], a[3], a[4]);
        break;
    }
  }

  static int Call(tEndpoint& endpoint, int count, const int* a) {
    switch (count) {
      case 0:
        return Returned([&] { return endpoint.Invoke(); });
      case 1:
        return Returned([&] { return endpoint.Invoke(a[0]); });
      case 2:
        return Returned([&] { return endpoint.Invoke(a[0], a[1]); });
      case 3:
        return Returned([&] { return endpoint.Invoke(a[0], a[1], a[2]); });
      case 4:
        return Returned([&] { return endpoint.Invoke(a[0], a[1], a[2], a[3]); });
      default:
        return Returned([&] { return endpoint.Invoke(a[0], a[1], a[2], a[3], a[4]); });
    }
  }

  // What an invocation returned; 0 in a family without a result.
  template <class TInvoke>
  static int Returned(TInvoke invoke) {
    if constexpr (std::is_void_v<R>) {
      invoke();
      return 0;
    } else {
      return invoke();
    }
  }

  inline static double sNow = 0.0;
  inline static cDriver* spCurrent = nullptr;

  std::vector<std::string>* mp_Trace;
  event::tClock mp_PreviousClock;
  int mi_NextSerial = 0;
  int mi_Budget = kActionBudget;
};

inline bool Sum(int* running, int peerResult) {
  cDriver<int>::Current().Trace(TraceCombine(*running, peerResult));
  *running += peerResult;
  return true;
}

inline bool Even(int* running, int peerResult) {
  Sum(running, peerResult);
  return *running % 2 == 0;
}

inline bool OneArg(int* /*running*/) { return true; }

// Sum goes in as a plain function pointer or named at compile time, Even named at compile time,
// the others through holders.
template <class R>
void cProbeSignal<R>::Combine(const cOp& setCombiner) {
  using tHolder = typename tSignal<R>::tCombiner;
  mp_SetCombiner = &setCombiner;
  tHolder combiner;
  switch (setCombiner.Combiner) {
    case eCombiner::Default:
      combiner =
          event::cMemberFunctor<tSignal<R>, bool, int*, int>(this, &tSignal<R>::DefaultCombiner);
      break;
    case eCombiner::Sum:
      this->SetCombiner(&Sum, setCombiner.Value);
      return;
    case eCombiner::FunctionSum:
      this->SetCombiner(event::Function<&Sum>, setCombiner.Value);
      return;
    case eCombiner::FunctionEven:
      this->SetCombiner(event::Function<&Even>, setCombiner.Value);
      return;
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
  this->SetCombiner(combiner, setCombiner.Value);
}

template <class R>
bool cProbeSignal<R>::StopAt(int* running, int peerResult) {
  mp_Driver->Trace(TraceCombine(*running, peerResult));
  *running += peerResult;
  return *running < mp_SetCombiner->Extra;
}

// Nothing of this signal is touched after the actions: they may destroy it.
template <class R>
bool cProbeSignal<R>::Act(int* running, int peerResult) {
  cDriver<R>& driver = *mp_Driver;
  const cOp& setCombiner = *mp_SetCombiner;
  driver.Trace(TraceCombine(*running, peerResult));
  *running += peerResult;
  driver.RunActions(setCombiner.Actions);
  return true;
}

}  // namespace fuzz

#endif
