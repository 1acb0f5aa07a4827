// Posts and deliveries per second through cQueue, from 1 and 4 producer threads into one draining
// thread, against the hand-written mailbox users write instead: a mutex, a condition variable and
// a deque of std::function. Every post carries a 16-byte argument. The counter allocs_per_post
// counts the heap allocations of a round (posting, draining and the baseline's deque blocks) per
// post; the producer threads live across rounds, so their creation is not counted.
//
// Beside the bursts: a sustained flood, where producers post a million calls as fast as they can
// while one thread drains (bench/queue_flood.h; the peers' rows of it in queue_*_bench.cpp), the
// same flood of posted callables (QueuePost, against asio::post), a blocking call's round trip
// (BlockingCall, against Qt's blocking queued call and a promise), and a drain of pending calls
// whose callable throws on every 7th.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "counting_new.h"
#include "event/event.h"
#include "event/queue.h"
#include "queue_flood.h"

namespace {

using bench::cPayload;
using bench::cSink;
using bench::Flood;
using bench::FloodRows;
using bench::kWaitMs;

constexpr int kPostsPerRound = 4096;         // by each producer
constexpr std::size_t kSmallCapacity = 256;  // the rows that overflow

// cQueue given a callable per post, which holds the sink and the payload, as asio::post is.
class cEventPostMailbox {
 public:
  explicit cEventPostMailbox(std::size_t capacity) : mi_Queue(capacity) {}
  void Post(cSink& sink, const cPayload& payload) {
    mi_Queue.Post([&sink, payload] { sink(payload); });
  }
  std::size_t DrainSome() {
    mi_Queue.Wait(kWaitMs);
    return mi_Queue.Drain();
  }

 private:
  event::cQueue mi_Queue;
};

// cQueue, sized to hold every post of a round unless told otherwise.
class cEventMailbox {
 public:
  explicit cEventMailbox(std::size_t capacity) : mi_Queue(capacity) {}
  void Post(cSink& sink, const cPayload& payload) { mi_Queue.Post(&sink, sink, payload); }
  std::size_t DrainSome() {
    mi_Queue.Wait(kWaitMs);
    return mi_Queue.Drain();
  }

 private:
  event::cQueue mi_Queue;
};

// The usual answer: each post builds its std::function outside the lock and pushes it; the
// draining thread waits and then takes one call at a time, or, as careful code does, swaps the
// whole deque out and runs it unlocked.
template <bool swapAll>
class cStdMailbox {
 public:
  explicit cStdMailbox(std::size_t /*capacity*/) {}
  void Post(cSink& sink, const cPayload& payload) {
    Call([&sink, payload] { sink(payload); });
  }
  void Call(std::function<void()> call) {
    {
      const std::lock_guard lock(mi_Mutex);
      mi_Calls.push_back(std::move(call));
    }
    mi_Ready.notify_one();
  }
  std::size_t DrainSome() {
    std::unique_lock lock(mi_Mutex);
    mi_Ready.wait(lock, [this] { return !mi_Calls.empty(); });
    if constexpr (swapAll) {
      std::deque<std::function<void()>> calls;
      calls.swap(mi_Calls);
      lock.unlock();
      for (const std::function<void()>& call : calls) {
        call();
      }
      return calls.size();
    } else {
      const std::function<void()> call = std::move(mi_Calls.front());
      mi_Calls.pop_front();
      lock.unlock();
      call();
      return 1;
    }
  }

 private:
  std::mutex mi_Mutex;
  std::condition_variable mi_Ready;
  std::deque<std::function<void()>> mi_Calls;
};

// Producer threads that post kPostsPerRound each time a round starts.
template <class TMailbox>
class cProducers {
 public:
  cProducers(TMailbox& mailbox, cSink& sink, int count) : mi_Mailbox(mailbox), mi_Sink(sink) {
    for (int i = 0; i < count; ++i) {
      mi_Threads.emplace_back([this] { Run(); });
    }
  }
  cProducers(const cProducers&) = delete;
  cProducers& operator=(const cProducers&) = delete;
  ~cProducers() {
    {
      const std::lock_guard lock(mi_Mutex);
      mi_Stop = true;
    }
    mi_Start.notify_all();
    for (std::thread& thread : mi_Threads) {
      thread.join();
    }
  }

  void StartRound() {
    {
      const std::lock_guard lock(mi_Mutex);
      ++mi_Round;
    }
    mi_Start.notify_all();
  }

 private:
  void Run() {
    std::int64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(mi_Mutex);
        mi_Start.wait(lock, [&] { return mi_Stop || mi_Round != seen; });
        if (mi_Stop) {
          return;
        }
        seen = mi_Round;
      }
      for (int i = 0; i < kPostsPerRound; ++i) {
        mi_Mailbox.Post(mi_Sink, cPayload{i, seen});
      }
    }
  }

  TMailbox& mi_Mailbox;
  cSink& mi_Sink;
  std::mutex mi_Mutex;
  std::condition_variable mi_Start;
  std::int64_t mi_Round = 0;
  bool mi_Stop = false;
  std::vector<std::thread> mi_Threads;
};

