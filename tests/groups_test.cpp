// Ordered groups: where a slot linked in a group is called, and how linking and unlinking in
// groups during an emission follow the emission rules.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "event/event.h"
#include "test_support.h"

namespace {

using tNames = std::vector<std::string>;
using tSignal = event::cSignal<int, int>;
using tSlot = event::cSlot<int, int>;

// A pool of named slots that log their name and then run an action of the test's.
class cPool {
 public:
  tSlot& Make(const std::string& name) {
    auto holder = std::make_unique<cNamed>(name, Log);
    tSlot& slot = holder->Slot;
    mi_Slots.push_back(std::move(holder));
    return slot;
  }
  std::vector<std::function<void()>> Actions;  // by creation order
  tNames Log;

 private:
  struct cNamed {
    cNamed(std::string name, tNames& log)
        : Name(std::move(name)), Log(log), Slot(this, &cNamed::On, Name.c_str()) {}
    int On(int value) {
      Log.push_back(Name);
      if (Action) {
        const std::function<void()> action = Action;
        action();
      }
      return value;
    }
    std::string Name;
    tNames& Log;
    std::function<void()> Action;
    tSlot Slot;
  };

 public:
  void SetAction(std::size_t index, std::function<void()> action) {
    mi_Slots[index]->Action = std::move(action);
  }

