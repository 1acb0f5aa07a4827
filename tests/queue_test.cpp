// The queue: post order across producers, cells and overflow; cancellation; waiting; failing
// deliveries; the owner checks; and posting without allocation while a cell is free.
#include "event/queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "counting_new.h"
#include "test_support.h"

namespace {

using test::cMisuseLog;
using test::gAllocations;

// An hour: a Wait that should return at once and does not makes the test time out.
constexpr std::uint32_t kForever = 3600000;

std::vector<int> Range(int first, int count) {
  std::vector<int> values(static_cast<std::size_t>(count));
  std::iota(values.begin(), values.end(), first);
  return values;
}

// Appends the value it is called with.
struct cAppend {
  std::vector<int>& Log;
  void operator()(int value) const { Log.push_back(value); }
};

// An argument that keeps a count of its live copies, so a test sees which ones were destroyed.
struct cCounted {
  cCounted(int value, int& live) : Value(value), mp_Live(&live) { ++*mp_Live; }
  cCounted(const cCounted& other) : Value(other.Value), mp_Live(other.mp_Live) { ++*mp_Live; }
  cCounted& operator=(const cCounted&) = delete;
  ~cCounted() { --*mp_Live; }
  int Value;
  int* mp_Live;
};

TEST(Queue, DeliversEveryPostOfSeveralProducersOnceInEachProducersOrder) {
  constexpr int kProducers = 4;
  constexpr int kPosts = 5000;
  // Few cells, so that producers that outrun the drain go on through the overflow list.
  event::cQueue queue(16);
  std::vector<std::vector<int>> received(kProducers);
  const auto record = [&received](int producer, int index) {
    received[static_cast<std::size_t>(producer)].push_back(index);
  };
  std::vector<std::thread> producers;
  for (int producer = 0; producer < kProducers; ++producer) {
    producers.emplace_back([&queue, &record, producer] {
      for (int i = 0; i < kPosts; ++i) {
        queue.Post(&record, record, producer, i);
      }
    });
  }
  std::size_t delivered = 0;
  while (delivered < std::size_t{kProducers} * kPosts) {
    queue.Wait(kForever);
    delivered += queue.Drain();
  }
  for (std::thread& producer : producers) {
    producer.join();
  }
  EXPECT_EQ(delivered, std::size_t{kProducers} * kPosts);
  EXPECT_EQ(queue.GetPending(), 0U);
  for (int producer = 0; producer < kProducers; ++producer) {
    SCOPED_TRACE(producer);
    EXPECT_EQ(received[static_cast<std::size_t>(producer)], Range(0, kPosts));
  }
}

TEST(Queue, KeepsTheOrderOfPostsThatFollowEachOtherOnDifferentThreads) {
  constexpr int kThreads = 3;
  constexpr int kRounds = 4;
  std::vector<int> log;
  event::cQueue queue(4);
  const cAppend append{log};
  // Each thread posts once its turn comes, then hands the turn on: every post happens before
  // the next one, each from another thread than the one before.
  std::vector<std::promise<void>> turns(kThreads * kRounds + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const int post = round * kThreads + t;
        turns[static_cast<std::size_t>(post)].get_future().wait();
        queue.Post(&queue, append, post);
        turns[static_cast<std::size_t>(post) + 1].set_value();
      }
    });
  }
  turns[0].set_value();
  turns.back().get_future().wait();
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(queue.Drain(), std::size_t{kThreads * kRounds});
  EXPECT_EQ(log, Range(0, kThreads * kRounds));
}

TEST(Queue, KeepsThePostOrderAcrossCellsAndOverflowAndLeavesLatePostsForTheNextDrain) {
  std::vector<int> log;
  event::cQueue queue(3);
  const cAppend append{log};
  // The first delivery posts while every other cell is taken: the post overflows and runs after
  // the ones that were pending, in the next Drain.
  const auto first = [&queue, &append, &log](int value) {
    log.push_back(value);
    queue.Post(&queue, append, 100);
  };
  queue.Post(&queue, first, 0);
  for (int i = 1; i < 5; ++i) {
    queue.Post(&queue, append, i);
  }
  EXPECT_EQ(queue.GetCapacity(), 3U);
  EXPECT_EQ(queue.GetPending(), 5U);
  EXPECT_EQ(queue.GetOverflowCount(), 2U);

  EXPECT_EQ(queue.Drain(), 5U);
  EXPECT_EQ(log, Range(0, 5));
  EXPECT_EQ(queue.GetPending(), 1U);
  EXPECT_EQ(queue.GetOverflowCount(), 3U);

  // The cells are free again: two more posts take cells and queue up behind the late one.
  queue.Post(&queue, append, 5);
  queue.Post(&queue, append, 6);
  EXPECT_EQ(queue.GetOverflowCount(), 3U);
  EXPECT_EQ(queue.Drain(), 3U);
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4, 100, 5, 6}));
  EXPECT_EQ(queue.Drain(), 0U);
}

