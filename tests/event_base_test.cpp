/*
 * Exercises what signals and slots have in common as endpoints: the gate that each call passes,
 * the links between endpoints and the text that describes those links. The gate checks in a fixed
 * order: a blocked endpoint answers its blocked result, a busy one a fixed number, and then the
 * interval test reads the clock and records the time before the handler runs. The tests tell these
 * outcomes apart by giving each a different number, and by a log of strings that the recording
 * slots append to in call order. Links are checked from both ends, because every link is an entry
 * in the peer list of the signal and in that of the slot.
 */
#include "event/event_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <list>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <type_traits>

#include "test_support.h"

namespace {

using test::cFakeClock;
using test::cRecorder;
using test::cRecordingSlot;
using test::cValidityProbe;
using test::PeerNames;
using test::tSignal;
using test::tSlot;
using tNames = std::vector<std::string>;

// Peers refer to an endpoint by its address, so a copied or moved endpoint would not be the one
// its peers list.
static_assert(!std::is_copy_constructible_v<tSlot> && !std::is_move_constructible_v<tSlot> &&
              !std::is_copy_assignable_v<tSlot> && !std::is_move_assignable_v<tSlot>);
// The same rule holds for signals, whose address is what their slots list.
static_assert(!std::is_copy_constructible_v<tSignal> && !std::is_move_constructible_v<tSignal> &&
              !std::is_copy_assignable_v<tSignal> && !std::is_move_assignable_v<tSignal>);

// ---- The call gate ----

class Gate : public ::testing::Test {
 protected:
  // Set fixes the time that the gate reads next, and Reads tells how often the gate asked for it.
  cFakeClock Clock;
  std::vector<std::string> Log;
  // The handler answers 7, so any other result in these tests comes from the gate and not from the
  // handler.
  cRecordingSlot Probe{"Probe", Log, 7};
};

// The recorded time starts at 0, so a first call at 1,000,000 ms is far past the 200 ms wait.
TEST_F(Gate, FirstCallWithATimeoutPassesAndRecordsTheTime) {
  Clock.Set(1'000'000.0);
  Probe.Slot.SetTimeout(200, -3);
  EXPECT_EQ(Probe.Slot.Invoke(1), 7);
  EXPECT_EQ(Probe.Slot.GetLastCallMs(), 1'000'000.0);
}

// The calls at 10,150, 10,300 and 10,450 each come 150 ms after the one before. All are blocked,
// although the last is 450 ms after the call that passed, because each blocked call moves the
// recorded time. The call at 10,650 comes 200 ms after 10,450 and passes.
TEST_F(Gate, IntervalTestIsStrictAndEveryCallThatReachesItMovesTheRecordedTime) {
  struct cCall {
    double At;
    bool Passes;
  };
  // 199 ms after the recorded time is blocked, 200 passes; a blocked call restarts the wait.
  const cCall calls[] = {{10'000, true}, {10'150, false}, {10'300, false}, {10'450, false},
                         {10'650, true}, {10'849, false}, {11'049, true},  {11'249, true}};
  Probe.Slot.SetTimeout(200, -3);
  for (const cCall& call : calls) {
    SCOPED_TRACE(call.At);
    Clock.Set(call.At);
    EXPECT_EQ(Probe.Slot.Invoke(1), call.Passes ? 7 : -3);
    // The time moves to that of the call whether it passed or not.
    EXPECT_EQ(Probe.Slot.GetLastCallMs(), call.At);
    EXPECT_FALSE(Probe.Slot.IsBusy());
  }
  // The handler ran for the four rows that pass, at 10,000, 10,650, 11,049 and 11,249; a blocked
  // call does not reach it.
  EXPECT_EQ(Log.size(), 4U);
}

// A timeout of 0 switches the interval test off: three calls in a row reach the handler and the
// recorded time stays at its initial 0.
TEST_F(Gate, WithoutATimeoutTheClockIsNeverReadAndNothingIsBlocked) {
  Probe.Slot.SetTimeout(0, -3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Probe.Slot.Invoke(1), 7);
  }
  EXPECT_EQ(Clock.Reads(), 0);
  EXPECT_EQ(Probe.Slot.GetLastCallMs(), 0.0);
}

