#include "event/callable_slot.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "event/signal.h"
#include "test_support.h"

namespace {

using tNames = std::vector<std::string>;

// A function object with state of its own, which the slot keeps and changes.
struct cAccumulator {
  int Total = 0;
  int operator()(int value) { return Total += value; }
};

TEST(CallableSlot, KeepsItsCallableWithItsCapturesAndState) {
  std::array<int, 16> captured{};  // 64 bytes, kept inside the slot
  captured[15] = 100;
  int calls = 0;
  auto capturing = event::MakeSlot<int, int>(
      [&calls, captured](int value) { return ++calls, value + captured[15]; }, "Capturing");
  static_assert(sizeof(capturing) >= sizeof(captured), "the captures live inside the slot");
  event::cCallableSlot<cAccumulator, int, int> accumulator(cAccumulator{}, "Accumulator");

  EXPECT_STREQ(capturing.GetName(), "Capturing");
  EXPECT_TRUE(capturing.IsValid());
  EXPECT_EQ(capturing.Invoke(5), 105);
  EXPECT_EQ(accumulator.Invoke(5), 5);
  EXPECT_EQ(accumulator.Invoke(7), 12);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(capturing.GetHandler().IsBound('M', 1));
}

// The callable takes the longest prefix of the family's arguments it accepts, and only an
// Invoke of that arity calls it; every Invoke passes the gate.
TEST(CallableSlot, TakesTheLongestPrefixItAcceptsAndAnswersOnlyThatArity) {
  using tSlot3 = event::cSlot<int, int, int, std::string>;
  struct cCase {
    const char* Name;
    tSlot3* Slot;
    int Arity;
    int Result;
  };
  auto none = event::MakeSlot<int, int, int, std::string>([] { return 10; }, "None");
  auto one = event::MakeSlot<int, int, int, std::string>([](long a) { return int(a) + 20; }, "One");
  auto generic = event::MakeSlot<int, int, int, std::string>(
      [](auto a, auto b) { return a + b + 30; }, "Generic");
  auto all = event::MakeSlot<int, int, int, std::string>(
      [](int a, int b, const std::string& c) { return a + b + static_cast<int>(c.size()); }, "All");
  // Accepts every prefix: it must take the longest.
  auto variadic = event::MakeSlot<int, int, int, std::string>(
      [](const auto&... args) { return 40 + static_cast<int>(sizeof...(args)); }, "Variadic");
  for (const cCase& c :
       {cCase{"None", &none, 0, 10}, cCase{"One", &one, 1, 21}, cCase{"Generic", &generic, 2, 33},
        cCase{"All", &all, 3, 6}, cCase{"Variadic", &variadic, 3, 43}}) {
    SCOPED_TRACE(c.Name);
    const std::array<int, 4> results = {c.Slot->Invoke(), c.Slot->Invoke(1), c.Slot->Invoke(1, 2),
                                        c.Slot->Invoke(1, 2, "abc")};
    for (int arity = 0; arity < 4; ++arity) {
      EXPECT_EQ(results[static_cast<std::size_t>(arity)], arity == c.Arity ? c.Result : 0)
          << "arity " << arity;
    }
  }
}

TEST(CallableSlot, AVoidFamilyDiscardsTheResultAndASignalCallsItInOrder) {
  std::vector<std::string> log;
  auto first = event::MakeSlot<void, int>(
      [&](int v) { log.push_back("first " + std::to_string(v)); }, "First");
  auto second = event::MakeSlot<void, int>(
      [&](int v) { return log.push_back("second " + std::to_string(v)), 99; }, "Second");
  event::cSignal<void, int> signal("Signal");
  signal.Connect(&first, true);
  signal.Connect(&second, false);
  signal.Invoke(3);
  EXPECT_EQ(log, (tNames{"second 3", "first 3"}));
}

// Emits a signal from its destructor, as a capture may.
struct cNotify {
  event::cSignal<int, int>* Closed;
  bool Alive = true;
  cNotify(const cNotify&) = default;
  cNotify& operator=(const cNotify&) = delete;
  explicit cNotify(event::cSignal<int, int>* closed) : Closed(closed) {}
  ~cNotify() {
    Alive = false;
    Closed->Invoke(7);
  }
};

// The slot is unlinked before its callable goes: a signal emitted by the callable's destruction
// no longer reaches it.
TEST(CallableSlot, ACaptureThatEmitsWhileDestroyedFindsTheSlotUnlinked) {
  event::cSignal<int, int> closed("Closed");
  std::vector<int> seen;
  {
    auto slot = event::MakeSlot<int, int>(
        [&seen, notify = cNotify(&closed)](int value) {
          seen.push_back(notify.Alive ? value : -value);
          return value;
        },
        "Watcher");
    closed.Connect(&slot, true);
    closed.Invoke(1);
  }
  EXPECT_EQ(seen, std::vector<int>{1});
  EXPECT_EQ(closed.GetPeerCount(), 0U);
}

}  // namespace