// The lanes of a queue with cells of its own, posted on the lane the test names and taken up to
// a count the test read before, as `Drain` reads it before it takes the lanes' lists.
class cLanesProbe : public event::detail::cQueueLanes {
 public:
  cLanesProbe() : cQueueLanes(64) {}

  std::uint64_t Count() const { return mi_Posts; }

  void PostOn(unsigned char laneIndex) {
    event::detail::cQueueLane& lane = mi_Lanes[laneIndex];
    std::unique_lock lock(lane.Mutex);
    event::detail::cQueueCell* const cell = event::detail::TakeFree(lane);
    cell->mp_Run = [](void*, void*, bool) {};
    Append(lane, laneIndex, cell, lock);
  }

  std::vector<std::uint64_t> TakeNumbersBefore(std::uint64_t end) {
    event::detail::cQueueCell* first = nullptr;
    event::detail::cQueueCell* last = nullptr;
    TakeBefore(end, first, last);
    std::vector<std::uint64_t> numbers;
    for (event::detail::cQueueCell* cell = first; cell != nullptr;) {
      numbers.push_back(cell->Number);
      Free(std::exchange(cell, cell == last ? nullptr : cell->mp_Next));
    }
    return numbers;
  }
};

TEST(Queue, APostNumberedAtTheCountADrainReadWaitsForTheNextDrainWhereverItLands) {
  cLanesProbe lanes;
  lanes.PostOn(0);
  lanes.PostOn(1);
  lanes.PostOn(0);
  const std::uint64_t end = lanes.Count();
  // Numbered from the count on, after it was read and before the lists are taken: on a lane
  // with earlier posts, whose list is cut, and on lanes that had none.
  lanes.PostOn(0);
  lanes.PostOn(2);
  lanes.PostOn(1);
  EXPECT_EQ(lanes.TakeNumbersBefore(end), (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(lanes.TakeNumbersBefore(lanes.Count()), (std::vector<std::uint64_t>{3, 4, 5}));
  lanes.PostOn(3);
  const std::uint64_t alone = lanes.Count();
  lanes.PostOn(3);  // a single list, taken whole unless it reaches the count
  EXPECT_EQ(lanes.TakeNumbersBefore(alone), (std::vector<std::uint64_t>{6}));
  EXPECT_EQ(lanes.TakeNumbersBefore(lanes.Count()), (std::vector<std::uint64_t>{7}));
}

TEST(Queue, CarriesArgumentsUpToTheCellSizeAsCopies) {
  struct cSixtyFour {
    std::int64_t Words[8];
  };
  static_assert(sizeof(cSixtyFour) == event::cQueue::kCellBytes);
  event::cQueue queue(1);
  std::int64_t sum = 0;
  std::string joined;
  const auto add = [&sum](const cSixtyFour& value) {
    sum = std::accumulate(std::begin(value.Words), std::end(value.Words), std::int64_t{0});
  };
  const auto join = [&joined](int number, double half, std::string text) {
    joined = std::to_string(number) + "/" + std::to_string(half) + "/" + text;
  };
  queue.Post(&queue, add, cSixtyFour{{1, 2, 3, 4, 5, 6, 7, 8}});
  std::string text = "kept";
  queue.Post(&queue, join, 7, 0.5, text);
  text = "changed after the post";
  EXPECT_EQ(queue.Drain(), 2U);
  EXPECT_EQ(sum, 36);
  EXPECT_EQ(joined, "7/0.500000/kept");
}

TEST(Queue, CancelDropsOnlyThatSendersPendingDeliveriesUncalled) {
  std::vector<int> log;
  int live = 0;
  event::cQueue queue(2);
  const auto append = [&log](const cCounted& counted) { log.push_back(counted.Value); };
  const int first = 0;
  const int second = 0;
  for (int i = 1; i <= 3; ++i) {
    queue.Post(&first, append, cCounted(i, live));
    queue.Post(&second, append, cCounted(10 + i, live));
  }
  EXPECT_EQ(live, 6);
  queue.Cancel(&first);
  EXPECT_EQ(queue.GetPending(), 3U);
  EXPECT_EQ(live, 3);
  queue.Post(&first, append, cCounted(4, live));
  EXPECT_EQ(queue.Drain(), 4U);
  EXPECT_EQ(log, (std::vector<int>{11, 12, 13, 4}));
  EXPECT_EQ(live, 0);
}

TEST(Queue, CancelFromAnotherThreadReturnsOnlyAfterTheRunningDelivery) {
  event::cQueue queue(4);
  std::atomic<bool> running{false};
  std::atomic<bool> finished{false};
  std::vector<int> log;
  const auto slow = [&](int value) {
    log.push_back(value);
    running = true;
    // Cancel drops the pending delivery before it waits for this one.
    while (queue.GetPending() != 0) {
      std::this_thread::yield();
    }
    finished = true;
  };
  const int sender = 0;
  queue.Post(&sender, slow, 1);
  queue.Post(&sender, slow, 2);
  bool finishedWhenCancelReturned = false;
  std::thread canceller([&] {
    while (!running) {
      std::this_thread::yield();
    }
    queue.Cancel(&sender);
    finishedWhenCancelReturned = finished;
  });
  EXPECT_EQ(queue.Drain(), 1U);
  canceller.join();
  EXPECT_TRUE(finishedWhenCancelReturned);
  EXPECT_EQ(log, std::vector<int>{1});
}

TEST(Queue, CancelFromInsideItsOwnDeliveryDoesNotWaitForItself) {
  std::vector<int> log;
  event::cQueue queue(4);
  const int first = 0;
  const int second = 0;
  const auto cancelling = [&](int value) {
    log.push_back(value);
    queue.Cancel(&first);
  };
  const cAppend append{log};
  queue.Post(&first, cancelling, 1);
  queue.Post(&first, append, 2);
  queue.Post(&second, append, 3);
  EXPECT_EQ(queue.Drain(), 2U);
  EXPECT_EQ(log, (std::vector<int>{1, 3}));
  EXPECT_EQ(queue.GetPending(), 0U);
}

// Its copy constructor and destructor post: a queue that ran either under its lock would deadlock.
struct cReposting {
  cReposting(event::cQueue& queue, const cAppend& append) : mp_Queue(&queue), mp_Append(&append) {}
  cReposting(const cReposting& other)
      : mp_Queue(other.mp_Queue), mp_Append(other.mp_Append), IsCopy(true) {
    mp_Queue->Post(mp_Queue, *mp_Append, 10);
  }
  cReposting& operator=(const cReposting&) = delete;
  ~cReposting() {
    if (IsCopy) {
      mp_Queue->Post(mp_Queue, *mp_Append, 20);
    }
  }
  event::cQueue* mp_Queue;
  const cAppend* mp_Append;
  bool IsCopy = false;
};

TEST(Queue, ArgumentsMayPostWhenCopiedAndWhenDestroyed) {
  std::vector<int> log;
  event::cQueue queue(4);
  const cAppend append{log};
  const auto take = [&log](const cReposting& /*argument*/) { log.push_back(30); };
  const cReposting original(queue, append);
  queue.Post(&original, take, original);
  EXPECT_EQ(queue.Drain(), 2U);
  EXPECT_EQ(log, (std::vector<int>{10, 30}));
  EXPECT_EQ(queue.Drain(), 1U);
  EXPECT_EQ(log, (std::vector<int>{10, 30, 20}));

  queue.Post(&original, take, original);
  queue.Cancel(&original);
  EXPECT_EQ(queue.Drain(), 2U);
  EXPECT_EQ(log, (std::vector<int>{10, 30, 20, 10, 20}));
}

TEST(Queue, WaitAnswersAtOnceWhenWorkIsPendingAndFalseAfterNoTimeWithout) {
  std::vector<int> log;
  event::cQueue queue(2);
  const cAppend append{log};
  EXPECT_FALSE(queue.Wait(0));
  queue.Post(&queue, append, 1);
  EXPECT_TRUE(queue.Wait(kForever));
  EXPECT_TRUE(queue.Wait(0));
  EXPECT_EQ(queue.Drain(), 1U);
  EXPECT_FALSE(queue.Wait(0));
}

TEST(Queue, WaitReturnsTrueWhenAnotherThreadPosts) {
  std::vector<int> log;
  event::cQueue queue(2);
  const cAppend append{log};
  std::promise<void> waiting;
  std::thread producer([&queue, &append, started = waiting.get_future()] {
    started.wait();
    queue.Post(&queue, append, 1);
  });
  waiting.set_value();
  EXPECT_TRUE(queue.Wait(kForever));
  producer.join();
  EXPECT_EQ(queue.Drain(), 1U);
  EXPECT_EQ(log, std::vector<int>{1});
}

TEST(Queue, AThrowingDeliveryIsGoneAndTheRestStayPending) {
  std::vector<int> log;
  int live = 0;
  event::cQueue queue(4);
  const auto append = [&log](const cCounted& counted) {
    log.push_back(counted.Value);
    if (counted.Value == 2) {
      throw std::runtime_error("two");
    }
  };
  for (int i = 1; i <= 3; ++i) {
    queue.Post(&queue, append, cCounted(i, live));
  }
  EXPECT_THROW(queue.Drain(), std::runtime_error);
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  EXPECT_EQ(queue.GetPending(), 1U);
  EXPECT_EQ(live, 1);
  EXPECT_EQ(queue.Drain(), 1U);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(live, 0);
}

// An argument whose copy throws while the flag it points to is set, as a copy that allocates may.
struct cFailingCopy {
  explicit cFailingCopy(const bool& fail) : mp_Fail(&fail) {}
  cFailingCopy(const cFailingCopy& other) : mp_Fail(other.mp_Fail) {
    if (*mp_Fail) {
      throw std::runtime_error("copy");
    }
  }
  cFailingCopy& operator=(const cFailingCopy&) = delete;
  ~cFailingCopy() = default;
  const bool* mp_Fail;
};

TEST(Queue, APostWhoseCopyThrowsLeavesNothingPendingAndGivesItsCellBack) {
  struct cCase {
    int Taken;  // cells taken before the failing post, out of one: 1 sends it to the overflow
    std::size_t Overflows;
    std::vector<int> Delivered;
  };
  for (const cCase& test : {cCase{0, 0, {2}}, cCase{1, 1, {1, 2}}}) {
    SCOPED_TRACE(test.Taken);
    event::cQueue queue(1);
    std::vector<int> log;
    const cAppend append{log};
    const auto take = [&log](const cFailingCopy& /*argument*/) { log.push_back(-1); };
    if (test.Taken == 1) {
      queue.Post(&queue, append, 1);
    }
    bool fail = true;
    EXPECT_THROW(queue.Post(&queue, take, cFailingCopy(fail)), std::runtime_error);
    EXPECT_EQ(queue.GetPending(), std::size_t(test.Taken));
    fail = false;
    // The failed post's cell is given back: the queue's own one to the next post, which does not
    // overflow then, and one of the overflow to its block, which the drain deletes.
    queue.Post(&queue, append, 2);
    EXPECT_EQ(queue.GetOverflowCount(), test.Overflows);
    queue.Drain();
    EXPECT_EQ(log, test.Delivered);
  }
}

TEST(Queue, ThrowsEndEachDrainAndTheRestRunOnceInOrderInTheNextOnes) {
  constexpr int kPosts = 50;
  std::vector<int> log;
  int live = 0;
  event::cQueue queue(8);  // most posts overflow, so leftovers span cells and heap
  const int kept = 0;
  const int cancelled = 0;
  const auto append = [&log](const cCounted& counted) {
    log.push_back(counted.Value);
    if (counted.Value % 7 == 6) {
      throw std::runtime_error("every 7th");
    }
  };
  const auto record = [&log](const cCounted& counted) { log.push_back(counted.Value); };
  for (int i = 0; i < kPosts; ++i) {
    queue.Post(&kept, append, cCounted(i, live));
    queue.Post(&cancelled, record, cCounted(1000 + i, live));
  }
  EXPECT_THROW(queue.Drain(), std::runtime_error);
  EXPECT_EQ(log, (std::vector<int>{0, 1000, 1, 1001, 2, 1002, 3, 1003, 4, 1004, 5, 1005, 6}));
  // The leftovers of a throw are still cancellable, and later posts run after them.
  queue.Cancel(&cancelled);
  EXPECT_EQ(live, kPosts - 7);
  queue.Post(&kept, append, cCounted(kPosts, live));
  log.clear();
  int throws = 0;
  std::size_t ran = 0;
  while (queue.GetPending() != 0) {
    try {
      ran += queue.Drain();
    } catch (const std::runtime_error&) {
      ++throws;
    }
  }
  EXPECT_EQ(log, Range(7, kPosts + 1 - 7));
  EXPECT_EQ(throws, 6);  // 13, 20, ... 48
  EXPECT_EQ(ran, 2U);    // the only Drain that returned ran 49 and 50
  EXPECT_EQ(live, 0);
  EXPECT_EQ(queue.Drain(), 0U);
}

TEST(Queue, ADrainInsideADeliveryRunsNothingAndLeavesItsPostToTheNextDrain) {
  std::vector<int> log;
  event::cQueue queue(4);
  const cAppend append{log};
  std::size_t inner = 99;
  const auto nesting = [&](int value) {
    log.push_back(value);
    queue.Post(&queue, append, 3);
    inner = queue.Drain();
    log.push_back(-1);
  };
  queue.Post(&queue, nesting, 1);
  queue.Post(&queue, append, 2);
  EXPECT_EQ(queue.Drain(), 2U);
  EXPECT_EQ(inner, 0U);
  EXPECT_EQ(log, (std::vector<int>{1, -1, 2}));
  EXPECT_EQ(queue.GetPending(), 1U);
  EXPECT_EQ(queue.Drain(), 1U);
  EXPECT_EQ(log, (std::vector<int>{1, -1, 2, 3}));
  EXPECT_EQ(queue.Drain(), 0U);
}

TEST(Queue, PostingAllocatesOnlyWhenEveryCellIsTaken) {
  struct cSixteen {
    std::int64_t A;
    std::int64_t B;
  };
  event::cQueue queue(8);
  std::int64_t total = 0;
  std::size_t letters = 0;
  const auto add = [&total](cSixteen value) { total += value.A + value.B; };
  const auto count = [&letters](const std::string& text) { letters += text.size(); };
  const std::string shortText = "short";  // copied without allocating
  gAllocations = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 7; ++i) {
      queue.Post(&queue, add, cSixteen{i, 1});
    }
    queue.Post(&queue, count, shortText);
    EXPECT_EQ(queue.Drain(), 8U);
  }
  EXPECT_EQ(gAllocations, 0);
  EXPECT_EQ(total, 3 * (21 + 7));
  EXPECT_EQ(letters, 15U);

  for (int i = 0; i < 9; ++i) {
    queue.Post(&queue, add, cSixteen{i, 0});
  }
  EXPECT_EQ(gAllocations, 1);
  EXPECT_EQ(queue.GetOverflowCount(), 1U);
  // The overflow allocates its cells 32 at a time: 32 more posts take one more block.
  for (int i = 0; i < 32; ++i) {
    queue.Post(&queue, add, cSixteen{i, 0});
  }
  EXPECT_EQ(gAllocations, 2);
  EXPECT_EQ(queue.GetOverflowCount(), 33U);
  EXPECT_EQ(queue.Drain(), 41U);
}

