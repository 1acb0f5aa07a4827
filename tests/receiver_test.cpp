// Receivers: calls from signals on any thread reach a callable that the queue's thread owns,
// through links that may die first, which keeps what they posted, while the receiver's death
// drops its pending deliveries and closes it to later posts; blocking and auto links, posting
// callables, and the locking of a Tracked receiver.
#include "event/receiver.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "counting_new.h"
#include "event/connections.h"
#include "event/queued_slot.h"
#include "event/signal.h"
#include "event/tracked.h"
#include "test_support.h"

namespace {

using cCounted = test::cLiveCopies;

// Nothing drains until the senders are joined, so all 4 * 500 = 2000 deliveries are pending at
// once in a queue made for 16, and each one outlives the link that posted it.
TEST(Receiver, WhatAFinishedSendersLinkPostedIsDeliveredInEachSendersOrder) {
  constexpr int kSenders = 4;
  constexpr int kEmissions = 500;
  event::cQueue queue(16);
  // Needs no lock although four threads emit: the callable that writes to it runs inside Drain(),
  // on the test's thread.
  std::vector<std::vector<int>> received(kSenders);
  auto receiver = event::MakeReceiver<int, int>(
      queue, [&received](int from, int value) { received[from].push_back(value); }, "Receiver");
  std::vector<std::thread> senders;
  for (int sender = 0; sender < kSenders; ++sender) {
    // Each sender emits, then its link and signal die at once, before the queue is drained.
    senders.emplace_back([&queue, &receiver, sender] {
      event::tSignal<void(int, int)> signal("Work");
      auto link = signal.Connect(receiver);
      for (int value = 0; value < kEmissions; ++value) {
        signal.Invoke(sender, value);
      }
      static_cast<void>(queue);
    });
  }
  for (std::thread& sender : senders) {
    sender.join();
  }
  EXPECT_EQ(queue.Drain(), static_cast<std::size_t>(kSenders * kEmissions));
  for (const std::vector<int>& values : received) {
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kEmissions));
    for (int value = 0; value < kEmissions; ++value) {
      EXPECT_EQ(values[static_cast<std::size_t>(value)], value);
    }
  }
}

TEST(Receiver, ItsDestructionDropsWhatIsPendingAndLaterPostsOfItsLinksAreNoOps) {
  event::cQueue queue(8);
  int live = 0;
  int calls = 0;
  event::cSignal<void, cCounted> signal("Signal");
  // The optional lets the test end the receiver's life at a chosen line while the queue, the
  // signal and the link live on.
  std::optional<test::cBox<event::cReceiver<std::function<void(cCounted)>, cCounted>>> receiver;
  receiver.emplace(
      queue, [&calls](const cCounted&) { ++calls; }, "Receiver");
  auto link = signal.Connect(receiver->Value);
  // Adds 10 where the link's callable adds 1, so a wrong total tells which of the two pending
  // deliveries ran.
  receiver->Value.Post([&calls] { calls += 10; });
  // The temporary dies at the end of this statement, so the live count of 1 checked below is the
  // copy held by the pending delivery.
  signal.Invoke(cCounted(live));
  ASSERT_EQ(queue.GetPending(), 2U);
  EXPECT_EQ(live, 1);
  receiver.reset();
  EXPECT_EQ(live, 0);
  EXPECT_EQ(queue.GetPending(), 0U);
  signal.Invoke(cCounted(live));  // the link outlives its receiver: the post is a no-op
  EXPECT_EQ(live, 0);
  EXPECT_EQ(queue.GetPending(), 0U);
  EXPECT_EQ(queue.Drain(), 0U);
  EXPECT_EQ(calls, 0);
}

