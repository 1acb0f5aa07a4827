// A queue's wakeup: the first post since a drain began calls it, on the posting thread, so that
// an event loop sleeps until there is work and never misses a post.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "event/queue.h"
#include "event/signal.h"

namespace {

// Counts its calls and the threads they came from.
struct cWakeLog {
  static void Record(void* context) {
    auto* const log = static_cast<cWakeLog*>(context);
    ++log->Calls;
    log->Thread = std::this_thread::get_id();
  }
  std::atomic<int> Calls{0};
  std::thread::id Thread;
};

TEST(QueueWakeup, TheFirstPostSinceADrainBeganCallsItOnceAndNullSwitchesItOff) {
  event::cQueue queue(8);
  cWakeLog log;
  queue.SetWakeup(&cWakeLog::Record, &log);
  int ran = 0;
  queue.Post([&ran] { ++ran; });
  queue.Post([&ran] { ++ran; });
  EXPECT_EQ(log.Calls, 1);
  EXPECT_EQ(queue.Drain(), 2U);
  EXPECT_EQ(queue.Drain(), 0U);  // an empty drain leaves it armed
  std::thread poster([&queue, &ran] { queue.Post([&ran] { ++ran; }); });
  const std::thread::id posterId = poster.get_id();
  poster.join();
  EXPECT_EQ(log.Calls, 2);
  EXPECT_EQ(log.Thread, posterId);
  queue.SetWakeup(nullptr, nullptr);
  EXPECT_EQ(queue.Drain(), 1U);
  queue.Post([&ran] { ++ran; });
  EXPECT_EQ(log.Calls, 2);
  EXPECT_EQ(queue.Drain(), 1U);
  EXPECT_EQ(ran, 4);
}

TEST(QueueWakeup, APostMadeWhileADrainRunsWakesTheLoopForTheNextDrain) {
  event::cQueue queue(8);
  cWakeLog log;
  queue.SetWakeup(&cWakeLog::Record, &log);
  int ran = 0;
  queue.Post([&queue, &ran] {
    ++ran;
    queue.Post([&ran] { ++ran; });  // left for the next drain, which the loop must be woken for
  });
  EXPECT_EQ(log.Calls, 1);
  EXPECT_EQ(queue.Drain(), 1U);
  EXPECT_EQ(log.Calls, 2);
  EXPECT_EQ(queue.Drain(), 1U);
  EXPECT_EQ(ran, 2);
}

// A poll() loop over an eventfd that the wakeup writes to: it sleeps until there is work, and
// ten seconds without a wake while posts are missing is a lost wake-up. Each producer posts its
// next call only once the last one ran, so that a missed wake is never covered by a later post.
TEST(QueueWakeup, AnEventLoopThatSleepsUntilWokenReceivesEveryPostOfSeveralProducers) {
  constexpr int kProducers = 4;
  constexpr int kPosts = 2000;
  int wake = eventfd(0, EFD_CLOEXEC);
  ASSERT_GE(wake, 0);
  event::cQueue queue(16);
  queue.SetWakeup(
      [](void* context) {
        const std::uint64_t one = 1;
        EXPECT_EQ(write(*static_cast<int*>(context), &one, sizeof one),
                  static_cast<ssize_t>(sizeof one));
      },
      &wake);
  std::vector<std::atomic<int>> ran(kProducers);
  auto receiver = event::MakeReceiver<int>(
      queue, [&ran](int from) { ++ran[from]; }, "Receiver");
  std::vector<std::thread> producers;
  for (int producer = 0; producer < kProducers; ++producer) {
    producers.emplace_back([&queue, &receiver, &ran, producer] {
      event::cSignal<void, int> signal("Work");
      auto link = signal.Connect(receiver);
      for (int i = 0; i < kPosts; ++i) {
        if (producer % 2 == 0) {
          signal.Invoke(producer);
        } else {
          queue.Post([&ran, producer] { ++ran[producer]; });
        }
        while (ran[producer] <= i) {
          std::this_thread::yield();
        }
      }
    });
  }
  const auto received = [&ran] {
    int total = 0;
    for (const std::atomic<int>& count : ran) {
      total += count;
    }
    return total;
  };
  while (received() < kProducers * kPosts) {
    pollfd entry{wake, POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 10000), 1) << "lost wake-up after " << received() << " deliveries";
    std::uint64_t count = 0;
    ASSERT_EQ(read(wake, &count, sizeof count), static_cast<ssize_t>(sizeof count));
    queue.Drain();
  }
  for (std::thread& producer : producers) {
    producer.join();
  }
  EXPECT_EQ(received(), kProducers * kPosts);
  queue.SetWakeup(nullptr, nullptr);
  close(wake);
}

}  // namespace