// The second call passes untimed at 5,100. With the test back on, the third is judged from the
// 5,000 recorded earlier: 100 ms is less than 200, so it is blocked. Had the switch reset the time
// to 0, this call would pass.
TEST_F(Gate, ARecordedTimeSurvivesSwitchingTheTestOffAndOn) {
  Probe.Slot.SetTimeout(200, -3);
  Clock.Set(5'000);
  Probe.Slot.Invoke(1);
  Probe.Slot.SetTimeout(0, -3);
  Clock.Set(5'100);
  EXPECT_EQ(Probe.Slot.Invoke(1), 7);
  // The second argument replaces the blocked result, so the refusal below answers -4 and no longer
  // -3.
  Probe.Slot.SetTimeout(200, -4);
  EXPECT_EQ(Probe.Slot.Invoke(1), -4);
  EXPECT_EQ(Probe.Slot.GetBlockedResult(), -4);
}

// At 40,000 the elapsed time is -10,000 ms, which is below 200, so the call is blocked but its
// time is recorded. The call at 40,200 then passes; without that record, calls would stay blocked
// until the clock reached 50,200.
TEST_F(Gate, AClockSetBackBlocksOnceAndIsThenJudgedFromItsNewTime) {
  Probe.Slot.SetTimeout(200, -3);
  Clock.Set(50'000);
  EXPECT_EQ(Probe.Slot.Invoke(1), 7);
  Clock.Set(40'000);
  EXPECT_EQ(Probe.Slot.Invoke(1), -3);
  Clock.Set(40'200);
  EXPECT_EQ(Probe.Slot.Invoke(1), 7);
}

// The real clock, read between two readings of the standard's system clock in whole milliseconds.
TEST(WallClock, ReadsWholeMillisecondsSinceTheEpochAndIsWhatANullClockRestores) {
  // The cast cuts off fractions of a millisecond, so the readings around the wall clock have its
  // resolution and can be compared without a tolerance.
  const auto systemMs = [] {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
  };
  const double before = systemMs();
  const double wall = event::WallClockMs();
  const double after = systemMs();
  EXPECT_EQ(wall, std::floor(wall));
  EXPECT_GE(wall - before, 0.0);
  EXPECT_LE(wall - after, 0.0);

  // SetClock answers the clock it replaces. The second call therefore both puts the earlier clock
  // back for the tests that follow and shows which one the null pointer had selected.
  const event::tClock previous = event::SetClock(nullptr);
  EXPECT_EQ(event::SetClock(previous), &event::WallClockMs);
}

// A handler that calls its own endpoint back with every arity while it runs.
class Reentrance : public ::testing::TestWithParam<int> {
 protected:
  cFakeClock Clock;
};

// Takes the base class, so one helper serves slots and signals. Each arity is a separate call in
// the source, since the number of arguments is fixed at compile time; the default branch stands
// for five.
int CallWithArity(event::cEventBase<int, int, int, int, int, int>& endpoint, int arity) {
  switch (arity) {
    case 0:
      return endpoint.Invoke();
    case 1:
      return endpoint.Invoke(1);
    case 2:
      return endpoint.Invoke(1, 2);
    case 3:
      return endpoint.Invoke(1, 2, 3);
    case 4:
      return endpoint.Invoke(1, 2, 3, 4);
    default:
      return endpoint.Invoke(1, 2, 3, 4, 5);
  }
}

// The nested call answers 0 and not the blocked result -3, because the busy check comes before the
// interval test. That is also why the clock is read once and the recorded time stays 1,000,
// although the nested call arrives at 1,500.
TEST_P(Reentrance, ABusySlotAnswersZeroAndLeavesNoTrace) {
  std::vector<std::string> log;
  cRecordingSlot probe("Probe", log, 7);
  probe.Slot.SetTimeout(200, -3);
  Clock.Set(1'000);
  std::vector<int> inner;
  probe.Recorder.Action = [&] {
    Clock.Set(1'500);
    inner.push_back(CallWithArity(probe.Slot, GetParam()));
    EXPECT_TRUE(probe.Slot.IsBusy());
  };
  EXPECT_EQ(probe.Slot.Invoke(9), 7);
  EXPECT_EQ(inner, std::vector<int>{0});
  EXPECT_EQ(log.size(), 1U);
  EXPECT_EQ(Clock.Reads(), 1);
  EXPECT_EQ(probe.Slot.GetLastCallMs(), 1'000);
  EXPECT_FALSE(probe.Slot.IsBusy());
}

// Adds up the slots' results, and calls the signal back from inside the combiner; once deep
// only, so that a signal that lets the call in fails the test instead of recursing without end.
struct cReenteringSum {
  tSignal* Signal;
  int Arity;
  // Refers to the test's own list, so the answers collected here join those that the slot's
  // handler collects.
  std::vector<int>& Inner;
  bool Inside = false;
  bool Combine(int* sum, int result) {
    // The mark is taken back after the nested call, so the signal is called back once for every
    // result combined, not once for the whole emission.
    if (!Inside) {
      Inside = true;
      Inner.push_back(CallWithArity(*Signal, Arity));
      Inside = false;
    }
    *sum += result;
    return true;
  }
};

// Called back from a slot and from the combiner, the signal answers 1 each time; the outer
// emission goes on undisturbed and combines every slot once, from 100.
TEST_P(Reentrance, ABusySignalAnswersOneAndCallsNoPeerAgain) {
  std::vector<std::string> log;
  tSignal signal("Signal");
  cRecordingSlot probe("Probe", log, 7);
  cRecordingSlot after("After", log, 20);
  signal.Connect(&probe.Slot, true);
  signal.Connect(&after.Slot, true);
  std::vector<int> inner;
  cReenteringSum sum{&signal, GetParam(), inner};
  // The last argument is the value the sum starts from: 100 + 7 + 20 gives the 127 expected below.
  signal.SetCombiner(
      event::cMemberFunctor<cReenteringSum, bool, int*, int>(&sum, &cReenteringSum::Combine), 100);
  probe.Recorder.Action = [&] { inner.push_back(CallWithArity(signal, GetParam())); };
  EXPECT_EQ(signal.Invoke(9), 127);
  // One answer comes from the handler of Probe and two from the combiner, which runs once for each
  // of the two slots.
  EXPECT_EQ(inner, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(log, (tNames{"Probe(9)", "After(9)"}));
  EXPECT_FALSE(signal.IsBusy());
}

// The end of the range is excluded, so the arities run from 0 to 5.
INSTANTIATE_TEST_SUITE_P(EveryArity, Reentrance, ::testing::Range(0, 6));

// ---- Blocking ----

// A signal with two slots that return 10 and 20 and sum their results from 1. Each row blocks
// one endpoint by some means and checks what an emission answers, what ran and what the gate
// recorded.
TEST(Blocking, ABlockedEndpointRefusesFirstAndRecordsNothing) {
  struct cCase {
    const char* Name;
    bool BlockSignal;  // or the first slot
    bool Combining;    // a summing combiner, or the default one
    bool WithTimeout;  // an interval test that would pass
    bool Busy;         // the call arrives while the endpoint is busy
    // For the busy rows this is the answer of the nested call; for the others it is that of the
    // emission.
    int Result;
    tNames Log;
  };
  // A blocked slot still contributes its blocked result to the sum: 1 - 4 + 20 is 17. With the
  // default combiner the emission answers 0. In the busy rows A and B both appear in the log,
  // since blocking does not stop an emission already under way.
  const cCase cases[] = {
      {"signal", true, true, false, false, -4, {}},
      {"signal with a timeout", true, true, true, false, -4, {}},
      {"busy signal", true, true, false, true, -4, {"A(1)", "B(1)"}},
      {"slot, summing", false, true, false, false, 1 - 4 + 20, {"B(1)"}},
      {"slot, default combiner", false, false, false, false, 0, {"B(1)"}},
      {"slot with a timeout", false, true, true, false, 1 - 4 + 20, {"B(1)"}},
      {"busy slot", false, true, false, true, -4, {"A(1)", "B(1)"}},
      {"busy slot with a timeout", false, true, true, true, -4, {"A(1)", "B(1)"}},
  };
  for (const cCase& c : cases) {
    SCOPED_TRACE(c.Name);
    cFakeClock clock;
    clock.Set(5'000);
    std::vector<std::string> log;
    tSignal signal("Signal");
    cRecordingSlot a("A", log, 10);
    cRecordingSlot b("B", log, 20);
    signal.Connect(&a.Slot, true);
    signal.Connect(&b.Slot, true);
    if (c.Combining) {
      // The comma operator adds first and then yields true as the result of the combiner.
      signal.SetCombiner([](int* sum, int result) { return *sum += result, true; }, 1);
    }
    // The cast gives both branches of the conditional a common type; signal and slot are different
    // classes, and the reference has to bind to the endpoint itself.
    event::cEventBase<int, int, int, int, int, int>& blocked =
        c.BlockSignal ? static_cast<event::cEventBase<int, int, int, int, int, int>&>(signal)
                      : a.Slot;
    blocked.SetTimeout(c.WithTimeout ? 100 : 0, 99);
    // Has to follow SetTimeout, whose second argument also sets the blocked result; a 99 in an
    // answer would mean that this call had no effect.
    blocked.SetBlockedResult(-4);
    int inner = 0;
    if (c.Busy) {
      // The endpoint blocks itself during its own call: the running call finishes, and the
      // call that arrives meanwhile is refused as blocked, not as busy.
      a.Recorder.Action = [&] {
        blocked.SetBlocked(true);
        inner = c.BlockSignal ? signal.Invoke(2) : a.Slot.Invoke(2);
      };
      signal.Invoke(1);
      EXPECT_EQ(inner, c.Result);
    } else {
      blocked.SetBlocked(true);
      EXPECT_EQ(signal.Invoke(1), c.Result);
    }
    EXPECT_TRUE(blocked.IsBlocked());
    EXPECT_EQ(log, c.Log);
    // Only a call that got past the blocked check leaves a time. In the busy row with a timeout
    // that is the outer call at 5,000; the nested one is refused before the clock is read, hence a
    // single reading.
    EXPECT_EQ(blocked.GetLastCallMs(), c.Busy && c.WithTimeout ? 5'000 : 0);
    EXPECT_EQ(clock.Reads(), c.Busy && c.WithTimeout ? 1 : 0);
    blocked.SetBlocked(false);
    // The action would otherwise block the endpoint again during the closing call.
    a.Recorder.Action = nullptr;
    clock.Set(6'000);
    // Unblocked, the endpoint works as before: 1 + 10 + 20 is 31, and 6,000 is far enough from
    // 5,000 for the 100 ms timeout.
    EXPECT_EQ(signal.Invoke(1), c.Combining ? 31 : 0);
  }
}

// A guard restores the state it found instead of simply unblocking, so the inner one leaves the
// slot blocked for the outer one.
TEST(Blocking, GuardsNestAndPutBackWhatTheyFound) {
  std::vector<std::string> log;
  cRecordingSlot slot("Slot", log, 7);
  event::cSignal<void, int> signal("Void");
  auto voidSlot = event::MakeSlot<void, int>([&](int v) { log.push_back(std::to_string(v)); }, "V");
  signal.Connect(&voidSlot, true);
  {
    event::cBlockGuard outer(slot.Slot);
    event::cBlockGuard voidGuard(signal);
    {
      event::cBlockGuard inner(slot.Slot);
      // No blocked result has been set, so the refusal answers 0 and not the handler's 7.
      EXPECT_EQ(slot.Slot.Invoke(1), 0);
    }
    EXPECT_TRUE(slot.Slot.IsBlocked());
    signal.Invoke(1);
  }
  EXPECT_FALSE(slot.Slot.IsBlocked());
  EXPECT_FALSE(signal.IsBlocked());
  EXPECT_EQ(slot.Slot.Invoke(2), 7);
  signal.Invoke(3);
  // Blocked by hand before the guard exists, the slot has to stay blocked after the guard has
  // gone.
  slot.Slot.SetBlocked(true);
  { event::cBlockGuard guard(slot.Slot); }
  EXPECT_TRUE(slot.Slot.IsBlocked());
  // The calls with 1 fell under the guards and left no entry.
  EXPECT_EQ(log, (tNames{"Slot(2)", "3"}));
}

// The exception passes through the slot and the signal, and both have to drop their busy mark on
// the way. If the signal kept it, the second emission would answer 1 and not 0; if the slot kept
// it, "Probe(2)" would be missing from the log.
TEST(GateExceptions, AThrowingHandlerLeavesTheEndpointUsable) {
  std::vector<std::string> log;
  tSignal signal("Signal");
  cRecordingSlot probe("Probe", log, 7);
  signal.Connect(&probe.Slot, true);
  probe.Recorder.Action = [] { throw std::runtime_error("handler failed"); };
  EXPECT_THROW(signal.Invoke(1), std::runtime_error);
  EXPECT_FALSE(signal.IsBusy());
  EXPECT_FALSE(probe.Slot.IsBusy());
  probe.Recorder.Action = nullptr;
  EXPECT_EQ(signal.Invoke(2), 0);
  EXPECT_EQ(log, (tNames{"Probe(1)", "Probe(2)"}));
}

// ---- Connections ----

struct cAdmissionCase {
  // Also becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* Name;
  int From;  // index into the fixture's endpoints
  int To;
  bool Linked;
  // In the order SlotA, SlotB, Unbound.
  std::array<int, 3> Asked;  // IsValid calls that each slot answered
};

// GoogleTest finds this function through the namespace of its argument and prints the case by name
// instead of as raw bytes.
void PrintTo(const cAdmissionCase& c, std::ostream* out) { *out << c.Name; }

// 0, 1: signals; 2, 3: valid slots; 4: a slot without handler. The slots count how often
// Connect asks them whether they are valid: a pair refused for its kinds is never asked.
class Admission : public ::testing::TestWithParam<cAdmissionCase> {
 protected:
  std::vector<std::string> Log;
  cRecorder Recorder{"R", Log};
  tSignal SignalA{"SignalA"};
  tSignal SignalB{"SignalB"};
  cValidityProbe SlotA{&Recorder, "SlotA"};
  cValidityProbe SlotB{&Recorder, "SlotB"};
  cValidityProbe Unbound{nullptr, "Unbound"};
  // Holds the endpoints as their common base, so a case can choose either side of a pair by index
  // and start the connection from a signal or a slot.
  std::array<event::cEventBase<int, int, int, int, int, int>*, 5> All{&SignalA, &SignalB, &SlotA,
                                                                      &SlotB, &Unbound};
};

TEST_P(Admission, LinksOnlyASignalWithAValidSlot) {
  const cAdmissionCase& c = GetParam();
  EXPECT_EQ(All[c.From]->Connect(All[c.To], true), c.Linked);
  for (int i = 0; i < 5; ++i) {
    // A refused pair must leave no entry on either side, and the endpoints outside the pair must
    // stay unlinked in every case.
    const bool involved = c.Linked && (i == c.From || i == c.To);
    EXPECT_EQ(All[i]->GetPeerCount(), involved ? 1U : 0U) << All[i]->GetName();
  }
  // A signal and a slot lead to one question to the slot, whichever of them starts the connection.
  EXPECT_EQ((std::array<int, 3>{SlotA.Asked, SlotB.Asked, Unbound.Asked}), c.Asked);
  if (c.Linked) {
    EXPECT_EQ(All[c.From]->GetPeer(0), All[c.To]);
    EXPECT_EQ(All[c.To]->GetPeer(0), All[c.From]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, Admission,
    ::testing::Values(cAdmissionCase{"SignalToSlot", 0, 2, true, {1, 0, 0}},
                      cAdmissionCase{"SlotToSignal", 3, 1, true, {0, 1, 0}},
                      cAdmissionCase{"SignalToItself", 0, 0, false, {0, 0, 0}},
                      cAdmissionCase{"SlotToItself", 2, 2, false, {0, 0, 0}},
                      cAdmissionCase{"TwoSignals", 0, 1, false, {0, 0, 0}},
                      cAdmissionCase{"TwoSlots", 2, 3, false, {0, 0, 0}},
                      cAdmissionCase{"SignalToUnboundSlot", 0, 4, false, {0, 0, 1}},
                      cAdmissionCase{"UnboundSlotToSignal", 4, 0, false, {0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Connect asks one list whether a pair is linked, which is sound only while no derived class
// can change one list alone: a slot that erased the signal from its own list and connected
// again would leave the signal listing it twice, and still listing it after its destruction.
class cListEditor final : public tSlot {
 public:
  // The return type names the call, so this overload takes part only if a member of the derived
  // class may make it. The peer has the derived type because protected members are accessible only
  // through that type. Nothing is defined, as the functions are used only inside decltype.
  template <class TPeer>
  static auto CanRemove(TPeer* peer) -> decltype(peer->RemovePeer(peer), std::true_type{});
  // The ellipsis is the worst match, so it is chosen only when the template drops out. A call that
  // fails to compile for another reason, such as a changed parameter list, lands here too; the
  // probe has to follow the signature of RemovePeer.
  static std::false_type CanRemove(...);
  template <class TPeer>
  static auto CanFind(TPeer* peer, std::size_t& position)
      -> decltype(peer->IsConnected(peer, position), std::true_type{});
  static std::false_type CanFind(...);
};
// The null pointer is not used at run time, because decltype does not evaluate its operand.
static_assert(!decltype(cListEditor::CanRemove(static_cast<cListEditor*>(nullptr)))::value,
              "a derived class can erase a peer from one list only");
static_assert(!decltype(cListEditor::CanFind(static_cast<cListEditor*>(nullptr),
                                             std::declval<std::size_t&>()))::value,
              "a derived class can search one list");

// Starting from four links, one is undone from the signal's side and one from the slot's side,
// which leaves First with B and Second with A. Asking again from the other end answers false, as
// do the endpoint itself, another signal and a null pointer.
TEST(Connections, DisconnectUndoesOneLinkOnBothSidesAndAnswersWhetherThereWasOne) {
  std::vector<std::string> log;
  tSignal first("First");
  tSignal second("Second");
  cRecordingSlot a("A", log);
  cRecordingSlot b("B", log);
  for (tSignal* signal : {&first, &second}) {
    signal->Connect(&a.Slot, true);
    signal->Connect(&b.Slot, true);
  }
  EXPECT_TRUE(first.Disconnect(&a.Slot));
  EXPECT_TRUE(b.Slot.Disconnect(&second));
  EXPECT_FALSE(a.Slot.Disconnect(&first));
  EXPECT_FALSE(first.Disconnect(&first));
  EXPECT_FALSE(first.Disconnect(&second));
  EXPECT_FALSE(first.Disconnect(nullptr));
  EXPECT_EQ(PeerNames(first), tNames{"B"});
  EXPECT_EQ(PeerNames(second), tNames{"A"});
  EXPECT_EQ(PeerNames(a.Slot), tNames{"Second"});
  EXPECT_EQ(PeerNames(b.Slot), tNames{"First"});

  // A pair that was unlinked can be linked again and takes a new place: false puts A in front of
  // B.
  EXPECT_TRUE(first.Connect(&a.Slot, false));
  EXPECT_EQ(PeerNames(first), (tNames{"A", "B"}));
  // Removes B from the list of First too, so the emission that follows reaches A alone.
  b.Slot.DisconnectAll();
  first.Invoke(1);
  EXPECT_EQ(log, tNames{"A(1)"});
  EXPECT_EQ(PeerNames(first), tNames{"A"});
  a.Slot.DisconnectAll();
  EXPECT_EQ(first.GetPeerCount() + second.GetPeerCount() + a.Slot.GetPeerCount(), 0U);
}

TEST(Connections, ANullPeerIsRefused) {
  tSignal signal("Signal");
  EXPECT_FALSE(signal.Connect(nullptr, true));
  EXPECT_EQ(signal.GetPeerCount(), 0U);
}

// True adds at the end and false at the front. The place also applies when the slot starts the
// connection, which is how C gets ahead of A. Connecting a linked pair answers true but neither
// moves nor doubles the entry.
TEST(Connections, FrontAndEndPlacesAndRepeatedConnectsKeepTheFirstPlace) {
  std::vector<std::string> log;
  tSignal signal("Signal");
  cRecordingSlot a("A", log);
  cRecordingSlot b("B", log);
  cRecordingSlot c("C", log);
  signal.Connect(&a.Slot, true);
  signal.Connect(&b.Slot, true);
  c.Slot.Connect(&signal, false);
  EXPECT_EQ(PeerNames(signal), (tNames{"C", "A", "B"}));
  EXPECT_EQ(PeerNames(c.Slot), tNames{"Signal"});
  EXPECT_TRUE(signal.Connect(&b.Slot, false));
  EXPECT_TRUE(a.Slot.Connect(&signal, true));
  EXPECT_EQ(PeerNames(signal), (tNames{"C", "A", "B"}));
  EXPECT_EQ(PeerNames(b.Slot), tNames{"Signal"});
}

TEST(Connections, ASlotLinksToManySignals) {
  std::vector<std::string> log;
  tSignal first("First");
  tSignal second("Second");
  cRecordingSlot a("A", log);
  first.Connect(&a.Slot, true);
  a.Slot.Connect(&second, false);
  // The place applies to the slot's own list as well, so Second stands before First.
  EXPECT_EQ(PeerNames(a.Slot), (tNames{"Second", "First"}));
  first.Invoke(1);
  second.Invoke(2);
  EXPECT_EQ(log, (tNames{"A(1)", "A(2)"}));
}

// Two signals and three slots, all linked, destroyed in each of the 120 orders: after every
// destruction the survivors' links are symmetric, complete and free of the destroyed.
TEST(Connections, DestructionInAnyOrderUndoesExactlyTheDestroyedLinks) {
  // Has to start sorted: next_permutation stops after the last order in sequence and would skip
  // the orders before another starting point.
  std::array<int, 5> order{0, 1, 2, 3, 4};
  do {
    std::vector<std::string> log;
    cRecorder recorder("R", log);
    // The optional builds an endpoint in place and destroys it on reset, so each can go at a
    // chosen moment although it cannot be moved.
    std::optional<test::cBox<tSignal>> signals[2];
    signals[0].emplace("S0");
    signals[1].emplace("S1");
    std::optional<test::cBox<tSlot>> slots[3];
    for (int i = 0; i < 3; ++i) {
      slots[i].emplace(&recorder, &cRecorder::On1, "slot");
      signals[0]->Value.Connect(&slots[i]->Value, true);
      // Slot 1 goes to the front and the others to the end, so S1 lists the slots as 1, 0, 2 while
      // S0 lists them as 0, 1, 2; erasing is thus tried at different positions.
      signals[1]->Value.Connect(&slots[i]->Value, i % 2 == 0);
    }
    // Numbers 0 and 1 stand for the signals and 2 to 4 for the slots, so 4 destroys slots[2].
    for (int victim : order) {
      if (victim < 2) {
        signals[victim].reset();
      } else {
        slots[victim - 2].reset();
      }
      for (const auto& signal : signals) {
        if (!signal) {
          continue;
        }
        std::size_t alive = 0;
        for (const auto& slot : slots) {
          if (!slot) {
            continue;
          }
          ++alive;
          bool slotListsSignal = false;
          for (std::size_t k = 0; k < slot->Value.GetPeerCount(); ++k) {
            slotListsSignal = slotListsSignal || slot->Value.GetPeer(k) == &signal->Value;
          }
          EXPECT_TRUE(slotListsSignal);
        }
        // Together with the search above, an equal count means that no entry of a destroyed slot
        // is left over.
        EXPECT_EQ(signal->Value.GetPeerCount(), alive);
      }
      for (const auto& slot : slots) {
        if (slot) {
          // Every surviving signal was found in this list above, so the matching count leaves no
          // room for a destroyed one.
          EXPECT_EQ(slot->Value.GetPeerCount(),
                    static_cast<std::size_t>((signals[0] ? 1 : 0) + (signals[1] ? 1 : 0)));
        }
      }
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

// The end of the inner block destroys B while it is linked, and its entry disappears without A and
// C changing places.
TEST(Connections, DestroyingAMiddleSlotKeepsTheOthersInOrder) {
  std::vector<std::string> log;
  tSignal signal("Signal");
  cRecordingSlot a("A", log);
  cRecordingSlot c("C", log);
  {
    cRecordingSlot b("B", log);
    signal.Connect(&a.Slot, true);
    signal.Connect(&b.Slot, true);
    signal.Connect(&c.Slot, true);
  }
  EXPECT_EQ(PeerNames(signal), (tNames{"A", "C"}));
  signal.Invoke(4);
  EXPECT_EQ(log, (tNames{"A(4)", "C(4)"}));
}

// ---- Describe ----

class Describe : public ::testing::Test {
 protected:
  std::vector<std::string> Log;
  cRecorder Recorder{"R", Log};
  tSignal Signal{"cTest::mi_Signal"};
  tSlot Number{&Recorder, &cRecorder::On1, "NumberSlot"};
  tSlot Letter{&Recorder, &cRecorder::On1, "LetterSlot"};
  tSlot Error{&Recorder, &cRecorder::On1, "ErrorSlot"};

  void LinkAll() {
    Signal.Connect(&Number, true);
    Signal.Connect(&Letter, true);
    Signal.Connect(&Error, true);
  }
};

// The answer true means that every name found room.
TEST_F(Describe, ListsPeersInOrderWithoutALineEnd) {
  LinkAll();
  char buffer[1000];
  EXPECT_TRUE(Signal.Describe(buffer, 1000));
  EXPECT_STREQ(buffer,
               "Signal cTest::mi_Signal is connected to: NumberSlot, LetterSlot, ErrorSlot");
}

// Without peers the text ends with a line break, unlike the list of a linked endpoint.
TEST_F(Describe, AnUnlinkedSlotSaysNothing) {
  char buffer[100];
  EXPECT_TRUE(Letter.Describe(buffer, 100));
  EXPECT_STREQ(buffer, "Slot LetterSlot is connected to: Nothing\n");
}

TEST_F(Describe, RefusesWithoutWritingBelowTheNamePlusFifty) {
  // The name has 10 characters, so 60 bytes are accepted and 59 refused.
  const int need = static_cast<int>(std::strlen("LetterSlot")) + 50;
  struct cCase {
    char* Buffer;
    int Size;
    bool Answer;
  };
  std::vector<char> storage(200, '#');
  const cCase cases[] = {{storage.data(), need, true},
                         {storage.data(), need - 1, false},
                         {storage.data(), 0, false},
                         {storage.data(), -5, false},
                         {nullptr, 1000, false}};
  for (const cCase& c : cases) {
    SCOPED_TRACE(c.Size);
    std::fill(storage.begin(), storage.end(), '#');
    EXPECT_EQ(Letter.Describe(c.Buffer, c.Size), c.Answer);
    // A first byte that is still '#' shows that a refused call wrote nothing there.
    EXPECT_EQ(storage[0] != '#', c.Answer);
  }
}

// Each name is charged its length plus 2, the first one too, and is written only while more
// than 5 bytes would be left. "Signal S is connected to: " takes 26 of the buffer; the rows
// land exactly on the boundary, 5 and 6 bytes left, after the first name and after the second.
TEST(DescribeLimits, ANameThatWouldLeaveFiveOrFewerBytesIsLeftOutAndTheTextStaysTerminated) {
  struct cCase {
    std::vector<const char*> Peers;
    int Size;
    bool Complete;
    const char* Text;
  };
  const std::vector<const char*> twoNames = {"NumberSlot", "LetterSlot"};
  const std::vector<const char*> oneName = {"AVeryLongHandlerName"};
  // With two names, 26 + 12 + 12 makes 50: a size of 55 leaves 5 bytes and drops the second name,
  // 56 leaves 6 and keeps it. The single name has 20 characters, so 26 + 22 makes 48 and the limit
  // lies between 53 and 54. The 51 is the least size accepted for a name of one character.
  const cCase cases[] = {
      {twoNames, 51, false, "Signal S is connected to: NumberSlot"},
      {twoNames, 55, false, "Signal S is connected to: NumberSlot"},
      {twoNames, 56, true, "Signal S is connected to: NumberSlot, LetterSlot"},
      {oneName, 53, false, "Signal S is connected to: "},
      {oneName, 54, true, "Signal S is connected to: AVeryLongHandlerName"},
  };
  std::vector<std::string> log;
  cRecorder recorder("R", log);
  for (const cCase& c : cases) {
    SCOPED_TRACE(c.Text + std::string(" in ") + std::to_string(c.Size));
    tSignal signal("S");
    // A list keeps its elements where they are as it grows, which the signal's links to them
    // depend on.
    std::list<test::cBox<tSlot>> slots;
    for (const char* name : c.Peers) {
      signal.Connect(&slots.emplace_back(&recorder, &cRecorder::On1, name).Value, true);
    }
    auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(c.Size));
    EXPECT_EQ(signal.Describe(buffer.get(), c.Size), c.Complete);
    EXPECT_STREQ(buffer.get(), c.Text);
  }
}

// Every size from the least accepted to beyond the whole text, into a buffer of exactly that
// size: the text is always a terminated prefix of the whole description.
TEST_F(Describe, NeverWritesOutsideAnExactlySizedBuffer) {
  LinkAll();
  const std::string whole =
      "Signal cTest::mi_Signal is connected to: NumberSlot, LetterSlot, ErrorSlot";
  const int least = static_cast<int>(std::strlen("cTest::mi_Signal")) + 50;
  // The sizes run from 66 to 84. At 70, LetterSlot would leave 5 bytes and is dropped, while the
  // shorter ErrorSlot would leave 6; the text must still end after NumberSlot, or it would not be
  // a prefix of the whole. From 82 on, all three names fit.
  for (int size = least; size <= static_cast<int>(whole.size()) + 10; ++size) {
    SCOPED_TRACE(size);
    auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(size));
    const bool complete = Signal.Describe(buffer.get(), size);
    const std::string text(buffer.get());
    EXPECT_LT(text.size(), static_cast<std::size_t>(size));
    EXPECT_EQ(whole.compare(0, text.size(), text), 0);
    // The answer has to be true exactly when nothing was left out.
    EXPECT_EQ(complete, text == whole);
  }
}

}  // namespace
