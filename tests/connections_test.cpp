// Links made in one line: a signal's Connect of a callable, which returns the link's slot, and
// cConnections, which owns the slots of a receiver; and the function-type spellings.
#include "event/connections.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "event/event.h"
#include "test_support.h"

namespace {

using tNames = std::vector<std::string>;

static_assert(std::is_same_v<event::tSignal<int(int, const std::string&)>,
                             event::cSignal<int, int, const std::string&>>);
static_assert(std::is_same_v<event::tSignal<void()>, event::cSignal<void>>);
static_assert(std::is_same_v<event::tSlot<void(int&, int, int, int, int)>,
                             event::cSlot<void, int&, int, int, int, int>>);
struct cEcho {
  int operator()(int value) const { return value; }
};
struct cLog {
  void operator()(const std::string& /*text*/) const {}
};
static_assert(std::is_same_v<decltype(event::MakeSlot<int(int)>(cEcho{}, "Echo")),
                             event::cCallableSlot<cEcho, int, int>>);
static_assert(std::is_same_v<decltype(event::MakeSlot<void(const std::string&)>(cLog{}, "Log")),
                             decltype(event::MakeSlot<void, const std::string&>(cLog{}, "Log"))>);

// A pointer to an endpoint still links that endpoint and answers whether it did.
static_assert(std::is_same_v<decltype(std::declval<event::cSignal<int, int>&>().Connect(
                                 std::declval<event::cSlot<int, int>*>(), true)),
                             bool>);

TEST(OneLineConnect, TheReturnedSlotIsTheLinkAndItsScope) {
  event::cSignal<int, int> changed("Changed");
  std::vector<int> seen;
  {
    auto link = changed.Connect([&seen](int value) { return seen.push_back(value), value; });
    auto front = changed.Connect([&seen] { return seen.push_back(-1), 0; }, "Front", false);
    EXPECT_STREQ(link.GetName(), "Connection");
    char text[100];
    ASSERT_TRUE(changed.Describe(text, sizeof text));
    EXPECT_STREQ(text, "Signal Changed is connected to: Front, Connection");
    changed.Invoke(1);

    link.SetBlocked(true);
    changed.Invoke(2);
    link.SetBlocked(false);
    EXPECT_TRUE(changed.Disconnect(&link));
    changed.Invoke(3);
    front.DisconnectAll();
    changed.Invoke(4);
    EXPECT_TRUE(changed.Connect(&link, true));
  }
  changed.Invoke(5);
  EXPECT_EQ(seen, (std::vector<int>{-1, 1, -1, -1}));
  EXPECT_EQ(changed.GetPeerCount(), 0U);
}

TEST(OneLineConnect, TakesGenericLambdasFunctionPointersAndLargeCaptures) {
  event::cSignal<void, int, const std::string&> saved("Saved");
  static std::string lastFile;
  std::array<int, 16> padding{};  // 64 bytes, kept inside the slot
  padding[15] = 7;
  std::vector<std::string> log;
  auto generic = saved.Connect([&log](const auto& bytes, const auto& file) {
    log.push_back(file + ":" + std::to_string(bytes));
  });
  auto pointer = saved.Connect(+[](int /*bytes*/, const std::string& file) { lastFile = file; });
  auto large = saved.Connect(
      [&log, padding](int bytes) { log.push_back(std::to_string(bytes + padding[15])); });
  static_assert(sizeof(large) >= sizeof(padding));
  saved.Invoke(10, "notes.txt");
  EXPECT_EQ(log, (tNames{"notes.txt:10", "17"}));
  EXPECT_EQ(lastFile, "notes.txt");
}

// A receiver that connects lambdas capturing `this` and keeps their slots in a cConnections.
class cView {
 public:
  cView(std::vector<std::string>& log, const char* name) : mi_Log(log), mp_Name(name) {}
  void Watch(event::cSignal<void, int>& signal) {
    mi_Links.Connect(
        signal, [this](int value) { Note(value); }, mp_Name);
  }
  event::cConnections& Links() { return mi_Links; }

