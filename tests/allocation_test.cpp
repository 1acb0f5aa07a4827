// Binding, copying and emitting allocate nothing; only peer lists do, and a failed one links none.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "counting_new.h"
#include "event/event.h"
#include "test_support.h"

namespace {

using test::gAllocations;
using test::gFailNothrow;
constexpr std::align_val_t kWide{64};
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

// Direct calls, which a compiler may not leave out as it may a new-expression whose storage
// is never used.
TEST(Allocation, EveryReplaceableFormIsCounted) {
  struct cForm {
    const char* Name;
    void (*AllocateAndFree)();
  };
  const cForm forms[] = {
      {"new", [] { ::operator delete(::operator new(8)); }},
      {"new[]", [] { ::operator delete[](::operator new[](8)); }},
      {"aligned new", [] { ::operator delete(::operator new(8, kWide), kWide); }},
      {"aligned new[]", [] { ::operator delete[](::operator new[](8, kWide), kWide); }},
      {"nothrow new", [] { ::operator delete(::operator new(8, std::nothrow)); }},
      {"nothrow new[]", [] { ::operator delete[](::operator new[](8, std::nothrow)); }},
      {"aligned nothrow new",
       [] { ::operator delete(::operator new(8, kWide, std::nothrow), kWide); }},
      {"aligned nothrow new[]",
       [] { ::operator delete[](::operator new[](8, kWide, std::nothrow), kWide); }},
  };
  for (const cForm& form : forms) {
    SCOPED_TRACE(form.Name);
    gAllocations = 0;
    form.AllocateAndFree();
    EXPECT_EQ(gAllocations, 1);
  }
}

TEST(Allocation, BindingCopyingAndEmittingNeverAllocate) {
  test::cFakeClock clock;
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
  // With the timeout off, then on: the first of the calls at each time passes the gates and the
  // others are refused. No SCOPED_TRACE here: it allocates.
  for (const std::uint32_t timeout : {0U, 200U}) {
    signal.SetTimeout(timeout, 3);
    first.SetTimeout(timeout, 4);
    const int before = handler.Sum;
    for (int i = 0; i < 100; ++i) {
      clock.Set(10'000.0 + 250.0 * i);
      signal.Invoke(i, i);
      signal.Invoke(i);
      signal.Invoke();
      first.Invoke(i, i);
    }
    EXPECT_NE(handler.Sum, before) << "timeout " << timeout;
  }
  char buffer[200];
  signal.Describe(buffer, 200);
  EXPECT_EQ(gAllocations, 0);
  EXPECT_EQ(copy(6, 7), 42);
}

TEST(Allocation, ListsAllocateOnlyPastTheirFirstEntryAndAFailedAllocationLinksNothing) {
  cHandler handler;
  tSignal signal("Signal");
  tSignal other("Other");
  tSlot first(&handler, &cHandler::On, "First");
  tSlot second(&handler, &cHandler::On, "Second");
  gAllocations = 0;
  gFailNothrow = true;
  EXPECT_TRUE(signal.Connect(&first, true));
  // Each of these needs one list to leave its inline entry: the signal's, then the slot's on
  // either side of the call.
  EXPECT_FALSE(signal.Connect(&second, true));
  EXPECT_FALSE(other.Connect(&first, true));
  EXPECT_FALSE(first.Connect(&other, false));
  gFailNothrow = false;
  EXPECT_EQ(gAllocations, 0);
  EXPECT_TRUE(signal.Connect(&second, false));
  EXPECT_EQ(gAllocations, 1);

  EXPECT_EQ(test::PeerNames(signal), (std::vector<std::string>{"Second", "First"}));
  EXPECT_EQ(test::PeerNames(second), (std::vector<std::string>{"Signal"}));
  EXPECT_EQ(test::PeerNames(first), (std::vector<std::string>{"Signal"}));
  EXPECT_EQ(other.GetPeerCount(), 0U);
}

// A signal keeps no group table until its first link in a group, which allocates it; one whose
// allocation fails links nothing, and a table that grows keeps every entry.
TEST(Allocation, TheGroupTableComesWithTheFirstGroupedLinkAndAFailedOneLinksNothing) {
  cHandler handler;
  tSignal signal("Signal");
  tSlot first(&handler, &cHandler::On, "First");
  gAllocations = 0;
  gFailNothrow = true;
  EXPECT_FALSE(signal.ConnectInGroup(&first, 1));
  gFailNothrow = false;
  EXPECT_EQ(signal.GetPeerCount(), 0U);
  EXPECT_EQ(first.GetPeerCount(), 0U);
  EXPECT_EQ(gAllocations, 0);
  EXPECT_TRUE(signal.ConnectInGroup(&first, 6));
  EXPECT_EQ(gAllocations, 1) << "the group table; the list keeps its first entry inline";

  const char* const names[] = {"Fifth", "Fourth", "Third", "Second", "Sixth"};
  std::vector<std::unique_ptr<test::cBox<tSlot>>> slots;
  for (int group = 5; group >= 1; --group) {
    slots.push_back(std::make_unique<test::cBox<tSlot>>(&handler, &cHandler::On, names[5 - group]));
    EXPECT_TRUE(signal.ConnectInGroup(&slots.back()->Value, group == 1 ? 7 : group));
  }
  EXPECT_EQ(test::PeerNames(signal),
            (std::vector<std::string>{"Second", "Third", "Fourth", "Fifth", "First", "Sixth"}));
}

// Creating a slot, linking it to a signal that already has 16 and destroying it again.
TEST(Allocation, ChurnOnALinkedSignalNeverAllocates) {
  cHandler handler;
  tSignal signal("Signal");
  std::vector<std::unique_ptr<test::cBox<tSlot>>> linked;
  for (int i = 0; i < 16; ++i) {
    linked.push_back(std::make_unique<test::cBox<tSlot>>(&handler, &cHandler::On, "Linked"));
    ASSERT_TRUE(signal.Connect(&linked.back()->Value, true));
  }
  const auto cycle = [&](bool atEnd) {
    tSlot slot(&handler, &cHandler::One, "Churned");
    EXPECT_TRUE(signal.Connect(&slot, atEnd));
    EXPECT_EQ(signal.GetPeerCount(), 17U);
  };
  // The signal's list may grow once to make room at the front.
  cycle(true);
  cycle(false);
  gAllocations = 0;
  for (int i = 0; i < 100; ++i) {
    cycle(i % 2 == 0);
  }
  EXPECT_EQ(gAllocations, 0);
  EXPECT_EQ(signal.GetPeerCount(), 16U);
}

// A lambda that captures 64 bytes lives inside its slot; connecting allocates only the lists,
// emitting and disconnecting nothing.
TEST(Allocation, ACallableSlotKeepsItsCapturesInsideItself) {
  char captured[64] = {1};
  int total = 0;
  gAllocations = 0;
  auto slot = event::MakeSlot<void, int>(
      [&total, captured](int value) { total += value + captured[0]; }, "Capturing");
  event::cSignal<void, int> signal("Signal");
  EXPECT_EQ(gAllocations, 0);
  signal.Connect(&slot, true);
  const int connecting = gAllocations;
  signal.Invoke(1);
  signal.Disconnect(&slot);
  signal.Invoke(1);
  EXPECT_EQ(gAllocations, connecting);
  EXPECT_EQ(total, 2);
}

// A link made in one line is a callable slot in the caller's variable: with a 64-byte capture
// and the lists' first entries inside the endpoints, nothing is allocated at all. A cConnections
// allocates one block for each slot it makes.
TEST(Allocation, OneLineLinksAllocateNothingAndAReceiverOneBlockPerSlot) {
  char captured[64] = {1};
  int total = 0;
  event::cSignal<void, int> signal("Signal");
  gAllocations = 0;
  {
    auto link = signal.Connect([&total, captured](int value) { total += value + captured[0]; });
    signal.Invoke(1);
  }
  EXPECT_EQ(gAllocations, 0);
  EXPECT_EQ(total, 2);

  event::cSignal<void, int> other("Other");
  event::cConnections links;
  gAllocations = 0;
  auto& first =
      links.Connect(signal, [&total, captured](int value) { total += captured[0] * value; });
  links.Connect(other, [&total](int value) { total += value; });
  EXPECT_EQ(gAllocations, 2);
  signal.Invoke(10);
  other.Invoke(100);
  links.Remove(first);
  links.Clear();
  EXPECT_EQ(gAllocations, 2);
  EXPECT_EQ(total, 112);
}

}  // namespace