// Arguments: the number of producers, and the queue's capacity (0: room for a whole round).
template <class TMailbox>
void Throughput(benchmark::State& state) {
  const auto producers = static_cast<int>(state.range(0));
  const auto perRound = static_cast<std::size_t>(producers) * kPostsPerRound;
  const auto capacity = state.range(1) != 0 ? static_cast<std::size_t>(state.range(1)) : perRound;
  TMailbox mailbox(capacity);
  cSink sink;
  cProducers<TMailbox> threads(mailbox, sink, producers);
  std::int64_t allocations = 0;
  for (auto _ : state) {
    const int before = test::gAllocations;
    threads.StartRound();
    std::size_t delivered = 0;
    while (delivered < perRound) {
      delivered += mailbox.DrainSome();
    }
    allocations += test::gAllocations - before;
  }
  const auto posts = static_cast<double>(state.iterations()) * static_cast<double>(perRound);
  state.SetItemsProcessed(static_cast<std::int64_t>(posts));
  state.counters["allocs_per_post"] = static_cast<double>(allocations) / posts;
  benchmark::DoNotOptimize(sink.Total);
}

void Rows(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({1, 0})->Args({4, 0})->UseRealTime()->MinTime(0.5);
}

void OverflowRows(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({1, kSmallCapacity})->Args({4, kSmallCapacity})->UseRealTime()->MinTime(0.5);
}

// Argument: the number of pending deliveries. Each throw ends a Drain, and the next one goes on
// with the rest, so the time per delivery stays flat as the count grows.
void DrainThrowing(benchmark::State& state) {
  const auto pending = static_cast<int>(state.range(0));
  event::cQueue queue(static_cast<std::size_t>(pending));
  std::int64_t total = 0;
  const auto add = [&total](int value) {
    total += value;
    if (value % 7 == 6) {
      throw std::runtime_error("every 7th");
    }
  };
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < pending; ++i) {
      queue.Post(&queue, add, i);
    }
    state.ResumeTiming();
    while (queue.GetPending() != 0) {
      try {
        queue.Drain();
      } catch (const std::runtime_error&) {
        // The rest stay pending for the next Drain.
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * pending);
  benchmark::DoNotOptimize(total);
}

// A blocking call's round trip: the benchmark's thread invokes a signal whose blocking link
// waits until the receiver on the queue's thread has run and answered. The queue's thread sleeps
// in Wait between calls.
void BlockingCallEvent(benchmark::State& state) {
  event::cQueue queue(16);
  auto echo = event::MakeReceiver<int>(
      queue, [](int value) { return value + 1; }, "Echo");
  std::atomic<bool> adopted{false};
  bool stop = false;  // set by a delivery, on the queue's thread
  std::thread loop([&queue, &adopted, &stop] {
    queue.AdoptThread();
    adopted = true;
    while (!stop) {
      queue.Wait(kWaitMs);
      queue.Drain();
    }
  });
  while (!adopted) {
    std::this_thread::yield();
  }
  event::cSignal<int, int> ask("Ask");
  ask.SetCombiner([](int* running, int result) { return *running = result, true; }, 0);
  auto link = ask.Connect(echo, event::kBlocking);
  int value = 0;
  for (auto _ : state) {
    value = ask.Invoke(value);
  }
  queue.Post([&stop] { stop = true; });
  loop.join();
  queue.AdoptThread();
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(value);
}

// The same round trip by hand: a std::promise posted, as a std::function, to the usual mailbox,
// whose thread sets it, and the future's get.
void BlockingCallPromise(benchmark::State& state) {
  cStdMailbox<false> mailbox(0);
  cSink sink;  // unused: the mailbox posts callables
  bool stop = false;
  std::thread loop([&mailbox, &stop] {
    while (!stop) {
      mailbox.DrainSome();
    }
  });
  int value = 0;
  for (auto _ : state) {
    std::promise<int> answer;
    std::future<int> result = answer.get_future();
    mailbox.Call([&answer, value] { answer.set_value(value + 1); });
    value = result.get();
  }
  mailbox.Call([&stop] { stop = true; });
  loop.join();
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(value);
  benchmark::DoNotOptimize(sink.Total);
}

BENCHMARK(Throughput<cEventMailbox>)->Name("Queue/event")->Apply(Rows);
BENCHMARK(Throughput<cEventMailbox>)->Name("Queue/event_small")->Apply(OverflowRows);
BENCHMARK(Throughput<cStdMailbox<false>>)->Name("Queue/std_pop_one")->Apply(Rows);
BENCHMARK(Throughput<cStdMailbox<true>>)->Name("Queue/std_swap_all")->Apply(Rows);
BENCHMARK(Flood<cEventMailbox>)->Name("QueueFlood/event")->Apply(FloodRows);
BENCHMARK(Flood<cStdMailbox<false>>)->Name("QueueFlood/std_pop_one")->Apply(FloodRows);
BENCHMARK(Flood<cStdMailbox<true>>)->Name("QueueFlood/std_swap_all")->Apply(FloodRows);
BENCHMARK(Flood<cEventPostMailbox>)->Name("QueuePost/event")->Apply(FloodRows);
BENCHMARK(BlockingCallEvent)->Name("BlockingCall/event")->UseRealTime()->MinTime(0.5);
BENCHMARK(BlockingCallPromise)->Name("BlockingCall/promise")->UseRealTime()->MinTime(0.5);
BENCHMARK(DrainThrowing)
    ->Name("Queue/drain_throwing")
    ->Arg(10'000)
    ->Arg(80'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