TEST(Queue, APostFindsTheCellsThatDeliveriesGaveBackToTheLaneOfAnotherThread) {
  constexpr int kCapacity = 8;
  event::cQueue queue(kCapacity);
  std::vector<int> log;
  const cAppend append{log};
  // Counted around the posts only: starting a thread allocates too.
  int allocations = 0;
  const auto postAll = [&queue, &append, &allocations](int first) {
    const int before = gAllocations;
    for (int i = 0; i < kCapacity; ++i) {
      queue.Post(&queue, append, first + i);
    }
    allocations += gAllocations - before;
  };
  // Each delivery gives its cell back to the lane it was posted through: the cells move from the
  // lane of one thread to that of the next, and two threads in a row never share a lane.
  std::thread(postAll, 0).join();
  EXPECT_EQ(queue.Drain(), std::size_t{kCapacity});
  std::thread(postAll, 10).join();
  EXPECT_EQ(queue.Drain(), std::size_t{kCapacity});
  postAll(20);
  EXPECT_EQ(queue.Drain(), std::size_t{kCapacity});
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(queue.GetOverflowCount(), 0U);

  // Overflows through the lanes of several threads add up.
  std::thread(postAll, 30).join();
  std::thread([&queue, &append] { queue.Post(&queue, append, 38); }).join();
  queue.Post(&queue, append, 39);
  EXPECT_EQ(queue.GetOverflowCount(), 2U);
  EXPECT_EQ(queue.Drain(), std::size_t{kCapacity} + 2);
  std::vector<int> expected;
  for (const int first : {0, 10, 20, 30}) {
    const std::vector<int> range = Range(first, kCapacity);
    expected.insert(expected.end(), range.begin(), range.end());
  }
  expected.push_back(38);
  expected.push_back(39);
  EXPECT_EQ(log, expected);
}