// The receiver dies on the draining thread while four senders are still emitting through their
// links. A delivery that ran after that would find dead set and count in lateCalls, and a post
// that was still accepted would show in what the later drains return.
TEST(Receiver, NoDeliveryRunsAfterTheReceiverDiesWhileSendersKeepPosting) {
  constexpr int kSenders = 4;
  for (int round = 0; round < 20; ++round) {
    event::cQueue queue(4);
    std::atomic<int> started{0};
    std::atomic<bool> stop{false};
    // The senders stay at most kAhead posts ahead of the deliveries, so that a slow drain (under
    // valgrind, say) does not pile up overflow blocks without end; after the death they still post
    // that many more.
    constexpr int kAhead = 256;
    constexpr int kPosts = 2000;
    std::atomic<int> posted{0};
    std::atomic<int> delivered{0};
    // A plain bool is enough: it is set on the test's thread, and the callable reads it on that
    // same thread, inside Drain().
    bool dead = false;
    int lateCalls = 0;
    std::optional<test::cBox<event::cReceiver<std::function<void(int)>, int>>> receiver;
    receiver.emplace(
        queue,
        [&](int) {
          ++delivered;
          lateCalls += dead ? 1 : 0;
        },
        "Receiver");
    std::vector<std::thread> senders;
    for (int sender = 0; sender < kSenders; ++sender) {
      senders.emplace_back([&] {
        event::cSignal<void, int> signal("Signal");
        auto link = signal.Connect(receiver->Value);
        // Counted after Connect(), the last use of the receiver itself in this thread. From here
        // on the sender goes through its link, so the receiver may be destroyed.
        ++started;
        // The value advances with a post and not with a yield, and stop is read again after each
        // yield. A sender held back by kAhead therefore still ends: after the death delivered
        // stands still, and stop is what releases it.
        for (int value = 0; !stop && value < kPosts;) {
          if (posted - delivered > kAhead) {
            std::this_thread::yield();
            continue;
          }
          // Counted before the call, because the delivery may run before Invoke() returns and
          // delivered would then overtake posted.
          ++posted;
          signal.Invoke(value++);
        }
      });
    }
    // Waits until each sender is connected, since connecting needs a living receiver. Draining
    // meanwhile keeps delivered moving for the senders that already post.
    while (started < kSenders) {
      queue.Drain();
      std::this_thread::yield();
    }
    queue.Drain();
    receiver.reset();
    dead = true;
    const std::size_t late = queue.Drain();
    stop = true;
    for (std::thread& sender : senders) {
      sender.join();
    }
    // The second drain comes after the joins and catches what was posted between the first one and
    // the senders' end. Both must find nothing.
    EXPECT_EQ(late + queue.Drain(), 0U);
    EXPECT_EQ(lateCalls, 0);
  }
}

// Four deliveries are pending and the second destroys the receiver in mid-drain. Drain() counts 1
// and 2, including the one that did the destroying, while 3 and 4 are dropped unrun.
TEST(Receiver, OneOfItsOwnDeliveriesMayDestroyIt) {
  event::cQueue queue(8);
  std::vector<int> seen;
  std::optional<test::cBox<event::cReceiver<std::function<void(int)>, int>>> receiver;
  receiver.emplace(
      queue,
      [&](int value) {
        seen.push_back(value);
        if (value == 2) {
          // The last thing the callable does: after it the receiver that holds the callable is
          // gone, so no captured reference may be used.
          receiver.reset();
        }
      },
      "Receiver");
  event::cSignal<void, int> signal("Signal");
  auto link = signal.Connect(receiver->Value);
  for (int value = 1; value <= 4; ++value) {
    signal.Invoke(value);
  }
  EXPECT_EQ(queue.Drain(), 2U);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(queue.GetPending(), 0U);
}

// The receiver is declared for (int, std::string) but its callable takes one int. The calls arrive
// with three, two and one arguments, and in each case the leading int is what gets delivered.
TEST(Receiver, LinksOfShorterAndLongerFamiliesAndOfConnectionsPassTheLeadingArguments) {
  event::cQueue queue(8);
  std::vector<std::string> log;
  auto receiver = event::MakeReceiver<void(int, std::string)>(
      queue, [&log](int value) { log.push_back(std::to_string(value)); }, "First");
  event::cSignal<void, int, const std::string&, double> longer("Longer");
  auto link = longer.Connect(receiver);
  EXPECT_STREQ(link.GetName(), "First");
  longer.Invoke(1, "ignored", 0.5);
  event::cSignal<void, int, std::string> same("Same");
  // Keeps the link made by its Connect(), so it has to be alive when the signal is invoked below.
  event::cConnections links;
  links.Connect(same, receiver);
  same.Invoke(2, "ignored");
  link.Invoke(3);  // passes as many arguments as the callable takes
  EXPECT_EQ(queue.Drain(), 3U);
  EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(links.Size(), 1U);
}

// A tracked receiver object whose callable says whether the object lived during the call.
struct cView {
  int Calls = 0;
};