 private:
  void Note(int value) { mi_Log.push_back(std::string(mp_Name) + " " + std::to_string(value)); }
  std::vector<std::string>& mi_Log;
  const char* mp_Name;
  event::cConnections mi_Links;
};

TEST(Connections, AReceiverIsUnlinkedWhenItDiesInEitherOrderOfDestruction) {
  std::vector<std::string> log;
  std::optional<test::cBox<event::cSignal<void, int>>> first(std::in_place, "First");
  event::cSignal<void, int> second("Second");
  {
    cView view(log, "View");
    view.Watch(first->Value);
    view.Watch(second);
    EXPECT_EQ(view.Links().Size(), 2U);
    first->Value.Invoke(1);
    first.reset();  // a signal dies before the receiver
    second.Invoke(2);
  }
  // and the receiver before the other one
  EXPECT_EQ(second.GetPeerCount(), 0U);
  second.Invoke(3);
  EXPECT_EQ(log, (tNames{"View 1", "View 2"}));
}

TEST(Connections, RemoveAndClearDestroyTheSlotsTheyHoldAndOnlyThose) {
  event::cSignal<int, int> signal("Signal");
  event::cConnections links;
  auto& doubled = links.Connect(
      signal, [](int v) { return 2 * v; }, "Doubled");
  auto& tripled = links.Connect(
      signal, [](int v) { return 3 * v; }, "Tripled", false);
  signal.SetCombiner(
      +[](int* sum, int result) { return *sum += result, true; }, 0);
  EXPECT_EQ(signal.Invoke(1), 5);
  auto stranger = event::MakeSlot<int, int>([](int v) { return v; }, "Stranger");
  EXPECT_FALSE(links.Remove(stranger));
  event::cConnections others;
  auto& elsewhere = others.Connect(
      signal, [](int v) { return 100 * v; }, "Elsewhere");
  EXPECT_FALSE(links.Remove(elsewhere));
  EXPECT_TRUE(others.Remove(elsewhere));
  EXPECT_TRUE(links.Remove(doubled));
  EXPECT_EQ(links.Size(), 1U);
  EXPECT_EQ(test::PeerNames(signal), tNames{"Tripled"});
  tripled.SetBlockedResult(100);
  tripled.SetBlocked(true);
  EXPECT_EQ(signal.Invoke(1), 100);
  links.Clear();
  EXPECT_EQ(links.Size(), 0U);
  EXPECT_EQ(signal.GetPeerCount(), 0U);
}

// Three slots A, B and C of one signal, held by one cConnections; each logs its name, then runs
// its action, which may remove slots of the container.
struct cHeldSlots {
  cHeldSlots() {
    for (std::size_t i = 0; i < Slots.size(); ++i) {
      Slots[i] = &Links.Connect(Signal, [this, i] {
        Log.emplace_back(1, static_cast<char>('A' + i));
        if (Actions[i]) {
          // A copy: the action may destroy this very lambda.
          const std::function<void()> action = Actions[i];
          action();
        }
      });
    }
  }
  event::cSignal<void> Signal{"Signal"};
  event::cConnections Links;
  tNames Log;
  std::array<event::cSlot<void>*, 3> Slots{};
  std::array<std::function<void()>, 3> Actions;
};

// The emission follows the rules of destruction: a slot removed before its turn is not called,
// none is called twice or skipped, and one that removes itself has been called.
TEST(Connections, AHandlerMayRemoveOrClearDuringAnEmission) {
  struct cCase {
    const char* Name;
    std::size_t Actor;
    std::function<void(cHeldSlots&)> Action;
    tNames Log;
    tNames Next;  // what the next emission calls
  };
  const std::vector<cCase> cases = {
      {"itself",
       1,
       [](cHeldSlots& h) { h.Links.Remove(*h.Slots[1]); },
       {"A", "B", "C"},
       {"A", "C"}},
      {"a later one",
       0,
       [](cHeldSlots& h) { h.Links.Remove(*h.Slots[2]); },
       {"A", "B"},
       {"A", "B"}},
      {"an earlier one",
       2,
       [](cHeldSlots& h) { h.Links.Remove(*h.Slots[0]); },
       {"A", "B", "C"},
       {"B", "C"}},
      {"all", 1, [](cHeldSlots& h) { h.Links.Clear(); }, {"A", "B"}, {}},
  };
  for (const cCase& row : cases) {
    SCOPED_TRACE(row.Name);
    cHeldSlots held;
    held.Actions[row.Actor] = [&held, &row] { row.Action(held); };
    held.Signal.Invoke();
    EXPECT_EQ(held.Log, row.Log);
    EXPECT_EQ(held.Links.Size(), row.Next.size());
    held.Log.clear();
    held.Actions = {};
    held.Signal.Invoke();
    EXPECT_EQ(held.Log, row.Next);
  }
}

// Neither copyable nor movable, so that a receiver holding one, whose lambdas capture `this`,
// cannot be moved (or grown in a vector) from under them.
static_assert(!std::is_move_constructible_v<event::cConnections>);
static_assert(!std::is_move_assignable_v<event::cConnections>);
static_assert(!std::is_copy_constructible_v<event::cConnections>);
static_assert(!std::is_move_constructible_v<cView>);

}  // namespace
