// Counts every use of the global allocation functions, and can make them fail on request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "event/event.h"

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

}  // namespace
