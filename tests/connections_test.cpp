// Links made in one line: a signal's Connect of a callable, which returns the link's slot, and
// cConnections, which owns the slots of a receiver; and the function-type spellings.
#include "event/connections.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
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

// A handler that takes its own slot first may unlink itself during its call: its result is
// combined, and no later emission calls it.
TEST(OneLineConnect, ConnectExtendedHandsTheHandlerItsOwnSlot) {
  event::cSignal<int, int> changed("Changed");
  changed.SetCombiner(&event::combine::Sum<int>, 0);
  std::vector<int> seen;
  auto once = changed.ConnectExtended(
      [&seen](auto& self, int value) {
        static_assert(std::is_same_v<decltype(self), event::cSlot<int, int>&>);
        seen.push_back(value);
        if (value > 9) {
          self.DisconnectAll();
        }
        return value;
      },
      "Once");
  auto ticks = changed.ConnectExtended([](event::cSlot<int, int>& self) {
    return static_cast<int>(self.GetPeerCount()) * 1000;  // takes no argument of the family
  });
  EXPECT_EQ(test::PeerNames(changed), (tNames{"Once", "Connection"}));
  EXPECT_EQ(changed.Invoke(5), 1005);
  EXPECT_EQ(changed.Invoke(10), 1010);
  EXPECT_EQ(changed.Invoke(11), 1000);
  EXPECT_EQ(seen, (std::vector<int>{5, 10}));
  EXPECT_EQ(once.GetPeerCount(), 0U);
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

// A receiver that links its own member functions in one call each.
class cTicker {
 public:
  explicit cTicker(event::cSignal<int, int, int>& moved) {
    mi_Links.Connect(moved, this, &cTicker::OnMove, "Move");
    mi_Links.Connect(moved, this, event::Method<&cTicker::OnTick>, "Tick");
    mi_Links.Connect(moved, this, &cTicker::Scaled, "Scaled", false);
  }
  std::vector<std::string> Log;

 private:
  int OnMove(int x, int y) { return Log.push_back("move"), x + y; }
  int OnTick() { return Log.push_back("tick"), 1; }  // takes the leading arguments: none
  int Scaled(const int& x) const { return 100 * x; }
  event::cConnections mi_Links;
};

TEST(Connections, LinksMemberFunctionsInOneCall) {
  event::cSignal<int, int, int> moved("Moved");
  moved.SetCombiner(&event::combine::Sum<int>, 0);
  cTicker ticker(moved);
  EXPECT_EQ(test::PeerNames(moved), (tNames{"Scaled", "Move", "Tick"}));
  EXPECT_EQ(moved.Invoke(3, 4), 300 + 7 + 1);
  EXPECT_EQ(ticker.Log, (tNames{"move", "tick"}));
}

TEST(Connections, ConnectInGroupPlacesTheSlotInItsGroup) {
  event::cSignal<void> frame("Frame");
  tNames log;
  event::cConnections links;
  links.Connect(
      frame, [&log] { log.emplace_back("back"); }, "Back");
  links.ConnectInGroup(
      frame, [&log] { log.emplace_back("ten"); }, 10, "Ten");
  links.ConnectInGroup(
      frame, [&log] { log.emplace_back("zero"); }, 0);
  links.ConnectInGroup(
      frame, [&log] { log.emplace_back("ten first"); }, 10, "TenFirst", false);
  frame.Invoke();
  EXPECT_EQ(log, (tNames{"zero", "ten first", "ten", "back"}));
  EXPECT_EQ(frame.DisconnectGroup(10), 2U);
  EXPECT_EQ(links.Size(), 4U);
}

// A callable that runs an action when the one kept in a slot is destroyed (not a moved-from copy).
struct cOnDestroy {
  cOnDestroy(std::function<void()> action) : Action(std::move(action)) {}
  cOnDestroy(cOnDestroy&& other) noexcept : Action(std::exchange(other.Action, nullptr)) {}
  cOnDestroy(const cOnDestroy&) = delete;
  cOnDestroy& operator=(const cOnDestroy&) = delete;
  cOnDestroy& operator=(cOnDestroy&&) = delete;
  ~cOnDestroy() {
    if (Action) {
      const std::function<void()> action = std::move(Action);
      action();
    }
  }
  void operator()() const {}
  std::function<void()> Action;
};

TEST(Connections, ASlotThatWithdrewIsFreedByTheNextChange) {
  event::cSignal<void> signal("Signal");
  event::cConnections links;
  tNames destroyed;
  auto receiver = std::make_shared<int>(0);
  auto tracked = [&](const char* name) {
    return event::Tracked(receiver,
                          cOnDestroy([&destroyed, name] { destroyed.emplace_back(name); }));
  };
  links.Connect(signal, tracked("unlinked"), "Unlinked");
  auto& idle = links.Connect(signal, tracked("idle"), "Idle");
  auto& removed = links.Connect(signal, tracked("removed"), "Removed");
  receiver.reset();
  signal.DisconnectAll();  // "idle" and "removed" are never called expired: they stay held
  links.Connect(signal, tracked("other"), "Other");
  EXPECT_TRUE(signal.Connect(&links.Connect(signal, tracked("again"), "Again"), true));
  signal.Connect(&removed, true);
  signal.Invoke();  // "other", "again" and "removed" withdraw; "unlinked" is not linked
  EXPECT_EQ(links.Size(), 2U) << "those that withdrew are not counted";
  EXPECT_TRUE(destroyed.empty()) << "nor freed before the container changes";
  EXPECT_TRUE(links.Remove(removed)) << "a slot that withdrew is still held until then";
  EXPECT_EQ(destroyed, (tNames{"removed", "again", "other"}));
  EXPECT_EQ(links.Size(), 2U);
  EXPECT_EQ(idle.GetPeerCount(), 0U);
  links.Clear();
  EXPECT_EQ(destroyed.size(), 5U);
}

TEST(Connections, AThousandTrackedViewsLeaveNothingHeldOnceTheyExpired) {
  event::cSignal<void, int> changed("Changed");
  event::cConnections links;
  std::vector<std::shared_ptr<int>> views;
  int destroyed = 0;
  const auto view = [&destroyed](const std::shared_ptr<int>& receiver) {
    return event::Tracked(receiver, cOnDestroy([&destroyed] { ++destroyed; }));
  };
  for (int i = 0; i < 1000; ++i) {
    views.push_back(std::make_shared<int>(i));
    links.Connect(changed, view(views.back()));
  }
  views.clear();
  changed.Invoke(1);
  EXPECT_EQ(changed.GetPeerCount(), 0U);
  EXPECT_EQ(links.Size(), 0U);
  auto last = std::make_shared<int>(0);
  links.Connect(changed, view(last));  // frees the thousand
  EXPECT_EQ(destroyed, 1000);
  EXPECT_EQ(links.Size(), 1U);
}

// Destroying a held callable may come back to the container: the slot is out of its list by
// then, and Clear reads the list again after each destruction.
TEST(Connections, ACallableDestroyedByTheContainerMayChangeIt) {
  struct cCase {
    const char* Name;
    void (*Act)(event::cConnections&, event::cSlot<void>& other, std::vector<std::size_t>& sizes);
    std::size_t SizeSeen;
  };
  const std::vector<cCase> cases = {
      {"reads the size",
       [](event::cConnections& l, event::cSlot<void>&, std::vector<std::size_t>& sizes) {
         sizes.push_back(l.Size());
       },
       1},
      {"removes another",
       [](event::cConnections& l, event::cSlot<void>& other, std::vector<std::size_t>& sizes) {
         sizes.push_back(l.Size());
         EXPECT_TRUE(l.Remove(other));
       },
       1},
      {"clears",
       [](event::cConnections& l, event::cSlot<void>&, std::vector<std::size_t>& sizes) {
         sizes.push_back(l.Size());
         l.Clear();
       },
       1},
  };
  for (const cCase& row : cases) {
    for (bool byClear : {false, true}) {
      SCOPED_TRACE(std::string(row.Name) + (byClear ? " in Clear" : " in Remove"));
      event::cSignal<void> signal("Signal");
      event::cConnections links;
      std::vector<std::size_t> sizes;
      int othersDestroyed = 0;
      auto& other = links.Connect(signal, cOnDestroy([&othersDestroyed] { ++othersDestroyed; }));
      event::cSlot<void>* const otherSlot = &other;
      auto& acting = links.Connect(signal, cOnDestroy([&] { row.Act(links, *otherSlot, sizes); }));
      if (byClear) {
        links.Clear();  // the newest first: "acting", then whatever is left
      } else {
        EXPECT_TRUE(links.Remove(acting));
        links.Clear();
      }
      EXPECT_EQ(sizes, std::vector<std::size_t>{row.SizeSeen});
      EXPECT_EQ(othersDestroyed, 1);
      EXPECT_EQ(links.Size(), 0U);
      EXPECT_EQ(signal.GetPeerCount(), 0U);
    }
  }
}

// Neither copyable nor movable, so that a receiver holding one, whose lambdas capture `this`,
// cannot be moved (or grown in a vector) from under them.
static_assert(!std::is_move_constructible_v<event::cConnections>);
static_assert(!std::is_move_assignable_v<event::cConnections>);
static_assert(!std::is_copy_constructible_v<event::cConnections>);
static_assert(!std::is_move_constructible_v<cView>);

}  // namespace
