// The ready-made combiners, named at compile time and as pointers, and a noexcept combiner.
#include "event/combiners.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "event/event.h"

namespace {

// Four slots that answer 3, 0, 7 and -2 and log that they ran.
struct cFourSlots {
  // Links the slots in the order of the list, which is the order an emission calls them in. The
  // handlers capture this, so the object must stay where it was built.
  cFourSlots() {
    for (int result : {3, 0, 7, -2}) {
      Slots.push_back(&Links.Connect(Signal, [this, result](int) {
        ++Calls;
        return result;
      }));
    }
  }
  event::cSignal<int, int> Signal{"Signal"};
  event::cConnections Links;
  // Borrowed pointers: Links owns the slots, and each pointer is good only while Links holds its
  // slot.
  std::vector<event::cSlot<int, int>*> Slots;
  // Counts handlers that ran, so a blocked slot, which answers without its handler, adds nothing.
  int Calls = 0;
};

using tCombine = bool (*)(int*, int);

TEST(Combiners, EachFoldsTheResultsAndStopsWhereItSays) {
  struct cCase {
    const char* Name;
    tCombine Pointer;
    // Function takes its target as a template argument, which a run-time pointer cannot supply, so
    // each row brings its own captureless lambda.
    void (*Named)(event::cSignal<int, int>&, int);
    int Initial;
    int Result;
    int Calls;
  };
  using tSignal = event::cSignal<int, int>;
  // Sum gives 100 + 3 + 0 + 7 - 2 = 108 after four calls. UntilTrue stops at the 3, and AllTrue
  // passes the 3 and stops at the 0, its second call.
  const std::vector<cCase> cases = {
      {"Last", &event::combine::Last<int>,
       [](tSignal& s, int i) { s.SetCombiner(event::Function<&event::combine::Last<int>>, i); },
       100, -2, 4},
      {"Sum", &event::combine::Sum<int>,
       [](tSignal& s, int i) { s.SetCombiner(event::Function<&event::combine::Sum<int>>, i); }, 100,
       108, 4},
      {"Max", &event::combine::Max<int>,
       [](tSignal& s, int i) { s.SetCombiner(event::Function<&event::combine::Max<int>>, i); },
       INT_MIN, 7, 4},
      {"Min", &event::combine::Min<int>,
       [](tSignal& s, int i) { s.SetCombiner(event::Function<&event::combine::Min<int>>, i); },
       INT_MAX, -2, 4},
      {"UntilTrue", &event::combine::UntilTrue<int>,
       [](tSignal& s, int i) {
         s.SetCombiner(event::Function<&event::combine::UntilTrue<int>>, i);
       },
       100, 3, 1},
      {"AllTrue", &event::combine::AllTrue<int>,
       [](tSignal& s, int i) { s.SetCombiner(event::Function<&event::combine::AllTrue<int>>, i); },
       1, 0, 2},
  };
  for (const cCase& row : cases) {
    SCOPED_TRACE(row.Name);
    for (bool named : {true, false}) {
      // A new fixture for each spelling, so that Calls starts from zero.
      cFourSlots four;
      if (named) {
        row.Named(four.Signal, row.Initial);
      } else {
        four.Signal.SetCombiner(row.Pointer, row.Initial);
      }
      EXPECT_EQ(four.Signal.Invoke(1), row.Result);
      EXPECT_EQ(four.Calls, row.Calls);
    }
  }
}

TEST(Combiners, UntilTrueGoesOnPastFalseResultsAndKeepsTheLastWithoutATrueOne) {
  cFourSlots four;
  four.Slots[0]->SetBlockedResult(0);
  four.Slots[0]->SetBlocked(true);
  four.Slots[2]->SetBlocked(true);  // answers 0 as well
  four.Signal.SetCombiner(event::Function<&event::combine::UntilTrue<int>>, 100);
  // The results arrive as 0, 0, 0, -2. Only the second and fourth handlers run, hence two calls.
  EXPECT_EQ(four.Signal.Invoke(1), -2);
  EXPECT_EQ(four.Calls, 2);
}

TEST(Combiners, WorkForClassResults) {
  event::cSignal<std::string, int> named("Named");
  // The returned slot is the link, so both must stay in scope until the last Invoke.
  auto first = named.Connect([](int) { return std::string("first"); });
  auto second = named.Connect([](int) { return std::string("second"); });
  named.SetCombiner(event::Function<&event::combine::Last<std::string>>, "none");
  EXPECT_EQ(named.Invoke(1), "second");
  named.SetCombiner(&event::combine::Sum<std::string>, ">");
  EXPECT_EQ(named.Invoke(1), ">firstsecond");
}

// Since C++17 noexcept is part of a function's type, so this pointer's type differs from tCombine.
bool SumNoexcept(int* running, int result) noexcept {
  *running += result;
  return true;
}

TEST(Combiners, ANoexceptFunctionNamedAtCompileTimeIsAccepted) {
  cFourSlots four;
  four.Signal.SetCombiner(event::Function<&SumNoexcept>, 1);
  EXPECT_EQ(four.Signal.Invoke(1), 9);
  four.Signal.SetCombiner(&SumNoexcept, 2);
  // The four results add up to 8, and the fold starts again from the new initial value: 2 + 8, not
  // 9 + 8.
  EXPECT_EQ(four.Signal.Invoke(1), 10);
}

}  // namespace
