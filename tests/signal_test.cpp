#include "event/signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "test_support.h"

namespace {

using test::cFakeClock;
using test::cRecorder;
using test::cRecordingSlot;
using test::PeerNames;
using test::tCombiner;
using test::tSignal;
using test::tSlot;
using tNames = std::vector<std::string>;

// Combiners that log each call as "+<peer result>" into the shared log: Sum adds the peer
// result to the running result, SumUntilZero also stops after a peer result of 0, NeverWrites
// leaves the running result as it is.
std::vector<std::string>* gCombinerLog = nullptr;
// Needs gCombinerLog to point at a live log. Its answer is true whatever the peer gave, so on its
// own it does not end an emission.
bool Sum(int* running, int peerResult) {
  gCombinerLog->push_back("+" + std::to_string(peerResult));
  *running += peerResult;
  return true;
}
bool SumUntilZero(int* running, int peerResult) {
  // Sum runs first, so a 0 is still logged and added before the answer false ends the emission.
  return Sum(running, peerResult) && peerResult != 0;
}
bool NeverWrites(int* /*running*/, int peerResult) {
  // Sum adds into this throwaway variable, which gives the same log entry and leaves the caller's
  // running result untouched.
  int ignored = 0;
  return Sum(&ignored, peerResult);
}
bool Throws(int* /*running*/, int /*peerResult*/) { throw std::logic_error("combiner failed"); }

// Fixture with three slots that return 10, 0 and 30. The 0 in the middle lets a test with
// SumUntilZero see an emission stop at B while C is still waiting.
class Signal : public ::testing::Test {
 protected:
  // The destructor clears the pointer again, so that it does not dangle into a destroyed fixture.
  Signal() { gCombinerLog = &Log; }
  ~Signal() override { gCombinerLog = nullptr; }

  // Connects at the back, which gives the call order A, B, C. It is not part of the constructor,
  // because some tests need an empty list or slots of their own.
  void LinkAll() {
    signal.Connect(&a.Slot, true);
    signal.Connect(&b.Slot, true);
    signal.Connect(&c.Slot, true);
  }

