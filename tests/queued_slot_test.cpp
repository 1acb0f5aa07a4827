// Queued slots: calls carried from the senders' threads to the queue's, in each sender's order,
// exactly once, with the slot's gate on the sender's side, reference arguments copied; and a
// slot's destruction, which leaves its signals, drops its pending deliveries, also during a
// drain, and waits for a running one.
#include "event/queued_slot.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "counting_new.h"
#include "event/signal.h"
#include "test_support.h"

namespace {

using tNames = std::vector<std::string>;

TEST(QueuedSlot, CarriesEveryEmissionOfSeveralSenderThreadsOnceInEachSendersOrder) {
  constexpr int kSenders = 4;
  constexpr int kEmissions = 2000;
  event::cQueue queue(64);
  std::array<std::vector<int>, kSenders> received;
  std::atomic<int> finished{0};
  std::vector<std::thread> senders;
  for (int sender = 0; sender < kSenders; ++sender) {
    senders.emplace_back([&, sender] {
      // Signal and slot belong to this thread; the deliveries run on the test's.
      event::cSignal<void, int, int> signal("Work");
      auto report = event::MakeQueuedSlot<int, int>(
          queue, [&received](int from, int value) { received[from].push_back(value); }, "Report");
      signal.Connect(&report, true);
      for (int value = 0; value < kEmissions; ++value) {
        signal.Invoke(sender, value);
      }
      ++finished;
      // The slot may go only when its deliveries have run: destroying it would drop them.
      while (queue.GetPending() != 0) {
        std::this_thread::yield();
      }
    });
  }
  while (finished < kSenders || queue.GetPending() != 0) {
    queue.Wait(10);
    queue.Drain();
  }
  for (std::thread& sender : senders) {
    sender.join();
  }
  for (const std::vector<int>& values : received) {
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kEmissions));
    for (int value = 0; value < kEmissions; ++value) {
      EXPECT_EQ(values[static_cast<std::size_t>(value)], value);
    }
  }
}

using cCounted = test::cLiveCopies;

