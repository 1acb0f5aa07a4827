// What the queue benchmarks share: the 16-byte payload, the handler that takes it, and the
// sustained flood that every mailbox with a drain of its own runs.
#ifndef EVENT_BENCH_QUEUE_FLOOD_H
#define EVENT_BENCH_QUEUE_FLOOD_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace bench {

constexpr std::uint32_t kWaitMs = 1000;

struct cPayload {
  std::int64_t Index;
  std::int64_t Round;
};
static_assert(sizeof(cPayload) == 16);

// The handler that every delivery calls, on the draining thread.
struct cSink {
  void operator()(cPayload payload) { Total += payload.Index + payload.Round; }
  std::int64_t Total = 0;
};

constexpr int kFloodPosts = 1'000'000;
constexpr std::size_t kFloodCapacity = 1024;

// The posts of each of @p producers threads, which share kFloodPosts.
inline int FloodPerProducer(int producers) { return kFloodPosts / producers; }

// Sets the items and the wall time per post of a flood of @p total posts per iteration.
inline void CountFlood(benchmark::State& state, std::size_t total) {
  const auto posts = static_cast<double>(state.iterations()) * static_cast<double>(total);
  state.SetItemsProcessed(static_cast<std::int64_t>(posts));
  state.counters["time_per_post"] =
      benchmark::Counter(posts, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Argument: the number of producers, which share kFloodPosts posts and start together while the
// benchmark's thread drains; the threads are made per iteration, a cost that a million posts make
// small. TMailbox offers Post(sink, payload) and DrainSome(), which waits for posts and runs
// some, returning how many.
template <class TMailbox>
void Flood(benchmark::State& state) {
  const auto producers = static_cast<int>(state.range(0));
  const int perProducer = FloodPerProducer(producers);
  const auto total = static_cast<std::size_t>(perProducer) * static_cast<std::size_t>(producers);
  TMailbox mailbox(kFloodCapacity);
  cSink sink;
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
      threads.emplace_back([&mailbox, &sink, perProducer, p] {
        for (int i = 0; i < perProducer; ++i) {
          mailbox.Post(sink, cPayload{i, p});
        }
      });
    }
    std::size_t delivered = 0;
    while (delivered < total) {
      delivered += mailbox.DrainSome();
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
  }
  CountFlood(state, total);
  benchmark::DoNotOptimize(sink.Total);
}

inline void FloodRows(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

}  // namespace bench

#endif