 private:
  std::vector<std::unique_ptr<cNamed>> mi_Slots;
};

// How each link was made: in a group (with its group number) or not, at the end or the front.
struct cLink {
  const char* Name;
  bool Grouped;
  int Group;
  bool AtEnd;
};

TEST(Groups, FrontSlotsThenGroupsAscendingInTheirOwnOrderThenBackSlots) {
  struct cCase {
    const char* Label;
    std::vector<cLink> Links;
    tNames Order;
  };
  const std::vector<cCase> cases = {
      {"groups between front and back",
       {{"back1", false, 0, true},
        {"g2", true, 2, true},
        {"front1", false, 0, false},
        {"g1", true, 1, true},
        {"back2", false, 0, true},
        {"front2", false, 0, false}},
       {"front2", "front1", "g1", "g2", "back1", "back2"}},
      {"within a group: end and front",
       {{"a", true, 3, true}, {"b", true, 3, true}, {"c", true, 3, false}, {"d", true, 3, true}},
       {"c", "a", "b", "d"}},
      {"negative numbers first, gaps kept",
       {{"g10", true, 10, true},
        {"g-3", true, -3, true},
        {"g0", true, 0, true},
        {"g-20", true, -20, false}},
       {"g-20", "g-3", "g0", "g10"}},
      {"ungrouped slots linked before the first group keep their side",
       {{"b", false, 0, true}, {"f", false, 0, false}, {"a", false, 0, true}, {"g", true, 0, true}},
       {"f", "g", "b", "a"}},
  };
  for (const cCase& row : cases) {
    SCOPED_TRACE(row.Label);
    cPool pool;
    tSignal signal("Signal");
    for (const cLink& link : row.Links) {
      tSlot& slot = pool.Make(link.Name);
      EXPECT_TRUE(link.Grouped ? signal.ConnectInGroup(&slot, link.Group, link.AtEnd)
                               : signal.Connect(&slot, link.AtEnd));
    }
    signal.Invoke(1);
    EXPECT_EQ(pool.Log, row.Order);
    EXPECT_EQ(test::PeerNames(signal), row.Order) << "Describe and GetPeer in call order";
  }
}

TEST(Groups, ALinkedPairKeepsItsPlaceAndGroupAndRefusedPairsChangeNothing) {
  cPool pool;
  tSignal signal("Signal");
  tSignal other("Other");
  tSlot& a = pool.Make("a");
  tSlot& b = pool.Make("b");
  EXPECT_TRUE(signal.ConnectInGroup(&a, 5));
  EXPECT_TRUE(signal.ConnectInGroup(&b, 7));
  EXPECT_TRUE(signal.ConnectInGroup(&a, 9));  // linked already: stays in group 5
  EXPECT_TRUE(signal.Connect(&b, false));     // and b in group 7
  EXPECT_FALSE(signal.ConnectInGroup(&other, 1));
  EXPECT_FALSE(signal.ConnectInGroup(nullptr, 1));
  EXPECT_EQ(signal.DisconnectGroup(9), 0U);
  EXPECT_EQ(signal.DisconnectGroup(5), 1U);
  EXPECT_EQ(test::PeerNames(signal), tNames{"b"});
  EXPECT_EQ(test::PeerNames(a), tNames{});
  EXPECT_EQ(signal.DisconnectGroup(7), 1U);
  EXPECT_EQ(signal.GetPeerCount(), 0U);
}

// Unlinking grouped slots, a whole group of adjacent ones or one of a group, keeps the places
// and groups of the others: the list, and where the next link in a group lands.
TEST(Groups, UnlinkingGroupedSlotsKeepsTheOthersPlacesAndGroups) {
  struct cCase {
    const char* Label;
    std::function<std::size_t(tSignal&, std::vector<tSlot*>&)> Unlink;
    std::size_t Unlinked;
    tNames Left;
    tNames AfterLinks;  // after one more slot each in groups 2 and 4
  };
  const std::vector<cCase> cases = {
      {"a group of three adjacent slots",
       [](tSignal& s, std::vector<tSlot*>&) { return s.DisconnectGroup(3); },
       3,
       {"f", "a2", "b2", "a4", "b"},
       {"f", "a2", "b2", "new2", "a4", "new4", "b"}},
      {"one slot of a group",
       [](tSignal& s, std::vector<tSlot*>& slots) {
         return static_cast<std::size_t>(s.Disconnect(slots[3]));
       },
       1,
       {"f", "a2", "b2", "a3", "c3", "a4", "b"},
       {"f", "a2", "b2", "new2", "a3", "c3", "a4", "new4", "b"}},
      {"the first slot of the first group",
       [](tSignal& s, std::vector<tSlot*>& slots) {
         return static_cast<std::size_t>(slots[0]->Disconnect(&s));
       },
       1,
       {"f", "b2", "a3", "b3", "c3", "a4", "b"},
       {"f", "b2", "new2", "a3", "b3", "c3", "a4", "new4", "b"}},
  };
  for (const cCase& row : cases) {
    SCOPED_TRACE(row.Label);
    cPool pool;
    tSignal signal("Signal");
    std::vector<tSlot*> slots;
    for (const auto& [name, group] : std::vector<std::pair<const char*, int>>{
             {"a2", 2}, {"b2", 2}, {"a3", 3}, {"b3", 3}, {"c3", 3}, {"a4", 4}}) {
      slots.push_back(&pool.Make(name));
      signal.ConnectInGroup(slots.back(), group);
    }
    signal.Connect(&pool.Make("f"), false);
    signal.Connect(&pool.Make("b"), true);
    EXPECT_EQ(row.Unlink(signal, slots), row.Unlinked);
    EXPECT_EQ(test::PeerNames(signal), row.Left);
    signal.ConnectInGroup(&pool.Make("new4"), 4);
    signal.ConnectInGroup(&pool.Make("new2"), 2);
    signal.Invoke(1);
    EXPECT_EQ(pool.Log, row.AfterLinks);
  }
}

// Links made in groups during an emission, before and after the running slot: none of them is
// called by it, and every slot linked before it began is called once.
TEST(Groups, LinkingAndUnlinkingInGroupsDuringAnEmissionFollowTheRules) {
  struct cCase {
    const char* Label;
    std::function<void(tSignal&, cPool&)> Action;  // run by g1's handler, the second called
    tNames First;
    tNames Second;
  };
  const std::vector<cCase> cases = {
      {"a new slot behind the running one",
       [](tSignal& s, cPool& p) { s.ConnectInGroup(&p.Make("new3"), 3); },
       {"f", "g1", "g2", "g4", "b"},
       {"f", "g1", "g2", "new3", "g4", "b"}},
      {"a new slot in the last group",
       [](tSignal& s, cPool& p) { s.ConnectInGroup(&p.Make("new5"), 5); },
       {"f", "g1", "g2", "g4", "b"},
       {"f", "g1", "g2", "g4", "new5", "b"}},
      {"a new slot ahead of the running one",
       [](tSignal& s, cPool& p) { s.ConnectInGroup(&p.Make("new0"), 0); },
       {"f", "g1", "g2", "g4", "b"},
       {"f", "new0", "g1", "g2", "g4", "b"}},
      {"a new slot in the running one's group, at its front",
       [](tSignal& s, cPool& p) { s.ConnectInGroup(&p.Make("new1"), 1, false); },
       {"f", "g1", "g2", "g4", "b"},
       {"f", "new1", "g1", "g2", "g4", "b"}},
      {"a later group unlinked",
       [](tSignal& s, cPool&) { s.DisconnectGroup(4); },
       {"f", "g1", "g2", "b"},
       {"f", "g1", "g2", "b"}},
      {"its own group unlinked",
       [](tSignal& s, cPool&) { s.DisconnectGroup(1); },
       {"f", "g1", "g2", "g4", "b"},
       {"f", "g2", "g4", "b"}},
  };
  for (const cCase& row : cases) {
    SCOPED_TRACE(row.Label);
    cPool pool;
    tSignal signal("Signal");
    signal.Connect(&pool.Make("b"), true);
    signal.Connect(&pool.Make("f"), false);
    signal.ConnectInGroup(&pool.Make("g2"), 2);
    signal.ConnectInGroup(&pool.Make("g4"), 4);
    signal.ConnectInGroup(&pool.Make("g1"), 1);
    bool once = true;
    pool.SetAction(4, [&] {
      if (std::exchange(once, false)) {
        row.Action(signal, pool);
      }
    });
    // Every slot answers 1, so the sum tells that each called slot's result was combined once,
    // the running one's too.
    signal.SetCombiner(
        +[](int* sum, int result) { return *sum += result, true; }, 0);
    EXPECT_EQ(signal.Invoke(1), static_cast<int>(row.First.size()));
    EXPECT_EQ(pool.Log, row.First);
    pool.Log.clear();
    EXPECT_EQ(signal.Invoke(1), static_cast<int>(row.Second.size()));
    EXPECT_EQ(pool.Log, row.Second);
  }
}

// A signal that had no group when its emission began: a slot linked in a group inside the walk
// still waits for the next emission.
TEST(Groups, TheFirstGroupLinkedDuringAnEmissionWaitsForTheNextOne) {
  cPool pool;
  tSignal signal("Signal");
  signal.Connect(&pool.Make("f1"), false);
  signal.Connect(&pool.Make("f2"), false);
  signal.Connect(&pool.Make("b1"), true);
  signal.Connect(&pool.Make("b2"), true);
  // f2 runs first; the new slot's place, after f1, is still ahead of the walk.
  pool.SetAction(1, [&] {
    if (signal.GetPeerCount() == 4) {
      signal.ConnectInGroup(&pool.Make("g"), 0);
    }
  });
  signal.Invoke(1);
  EXPECT_EQ(pool.Log, (tNames{"f2", "f1", "b1", "b2"}));
  pool.Log.clear();
  signal.Invoke(1);
  EXPECT_EQ(pool.Log, (tNames{"f2", "f1", "g", "b1", "b2"}));
}

TEST(Groups, AOneLineLinkInAGroupIsALinkLikeAnyOther) {
  event::cSignal<void, int> signal("Signal");
  tNames log;
  auto late = signal.ConnectInGroup([&log](int) { log.emplace_back("late"); }, 9, "Late");
  {
    auto early = signal.ConnectInGroup([&log] { log.emplace_back("early"); }, -1);
    signal.Invoke(1);
  }
  signal.Invoke(2);
  EXPECT_EQ(log, (tNames{"early", "late", "late"}));
  EXPECT_EQ(test::PeerNames(signal), tNames{"Late"});
}

}  // namespace