TEST(Queue, APostWhileACellIsFreeAllocatesNothingWhileTheOwnerDrains) {
  constexpr std::size_t kCapacity = 64;
  constexpr std::uint64_t kMostPending = 56;
  constexpr std::uint64_t kPosts = 10000;
  event::cQueue queue(kCapacity);
  std::atomic<std::uint64_t> delivered{0};
  const auto count = [&delivered](std::uint64_t /*index*/) { ++delivered; };
  std::promise<void> go;
  std::thread producer([&, started = go.get_future()] {
    started.wait();
    for (std::uint64_t i = 0; i < kPosts; ++i) {
      // Keeps fewer posts pending than there are cells: every cell a delivery has run is free.
      while (i - delivered >= kMostPending) {
        std::this_thread::yield();
      }
      queue.Post(&queue, count, i);
    }
  });
  const int before = gAllocations;
  go.set_value();
  // Waits rather than spins, so that a run under valgrind, which runs one thread at a time,
  // leaves the producer its turns.
  while (delivered != kPosts) {
    queue.Wait(kForever);
    queue.Drain();
  }
  producer.join();
  EXPECT_EQ(queue.GetOverflowCount(), 0U);
  EXPECT_EQ(gAllocations - before, 0);
}

// This suite is built with the owner checks on in every build type.
static_assert(EVENT_THREAD_CHECKS);
constexpr const char* kQueueText = "event: queue used on a thread that does not own it";

