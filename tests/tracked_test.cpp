// Slots tied to a receiver that a shared_ptr owns: called while it lives, withdrawn once it
// has expired.
#include "event/tracked.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "event/event.h"
#include "test_support.h"

namespace {

using tNames = std::vector<std::string>;

struct cReceiver {
  std::vector<int> Seen;
};

bool Sum(int* total, int result) {
  *total += result;
  return true;
}

TEST(Tracked, CalledWhileTheReceiverLivesThenUnlinkedAndNotCombined) {
  auto receiver = std::make_shared<cReceiver>();
  event::cSignal<int, int> signal("Signal");
  signal.SetCombiner(&Sum, 1000);
  auto tracked = signal.Connect(event::Tracked(std::weak_ptr<cReceiver>(receiver),
                                               [raw = receiver.get()](int value) {
                                                 raw->Seen.push_back(value);
                                                 return value;
                                               }),
                                "Tracked");
  auto plain = signal.Connect([](int value) { return 10 * value; }, "Plain");
  EXPECT_EQ(signal.Invoke(1), 1011);
  EXPECT_EQ(receiver->Seen, std::vector<int>{1});
  receiver.reset();
  // Nothing combined for it, not even R's zero value: the combiner sees only Plain.
  static int combined = 0;
  signal.SetCombiner(
      +[](int* total, int result) { return ++combined, *total += result, true; }, 0);
  EXPECT_EQ(signal.Invoke(2), 20);
  EXPECT_EQ(combined, 1);
  EXPECT_EQ(test::PeerNames(signal), tNames{"Plain"});
  EXPECT_EQ(tracked.GetPeerCount(), 0U);
  EXPECT_EQ(tracked.Invoke(3), 0);
}

// Another slot of the same emission lets the receiver go: the tracked slot after it is not
// called and leaves no result, the one before it was, and the walk goes on.
TEST(Tracked, AReceiverThatExpiresDuringAnEmissionIsNotCalledAfterwards) {
  auto receiver = std::make_shared<cReceiver>();
  std::shared_ptr<cReceiver> owner = receiver;
  event::cSignal<void, int> signal("Signal");
  tNames log;
  auto before =
      signal.Connect(event::Tracked(receiver, [&log](int) { log.emplace_back("before"); }));
  auto release = signal.Connect([&](int) {
    log.emplace_back("release");
    owner.reset();
  });
  auto after = signal.Connect(event::Tracked(receiver, [&log](int) { log.emplace_back("after"); }));
  auto last = signal.Connect([&log](int) { log.emplace_back("last"); });
  receiver.reset();  // the shared_ptr overload kept no owner: `owner` is the last one
  signal.Invoke(1);
  EXPECT_EQ(log, (tNames{"before", "release", "last"}));
  EXPECT_EQ(signal.GetPeerCount(), 3U) << "after withdrew";
  EXPECT_EQ(before.GetPeerCount(), 1U) << "withdrawn only when a call reaches it expired";
  log.clear();
  signal.Invoke(2);
  EXPECT_EQ(log, (tNames{"release", "last"}));
  EXPECT_EQ(before.GetPeerCount(), 0U);
  EXPECT_EQ(signal.GetPeerCount(), 2U);
}

// The receiver is locked for the whole call: dropping the last owner inside the call does not
// destroy it until the call has returned.
TEST(Tracked, TheReceiverCannotExpireDuringTheCall) {
  std::weak_ptr<cReceiver> weak;
  bool aliveInside = false;
  auto owner = std::make_shared<cReceiver>();
  weak = owner;
  event::cSignal<void> signal("Signal");
  event::cConnections links;
  links.Connect(signal, event::Tracked(owner, [&] {
                  owner.reset();
                  aliveInside = !weak.expired();
                }));
  signal.Invoke();
  EXPECT_TRUE(aliveInside);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(signal.GetPeerCount(), 1U);
  signal.Invoke();
  EXPECT_EQ(signal.GetPeerCount(), 0U);
  EXPECT_EQ(links.Size(), 0U) << "withdrawn: the container no longer counts it";
}

// The same in a signal that links in groups, whose walk checks when each slot was linked.
TEST(Tracked, AnExpiredSlotInAGroupIsNotCombinedEither) {
  auto receiver = std::make_shared<cReceiver>();
  event::cSignal<int, int> signal("Signal");
  static int combined = 0;
  combined = 0;
  signal.SetCombiner(
      +[](int* total, int result) { return ++combined, *total += result, true; }, 0);
  auto tracked = signal.ConnectInGroup(event::Tracked(receiver, [](int v) { return v; }), 1);
  auto plain = signal.ConnectInGroup([](int v) { return 10 * v; }, 2);
  receiver.reset();
  EXPECT_EQ(signal.Invoke(2), 20);
  EXPECT_EQ(combined, 1);
  EXPECT_EQ(signal.GetPeerCount(), 1U);
}

TEST(Tracked, WrapsACallableForMakeSlotWithTheLeadingArguments) {
  auto receiver = std::make_shared<cReceiver>();
  auto slot = event::MakeSlot<int, int, int>(
      event::Tracked(receiver, [](int first) { return first + 1; }), "Tracked");
  EXPECT_EQ(slot.Invoke(4, 5), 5);
  receiver.reset();
  EXPECT_EQ(slot.Invoke(4, 5), 0);
}

// A slot destroyed during its own call, whose memory a tracked slot takes at once: the new slot,
// linked to the same signal and withdrawing in an emission of another one, is not the slot that
// the first emission called, whose result stays combined.
struct cReusedMemory {
  struct cReplacer {
    cReusedMemory* mp_Test;
    int operator()(int /*value*/) const {
      cReusedMemory* const test = mp_Test;  // the closure dies in Replace
      test->Replace();
      return 100;
    }
  };
  struct cEcho {
    int operator()(int value) const { return value; }
  };
  using tReplacing = event::cCallableSlot<cReplacer, int, int>;
  using tTracked = event::cCallableSlot<event::cTracked<std::weak_ptr<cReceiver>, cEcho>, int, int>;

