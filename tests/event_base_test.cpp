#include "event/event_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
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
using test::PeerNames;
using test::tSignal;
using test::tSlot;
using tNames = std::vector<std::string>;

static_assert(!std::is_copy_constructible_v<tSlot> && !std::is_move_constructible_v<tSlot> &&
              !std::is_copy_assignable_v<tSlot> && !std::is_move_assignable_v<tSlot>);
static_assert(!std::is_copy_constructible_v<tSignal> && !std::is_move_constructible_v<tSignal> &&
              !std::is_copy_assignable_v<tSignal> && !std::is_move_assignable_v<tSignal>);

// ---- The call gate ----

class Gate : public ::testing::Test {
 protected:
  cFakeClock Clock;
  std::vector<std::string> Log;
  cRecordingSlot Probe{"Probe", Log, 7};
};

TEST_F(Gate, FirstCallWithATimeoutPassesAndRecordsTheTime) {
  Clock.Set(1'000'000.0);
  Probe.Slot.SetTimeout(200, -3);
  EXPECT_EQ(Probe.Slot.Invoke(1), 7);
  EXPECT_EQ(Probe.Slot.GetLastCallMs(), 1'000'000.0);
}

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
    EXPECT_EQ(Probe.Slot.GetLastCallMs(), call.At);
    EXPECT_FALSE(Probe.Slot.IsBusy());
  }
  EXPECT_EQ(Log.size(), 4U);
}

TEST_F(Gate, WithoutATimeoutTheClockIsNeverReadAndNothingIsBlocked) {
  Probe.Slot.SetTimeout(0, -3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Probe.Slot.Invoke(1), 7);
  }
  EXPECT_EQ(Clock.Reads(), 0);
  EXPECT_EQ(Probe.Slot.GetLastCallMs(), 0.0);
}

TEST_F(Gate, ARecordedTimeSurvivesSwitchingTheTestOffAndOn) {
  Probe.Slot.SetTimeout(200, -3);
  Clock.Set(5'000);
  Probe.Slot.Invoke(1);
  Probe.Slot.SetTimeout(0, -3);
  Clock.Set(5'100);
  EXPECT_EQ(Probe.Slot.Invoke(1), 7);
  Probe.Slot.SetTimeout(200, -4);
  EXPECT_EQ(Probe.Slot.Invoke(1), -4);
  EXPECT_EQ(Probe.Slot.GetBlockedResult(), -4);
}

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

  const event::tClock previous = event::SetClock(nullptr);
  EXPECT_EQ(event::SetClock(previous), &event::WallClockMs);
}

// A handler that calls its own endpoint back with every arity while it runs.
class Reentrance : public ::testing::TestWithParam<int> {
 protected:
  cFakeClock Clock;
};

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

TEST_P(Reentrance, ABusySignalAnswersOneAndCallsNoPeerAgain) {
  std::vector<std::string> log;
  tSignal signal("Signal");
  cRecordingSlot probe("Probe", log, 7);
  signal.Connect(&probe.Slot, true);
  std::vector<int> inner;
  probe.Recorder.Action = [&] { inner.push_back(CallWithArity(signal, GetParam())); };
  EXPECT_EQ(signal.Invoke(9), 0);
  EXPECT_EQ(inner, std::vector<int>{1});
  EXPECT_EQ(log, tNames{"Probe(9)"});
  EXPECT_FALSE(signal.IsBusy());
}

INSTANTIATE_TEST_SUITE_P(EveryArity, Reentrance, ::testing::Range(0, 6));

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
  const char* Name;
  int From;  // index into the fixture's endpoints
  int To;
  bool Linked;
};

void PrintTo(const cAdmissionCase& c, std::ostream* out) { *out << c.Name; }

// 0, 1: signals; 2, 3: valid slots; 4: a slot without handler.
class Admission : public ::testing::TestWithParam<cAdmissionCase> {
 protected:
  std::vector<std::string> Log;
  cRecorder Recorder{"R", Log};
  tSignal SignalA{"SignalA"};
  tSignal SignalB{"SignalB"};
  tSlot SlotA{&Recorder, &cRecorder::On1, "SlotA"};
  tSlot SlotB{&Recorder, &cRecorder::On1, "SlotB"};
  tSlot Unbound{static_cast<cRecorder*>(nullptr), &cRecorder::On1, "Unbound"};
  std::array<event::cEventBase<int, int, int, int, int, int>*, 5> All{&SignalA, &SignalB, &SlotA,
                                                                      &SlotB, &Unbound};
};

