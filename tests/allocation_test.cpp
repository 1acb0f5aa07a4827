// Counts every use of the global allocation functions, and can make them fail on request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "event/event.h"
#include "test_support.h"

namespace {

int gAllocations = 0;
bool gFailNothrow = false;

void* Allocate(std::size_t size) {
  ++gAllocations;
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return gFailNothrow ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  if (gFailNothrow) {
    return nullptr;
  }
  ++gAllocations;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }

namespace {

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

}  // namespace
