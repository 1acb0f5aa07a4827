// Binding, copying and emitting allocate nothing; only peer lists do, and a failed one links none.
#include <gtest/gtest.h>

#include "counting_new.h"
#include "event/event.h"

namespace {

using test::gAllocations;
using test::gFailNothrow;
using tSignal = event::cSignal<int, int, int>;
using tSlot = event::cSlot<int, int, int>;

struct cHandler {
  int Sum = 0;
  int On(int a, int b) { return Sum += a + b; }
  int One(int a) { return Sum += a; }
};

bool Add(int* running, int peer) {
  *running += peer;
  return true;
}

TEST(Allocation, BindingCopyingAndEmittingNeverAllocate) {
  cHandler handler;
  tSignal signal("Signal");
  tSlot first(&handler, &cHandler::On, "First");
  tSlot second(&handler, &cHandler::One, "Second");
  signal.Connect(&first, true);
  signal.Connect(&second, false);

  gAllocations = 0;
  const event::cFunctor<int, int, int> bound =
      event::cMemberFunctor<cHandler, int, int, int>(&handler, &cHandler::On);
  event::cFunctor<int, int, int> copy = bound;
  copy = event::cFreeFunctor<int, int, int>(+[](int a, int b) { return a * b; });
  tSignal::tCombiner combiner = event::cFreeFunctor<bool, int*, int>(&Add);
  signal.SetCombiner(combiner, 0);
  signal.SetTimeout(0, 3);
  for (int i = 0; i < 100; ++i) {
    signal.Invoke(i, i);
    signal.Invoke(i);
    signal.Invoke();
  }
  char buffer[200];
  signal.Describe(buffer, 200);
  EXPECT_EQ(gAllocations, 0);
  EXPECT_EQ(copy(6, 7), 42);
}

TEST(Allocation, OnlyPeerListsAllocateAndAFailedAllocationLinksNothing) {
  cHandler handler;
  tSignal signal("Signal");
  tSlot slot(&handler, &cHandler::On, "Slot");
  gAllocations = 0;
  gFailNothrow = true;
  EXPECT_FALSE(signal.Connect(&slot, true));
  gFailNothrow = false;
  EXPECT_EQ(signal.GetPeerCount(), 0U);
  EXPECT_EQ(slot.GetPeerCount(), 0U);
  EXPECT_TRUE(signal.Connect(&slot, true));
  EXPECT_EQ(gAllocations, 2);
  EXPECT_EQ(signal.GetPeerCount(), 1U);
  EXPECT_EQ(slot.GetPeerCount(), 1U);
}

}  // namespace