TEST_P(Admission, LinksOnlyASignalWithAValidSlot) {
  const cAdmissionCase& c = GetParam();
  EXPECT_EQ(All[c.From]->Connect(All[c.To], true), c.Linked);
  for (int i = 0; i < 5; ++i) {
    const bool involved = c.Linked && (i == c.From || i == c.To);
    EXPECT_EQ(All[i]->GetPeerCount(), involved ? 1U : 0U) << All[i]->GetName();
  }
  if (c.Linked) {
    EXPECT_EQ(All[c.From]->GetPeer(0), All[c.To]);
    EXPECT_EQ(All[c.To]->GetPeer(0), All[c.From]);
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, Admission,
                         ::testing::Values(cAdmissionCase{"SignalToSlot", 0, 2, true},
                                           cAdmissionCase{"SlotToSignal", 3, 1, true},
                                           cAdmissionCase{"SignalToItself", 0, 0, false},
                                           cAdmissionCase{"SlotToItself", 2, 2, false},
                                           cAdmissionCase{"TwoSignals", 0, 1, false},
                                           cAdmissionCase{"TwoSlots", 2, 3, false},
                                           cAdmissionCase{"SignalToUnboundSlot", 0, 4, false},
                                           cAdmissionCase{"UnboundSlotToSignal", 4, 0, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Connections, ANullPeerIsRefused) {
  tSignal signal("Signal");
  EXPECT_FALSE(signal.Connect(nullptr, true));
  EXPECT_EQ(signal.GetPeerCount(), 0U);
}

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
  EXPECT_EQ(PeerNames(a.Slot), (tNames{"Second", "First"}));
  first.Invoke(1);
  second.Invoke(2);
  EXPECT_EQ(log, (tNames{"A(1)", "A(2)"}));
}

// Two signals and three slots, all linked, destroyed in each of the 120 orders: after every
// destruction the survivors' links are symmetric, complete and free of the destroyed.
TEST(Connections, DestructionInAnyOrderUndoesExactlyTheDestroyedLinks) {
  std::array<int, 5> order{0, 1, 2, 3, 4};
  do {
    std::vector<std::string> log;
    cRecorder recorder("R", log);
    std::optional<test::cBox<tSignal>> signals[2];
    signals[0].emplace("S0");
    signals[1].emplace("S1");
    std::optional<test::cBox<tSlot>> slots[3];
    for (int i = 0; i < 3; ++i) {
      slots[i].emplace(&recorder, &cRecorder::On1, "slot");
      signals[0]->Value.Connect(&slots[i]->Value, true);
      signals[1]->Value.Connect(&slots[i]->Value, i % 2 == 0);
    }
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
        EXPECT_EQ(signal->Value.GetPeerCount(), alive);
      }
      for (const auto& slot : slots) {
        if (slot) {
          EXPECT_EQ(slot->Value.GetPeerCount(),
                    static_cast<std::size_t>((signals[0] ? 1 : 0) + (signals[1] ? 1 : 0)));
        }
      }
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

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

TEST_F(Describe, ListsPeersInOrderWithoutALineEnd) {
  LinkAll();
  char buffer[1000];
  EXPECT_TRUE(Signal.Describe(buffer, 1000));
  EXPECT_STREQ(buffer,
               "Signal cTest::mi_Signal is connected to: NumberSlot, LetterSlot, ErrorSlot");
}

TEST_F(Describe, AnUnlinkedSlotSaysNothing) {
  char buffer[100];
  EXPECT_TRUE(Letter.Describe(buffer, 100));
  EXPECT_STREQ(buffer, "Slot LetterSlot is connected to: Nothing\n");
}

TEST_F(Describe, RefusesWithoutWritingBelowTheNamePlusFifty) {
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
    EXPECT_EQ(storage[0] != '#', c.Answer);
  }
}

TEST(DescribeLimits, ANameThatWouldLeaveFiveOrFewerBytesIsLeftOutAndTheTextStaysTerminated) {
  std::vector<std::string> log;
  cRecorder recorder("R", log);
  tSignal signal("S");
  tSlot number(&recorder, &cRecorder::On1, "NumberSlot");
  tSlot letter(&recorder, &cRecorder::On1, "LetterSlot");
  signal.Connect(&number, true);
  signal.Connect(&letter, true);
  char buffer[51];
  EXPECT_FALSE(signal.Describe(buffer, 51));
  EXPECT_STREQ(buffer, "Signal S is connected to: NumberSlot");
}

// Every size from the least accepted to beyond the whole text, into a buffer of exactly that
// size: the text is always a terminated prefix of the whole description.
TEST_F(Describe, NeverWritesOutsideAnExactlySizedBuffer) {
  LinkAll();
  const std::string whole =
      "Signal cTest::mi_Signal is connected to: NumberSlot, LetterSlot, ErrorSlot";
  const int least = static_cast<int>(std::strlen("cTest::mi_Signal")) + 50;
  for (int size = least; size <= static_cast<int>(whole.size()) + 10; ++size) {
    SCOPED_TRACE(size);
    auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(size));
    const bool complete = Signal.Describe(buffer.get(), size);
    const std::string text(buffer.get());
    EXPECT_LT(text.size(), static_cast<std::size_t>(size));
    EXPECT_EQ(whole.compare(0, text.size(), text), 0);
    EXPECT_EQ(complete, text == whole);
  }
}

}  // namespace
