// Instantiates every template of the library with all five argument positions in use, so that
// the compilers' warnings and clang-tidy see the code of every operation, not just the
// declarations. It only has to compile.
#include "event/event.h"

namespace {

using tSignal = event::cSignal<int, int, long, char, double, const char*>;
using tSlot = event::cSlot<int, int, long, char, double, const char*>;
using tHandler = tSlot::tHandler;

// Holds the one value that the member handlers add to their argument. Get0 and Get5 cover the two
// ends of the argument list, none and all five, and are bound through a cDerived object in
// Instantiate.
struct cBase {
  int Get0() const { return Value; }
  int Get5(int a, long /*b*/, char /*c*/, double /*d*/, const char* /*e*/) const {
    return a + Value;
  }
  int Value = 1;
};

// The base is virtual on purpose. C++ does not convert a pointer to a member of a virtual base
// into a pointer to a member of the derived class, so Get0 and Get5 cannot be bound as cDerived
// members and go through cVirtualMemberFunctor. With an ordinary base that case would no longer be
// exercised.
struct cDerived : virtual cBase {
  int On0() { return Value; }
  int On1(int a) { return a + Value; }
  int On2(int a, long /*b*/) { return a + Value; }
  int On3(int a, long /*b*/, char /*c*/) { return a + Value; }
  int On4(int a, long /*b*/, char /*c*/, double /*d*/) { return a + Value; }
  int On5(int a, long /*b*/, char /*c*/, double /*d*/, const char* /*e*/) { return a + Value; }
  int Const1(int a) const { return a + Value; }
};

// Each FreeN takes the first N of the five signal arguments, since a handler may accept fewer than
// the signal passes.
int Free0() { return 0; }
int Free1(int a) { return a; }
int Free2(int a, long /*b*/) { return a; }
int Free3(int a, long /*b*/, char /*c*/) { return a; }
int Free4(int a, long /*b*/, char /*c*/, double /*d*/) { return a; }
int Free5(int a, long /*b*/, char /*c*/, double /*d*/, const char* /*e*/) { return a; }

// Folds one peer's result into the running total, which starts at the initial value given to
// SetCombiner.
bool Add(int* result, int peerResult) {
  *result += peerResult;
  return true;
}

// Gives the same reading at each call, so the difference between two readings is 0 while it is
// installed.
double FixedClock() noexcept { return 1000.0; }

// Calls one handler with zero to five arguments, whatever number the bound function itself takes,
// so each call operator is paired with each kind of functor. The results are added up so that none
// is discarded.
int CallEveryArity(const tHandler& holder) {
  return (holder.IsBound() && holder.IsBound('S', 0) ? 1 : 0) + holder() + holder(1) +
         holder(1, 2L) + holder(1, 2L, 'c') + holder(1, 2L, 'c', 4.0) +
         holder(1, 2L, 'c', 4.0, "e");
}

}  // namespace

