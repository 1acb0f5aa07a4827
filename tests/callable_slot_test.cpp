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

// The callable takes the longest prefix of the family's arguments it accepts, its leading
// arguments: every Invoke that passes at least that many calls it with the first ones, any other
// answers zero. Every Invoke passes the gate.
TEST(CallableSlot, TakesTheLeadingArgumentsOfEveryInvokeThatPassesEnough) {
  using tSlot3 = event::cSlot<int, int, int, std::string>;
  struct cCase {
    const char* Name;
    tSlot3* Slot;
    int Arity;
    int Result;  // what a call with the arguments 1, 2 and "abc", as far as it takes them, gives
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
    for (int count = 0; count < 4; ++count) {
      EXPECT_EQ(results[static_cast<std::size_t>(count)], count >= c.Arity ? c.Result : 0)
          << "an Invoke of " << count;
    }
  }
  // Invoke operations past the family's own arguments pass placeholders, not arguments.
  EXPECT_EQ(none.Invoke(1, 2, "abc", event::cNoArg{}), 0);
}

// A signal hands a callable that takes fewer arguments the first ones, whichever way it calls
// it: sealed in an emission of all the family's arguments, of fewer, or through Invoke.
TEST(CallableSlot, ASignalCallsAShorterCallableWithTheFirstArguments) {
  std::vector<std::string> log;
  event::cSignal<void, int, std::string> signal("Signal");
  auto first = event::MakeSlot<void, int, std::string>(
      [&log](int value) { log.push_back("first " + std::to_string(value)); }, "First");
  auto none = event::MakeSlot<void, int, std::string>([&log] { log.emplace_back("none"); }, "None");
  signal.Connect(&first, true);
  signal.Connect(&none, true);
  signal.Invoke(1, "one");
  signal.Invoke(2);
  signal.Invoke();
  EXPECT_EQ(log, (tNames{"first 1", "none", "first 2", "none", "none"}));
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