  // Declared before the slots that record into it, so it is constructed before them and destroyed
  // after them.
  std::vector<std::string> Log;
  tSignal signal{"Signal"};
  cRecordingSlot a{"A", Log, 10};
  cRecordingSlot b{"B", Log, 0};
  cRecordingSlot c{"C", Log, 30};
};

TEST_F(Signal, StartsValidWithBusyResultOneAndTheDefaultCombiner) {
  EXPECT_TRUE(signal.IsValid());
  EXPECT_EQ(signal.GetIsSignal(), 1);
  EXPECT_EQ(signal.GetBusyResult(), 1);
  EXPECT_STREQ(signal.GetName(), "Signal");
  EXPECT_TRUE(signal.GetCombiner().IsBound('M', 2));
  // A null name reads back as an empty string, not as a null pointer.
  EXPECT_STREQ(tSignal(nullptr).GetName(), "");
}

// One is a busy result only where an int converts to R; a vector of one element would be a
// result that no slot gave.
TEST(SignalBusyResult, IsOneOnlyWhereAnIntConvertsToTheResultType) {
  EXPECT_EQ(event::cSignal<double>("Double").GetBusyResult(), 1.0);
  EXPECT_EQ(event::cSignal<bool>("Bool").GetBusyResult(), true);

  using tVector = std::vector<int>;
  event::cSignal<tVector> signal("Vector");
  EXPECT_EQ(signal.GetBusyResult(), tVector{});
  // Calls the signal again from its own handler and keeps the answer. Seen starts as {-1}, so an
  // empty busy result can be told apart from a call that never happened.
  struct cReentrant {
    event::cSignal<tVector>* Signal;
    tVector Seen{-1};
    tVector OnCall() {
      Seen = Signal->Invoke();
      return {5};
    }
  } reentrant{&signal};
  event::cSlot<tVector> slot(&reentrant, &cReentrant::OnCall, "Reentrant");
  signal.Connect(&slot, true);
  // Appends each peer's elements to the running vector. The unary plus turns the lambda into the
  // plain function pointer that the holder is built from.
  signal.SetCombiner(event::cFreeFunctor<bool, tVector*, tVector>(+[](tVector* all, tVector one) {
                       all->insert(all->end(), one.begin(), one.end());
                       return true;
                     }),
                     tVector{});
  // The running result starts empty and the only peer returns {5}. The refused inner call adds
  // nothing to it.
  EXPECT_EQ(signal.Invoke(), tVector{5});
  EXPECT_EQ(reentrant.Seen, tVector{});
}

TEST_F(Signal, WithoutPeersReturnsTheInitialResultAndNeverCombines) {
  signal.SetCombiner(event::cFreeFunctor<bool, int*, int>(&SumUntilZero), 77);
  EXPECT_EQ(signal.Invoke(1), 77);
  EXPECT_TRUE(Log.empty());
}

TEST_F(Signal, TheCombinerASignalIsConstructedWithCallsEveryPeerInOrderAndReturnsZero) {
  LinkAll();
  EXPECT_EQ(signal.Invoke(3), 0);
  EXPECT_EQ(Log, (tNames{"A(3)", "B(3)", "C(3)"}));
  // Calls the binding by hand. It overwrites 9 with 0 and ignores the peer's 4, which is why the
  // emission above gives 0 although its peers returned 10, 0 and 30.
  int running = 9;
  EXPECT_TRUE(signal.GetCombiner()(&running, 4));
  EXPECT_EQ(running, 0);
}

// Until SetCombiner is called the signal applies DefaultCombiner's known effect without calling
// it; that must not be told apart from the same binding set and called, also when a slot
// replaces the combiner halfway through.
TEST_F(Signal, TheDefaultCombinerAppliedInPlaceMatchesItsBindingCalled) {
  // One argument, so that the emissions take the fast walks.
  using tOwnSignal = event::cSignal<int, int>;
  using tOwnSlot = test::cRecordingSlotOf<event::cSlot<int, int>>;
  struct cCase {
    const char* Name;
    bool SwitchMidway;
    int Result;
    tNames Log;
  };
  // In the second case X's result sets the running result to 0 under the default combiner. Y then
  // installs the sum before its own result is combined, so 0 + 20 + 30 gives 50.
  const cCase cases[] = {
      {"default throughout", false, 0, {"X(4)", "Y(4)", "Z(4)"}},
      {"summing from Y on", true, 50, {"X(4)", "Y(4)", "+20", "Z(4)", "+30"}},
  };
  for (const cCase& test : cases) {
    for (const bool setExplicitly : {false, true}) {
      SCOPED_TRACE(std::string(test.Name) + (setExplicitly ? ", set with SetCombiner" : ""));
      Log.clear();
      tOwnSignal emitter("Emitter");
      tOwnSlot x{"X", Log, 10};
      tOwnSlot y{"Y", Log, 20};
      tOwnSlot z{"Z", Log, 30};
      for (tOwnSlot* slot : {&x, &y, &z}) {
        emitter.Connect(&slot->Slot, true);
      }
      if (setExplicitly) {
        // The initial result 5 must not show in either case, because the default combiner writes 0
        // on the first peer's result.
        emitter.SetCombiner(event::cMemberFunctor<tOwnSignal, bool, int*, int>(
                                &emitter, &tOwnSignal::DefaultCombiner),
                            5);
      }
      if (test.SwitchMidway) {
        // Runs inside Y's call, so Y's own 20 already goes to the new combiner. The 5 given here
        // is not used by the running emission, or the result would be 55.
        y.Recorder.Action = [&] {
          emitter.SetCombiner(event::cFreeFunctor<bool, int*, int>(&SumUntilZero), 5);
        };
      }
      EXPECT_EQ(emitter.Invoke(4), test.Result);
      EXPECT_EQ(Log, test.Log);
    }
  }
}

// Does not log, so the "+" entries in the expected log begin exactly where the summing combiner
// takes over.
bool Multiply(int* running, int peerResult) {
  *running *= peerResult;
  return true;
}

// A combiner given as a holder, as a function pointer or as a function named at compile time
// folds the same, also when a slot replaces one form by another halfway through. The family has
// one argument, so that its emissions take the walks made for a combiner named at compile time.
TEST_F(Signal, EveryFormOfACombinerFoldsTheSameAndMaySwitchMidway) {
  using tOwnSignal = event::cSignal<int, int>;
  using tOwnSlot = test::cRecordingSlotOf<event::cSlot<int, int>>;
  using tSet = void (*)(tOwnSignal&, int);
  // The lambdas capture nothing, so they convert to the function pointer type tSet. Each one
  // installs the same product in a different form.
  const std::pair<const char*, tSet> multiplying[] = {
      {"holder",
       [](tOwnSignal& s, int initial) {
         s.SetCombiner(event::cFreeFunctor<bool, int*, int>(&Multiply), initial);
       }},
      {"pointer", [](tOwnSignal& s, int initial) { s.SetCombiner(&Multiply, initial); }},
      {"Function",
       [](tOwnSignal& s, int initial) { s.SetCombiner(event::Function<&Multiply>, initial); }}};
  const std::pair<const char*, tSet> summing[] = {
      {"holder", [](tOwnSignal& s, int initial) { s.SetCombiner(&SumUntilZero, initial); }},
      {"Function",
       [](tOwnSignal& s, int initial) { s.SetCombiner(event::Function<&SumUntilZero>, initial); }}};
  // Pairs every multiplying form with every summing form, so that a switch between different forms
  // is covered as well as one within the same form.
  for (const auto& [firstName, setFirst] : multiplying) {
    for (const auto& [secondName, setSecond] : summing) {
      SCOPED_TRACE(std::string(firstName) + " then " + secondName);
      Log.clear();
      tOwnSignal emitter("Emitter");
      tOwnSlot x{"X", Log, 10};
      tOwnSlot y{"Y", Log, 20};
      tOwnSlot z{"Z", Log, 30};
      for (tOwnSlot* slot : {&x, &y, &z}) {
        emitter.Connect(&slot->Slot, true);
      }
      setFirst(emitter, 2);
      EXPECT_EQ(emitter.Invoke(1), 2 * 10 * 20 * 30);
      // All three forms read back as the same kind of two-argument binding, including the function
      // named at compile time.
      EXPECT_TRUE(emitter.GetCombiner().IsBound('S', 2));
      // Stays installed for the later emissions too, where it only sets the same combiner and
      // initial result again.
      y.Recorder.Action = [&, set = setSecond] { set(emitter, 5); };
      // X gives 2 * 10 = 20 by multiplying. Y switches to the sum before its result counts, so 20
      // + 20 + 30 gives 70. The new initial result 5 first appears in the next emission.
      EXPECT_EQ(emitter.Invoke(2), 2 * 10 + 20 + 30);
      EXPECT_EQ(emitter.Invoke(3), 5 + 10 + 20 + 30);
      // The slots take one argument, so a call without any reaches no handler. X's substitute 0 is
      // still combined, and SumUntilZero stops there, hence the single "+0" at the end of the log.
      EXPECT_EQ(emitter.Invoke(), 5 + 0);
      EXPECT_EQ(Log, (tNames{"X(1)", "Y(1)", "Z(1)", "X(2)", "Y(2)", "+20", "Z(2)", "+30", "X(3)",
                             "+10", "Y(3)", "+20", "Z(3)", "+30", "+0"}));
    }
  }
}

TEST_F(Signal, ACombinerThatAnswersFalseEndsTheEmissionWithItsRunningResult) {
  LinkAll();
  signal.SetCombiner(event::cFreeFunctor<bool, int*, int>(&SumUntilZero), 100);
  // 100 + 10 + 0 gives 110. B's 0 is combined before the emission ends, and C is not called.
  EXPECT_EQ(signal.Invoke(3), 110);
  EXPECT_EQ(Log, (tNames{"A(3)", "+10", "B(3)", "+0"}));
}

TEST_F(Signal, ACombinerThatNeverWritesLeavesTheInitialResult) {
  LinkAll();
  signal.SetCombiner(event::cFreeFunctor<bool, int*, int>(&NeverWrites), 9);
  EXPECT_EQ(signal.Invoke(3), 9);
  EXPECT_EQ(Log, (tNames{"A(3)", "+10", "B(3)", "+0", "C(3)", "+30"}));
}

TEST_F(Signal, ACombinerWithoutATwoArgumentBindingStopsAfterTheFirstPeer) {
  LinkAll();
  // An empty holder has nothing to call. The emission ends after A, and the initial result 4 comes
  // back unchanged.
  signal.SetCombiner(tCombiner(), 4);
  EXPECT_EQ(signal.Invoke(3), 4);
  EXPECT_EQ(Log, tNames{"A(3)"});
}

// The second emission starts inside C's handler, through another signal, so C is busy and
// answers 0 in place of its 30, while B's timeout answers -50 in place of its 0.
TEST_F(Signal, PeerSubstitutesAreCombinedLikeAnyResult) {
  cFakeClock clock;
  LinkAll();
  b.Slot.SetTimeout(1'000, -50);
  signal.SetCombiner(event::cFreeFunctor<bool, int*, int>(&Sum), 100);
  clock.Set(10'000);
  // B's first call is not held back by its timeout, so this is 100 + 10 + 0 + 30.
  EXPECT_EQ(signal.Invoke(1), 140);
  tSignal relay("Relay");
  relay.Connect(&c.Slot, true);
  int inner = 0;
  c.Recorder.Action = [&] { inner = signal.Invoke(2); };
  // Only 1 ms after B's last call, well inside its 1'000 ms. The inner emission therefore combines
  // 100 + 10 - 50 + 0 = 60. "C(2)" leads the second half of the log because the relay enters C
  // before C's action emits.
  clock.Set(10'001);
  relay.Invoke(2);
  EXPECT_EQ(inner, 60);
  EXPECT_EQ(Log, (tNames{"A(1)", "+10", "B(1)", "+0", "C(1)", "+30", "C(2)", "A(2)", "+10", "+-50",
                         "+0"}));
}

TEST_F(Signal, ATimeoutRefusesTheEmissionBeforeAnyPeer) {
  cFakeClock clock;
  LinkAll();
  signal.SetTimeout(200, 3);
  clock.Set(1'000);
  EXPECT_EQ(signal.Invoke(1), 0);
  // 100 ms after the accepted call is less than the 200 ms timeout, so the signal answers its
  // substitute 3 and no peer is logged.
  clock.Set(1'100);
  EXPECT_EQ(signal.Invoke(2), 3);
  EXPECT_EQ(Log, (tNames{"A(1)", "B(1)", "C(1)"}));
}

TEST_F(Signal, EveryArityReachesThePeersOfThatArity) {
  cRecorder recorder("R", Log, 1);
  tSlot s0(&recorder, &cRecorder::On0, "S0");
  tSlot s5(&recorder, &cRecorder::On5, "S5");
  signal.Connect(&s0, true);
  signal.Connect(&s5, true);
  // NeverWrites answers true even for a 0, so a slot without a handler for the given number of
  // arguments does not hide the slots after it.
  signal.SetCombiner(event::cFreeFunctor<bool, int*, int>(&NeverWrites), 0);
  signal.Invoke();
  signal.Invoke(1, 2, 3, 4, 5);
  // Two arguments fit neither slot. Both answer 0 and no handler runs.
  signal.Invoke(1, 2);
  EXPECT_EQ(Log, (tNames{"R()", "+1", "+0", "+0", "R(1,2,3,4,5)", "+1", "+0", "+0"}));
}

TEST_F(Signal, ASlotConnectedAtTheFrontIsCalledFirst) {
  LinkAll();
  cRecordingSlot front("Front", Log, 1);
  signal.Connect(&front.Slot, false);
  signal.Invoke(8);
  EXPECT_EQ(Log, (tNames{"Front(8)", "A(8)", "B(8)", "C(8)"}));
}

TEST_F(Signal, SetCombinerDuringAnEmissionAppliesFromThatPeersResultOn) {
  LinkAll();
  signal.SetCombiner(event::cFreeFunctor<bool, int*, int>(&NeverWrites), 1000);
  // Runs before B's result is combined, so SumUntilZero receives B's 0 and stops before C. The
  // running result remains 1000, and the -1 is meant for later emissions only.
  b.Recorder.Action = [&] {
    signal.SetCombiner(event::cFreeFunctor<bool, int*, int>(&SumUntilZero), -1);
  };
  EXPECT_EQ(signal.Invoke(3), 1000);
  EXPECT_EQ(Log, (tNames{"A(3)", "+10", "B(3)", "+0"}));
}

// Sums, and on its first call replaces itself with NeverWrites, which starts from -1.
struct cSwitchingCombiner {
  tSignal* Signal;
  // Adds before it replaces itself, so A's 10 still counts in the emission that is running.
  bool Combine(int* running, int peerResult) {
    gCombinerLog->push_back("switch");
    *running += peerResult;
    Signal->SetCombiner(event::cFreeFunctor<bool, int*, int>(&NeverWrites), -1);
    return true;
  }
};

TEST_F(Signal, SetCombinerFromInsideTheCombinerAppliesFromTheNextPeerOn) {
  LinkAll();
  cSwitchingCombiner switching{&signal};
  signal.SetCombiner(event::cMemberFunctor<cSwitchingCombiner, bool, int*, int>(
                         &switching, &cSwitchingCombiner::Combine),
                     100);
  // 100 + 10 gives 110, after which NeverWrites leaves the result alone for B and C. The next
  // emission starts from the new initial result, -1.
  EXPECT_EQ(signal.Invoke(3), 110);
  EXPECT_EQ(signal.Invoke(4), -1);
  EXPECT_EQ(Log, (tNames{"A(3)", "switch", "B(3)", "+0", "C(3)", "+30", "A(4)", "+10", "B(4)", "+0",
                         "C(4)", "+30"}));
}

TEST_F(Signal, AThrowingCombinerPassesThroughAndTheSignalWorksAfterwards) {
  LinkAll();
  signal.SetCombiner(event::cFreeFunctor<bool, int*, int>(&Throws), 0);
  EXPECT_THROW(signal.Invoke(1), std::logic_error);
  // The busy mark must be cleared while the exception leaves. Otherwise the emission below would
  // be refused and answer the busy result 1 instead of 6.
  EXPECT_FALSE(signal.IsBusy());
  signal.SetCombiner(event::cFreeFunctor<bool, int*, int>(&NeverWrites), 6);
  EXPECT_EQ(signal.Invoke(2), 6);
}

// ---- The list changing during an emission ----

// The signal lives on the heap, so that the address sanitizer sees anything that touches it
// after a handler destroyed it.
template <class TSignal>
struct cSlotOf;
// Takes the result and argument types out of a signal type and names the slot type of the same
// family. The typed fixture is given only the signal type and needs both.
template <class R, class... A>
struct cSlotOf<event::cSignal<R, A...>> {
  using tType = event::cSlot<R, A...>;
};

// Every case runs twice: emitted with the family's own argument, through the fast walks, and
// emitted with one argument of a five-argument family, through the walk that every other count
// of arguments shares.
template <class TSignal>
class ChangingList : public ::testing::Test {
 protected:
  using tRecordingSlot = test::cRecordingSlotOf<typename cSlotOf<TSignal>::tType>;

  // Connects four slots that return 1 each, in the order A to D. The handlers of the tests address
  // them by index, so B is 1 and C is 2.
  ChangingList() : Box(std::make_unique<test::cBox<TSignal>>("Signal")), Signal(&Box->Value) {
    gCombinerLog = &Log;
    for (const char* name : {"A", "B", "C", "D"}) {
      Slots.push_back(std::make_unique<tRecordingSlot>(name, Log, 1));
      Signal->Connect(&Slots.back()->Slot, true);
    }
  }
  ~ChangingList() override { gCombinerLog = nullptr; }

  cRecorder& RecorderOf(std::size_t i) { return Slots[i]->Recorder; }

  std::vector<std::string> Log;
  std::unique_ptr<test::cBox<TSignal>> Box;
  // Initialised from Box, so it must stay declared after it. It dangles as soon as a test resets
  // Box.
  TSignal* Signal = nullptr;
  // Declared last and so destroyed first: slots that are still connected go while the signal
  // exists, unless the test has destroyed it.
  std::vector<std::unique_ptr<tRecordingSlot>> Slots;
};
using tChangingFamilies = ::testing::Types<event::cSignal<int, int>, tSignal>;
// Named, and passed to the macro, so that it never takes an empty variadic argument.
struct cChangingNames {
  template <class TSignal>
  static std::string GetName(int index) {
    // Index 0 is the first type in tChangingFamilies, so the two must be kept in the same order.
    return index == 0 ? "OwnArgument" : "FewerArguments";
  }
};
TYPED_TEST_SUITE(ChangingList, tChangingFamilies, cChangingNames);

TYPED_TEST(ChangingList, ASlotDestroyedAheadIsNotCalled) {
  this->RecorderOf(1).Action = [&] { this->Slots[2].reset(); };
  this->Signal->Invoke(1);
  EXPECT_EQ(this->Log, (tNames{"A(1)", "B(1)", "D(1)"}));
}

TYPED_TEST(ChangingList, SlotsDestroyedBehindDoNotMakeOthersRunTwiceOrBeSkipped) {
  // Runs in C's handler. Two entries vanish in front of the current position, and the walk must
  // still go on to D without repeating C.
  this->RecorderOf(2).Action = [&] {
    this->Slots[0].reset();
    this->Slots[1].reset();
  };
  this->Signal->Invoke(1);
  EXPECT_EQ(this->Log, (tNames{"A(1)", "B(1)", "C(1)", "D(1)"}));
  EXPECT_EQ(PeerNames(*this->Signal), (tNames{"C", "D"}));
}

TYPED_TEST(ChangingList, ASlotThatDestroysItselfLetsTheEmissionGoOn) {
  this->RecorderOf(1).Action = [&] { this->Slots[1].reset(); };
  this->Signal->Invoke(1);
  EXPECT_EQ(this->Log, (tNames{"A(1)", "B(1)", "C(1)", "D(1)"}));
  EXPECT_EQ(PeerNames(*this->Signal), (tNames{"A", "C", "D"}));
}

TYPED_TEST(ChangingList, SlotsConnectedDuringTheEmissionWaitForTheNextOne) {
  typename TestFixture::tRecordingSlot front("Front", this->Log, 1);
  typename TestFixture::tRecordingSlot back("Back", this->Log, 1);
  this->RecorderOf(1).Action = [&] {
    this->Signal->Connect(&front.Slot, false);
    this->Signal->Connect(&back.Slot, true);
  };
  this->Signal->Invoke(1);
  // Without this, B's handler would try to connect both slots again during the second emission.
  this->RecorderOf(1).Action = nullptr;
  this->Signal->Invoke(2);
  EXPECT_EQ(this->Log, (tNames{"A(1)", "B(1)", "C(1)", "D(1)", "Front(2)", "A(2)", "B(2)", "C(2)",
                               "D(2)", "Back(2)"}));
}

// E sits beyond the walk's end, so erasing it must leave the end where it is.
TYPED_TEST(ChangingList, ASlotConnectedAtTheEndAndDestroyedInTheSameEmissionDisturbsNothing) {
  auto e = std::make_unique<typename TestFixture::tRecordingSlot>("E", this->Log, 1);
  this->RecorderOf(0).Action = [&] { this->Signal->Connect(&e->Slot, true); };
  this->RecorderOf(1).Action = [&] { e.reset(); };
  this->Signal->Invoke(1);
  EXPECT_EQ(this->Log, (tNames{"A(1)", "B(1)", "C(1)", "D(1)"}));
  EXPECT_EQ(PeerNames(*this->Signal), (tNames{"A", "B", "C", "D"}));
}

TYPED_TEST(ChangingList, ASignalDestroyedByItsSlotEndsTheEmission) {
  this->Signal->SetCombiner(event::cFreeFunctor<bool, int*, int>(&Sum), 100);
  this->RecorderOf(1).Action = [&] { this->Box.reset(); };
  // 100 + 1 from A. B's handler destroys the signal, so B's own 1 is not combined and neither C
  // nor D is called.
  EXPECT_EQ(this->Signal->Invoke(1), 101);
  EXPECT_EQ(this->Log, (tNames{"A(1)", "+1", "B(1)"}));
  // The slots outlive the signal. They must have dropped their link to it, and B must not stay
  // marked as busy.
  for (const auto& slot : this->Slots) {
    EXPECT_EQ(slot->Slot.GetPeerCount(), 0U);
    EXPECT_FALSE(slot->Slot.IsBusy());
  }
}

// Nothing touches the destroyed signal while the exception leaves: the sanitizers see to it.
TYPED_TEST(ChangingList, ASignalDestroyedByAHandlerThatThenThrowsLetsTheExceptionOut) {
  this->RecorderOf(1).Action = [&] {
    this->Box.reset();
    throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(this->Signal->Invoke(1), std::runtime_error);
  EXPECT_EQ(this->Log, (tNames{"A(1)", "B(1)"}));
  for (const auto& slot : this->Slots) {
    EXPECT_EQ(slot->Slot.GetPeerCount(), 0U);
    EXPECT_FALSE(slot->Slot.IsBusy());
  }
}

TYPED_TEST(ChangingList, ASignalDestroyedByItsCombinerEndsTheEmission) {
  // The combiner below is a plain function pointer and cannot capture, so it reaches the fixture's
  // Box through this static.
  static std::unique_ptr<test::cBox<TypeParam>>* target = nullptr;
  target = &this->Box;
  this->Signal->SetCombiner(event::cFreeFunctor<bool, int*, int>(+[](int* running, int) {
                              *running = 5;
                              // The result is written before the signal goes, and the emission
                              // still returns that 5. The answer true cannot carry the walk on to
                              // B, because its signal no longer exists.
                              target->reset();
                              return true;
                            }),
                            0);
  EXPECT_EQ(this->Signal->Invoke(1), 5);
  EXPECT_EQ(this->Log, tNames{"A(1)"});
}

// Unlinking during an emission follows the rules of destruction: a slot unlinked before its
// turn is not called, one unlinked in its own call has been called and its result counts, no
// slot runs twice or is skipped, and one linked again meanwhile waits for the next emission.
// Each slot returns its own bit, so the sum tells which results were combined.
TYPED_TEST(ChangingList, UnlinkingDuringAnEmissionFollowsTheRulesOfDestruction) {
  struct cCase {
    const char* Name;
    std::function<void()> Action;  // run by B's handler
    tNames Called;
    int Sum;
    tNames Left;
  };
  // The bits are A = 1, B = 2, C = 4 and D = 8. A sum of 1 + 2 + 8 therefore says that C's result
  // is missing, and 15 that all four were combined.
  const std::vector<cCase> cases = {
      {"SignalDisconnectsTheNext",
       [this] { this->Signal->Disconnect(&this->Slots[2]->Slot); },
       {"A(1)", "B(1)", "D(1)"},
       1 + 2 + 8,
       {"A", "B", "D"}},
      {"TheNextDisconnectsItself",
       [this] { this->Slots[2]->Slot.Disconnect(this->Signal); },
       {"A(1)", "B(1)", "D(1)"},
       1 + 2 + 8,
       {"A", "B", "D"}},
      {"ItDisconnectsItself",
       [this] { this->Signal->Disconnect(&this->Slots[1]->Slot); },
       {"A(1)", "B(1)", "C(1)", "D(1)"},
       15,
       {"A", "C", "D"}},
      {"SlotsBehindDisconnect",
       [this] {
         // Uses both ways for a slot to leave: A drops this one signal, while B, whose handler is
         // running, drops all its links.
         this->Slots[0]->Slot.Disconnect(this->Signal);
         this->Slots[1]->Slot.DisconnectAll();
       },
       {"A(1)", "B(1)", "C(1)", "D(1)"},
       15,
       {"C", "D"}},
      {"TheSignalDisconnectsAll",
       [this] { this->Signal->DisconnectAll(); },
       {"A(1)", "B(1)"},
       1 + 2,
       {}},
      {"TheNextIsLinkedAgainAtTheEnd",
       [this] {
         // C is listed again when the walk gets to the end, but it was linked after the emission
         // began. It stays out of the calls and appears last in Left.
         this->Signal->Disconnect(&this->Slots[2]->Slot);
         this->Signal->Connect(&this->Slots[2]->Slot, true);
       },
       {"A(1)", "B(1)", "D(1)"},
       1 + 2 + 8,
       {"A", "B", "D", "C"}},
  };
  for (const cCase& c : cases) {
    SCOPED_TRACE(c.Name);
    this->Log.clear();
    // The case before may have removed or reordered links, so every case starts by connecting A to
    // D afresh.
    this->Signal->DisconnectAll();
    for (std::size_t i = 0; i < this->Slots.size(); ++i) {
      this->RecorderOf(i).Result = 1 << i;
      this->Signal->Connect(&this->Slots[i]->Slot, true);
    }
    this->RecorderOf(1).Action = c.Action;
    // The comma expression adds and then yields true, so the emission is not cut short by the
    // combiner.
    this->Signal->SetCombiner([](int* sum, int result) { return *sum += result, true; }, 0);
    EXPECT_EQ(this->Signal->Invoke(1), c.Sum);
    EXPECT_EQ(this->Log, c.Called);
    EXPECT_EQ(PeerNames(*this->Signal), c.Left);
    for (const auto& slot : this->Slots) {
      const bool listed =
          std::find(c.Left.begin(), c.Left.end(), slot->Recorder.Name) != c.Left.end();
      // Checks the link from the slot's side as well: one peer if the signal still lists it, none
      // otherwise.
      EXPECT_EQ(slot->Slot.GetPeerCount(), listed ? 1U : 0U) << slot->Recorder.Name;
    }
  }
}

// ---- Families without a result ----

class VoidFamily : public ::testing::Test {
 protected:
  using tVoidSignal = event::cSignal<void, int>;
  std::vector<std::string> Log;
  tVoidSignal Signal{"Void"};
  int Reentered = 0;
  event::cCallableSlot<std::function<void(int)>, void, int> A{
      [this](int v) { Log.push_back("A" + std::to_string(v)); }, "A"};
  // Calls the signal and then itself from its own handler. Different offsets make any call that
  // got through visible in the log, for example as "A101" or "B201".
  event::cCallableSlot<std::function<void(int)>, void, int> B{
      [this](int v) {
        Log.push_back("B" + std::to_string(v));
        Signal.Invoke(v + 100);
        B.Invoke(v + 200);
      },
      "B"};
};

TEST_F(VoidFamily, CallsEverySlotInOrderAndRefusesReentranceAndEarlyCalls) {
  Signal.Connect(&B, true);
  // Connected second but at the front, so A is still called before B.
  Signal.Connect(&A, false);
  Signal.Invoke(1);
  EXPECT_EQ(Log, (tNames{"A1", "B1"}));
  EXPECT_FALSE(Signal.IsBusy());

  test::cFakeClock clock;
  Signal.SetTimeout(100);
  clock.Set(1'000);
  Signal.Invoke(2);
  // 99 ms after the accepted call, one short of the timeout of 100, so neither slot is called. The
  // call at 1'199 passes.
  clock.Set(1'099);
  Signal.Invoke(3);
  clock.Set(1'199);
  Signal.Invoke(4);
  EXPECT_EQ(Log, (tNames{"A1", "B1", "A2", "B2", "A4", "B4"}));
  EXPECT_EQ(Signal.GetLastCallMs(), 1'199);
  EXPECT_EQ(Signal.GetTimeout(), 100U);
}

TEST_F(VoidFamily, WithoutArgumentsAndThroughFreeFunctions) {
  // Static, because the slot takes the lambda as a plain function pointer and so it cannot
  // capture.
  static int calls = 0;
  event::cSignal<void> signal("NoArguments");
  event::cSlot<void> slot(
      +[] { ++calls; }, "Counter");
  EXPECT_TRUE(signal.Connect(&slot, true));
  signal.Invoke();
  signal.Invoke();
  EXPECT_EQ(calls, 2);
  char text[100];
  EXPECT_TRUE(signal.Describe(text, sizeof text));
  EXPECT_STREQ(text, "Signal NoArguments is connected to: Counter");
}

TEST(SignalCombiner, AFreeFunctionOrACapturelessLambdaIsACombiner) {
  std::vector<std::string> log;
  cRecordingSlot a("A", log, 2);
  cRecordingSlot b("B", log, 3);
  tSignal signal("Signal");
  signal.Connect(&a.Slot, true);
  signal.Connect(&b.Slot, true);
  signal.SetCombiner(&SumUntilZero, 10);
  std::vector<std::string> combinerLog;
  // This test does not use the fixture, so it sets the log pointer itself before SumUntilZero can
  // run, and clears it at the end.
  gCombinerLog = &combinerLog;
  // 10 + 2 + 3. The next combiner starts from 10 again and multiplies, which gives 10 * 2 * 3 =
  // 60.
  EXPECT_EQ(signal.Invoke(1), 15);
  signal.SetCombiner([](int* product, int result) { return *product *= result, true; }, 10);
  EXPECT_EQ(signal.Invoke(1), 60);
  EXPECT_TRUE(signal.GetCombiner().IsBound('S', 2));
  gCombinerLog = nullptr;
}

// A function object with state of its own: the caller keeps it, the signal refers to it.
struct cAverage {
  // Replaces the running result with the integer mean of all results so far, so the initial result
  // has no effect once a peer has answered. Answers false when Count reaches Limit.
  bool operator()(int* running, int result) {
    Total += result;
    ++Count;
    *running = Total / Count;
    return Count < Limit;
  }
  int Total = 0;
  int Count = 0;
  int Limit = 100;
};

TEST(SignalCombiner, AFunctionObjectKeptByTheCallerKeepsItsStateAcrossEmissions) {
  std::vector<std::string> log;
  cRecordingSlot a("A", log, 2);
  cRecordingSlot b("B", log, 4);
  cRecordingSlot c("C", log, 9);
  tSignal signal("Signal");
  for (cRecordingSlot* slot : {&a, &b, &c}) {
    signal.Connect(&slot->Slot, true);
  }
  cAverage average;
  // The signal refers to this object and does not copy it, so raising or lowering Limit afterwards
  // takes effect. The object must outlive its use as combiner.
  signal.SetCombiner(average, -1);
  EXPECT_EQ(signal.Invoke(1), 5);  // (2 + 4 + 9) / 3
  average.Limit = 4;
  EXPECT_EQ(signal.Invoke(1), 4);  // (15 + 2) / 4, and the fourth result stops it
  EXPECT_EQ(log, (tNames{"A(1)", "B(1)", "C(1)", "A(1)"}));
  EXPECT_TRUE(signal.GetCombiner().IsBound('M', 2));

  std::vector<int> seen;
  // A const lambda with a capture is accepted in the same way. It has to be a named variable that
  // lives on, because the signal only refers to it.
  const auto collect = [&seen](int* running, int result) {
    seen.push_back(result);
    *running = result;
    return result != 4;
  };
  signal.SetCombiner(collect, 0);
  // A gives 2 and B gives 4, which is stored and then ends the emission. C's 9 is not seen.
  EXPECT_EQ(signal.Invoke(1), 4);
  EXPECT_EQ(seen, (std::vector<int>{2, 4}));
  EXPECT_EQ(average.Count, 4) << "the replaced combiner is no longer called";
}

// A function object given by value: the signal keeps a copy of it, state and all, in its own
// bytes, so it needs no variable that outlives the signal. Each copy has its own state.
TEST(SignalCombiner, AFunctionObjectGivenByValueIsKeptInsideTheSignal) {
  std::vector<std::string> log;
  cRecordingSlot a("A", log, 2);
  cRecordingSlot b("B", log, 4);
  tSignal signal("Signal");
  tSignal other("Other");
  for (cRecordingSlot* slot : {&a, &b}) {
    signal.Connect(&slot->Slot, true);
    other.Connect(&slot->Slot, true);
  }
  cAverage average;
  average.Limit = 3;
  {
    cAverage copy = average;
    other.SetCombiner(std::move(copy), 0);  // NOLINT(performance-move-const-arg)
  }
  signal.SetCombiner(std::move(average), 0);  // NOLINT(performance-move-const-arg)
  average.Total = 1000;  // NOLINT(bugprone-use-after-move): the signal has a copy
  average.Limit = 1;
  EXPECT_EQ(signal.Invoke(1), 3);  // (2 + 4) / 2
  EXPECT_EQ(signal.Invoke(1), 2);  // (6 + 2) / 3, and the third result stops it
  EXPECT_EQ(other.Invoke(1), 3) << "the other signal keeps a state of its own";
  static_assert(sizeof(cAverage) <= 4 * sizeof(void*));

  signal.SetCombiner(
      [calls = 0](int* running, int result) mutable {
        *running = 100 * ++calls + result;
        return true;
      },
      0);
  EXPECT_EQ(signal.Invoke(1), 204);
  EXPECT_EQ(signal.Invoke(1), 404);
  EXPECT_TRUE(signal.GetCombiner().IsBound('M', 2));
}

TEST(SignalBusyResult, SetBusyResultIsWhatAReentrantCallAnswersFromThenOn) {
  std::vector<std::string> log;
  cRecordingSlot slot("A", log, 3);
  tSignal signal("Signal");
  signal.Connect(&slot.Slot, true);
  signal.SetCombiner(&Sum, 0);
  std::vector<std::string> combinerLog;
  gCombinerLog = &combinerLog;
  int inner = 0;
  int innerSlot = 0;
  // Runs while both the signal and the slot are busy, so each inner call is refused and answers
  // its own busy result, -7 and -8. The outer emission still gives 0 + 3.
  slot.Recorder.Action = [&] {
    inner = signal.Invoke(1);
    innerSlot = slot.Slot.Invoke(1);
  };
  signal.SetBusyResult(-7);
  slot.Slot.SetBusyResult(-8);
  EXPECT_EQ(signal.GetBusyResult(), -7);
  EXPECT_EQ(signal.Invoke(1), 3);
  EXPECT_EQ(inner, -7);
  EXPECT_EQ(innerSlot, -8);
  gCombinerLog = nullptr;
}

// Collect runs the emission of Invoke but hands every result to the collector; the combiner is
// neither called nor changed.
TEST_F(Signal, CollectHandsEveryResultToTheCollectorInOrderAndStopsWhenItSaysSo) {
  LinkAll();
  signal.SetCombiner(&Sum, 5);
  std::vector<int> results;
  // This collector returns nothing, so there is no answer that could stop it, and B's 0 does not
  // end the walk.
  signal.Collect([&results](int result) { results.push_back(result); }, 1);
  EXPECT_EQ(results, (std::vector<int>{10, 0, 30}));
  EXPECT_EQ(Log, (tNames{"A(1)", "B(1)", "C(1)"})) << "the combiner would log \"+<result>\"";
  results.clear();
  // Stores the result first and then answers, so the 0 that stops the emission is itself in the
  // list.
  signal.Collect([&results](int result) { return results.push_back(result), result != 0; }, 2);
  EXPECT_EQ(results, (std::vector<int>{10, 0}));
  // The combiner and its initial result 5 are as they were before the two Collect calls.
  EXPECT_EQ(signal.Invoke(1), 5 + 10 + 0 + 30);
  EXPECT_EQ(signal.GetInitialResult(), 5);
}

TEST_F(Signal, ARefusedCollectCallsNoCollector) {
  cFakeClock clock;
  LinkAll();
  int calls = 0;
  const auto count = [&calls](int) { ++calls; };
  signal.SetBlocked(true);
  signal.Collect(count, 1);
  signal.SetBlocked(false);
  signal.SetTimeout(100, 3);
  clock.Set(1000);
  signal.Collect(count, 1);
  // The blocked call added nothing. The three come from the call at 1000, one for each slot.
  EXPECT_EQ(calls, 3);
  clock.Set(1050);
  signal.Collect(count, 1);  // too soon
  EXPECT_EQ(calls, 3);
  // Lifts the timeout, so that the next refusal can only come from the signal being busy.
  signal.SetTimeout(0, 0);
  a.Recorder.Action = [&] { signal.Collect(count, 1); };  // busy
  signal.Collect(count, 1);
  // The outer Collect adds three. The one started inside A's handler is refused and adds none.
  EXPECT_EQ(calls, 6);
}

// With one argument the collect takes the walk of other counts, with all five the family's own.
TEST(SignalCollect, ASignalDestroyedByAHandlerEndsTheCollect) {
  for (bool allArguments : {false, true}) {
    SCOPED_TRACE(allArguments ? "all the family's arguments" : "one argument");
    std::vector<int> log;
    auto box = std::make_unique<test::cBox<tSignal>>("Signal");
    tSignal& signal = box->Value;
    auto first = signal.Connect([&](int value) { return log.push_back(value), box.reset(), 1; });
    auto second = signal.Connect([&](int value) { return log.push_back(-value), 2; });
    std::vector<int> results;
    const auto collect = [&results](int result) { results.push_back(result); };
    if (allArguments) {
      signal.Collect(collect, 1, 2, 3, 4, 5);
    } else {
      signal.Collect(collect, 1);
    }
    EXPECT_TRUE(results.empty()) << "nothing of the signal is touched once it is gone";
    EXPECT_EQ(log, std::vector<int>{1});
  }
}

// An emission of the family's own arguments tests a slot's whole gate at once, the slot's class
// final or not: the blocked flag, and a timeout of any width, refuse the call. The clock reads
// less than every timeout, so the first call already comes too soon.
TEST(SignalGate, TheCommonEmissionHonoursEveryPartOfASlotsGate) {
  cFakeClock clock;
  clock.Set(10);
  struct cAdder {
    int Add(int value) { return ++Calls, value; }
    int Calls = 0;
  };
  struct cCase {
    const char* Name;
    std::uint32_t Timeout;
    bool Blocked;
  };
  for (const cCase& c :
       {cCase{"Timeout of one byte", 200, false}, cCase{"Timeout of two bytes", 1U << 8, false},
        cCase{"Timeout of three bytes", 1U << 16, false},
        cCase{"Timeout of four bytes", 1U << 24, false}, cCase{"Blocked", 0, true}}) {
    SCOPED_TRACE(c.Name);
    cAdder adder;
    event::cSlot<int, int> member(&adder, &cAdder::Add, "Member");
    auto callable =
        event::MakeSlot<int, int>([&adder](int value) { return adder.Add(value); }, "Callable");
    event::cSignal<int, int> signal("Signal");
    signal.SetCombiner(
        +[](int* sum, int result) { return *sum += result, true; }, 0);
    for (event::cEventBase<int, int>* slot :
         {static_cast<event::cEventBase<int, int>*>(&member),
          static_cast<event::cEventBase<int, int>*>(&callable)}) {
      slot->SetTimeout(c.Timeout, -7);
      slot->SetBlocked(c.Blocked);
      signal.Connect(slot, true);
    }
    EXPECT_EQ(signal.Invoke(5), -14);
    EXPECT_EQ(adder.Calls, 0);
  }
}

}  // namespace