// Has external linkage, unlike the helpers above, so a compiler does not report it as unused, and
// the helpers count as used through it. The returned sum has no meaning beyond consuming the
// results.
int Instantiate() {
  using tFree = event::cFreeFunctor<int, int, long, char, double, const char*>;
  using tMember = event::cMemberFunctor<cDerived, int, int, long, char, double, const char*>;
  using tVirtual =
      event::cVirtualMemberFunctor<cDerived, int, int, long, char, double, const char*>;
  // Declared ahead of the signal and the slots that point to it, so it is destroyed after them.
  cDerived object;
  int sum = CallEveryArity(tFree(&Free0)) + CallEveryArity(tFree(&Free1)) +
            CallEveryArity(tFree(&Free2)) + CallEveryArity(tFree(&Free3)) +
            CallEveryArity(tFree(&Free4)) + CallEveryArity(tFree(&Free5));
  sum += CallEveryArity(tMember(&object, &cDerived::On0)) +
         CallEveryArity(tMember(&object, &cDerived::On1)) +
         CallEveryArity(tMember(&object, &cDerived::On2)) +
         CallEveryArity(tMember(&object, &cDerived::On3)) +
         CallEveryArity(tMember(&object, &cDerived::On4)) +
         CallEveryArity(tMember(&object, &cDerived::On5)) +
         CallEveryArity(tMember(&object, &cDerived::Const1));
  sum += CallEveryArity(tVirtual(&object, &cBase::Get0)) +
         CallEveryArity(tVirtual(&object, &cBase::Get5));

  // SetClock returns the clock it replaces; it is kept to be put back below.
  const event::tClock previous = event::SetClock(&FixedClock);
  tSignal signal("Signal");
  tSlot first(&object, &cDerived::On5, "First");
  tSlot second(&object, &cDerived::Const1, "Second");
  signal.Connect(&first, true);
  second.Connect(&signal, false);
  // With a = 1 both linked slots return 1 + Value = 2, so Invoke(1) folds to 0 + 2 + 2 = 4.
  signal.SetCombiner(event::cFreeFunctor<bool, int*, int>(&Add), 0);
  signal.SetTimeout(10, -1);
  sum += signal.Invoke() + signal.Invoke(1) + signal.Invoke(1, 2L) + signal.Invoke(1, 2L, 'c') +
         signal.Invoke(1, 2L, 'c', 4.0) + signal.Invoke(1, 2L, 'c', 4.0, "e");
  char text[128];
  sum += signal.Describe(text, sizeof text) ? 1 : 0;
  // GetPeer(0) is dereferenced without a check because two slots are linked at this point.
  sum += static_cast<int>(signal.GetPeerCount()) + signal.GetPeer(0)->GetIsSignal() +
         static_cast<int>(signal.GetTimeout()) + signal.GetBlockedResult() +
         signal.GetBusyResult() + signal.GetInitialResult() + (signal.IsBusy() ? 1 : 0) +
         static_cast<int>(signal.GetLastCallMs()) + (signal.GetCombiner().IsBound() ? 1 : 0) +
         (first.GetHandler().IsBound('M', 5) ? 1 : 0) + static_cast<int>(*first.GetName());
  event::SetClock(previous);

  // The other forms of slot, a family without a result, and unlinking.
  tSlot method(&object, event::Method<&cDerived::On5>, "Method");
  tSlot free(&Free5, "Free");
  tSlot function(event::Function<&Free1>, "Function");
  auto callable = event::MakeSlot<int, int, long, char, double, const char*>(
      [](int a, long, char, double, const char*) { return a; }, "Callable");
  signal.Connect(&method, true);
  signal.Connect(&free, true);
  signal.Connect(&function, true);
  signal.Connect(&callable, true);
  signal.SetCombiner(&Add, 0);
  // The slots first and second are still linked, so six slots are reached. With a = 1 they answer
  // 2, 2, 2, 1, 1 and 1, which Add folds to 9 when all of them run.
  sum += signal.Invoke(1, 2L, 'c', 4.0, "e") + (signal.Disconnect(&free) ? 1 : 0);
  signal.DisconnectAll();

  // The handles and containers of one-line links, and the ready-made and kept combiners.
  {
    event::cConnections links;
    links.Connect(signal, &object, &cDerived::On2, "Member");
    links.Connect(signal, &object, event::Method<&cDerived::Const1>);
    links.ConnectInGroup(
        signal, [](int a) { return a; }, 1);
    event::cLink link(signal, [](int a, long) { return a; });
    // A new link is linked and not blocked, so the condition is true and this blocks it; the
    // Invoke below passes it over.
    link.SetBlocked(!link.IsBlocked() && link.IsLinked());
    // The handler gets its own slot ahead of the signal's arguments. The returned handle has to be
    // kept, because the link ends with it.
    auto self = signal.ConnectExtended([](tSlot& slot, int a) { return a + slot.IsBlocked(); });
    signal.SetCombiner(event::Function<&event::combine::Last<int>>, 0);
    signal.SetCombiner(&event::combine::Max<int>, 0);
    // Replaces the two combiners set just before. The lambda is mutable because it counts its
    // calls: a result of 1 on the fourth call stores 1 + 4 = 5.
    signal.SetCombiner(
        [calls = 0](int* running, int result) mutable {
          *running = result + ++calls;
          return true;
        },
        0);
    sum += signal.Invoke(1, 2L, 'c', 4.0, "e") + static_cast<int>(links.Size());
    link.Reset();
  }

  event::cSignal<void, int, long, char, double, const char*> voidSignal("Void");
  // Captures sum by reference, so the total must be read after the last voidSignal.Invoke, as the
  // return does.
  auto voidSlot = event::MakeSlot<void, int, long, char, double, const char*>(
      [&sum](int a) { sum += a; }, "VoidSlot");
  voidSignal.Connect(&voidSlot, true);
  voidSignal.SetTimeout(0);
  voidSignal.Invoke();
  voidSignal.Invoke(1);
  voidSignal.Invoke(1, 2L);
  voidSignal.Invoke(1, 2L, 'c');
  voidSignal.Invoke(1, 2L, 'c', 4.0);
  voidSignal.Invoke(1, 2L, 'c', 4.0, "e");
  return sum + static_cast<int>(event::ReadClockMs() > 0.0);
}