TEST(QueuedSlot, TheGateRunsOnTheSendersSideAndCallsThatPassEnoughPostTheLeadingArguments) {
  test::cFakeClock clock;
  event::cQueue queue(8);
  std::vector<std::string> log;
  auto slot = event::MakeQueuedSlot<int, std::string>(
      queue, [&log](int value) { log.push_back(std::to_string(value)); }, "Short");
  slot.Invoke(1, "dropped");  // the callable takes the first argument of two
  slot.Invoke(2);
  slot.Invoke();  // fewer than it takes: nothing is posted
  slot.SetBlocked(true);
  slot.Invoke(3);
  slot.SetBlocked(false);
  slot.SetTimeout(100);
  clock.Set(1'000);
  slot.Invoke(4);
  clock.Set(1'050);
  slot.Invoke(5);
  EXPECT_EQ(queue.GetPending(), 3U);
  EXPECT_EQ(queue.Drain(), 3U);
  EXPECT_EQ(log, (tNames{"1", "2", "4"}));
}

TEST(QueuedSlot, DestroyingTheSlotDropsItsPendingDeliveriesAndTheirArguments) {
  int live = 0;
  int called = 0;
  event::cQueue queue(1);  // the second post overflows to the heap
  {
    const cCounted argument(live);
    auto slot = event::MakeQueuedSlot<cCounted>(
        queue, [&called](const cCounted&) { ++called; }, "Dropped");
    slot.Invoke(argument);
    slot.Invoke(argument);
    EXPECT_EQ(queue.GetPending(), 2U);
  }
  EXPECT_EQ(queue.GetPending(), 0U);
  EXPECT_EQ(live, 0);
  EXPECT_EQ(queue.Drain(), 0U);
  EXPECT_EQ(called, 0);
}

TEST(QueuedSlot, DestructionOnTheSendersThreadWaitsForTheRunningDelivery) {
  event::cQueue queue(4);
  std::atomic<bool> running{false};
  std::atomic<bool> finished{false};
  bool finishedWhenDestroyed = false;
  std::thread sender([&] {
    auto slot = std::make_unique<test::cBox<event::cQueuedSlot<std::function<void(int)>, int>>>(
        queue,
        [&](int) {
          running = true;
          // The destructor drops the second delivery before it waits for this one.
          while (queue.GetPending() != 0) {
            std::this_thread::yield();
          }
          finished = true;
        },
        "Slow");
    slot->Value.Invoke(1);
    slot->Value.Invoke(2);
    while (!running) {
      std::this_thread::yield();
    }
    slot.reset();
    finishedWhenDestroyed = finished;
  });
  while (queue.GetPending() < 2) {
    std::this_thread::yield();
  }
  EXPECT_EQ(queue.Drain(), 1U);
  sender.join();
  EXPECT_TRUE(finishedWhenDestroyed);
}

TEST(QueuedSlot, ASlotDestroyedDuringADrainReceivesTheStartOfWhatItPostedInOrder) {
  // Enough rounds that a destruction lands inside a running batch many times over.
  constexpr int kRounds = 50000;
  constexpr int kPosts = 20;
  event::cQueue queue(64);
  std::vector<std::vector<int>> received(kRounds);
  std::atomic<bool> finished{false};
  std::thread sender([&] {
    for (auto& log : received) {
      auto slot = event::MakeQueuedSlot<int>(
          queue, [&log](int value) { log.push_back(value); }, "Numbers");
      for (int value = 0; value < kPosts; ++value) {
        slot.Invoke(value);
      }
    }
    finished = true;
  });
  while (!finished || queue.GetPending() != 0) {
    queue.Drain();
  }
  sender.join();
  int gaps = 0;
  std::string first;
  for (const std::vector<int>& log : received) {
    bool prefix = log.size() <= std::size_t{kPosts};
    for (std::size_t i = 0; prefix && i < log.size(); ++i) {
      prefix = log[i] == static_cast<int>(i);
    }
    if (!prefix && gaps++ == 0) {
      for (int value : log) {
        first += std::to_string(value) + " ";
      }
    }
  }
  EXPECT_EQ(gaps, 0) << "first: " << first;
}

// Emits the signal it points to when destroyed, as a capture's destructor may; moved-from copies
// point to none.
struct cEmitsWhenDestroyed {
  explicit cEmitsWhenDestroyed(event::cSignal<void, int>& signal) : mp_Signal(&signal) {}
  cEmitsWhenDestroyed(cEmitsWhenDestroyed&& other) noexcept
      : mp_Signal(std::exchange(other.mp_Signal, nullptr)) {}
  cEmitsWhenDestroyed& operator=(cEmitsWhenDestroyed&&) = delete;
  ~cEmitsWhenDestroyed() {
    if (mp_Signal != nullptr) {
      mp_Signal->Invoke(99);
    }
  }
  event::cSignal<void, int>* mp_Signal;
};

TEST(QueuedSlot, ASlotLeavesItsSignalsBeforeItsCallableIsDestroyed) {
  event::cQueue queue(4);
  event::cSignal<void, int> signal("Values");
  std::vector<int> log;
  auto record = [&log, emits = cEmitsWhenDestroyed(signal)](int value) { log.push_back(value); };
  // Destroyed through its own class; a queued slot is made in place, never copied or moved.
  auto slot =
      std::make_unique<event::cQueuedSlot<decltype(record), int>>(queue, std::move(record), "Last");
  signal.Connect(slot.get(), true);
  signal.Invoke(1);
  slot.reset();
  // The last copy of the capture went with the slot and emitted then: nothing may be pending.
  ASSERT_EQ(queue.GetPending(), 0U);
  EXPECT_EQ(queue.Drain(), 0U);
  EXPECT_TRUE(log.empty());
}

TEST(QueuedSlot, AReferenceArgumentIsCopiedWhenPosted) {
  event::cQueue queue(4);
  std::vector<std::string> log;
  auto number = event::MakeQueuedSlot<int&>(
      queue, [&log](int value) { log.push_back(std::to_string(value)); }, "Number");
  auto text = event::MakeQueuedSlot<std::string&, int&>(
      queue,
      [&log](const std::string& value, int count) {
        log.push_back(value + "*" + std::to_string(count));
      },
      "Text");
  event::cSignal<void, std::string&, int&> signal("Signal");
  signal.Connect(&text, true);
  int value = 1;
  std::string word = "one";
  number.Invoke(value);
  signal.Invoke(word, value);
  value = 2;
  word = "changed";
  EXPECT_EQ(queue.Drain(), 2U);
  EXPECT_EQ(log, (tNames{"1", "one*1"}));
}

TEST(QueuedSlot, ADeliveryMayDestroyItsOwnSlotOnAThreadThatOwnsBoth) {
  event::cQueue queue(4);
  std::vector<int> log;
  std::optional<test::cBox<event::cQueuedSlot<std::function<void(int)>, int>>> slot;
  slot.emplace(
      queue,
      [&](int value) {
        log.push_back(value);
        slot.reset();
      },
      "SelfDestroying");
  slot->Value.Invoke(1);
  slot->Value.Invoke(2);
  EXPECT_EQ(queue.Drain(), 1U);
  EXPECT_EQ(log, std::vector<int>{1});
  EXPECT_EQ(queue.GetPending(), 0U);
}

TEST(QueuedSlot, PostingThroughTheSlotAllocatesNothingWhileACellIsFree) {
  event::cQueue queue(8);
  std::array<char, 16> received{};
  event::cSignal<void, std::array<char, 16>> signal("Bytes");
  auto slot = event::MakeQueuedSlot<std::array<char, 16>>(
      queue, [&received](const std::array<char, 16>& bytes) { received = bytes; }, "Copy");
  signal.Connect(&slot, true);
  std::array<char, 16> bytes{};
  bytes[15] = 'z';
  test::gAllocations = 0;
  for (int i = 0; i < 8; ++i) {
    signal.Invoke(bytes);
  }
  EXPECT_EQ(test::gAllocations, 0);
  EXPECT_EQ(queue.Drain(), 8U);
  EXPECT_EQ(received[15], 'z');
}

}  // namespace