  void Replace() {
    std::destroy_at(std::launder(reinterpret_cast<tReplacing*>(Storage)));
    mp_Tracked = new (Storage) tTracked(event::Tracked(Expired, cEcho{}), "Tracked");
    First.Connect(mp_Tracked, true);
    Second.Connect(mp_Tracked, true);
    Second.Invoke(1);
  }

  event::cSignal<int, int> First{"First"};
  event::cSignal<int, int> Second{"Second"};
  std::weak_ptr<cReceiver> Expired;
  tTracked* mp_Tracked = nullptr;
  alignas(tReplacing) alignas(
      tTracked) unsigned char Storage[sizeof(tReplacing) > sizeof(tTracked) ? sizeof(tReplacing)
                                                                            : sizeof(tTracked)];
};

TEST(Tracked, AWithdrawalIsNotTakenForTheCalledSlotWhoseMemoryItReused) {
  cReusedMemory test;
  test.Expired = std::make_shared<cReceiver>();
  test.First.SetCombiner(&Sum, 0);
  auto* const replacing = new (test.Storage) cReusedMemory::tReplacing({&test}, "Replacing");
  test.First.Connect(replacing, true);
  EXPECT_EQ(test.First.Invoke(1), 100);
  ASSERT_EQ(static_cast<void*>(test.mp_Tracked), static_cast<void*>(replacing));
  EXPECT_EQ(test.mp_Tracked->GetPeerCount(), 0U);
  std::destroy_at(test.mp_Tracked);
}

// The slot called unlinks itself and then calls a tracked slot before it, whose receiver has
// expired: the tracked slot withdraws, the one called still gave its result.
TEST(Tracked, AWithdrawalOfAnotherSlotKeepsTheCalledSlotsResult) {
  auto owner = std::make_shared<cReceiver>();
  event::cSignal<int, int> signal("Signal");
  signal.SetCombiner(&Sum, 0);
  auto earlier = signal.Connect(event::Tracked(owner, [](int) { return 1; }), "Earlier");
  event::cSlot<int, int>* self = nullptr;
  auto caller = signal.Connect(
      [&](int value) {
        signal.Disconnect(self);
        owner.reset();
        earlier.Invoke(value);
        return 100;
      },
      "Caller");
  self = &caller;
  EXPECT_EQ(signal.Invoke(1), 101);
  EXPECT_EQ(signal.GetPeerCount(), 0U);
}

// An emission of fewer arguments than the family's takes the walk that checks each slot's
// link; a withdrawn slot leaves no result there either.
TEST(Tracked, AnExpiredSlotInTheCheckingWalkIsNotCombined) {
  auto receiver = std::make_shared<cReceiver>();
  event::cSignal<int, int, int> signal("Signal");
  static int combined = 0;
  combined = 0;
  signal.SetCombiner(
      +[](int* total, int result) { return ++combined, *total += result, true; }, 5);
  auto tracked = signal.Connect(event::Tracked(receiver, [](int v) { return v; }), "Tracked");
  auto plain = signal.Connect([](int v) { return 10 * v; }, "Plain");
  receiver.reset();
  EXPECT_EQ(signal.Invoke(2), 25);
  EXPECT_EQ(combined, 1);
  EXPECT_EQ(test::PeerNames(signal), tNames{"Plain"});
}

}  // namespace
