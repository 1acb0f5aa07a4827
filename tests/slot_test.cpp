#include "event/slot.h"

#include <gtest/gtest.h>

#include <optional>

#include "test_support.h"

namespace {

using test::cFakeClock;
using test::cRecorder;
using test::tSlot;
using tNames = std::vector<std::string>;

// A null object or a null member leaves the slot invalid and under the placeholder name, even
// though a real name was passed. A null name alone does not stop the binding: the slot is valid
// and its name reads back as an empty string.
TEST(Slot, TakesItsNameOnlyWhenTheHandlerIsBound) {
  std::vector<std::string> log;
  cRecorder recorder("R", log);
  struct cCase {
    tSlot* Slot;
    const char* Name;
    bool Valid;
  };
  tSlot bound(&recorder, &cRecorder::On1, "Bound");
  tSlot nullObject(static_cast<cRecorder*>(nullptr), &cRecorder::On1, "NullObject");
  tSlot nullMember(&recorder, static_cast<int (cRecorder::*)(int)>(nullptr), "NullMember");
  tSlot nullName(&recorder, &cRecorder::On1, nullptr);
  for (const cCase& c :
       {cCase{&bound, "Bound", true}, cCase{&nullObject, "Uninitialized-Slot", false},
        cCase{&nullMember, "Uninitialized-Slot", false}, cCase{&nullName, "", true}}) {
    SCOPED_TRACE(c.Name);
    EXPECT_STREQ(c.Slot->GetName(), c.Name);
    EXPECT_EQ(c.Slot->IsValid(), c.Valid);
    EXPECT_EQ(c.Slot->GetIsSignal(), 0);
    EXPECT_EQ(c.Slot->GetBusyResult(), 0);
    EXPECT_EQ(c.Slot->GetTimeout(), 0U);
    EXPECT_EQ(c.Slot->GetPeerCount(), 0U);
  }
  // Invoking an unbound slot must return 0 and not touch the null object. The empty log also shows
  // that none of the queries in the loop ran a handler.
  EXPECT_EQ(nullObject.Invoke(1), 0);
  EXPECT_FALSE(nullObject.IsBusy());
  EXPECT_TRUE(log.empty());
}

// A slot bound at each arity, invoked with each arity: only its own arity runs the handler, and
// every invocation passes the gate.
class SlotArity : public ::testing::TestWithParam<int> {};

TEST_P(SlotArity, RunsTheHandlerOnlyForItsOwnArityButGatesEveryCall) {
  const int arity = GetParam();
  std::vector<std::string> log;
  // The recorder's handlers return 5, which is distinct from the 0 given when the arity does not
  // match.
  cRecorder recorder("H", log, 5);
  // The member pointer has a different type for each arity, so the slot can only be constructed
  // inside the switch, yet it must outlive it.
  std::optional<test::cBox<tSlot>> box;
  switch (arity) {
    case 0:
      box.emplace(&recorder, &cRecorder::On0, "H");
      break;
    case 1:
      box.emplace(&recorder, &cRecorder::On1, "H");
      break;
    case 2:
      box.emplace(&recorder, &cRecorder::On2, "H");
      break;
    case 3:
      box.emplace(&recorder, &cRecorder::On3, "H");
      break;
    case 4:
      box.emplace(&recorder, &cRecorder::On4, "H");
      break;
    default:
      box.emplace(&recorder, &cRecorder::On5, "H");
      break;
  }
  tSlot* const slot = &box->Value;
  EXPECT_TRUE(slot->IsValid());
  // A braced list is evaluated left to right, so the calls run from no argument to five and the
  // index in results equals the number of arguments passed.
  const std::vector<int> results = {slot->Invoke(),           slot->Invoke(1),
                                    slot->Invoke(1, 2),       slot->Invoke(1, 2, 3),
                                    slot->Invoke(1, 2, 3, 4), slot->Invoke(1, 2, 3, 4, 5)};
  for (int i = 0; i <= 5; ++i) {
    EXPECT_EQ(results[static_cast<std::size_t>(i)], i == arity ? 5 : 0) << "arity " << i;
  }
  const char* expected[] = {"H()", "H(1)", "H(1,2)", "H(1,2,3)", "H(1,2,3,4)", "H(1,2,3,4,5)"};
  // The expected log has exactly one entry, so the handler ran once with its arguments in order;
  // for arity 2 that is "H(1,2)".
  EXPECT_EQ(log, tNames{expected[arity]});

  cFakeClock clock;
  slot->SetTimeout(100, -3);
  // Picks a call that cannot match the bound arity. Arity 5 gives (5 + 1) % 6 = 0 and so the call
  // without arguments; arities 0 to 4 give a nonzero value and so the call with five.
  const int other = (arity + 1) % 6;
  clock.Set(1'000);
  EXPECT_EQ(other == 0 ? slot->Invoke() : slot->Invoke(1, 2, 3, 4, 5), 0);
  clock.Set(1'050);
  // Only 50 ms have passed since the call at 1'000, less than the timeout of 100, so the busy
  // result -3 comes back. That earlier call ran no handler but still started the interval.
  EXPECT_EQ(other == 0 ? slot->Invoke() : slot->Invoke(1, 2, 3, 4, 5), -3);
  // The refused call updates the recorded time too, moving it from 1'000 to 1'050.
  EXPECT_EQ(slot->GetLastCallMs(), 1'050);
  EXPECT_FALSE(slot->IsBusy());
}

// The end of Range is exclusive, so this yields arities 0 to 5, the six cases of the switch.
INSTANTIATE_TEST_SUITE_P(EveryArity, SlotArity, ::testing::Range(0, 6));

struct cConstHandler {
  int Factor = 3;
  int Scale(int value) const { return value * Factor; }
};

TEST(Slot, BindsConstMemberFunctions) {
  cConstHandler handler;
  tSlot slot(&handler, &cConstHandler::Scale, "Const");
  EXPECT_STREQ(slot.GetName(), "Const");
  EXPECT_EQ(slot.Invoke(14), 42);
}

// A class that is its own slot, the way handler classes are usually written.
class cCounter : public event::cSlot<int, unsigned char> {
 public:
  // The base is constructed before Calls is initialised, so binding must not invoke the handler.
  // The pointer to the private OnKey is formed inside the class, where access is allowed.
  cCounter() : cSlot(this, &cCounter::OnKey, "Counter") {}
  int Calls = 0;

 private:
  int OnKey(unsigned char key) {
    ++Calls;
    // The addition is done in int, so 254 gives 255 and a key of 255 would give 256 instead of
    // wrapping to 0.
    return key + 1;
  }
};

TEST(Slot, ADerivedClassBindsItsOwnPrivateHandler) {
  cCounter counter;
  EXPECT_STREQ(counter.GetName(), "Counter");
  EXPECT_EQ(counter.Invoke(static_cast<unsigned char>(254)), 255);
  // Passing the placeholder explicitly still makes this a call with two arguments, so the handler
  // bound for one is skipped and Calls stays at 1.
  EXPECT_EQ(counter.Invoke(1, event::cNoArg{}), 0);
  EXPECT_EQ(counter.Calls, 1);
}

// Wraps the one-argument call of its base, as outside code does to decorate a slot.
class cScalingSlot final : public tSlot {
 public:
  using tSlot::Invoke;
  cScalingSlot(cRecorder* recorder, const char* name) : tSlot(recorder, &cRecorder::On1, name) {}
  // The factor of 100 makes a skipped override visible in the result. The using-declaration keeps
  // the other arities callable on this type, since declaring one Invoke would hide them.
  int Invoke(int a1) override { return tSlot::Invoke(a1) * 100; }
};

// A final class bound to its own handler, which a signal may call without a virtual call
// unless it replaces Invoke; this one does, and its replacement must still be reached.
class cSelfScaling final : public tSlot {
 public:
  using tSlot::Invoke;
  cSelfScaling() : tSlot(this, &cSelfScaling::OnValue, "SelfScaling") {}
  int Invoke(int a1) override { return tSlot::Invoke(a1) * 100; }

 private:
  int OnValue(int value) { return value + 1; }
};

TEST(Slot, ConnectAndEmissionReachTheOperationsADerivedClassReplaces) {
  std::vector<std::string> log;
  cRecorder recorder("R", log, 7);
  test::cValidityProbe probe(&recorder, "Probe");
  cScalingSlot scaling(&recorder, "Scaling");
  test::tSignal signal("Signal");

  // Connect must ask the slot's own validity check, whichever end starts it. Asked rises by one
  // for the refused attempt from the signal and by one more for the accepted attempt from the
  // slot.
  probe.Valid = false;
  EXPECT_FALSE(signal.Connect(&probe, true));
  EXPECT_EQ(probe.Asked, 1);
  probe.Valid = true;
  EXPECT_TRUE(probe.Connect(&signal, true));
  EXPECT_EQ(probe.Asked, 2);
  EXPECT_TRUE(signal.Connect(&scaling, true));
  cSelfScaling selfScaling;
  EXPECT_TRUE(signal.Connect(&selfScaling, true));

  signal.SetCombiner(event::cFreeFunctor<bool, int*, int>(+[](int* sum, int result) {
                       *sum += result;
                       return true;
                     }),
                     0);
  // The probe gives the recorder's 7, the scaling slot 7 * 100, and the self-bound one (1 + 1) *
  // 100, so 907 in all. Bypassing an override would leave 7 or 2 in place of 700 or 200.
  EXPECT_EQ(signal.Invoke(1), 7 + 700 + 200);
  EXPECT_EQ(signal.Invoke(1, 2), 0);
  // Two entries, from the probe and the scaling slot: the third slot runs its own handler, and the
  // emission with two arguments reached none.
  EXPECT_EQ(log, (tNames{"R(1)", "R(1)"}));
}

int Triple(int value) { return value * 3; }
// Both the long result and the const reference parameter differ from the slot's plain int, so
// binding this also covers the conversions.
long TripleByReference(const int& value) { return value * 3; }

struct cTripler {
  int Triple(int value) { return value * 3; }
  long TripleConst(const int& value) const { return value * 3; }
};

// Every form of handler: the record GetHandler shows, the name, and the call only at its arity.
TEST(Slot, EveryFormOfHandlerAnswersAtItsOwnArity) {
  cTripler tripler;
  struct cCase {
    const char* Name;
    tSlot* Slot;
    char Kind;
  };
  tSlot member(&tripler, &cTripler::Triple, "Member");
  tSlot constMember(&tripler, &cTripler::TripleConst, "ConstMember");
  tSlot method(&tripler, event::Method<&cTripler::Triple>, "Method");
  tSlot constMethod(&tripler, event::Method<&cTripler::TripleConst>, "ConstMethod");
  tSlot free(&Triple, "Free");
  tSlot freeByReference(&TripleByReference, "FreeByReference");
  tSlot function(event::Function<&Triple>, "Function");
  tSlot functionByReference(event::Function<&TripleByReference>, "FunctionByReference");
  // The kind is 'M' for handlers that need an object and 'S' for those that do not, whether the
  // function is given at run time or as a template argument.
  for (const cCase& c : {cCase{"Member", &member, 'M'}, cCase{"ConstMember", &constMember, 'M'},
                         cCase{"Method", &method, 'M'}, cCase{"ConstMethod", &constMethod, 'M'},
                         cCase{"Free", &free, 'S'}, cCase{"FreeByReference", &freeByReference, 'S'},
                         cCase{"Function", &function, 'S'},
                         cCase{"FunctionByReference", &functionByReference, 'S'}}) {
    SCOPED_TRACE(c.Name);
    EXPECT_STREQ(c.Slot->GetName(), c.Name);
    EXPECT_TRUE(c.Slot->IsValid());
    EXPECT_TRUE(c.Slot->GetHandler().IsBound(c.Kind, 1));
    EXPECT_EQ(c.Slot->Invoke(7), 21);
    // Calls the handler record directly, which must agree with the result of Invoke.
    EXPECT_EQ(c.Slot->GetHandler()(7), 21);
    EXPECT_EQ(c.Slot->Invoke(7, 1), 0);
    EXPECT_EQ(c.Slot->Invoke(), 0);
  }
}

TEST(Slot, ANullFunctionOrObjectLeavesItUninitialized) {
  tSlot nullFree(static_cast<int (*)(int)>(nullptr), "NullFree");
  // The member is a template argument here, so the object is the only part that can be null at run
  // time.
  tSlot nullMethod(static_cast<cTripler*>(nullptr), event::Method<&cTripler::Triple>, "NullMethod");
  for (tSlot* slot : {&nullFree, &nullMethod}) {
    EXPECT_STREQ(slot->GetName(), "Uninitialized-Slot");
    EXPECT_FALSE(slot->IsValid());
    EXPECT_EQ(slot->Invoke(7), 0);
  }
}

// Counts the copies and moves made of it.
struct cCounted {
  cCounted() = default;
  cCounted(const cCounted& other) : Value(other.Value) { ++sCopies; }
  // Moves share the counter with copies, so replacing a copy by a move would not lower the count.
  cCounted(cCounted&& other) noexcept : Value(other.Value) { ++sCopies; }
  cCounted& operator=(const cCounted&) = default;
  cCounted& operator=(cCounted&&) = default;
  ~cCounted() = default;
  int Value = 4;
  // Shared by all instances, so it has to be reset just before each measured call.
  inline static int sCopies = 0;
};

int CountedByValue(cCounted counted) { return counted.Value; }

// Bound to its own handler and final: a signal calls it without a copy of its own.
class cSealedCounted final : public event::cSlot<int, cCounted> {
 public:
  cSealedCounted() : cSlot(this, event::Method<&cSealedCounted::On>, "Sealed") {}

 private:
  int On(const cCounted& counted) { return counted.Value; }
};
int CountedByReference(const cCounted& counted) { return counted.Value; }
struct cCountedHandler {
  int ByValue(cCounted counted) { return counted.Value; }
  int ByReference(const cCounted& counted) { return counted.Value; }
};

// Replaces Invoke, and so takes the argument by value once more than a slot that does not.
class cCountedReplacer : public event::cSlot<int, cCounted> {
 public:
  using cSlot::Invoke;
  explicit cCountedReplacer(cCountedHandler* handler)
      : cSlot(handler, &cCountedHandler::ByReference, "Replacer") {}
  int Invoke(cCounted counted) override { return cSlot::Invoke(counted); }
};

// Past the Invoke parameter itself, an argument is copied only into a handler's own by-value
// parameter, whatever the form of the handler, and a signal copies it once per emission, into
// its own parameter, unless a slot's class replaces Invoke.
TEST(Slot, AnArgumentIsCopiedOnlyIntoAByValueParameterOfTheHandler) {
  using tCountedSlot = event::cSlot<int, cCounted>;
  cCountedHandler handler;
  struct cCase {
    const char* Name;
    tCountedSlot* Slot;
    int Copies;
    bool Replaced;  // a signal calls it through its Invoke, whose parameter is one more copy
  };
  tCountedSlot member(&handler, &cCountedHandler::ByValue, "Member");
  cSealedCounted sealed;
  tCountedSlot memberByReference(&handler, &cCountedHandler::ByReference, "MemberByReference");
  tCountedSlot method(&handler, event::Method<&cCountedHandler::ByReference>, "Method");
  tCountedSlot free(&CountedByValue, "Free");
  tCountedSlot freeByReference(&CountedByReference, "FreeByReference");
  tCountedSlot function(event::Function<&CountedByReference>, "Function");
  auto callable = event::MakeSlot<int, cCounted>([](cCounted c) { return c.Value; }, "Callable");
  auto callableByReference =
      event::MakeSlot<int, cCounted>([](const cCounted& c) { return c.Value; }, "CallableRef");
  cCountedReplacer replacer(&handler);
  event::cSignal<int, cCounted> signal("Signal");
  for (const cCase& c : {cCase{"Member", &member, 1, false},
                         cCase{"MemberByReference", &memberByReference, 0, false},
                         cCase{"Method", &method, 0, false}, cCase{"Free", &free, 1, false},
                         cCase{"FreeByReference", &freeByReference, 0, false},
                         cCase{"Function", &function, 0, false}, cCase{"Sealed", &sealed, 0, false},
                         cCase{"Callable", &callable, 1, false},
                         cCase{"CallableRef", &callableByReference, 0, false},
                         cCase{"Replacer", &replacer, 1, true}}) {
    SCOPED_TRACE(c.Name);
    const cCounted counted;
    cCounted::sCopies = 0;
    EXPECT_EQ(c.Slot->Invoke(counted), 4);
    EXPECT_EQ(cCounted::sCopies, 1 + c.Copies);
    signal.Connect(c.Slot, true);
    cCounted::sCopies = 0;
    signal.Invoke(counted);
    EXPECT_EQ(cCounted::sCopies, (c.Replaced ? 2 : 1) + c.Copies)
        << "the signal's parameter, then the slot's only if its class replaces Invoke";
    signal.Disconnect(c.Slot);
  }
}

// Links itself and emits from its constructor, while the object is still of this class, which
// replaces nothing; the class built on it replaces Invoke.
class cEmittingBase : public event::cSlot<int, int> {
 public:
  explicit cEmittingBase(event::cSignal<int, int>& signal)
      : cSlot(this, &cEmittingBase::OnValue, "EmittingBase") {
    signal.Connect(this, true);
    InConstruction = signal.Invoke(1);
  }
  int InConstruction = 0;

 private:
  int OnValue(int value) { return value + 1; }
};
class cLateReplacer final : public cEmittingBase {
 public:
  using cEmittingBase::Invoke;
  explicit cLateReplacer(event::cSignal<int, int>& signal) : cEmittingBase(signal) {}
  int Invoke(int a1) override { return 1000 + cSlot::Invoke(a1); }
};

// A signal skips the virtual call only where it would reach cSlot's own Invoke: during the base's
// constructor the object's Invoke is still the base's, afterwards it is the replacement.
TEST(Slot, AnInvokeReplacedAfterTheSlotWasLinkedAndCalledIsReached) {
  event::cSignal<int, int> signal("Signal");
  signal.SetCombiner(
      +[](int* sum, int result) { return *sum += result, true; }, 0);
  cLateReplacer replacer(signal);
  EXPECT_EQ(replacer.InConstruction, 2);
  EXPECT_EQ(signal.Invoke(1), 1002);
  EXPECT_EQ(replacer.Invoke(1), 1002);
}

// A final slot class that replaces Invoke and binds a member of another object, whose class is
// a final slot class that replaces nothing: only this slot's own class tells whether a signal
// may skip Invoke, so the replacement must be reached.
class cPlainFinal final : public tSlot {
 public:
  cPlainFinal() : tSlot(this, &cPlainFinal::Value, "PlainFinal") {}
  int Value(int value) { return value + 1; }
};
class cForeignReplacer final : public tSlot {
 public:
  using tSlot::Invoke;
  explicit cForeignReplacer(cPlainFinal* other) : tSlot(other, &cPlainFinal::Value, "Replacer") {}
  int Invoke(int a1) override { return 1000 + tSlot::Invoke(a1); }
};

TEST(Slot, AReplacedInvokeIsReachedWhenTheHandlerLivesOnAnotherSlot) {
  cPlainFinal other;
  cForeignReplacer replacer(&other);
  test::tSignal signal("Signal");
  signal.Connect(&replacer, true);
  signal.SetCombiner(
      +[](int* sum, int result) { return *sum += result, true; }, 0);
  // The handler on the other slot turns 1 into 2 and the replacement adds 1000. A result of 2
  // would mean that the signal called the handler directly.
  EXPECT_EQ(signal.Invoke(1), 1002);
}

// A family argument that is a reference to a non-const value: every form of handler that takes
// it so sees the caller's object, and a handler may also take it as a const reference or a copy.
struct cChanger {
  int Add(int& value) { return value += 1; }
  int Triple(int& value) { return value *= 3; }
  int Read(const int& value) const { return value; }
};
int AddTen(int& value) { return value += 10; }
int Double(int& value) { return value *= 2; }
int Copy(int value) { return value; }

class cSealedSquarer final : public event::cSlot<int, int&> {
 public:
  cSealedSquarer() : cSlot(this, event::Method<&cSealedSquarer::On>, "Sealed") {}

 private:
  int On(int& value) { return value *= value; }
};

TEST(SlotReferenceArguments, EveryFormOfHandlerChangesTheCallersObjectForTheLaterSlots) {
  using tRefSlot = event::cSlot<int, int&>;
  cChanger changer;
  tRefSlot member(&changer, &cChanger::Add, "Member");                    // 1 -> 2
  tRefSlot method(&changer, event::Method<&cChanger::Triple>, "Method");  // 2 -> 6
  tRefSlot free(&AddTen, "Free");                                         // 6 -> 16
  tRefSlot function(event::Function<&Double>, "Function");                // 16 -> 32
  cSealedSquarer sealed;                                                  // 32 -> 1024
  auto callable = event::MakeSlot<int, int&>([](int& v) { return v -= 24; }, "Callable");
  tRefSlot constReader(&changer, &cChanger::Read, "ConstReader");  // sees 1000
  tRefSlot copy(&Copy, "Copy");                                    // sees 1000
  // Increments its own copy, so it returns 1001 while the caller's value stays at 1000.
  auto callableCopy = event::MakeSlot<int, int&>([](int v) { return ++v; }, "CallableCopy");
  event::cSignal<int, int&> signal("Signal");
  for (tRefSlot* slot :
       std::initializer_list<tRefSlot*>{&member, &method, &free, &function, &sealed, &callable,
                                        &constReader, &copy, &callableCopy}) {
    signal.Connect(slot, true);
  }
  // The combiner is a plain function pointer and cannot capture a local, so the vector is static;
  // clearing it keeps a repeated run from seeing old results.
  static std::vector<int> results;
  results.clear();
  // Overwrites the accumulator each time, so the emission returns the result of the last slot,
  // 1001, while results keeps each one in calling order.
  signal.SetCombiner(
      +[](int* last, int result) { return results.push_back(*last = result), true; }, 0);
  int value = 1;
  EXPECT_EQ(signal.Invoke(value), 1001);
  EXPECT_EQ(value, 1000);
  EXPECT_EQ(results, (std::vector<int>{2, 6, 16, 32, 1024, 1000, 1000, 1000, 1001}));
  // Direct calls change the caller's object as well: 5 becomes 6, then 36, and the last slot
  // returns 37 from its copy, leaving 36.
  value = 5;
  EXPECT_EQ(member.Invoke(value), 6);
  EXPECT_EQ(sealed.Invoke(value), 36);
  EXPECT_EQ(callableCopy.Invoke(value), 37);
  EXPECT_EQ(value, 36);
}

}  // namespace