TEST(Receiver, ATrackedReceiverAndATrackedQueuedSlotLockTheObjectAndSkipItOnceExpired) {
  event::cQueue queue(8);
  auto view = std::make_shared<cView>();
  const std::weak_ptr<cView> weak = view;
  long heldDuringCall = 0;
  int expiredCalls = 0;
  // Captures the weak pointer, because a shared one would keep the object alive and raise the
  // count being measured.
  const auto show = [&heldDuringCall, &expiredCalls, weak](int) {
    // Read before lock(), which would add an owner of its own and make the expected 2 a 3.
    heldDuringCall = weak.use_count();
    if (const auto locked = weak.lock()) {
      ++locked->Calls;
    } else {
      ++expiredCalls;
    }
  };
  auto receiver = event::MakeReceiver<int>(queue, event::Tracked(view, show), "Receiver");
  auto queued = event::MakeQueuedSlot<int>(queue, event::Tracked(view, show), "Queued");
  event::cSignal<void, int> signal("Signal");
  auto link = signal.Connect(receiver);
  signal.Connect(&queued, true);
  signal.Invoke(1);
  EXPECT_EQ(queue.Drain(), 2U);
  EXPECT_EQ(view->Calls, 2);
  EXPECT_EQ(heldDuringCall, 2);  // the test's owner and the delivery's lock
  // Both deliveries are posted while the object lives and run after its last owner is gone. The
  // expiry is thus found at delivery time, and expiredCalls staying 0 shows that the callable was
  // not entered at all.
  signal.Invoke(2);
  view.reset();
  EXPECT_EQ(queue.Drain(), 2U);  // run, and not called
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(expiredCalls, 0);
}

TEST(ReceiverPost, CallablesRunInPostOrderWithEveryOtherDeliveryWithoutAllocating) {
  event::cQueue queue(8);
  std::vector<std::string> log;
  auto receiver = event::MakeReceiver<int>(
      queue, [&log](int value) { log.push_back("link " + std::to_string(value)); }, "Receiver");
  event::cSignal<void, int> signal("Signal");
  auto link = signal.Connect(receiver);
  log.reserve(8);
  // Reset after the setup, so that just the four posts are measured; the strings built during
  // Drain() come after the check.
  test::gAllocations = 0;
  queue.Post([&log] { log.emplace_back("queue"); });
  signal.Invoke(1);
  receiver.Post([&log] { log.emplace_back("receiver"); });
  // A capture of 40 bytes plus a reference still has to fit a queue cell. The callable appends a
  // string of one character, "x".
  queue.Post([&log, big = std::array<char, 40>{'x'}] { log.emplace_back(1, big[0]); });
  EXPECT_EQ(test::gAllocations, 0);
  EXPECT_EQ(queue.Drain(), 4U);
  EXPECT_EQ(log, (std::vector<std::string>{"queue", "link 1", "receiver", "x"}));
}

