// A link kept in a handle that a class can hold as a member, move and reset.
#include "event/link.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "event/event.h"
#include "test_support.h"

namespace {

using tNames = std::vector<std::string>;

static_assert(std::is_default_constructible_v<event::cLink>);
static_assert(std::is_nothrow_move_constructible_v<event::cLink>);
static_assert(std::is_nothrow_move_assignable_v<event::cLink>);
static_assert(!std::is_copy_constructible_v<event::cLink>);
static_assert(!std::is_copy_assignable_v<event::cLink>);

// A view that keeps its link as a member and is itself movable: the link's lambda captures the
// log, not the view, so moving the view moves only the handle.
struct cView {
  explicit cView(event::cSignal<int, int>& changed, tNames& log, std::string name)
      : mi_Link(
            changed, [&log, name](int value) { return log.push_back(name), value; }, "View") {}
  event::cLink mi_Link;
};

TEST(Link, AMemberHandleThatMovesWithoutMovingTheSlot) {
  event::cSignal<int, int> changed("Changed");
  tNames log;
  std::vector<cView> views;
  views.emplace_back(changed, log, "first");
  views.emplace_back(changed, log, "second");  // grows the vector: the first view is moved
  views.emplace_back(changed, log, "third");
  EXPECT_EQ(changed.Invoke(1), 0);
  EXPECT_EQ(log, (tNames{"first", "second", "third"}));
  EXPECT_EQ(test::PeerNames(changed), (tNames{"View", "View", "View"}));
  views.erase(views.begin());  // moves the others down and destroys the last handle, empty
  log.clear();
  changed.Invoke(2);
  EXPECT_EQ(log, (tNames{"second", "third"}));
}

TEST(Link, ResetBlockAndMoveAssignFromANewOne) {
  event::cSignal<int, int> changed("Changed");
  changed.SetCombiner(&event::combine::Sum<int>, 0);
  event::cLink link;
  EXPECT_FALSE(link.IsLinked());
  EXPECT_FALSE(link.IsBlocked());
  link.SetBlocked(true);  // an empty handle ignores it
  link = event::cLink(
      changed, [](int v) { return v; }, "Once");
  event::cLink front(
      changed, [](int v) { return 10 * v; }, "Front", false);
  EXPECT_EQ(test::PeerNames(changed), (tNames{"Front", "Once"}));
  EXPECT_TRUE(link.IsLinked());
  EXPECT_EQ(changed.Invoke(2), 22);

  link.SetBlocked(true);
  EXPECT_TRUE(link.IsBlocked());
  EXPECT_EQ(changed.Invoke(2), 20);
  link.SetBlocked(false);

  link = event::cLink(
      changed, [](int v) { return 100 * v; }, "Twice");  // unlinks "Once"
  EXPECT_EQ(test::PeerNames(changed), (tNames{"Front", "Twice"}));
  event::cLink moved(std::move(link));
  EXPECT_FALSE(link.IsLinked());  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_EQ(changed.Invoke(1), 110);
  moved.Reset();
  EXPECT_FALSE(moved.IsLinked());
  EXPECT_EQ(test::PeerNames(changed), tNames{"Front"});
  event::cLink& same = front;
  front = std::move(same);  // a self-move keeps the link
  EXPECT_TRUE(front.IsLinked());
}

TEST(Link, NotLinkedOnceTheSignalDiesOrTheSlotIsUnlinked) {
  event::cLink link;
  {
    event::cSignal<void, int> changed("Changed");
    link = event::cLink(changed, [](int) {});
    EXPECT_TRUE(link.IsLinked());
  }
  EXPECT_FALSE(link.IsLinked());
}

// A handler that resets its own link during its call ends the link at once; the emission goes
// on with the next slot.
TEST(Link, AHandlerMayResetItsOwnLinkDuringTheEmission) {
  event::cSignal<void> changed("Changed");
  tNames log;
  event::cLink once;
  once = event::cLink(changed, [&log, &once] {
    log.emplace_back("once");
    once.Reset();
  });
  event::cLink always(changed, [&log] { log.emplace_back("always"); });
  changed.Invoke();
  changed.Invoke();
  EXPECT_EQ(log, (tNames{"once", "always", "always"}));
  EXPECT_FALSE(once.IsLinked());
}

}  // namespace