TEST(QueueMisuse, DrainAndWaitOnAnotherThreadCallTheHandler) {
  const cMisuseLog log;
  std::vector<int> values;
  event::cQueue queue(2);
  const cAppend append{values};
  queue.Post(&queue, append, 1);
  std::size_t ran = 0;
  std::thread([&] {
    queue.Wait(0);
    ran = queue.Drain();
  }).join();
  EXPECT_EQ(ran, 1U);  // the handler returned, so the drain went on
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{kQueueText, kQueueText}));
}

TEST(QueueMisuse, AdoptThreadMovesOwnership) {
  const cMisuseLog log;
  event::cQueue queue(2);
  std::thread([&queue] {
    queue.AdoptThread();
    queue.Drain();
  }).join();
  EXPECT_TRUE(log.Messages().empty());
  queue.Drain();
  EXPECT_EQ(log.Messages(), std::vector<std::string>{kQueueText});
}

TEST(QueueMisuse, DestroyingAQueueThatSendersReferToCallsTheHandlerInEveryBuild) {
  const cMisuseLog log;
  int live = 0;
  std::vector<int> values;
  const auto append = [&values](const cCounted& counted) { values.push_back(counted.Value); };
  {
    event::cQueue queue(2);
    queue.AddSender();
    queue.AddSender();
    queue.RemoveSender();
    queue.Post(&queue, append, cCounted(1, live));
  }
  EXPECT_EQ(log.Messages(), std::vector<std::string>{
                                "event: queue destroyed while queued slots still refer to it"});
  EXPECT_EQ(live, 0);
  EXPECT_TRUE(values.empty());
  {
    event::cQueue queue(2);
    queue.AddSender();
    queue.RemoveSender();
  }
  EXPECT_EQ(log.Messages().size(), 1U);
}

}  // namespace