TEST(ReceiverPost, APostedCallableFromAnotherThreadRunsOnTheQueuesThread) {
  event::cQueue queue(8);
  std::thread::id ranOn;
  std::thread poster(
      [&queue, &ranOn] { queue.Post([&ranOn] { ranOn = std::this_thread::get_id(); }); });
  poster.join();
  EXPECT_EQ(queue.Drain(), 1U);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// A worker that calls a blocking link and records what it answered.
class cBlockingWorker {
 public:
  template <class TReceiver>
  explicit cBlockingWorker(TReceiver& receiver, std::uint32_t limit = event::kNoWaitLimit)
      : mi_Thread([this, &receiver, limit] {
          event::cSignal<int, int> ask("Ask");
          // Each result overwrites the running one, which starts at 0. With a single link,
          // Invoke() thus returns that link's answer: 21 from a callable that adds one to 20, or
          // the blocked result.
          ask.SetCombiner([](int* running, int result) { return *running = result, true; }, 0);
          auto link = ask.Connect(receiver, event::kBlocking);
          // Set before the call, and distinct from both the initial 0 of Answer and the results
          // the callables compute, so that -1 can only mean an unanswered call.
          link.SetBlockedResult(-1);
          link.SetWaitLimit(limit);
          Answer = ask.Invoke(20);
        }) {}
  cBlockingWorker(const cBlockingWorker&) = delete;
  cBlockingWorker& operator=(const cBlockingWorker&) = delete;
  ~cBlockingWorker() { Join(); }
  // May be called twice, as the tests join explicitly and the destructor joins again; the second
  // call finds nothing joinable.
  void Join() {
    if (mi_Thread.joinable()) {
      mi_Thread.join();
    }
  }

  // Declared before the thread so that it is initialized before the thread can store to it.
  std::atomic<int> Answer{0};

 private:
  std::thread mi_Thread;
};

TEST(ReceiverBlocking, TheWorkersCallWaitsForTheResultComputedOnTheQueuesThread) {
  event::cQueue queue(8);
  std::thread::id ranOn;
  auto receiver = event::MakeReceiver<int>(
      queue,
      [&ranOn](int value) {
        ranOn = std::this_thread::get_id();
        return value + 1;
      },
      "Receiver");
  cBlockingWorker worker(receiver);
  // Draining has to come before Join(): the worker waits without limit for its answer, so joining
  // first would leave the two threads waiting for each other. The loop covers a drain that comes
  // before the worker has posted.
  while (queue.Drain() == 0) {
    queue.Wait(1000);
  }
  worker.Join();
  EXPECT_EQ(worker.Answer, 21);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ReceiverBlocking, OnTheQueuesOwnThreadItRunsDirectlyInsteadOfWaitingForItself) {
  event::cQueue queue(8);
  auto receiver = event::MakeReceiver<int>(
      queue, [](int value) { return value * 3; }, "Receiver");
  event::cSignal<int, int> ask("Ask");
  auto link = ask.Connect(receiver, event::kBlocking);
  link.SetBlockedResult(-1);
  link.SetWaitLimit(2000);  // a call that waited for its own thread would answer -1 after it
  EXPECT_EQ(link.Invoke(7), 21);
  EXPECT_EQ(queue.GetPending(), 0U);
}

// A receiver whose blocking call from a worker gets no answer: the call must return the blocked
// result and leave no delivery behind, and the callable must not run.
class ReceiverBlockingUnanswered : public ::testing::Test {
 protected:
  ReceiverBlockingUnanswered() {
    mi_Receiver.emplace(
        mi_Queue, [this](int value) { return mi_Called = true, value; }, "Receiver");
  }

  // Joins first, so the worker has returned by the time the queue is drained. A delivery left
  // behind would then run here and show both in the count and in mi_Called.
  void ExpectUnanswered(cBlockingWorker& worker) {
    worker.Join();
    EXPECT_EQ(worker.Answer, -1);
    EXPECT_EQ(mi_Queue.Drain(), 0U);
    EXPECT_FALSE(mi_Called);
  }

  event::cQueue mi_Queue{8};
  bool mi_Called = false;
  // Declared last and so destroyed first, while the queue and the flag its callable uses still
  // exist.
  std::optional<test::cBox<event::cReceiver<std::function<int(int)>, int>>> mi_Receiver;
};

TEST_F(ReceiverBlockingUnanswered, AReceiverThatDiesFirstReleasesTheWaitingCallAtOnce) {
  cBlockingWorker worker(mi_Receiver->Value);
  // A pending delivery proves that the worker has connected and posted. Destroying the receiver
  // earlier could take it away while the worker is still connecting.
  while (mi_Queue.GetPending() == 0) {
    std::this_thread::yield();
  }
  mi_Receiver.reset();  // the worker returns now, not at the next drain
  ExpectUnanswered(worker);
}

TEST_F(ReceiverBlockingUnanswered, ACallPastItsWaitLimitWithdrawsItsDelivery) {
  // With nobody draining, the limit alone ends the wait. The empty drain in ExpectUnanswered()
  // then shows that the delivery was withdrawn.
  cBlockingWorker worker(mi_Receiver->Value, 1);  // nobody drains
  ExpectUnanswered(worker);
}

TEST(ReceiverAuto, OnTheQueuesThreadItCallsDirectlyAndFromAnotherItPosts) {
  event::cQueue queue(8);
  std::vector<int> seen;
  auto receiver = event::MakeReceiver<int>(
      queue, [&seen](int value) { return seen.push_back(value), value; }, "Receiver");
  event::cSignal<void, int> signal("Signal");
  auto here = signal.Connect(receiver, event::kAuto);
  signal.Invoke(1);
  EXPECT_EQ(seen, (std::vector<int>{1}));
  EXPECT_EQ(queue.GetPending(), 0U);
  std::thread other([&receiver] {
    event::cSignal<void, int> remote("Remote");
    auto there = remote.Connect(receiver, event::kAuto);
    remote.Invoke(2);
  });
  other.join();
  // The other thread has finished, yet its 2 is still missing: the call was posted and runs in the
  // drain below.
  EXPECT_EQ(seen, (std::vector<int>{1}));
  EXPECT_EQ(queue.Drain(), 1U);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

}  // namespace
