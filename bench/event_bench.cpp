// This library: emission, churn, construction, lifetime and connect scaling, and the cost of the
// gate's timeout.
#include <memory>
#include <optional>
#include <vector>

#include "bench.h"
#include "event/event.h"

namespace {

using tSignal = event::cSignal<int, int>;

// A slot class bound to its own handler, as slot classes usually are.
class cCounterSlot final : public event::cSlot<int, int> {
 public:
  cCounterSlot() : cSlot(this, &cCounterSlot::Add, "Counter") {}

 private:
  int Add(int value) { return mi_Work.Add(value); }
  bench::cWork mi_Work;
};

bool SumCombiner(int* running, int result) {
  *running = bench::Sum(*running, result);
  return true;
}

// A signal linked to N slots kept side by side in one array, with the combiner it starts with
// unless told otherwise.
struct cWiredSignal {
  explicit cWiredSignal(std::size_t count) : Slots(new cCounterSlot[count]) {
    for (std::size_t i = 0; i < count; ++i) {
      Signal.Connect(&Slots[i], true);
    }
  }
  std::unique_ptr<cCounterSlot[]> Slots;
  tSignal Signal{"Signal"};
};

void Emit(tSignal& signal, benchmark::State& state) {
  bench::EmitLoop(state, [&signal](int value) { return signal.Invoke(value); });
}

void EmitDefault(benchmark::State& state) {
  cWiredSignal wired(static_cast<std::size_t>(state.range(0)));
  Emit(wired.Signal, state);
}
BENCH_EMIT("event", EmitDefault);

// The same slots made one by one with new, where the allocator puts them.
void EmitApart(benchmark::State& state) {
  const bench::cApart<cCounterSlot> slots(static_cast<std::size_t>(state.range(0)));
  tSignal signal("Signal");
  for (const auto& slot : slots.Objects()) {
    signal.Connect(slot.get(), true);
  }
  Emit(signal, state);
}
BENCHMARK(EmitApart)->Name("EmitApart/event")->Apply(bench::EmitSizes);

void EmitSum(benchmark::State& state) {
  cWiredSignal wired(static_cast<std::size_t>(state.range(0)));
  wired.Signal.SetCombiner(event::cFreeFunctor<bool, int*, int>(&SumCombiner), 0);
  Emit(wired.Signal, state);
}
BENCH_EMIT_SUM("event", EmitSum);

void Churn(benchmark::State& state) {
  cWiredSignal wired(bench::kChurnBase);
  std::optional<cCounterSlot> slot;
  for (auto _ : state) {
    slot.emplace();
    wired.Signal.Connect(&*slot, true);
    slot.reset();
  }
}
BENCH_CHURN("event", Churn);

// A lambda linked through a cConnections and removed again: one heap block each time.
void ChurnLambda(benchmark::State& state) {
  cWiredSignal wired(bench::kChurnBase);
  bench::cWork work;
  event::cConnections links;
  for (auto _ : state) {
    auto& slot = links.Connect(wired.Signal, [&work](int value) { return work.Add(value); });
    links.Remove(slot);
  }
}
BENCHMARK(ChurnLambda)->Name("ChurnLambda/event");

void Lifetime(benchmark::State& state) {
  for (auto _ : state) {
    tSignal signal("Signal");
    cCounterSlot slot;
    benchmark::DoNotOptimize(&signal);
    benchmark::DoNotOptimize(&slot);
  }
}
BENCH_LIFETIME("event", Lifetime);

void ConstructSignal(benchmark::State& state) { bench::ConstructEach<tSignal>(state, "Signal"); }
BENCH_CONSTRUCT("event_signal", ConstructSignal);

void ConstructSlot(benchmark::State& state) { bench::ConstructEach<cCounterSlot>(state); }
BENCH_CONSTRUCT("event_slot", ConstructSlot);

void Scaling(benchmark::State& state) {
  tSignal signal("Signal");
  std::vector<std::optional<cCounterSlot>> slots(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    for (auto& slot : slots) {
      slot.emplace();
      signal.Connect(&*slot, true);
    }
    for (auto& slot : slots) {
      slot.reset();
    }
  }
}
BENCH_SCALING("event", Scaling);

// Clocks that move by more than the timeout at every read, so that every emission passes the
// interval test and does its whole work.
double SteppingClock() noexcept {
  static double now = 0.0;
  return now += 10.0;
}
double SteppingWallClock() noexcept {
  static double step = 0.0;
  return event::WallClockMs() + (step += 10.0);
}

template <event::tClock clock>
void Timeout(benchmark::State& state) {
  cWiredSignal wired(static_cast<std::size_t>(state.range(0)));
  const event::tClock previous = event::SetClock(clock);
  wired.Signal.SetTimeout(clock != nullptr ? 1 : 0, -1);
  Emit(wired.Signal, state);
  event::SetClock(previous);
}
BENCHMARK(Timeout<nullptr>)->Name("Timeout/off")->Arg(1)->Arg(64);
BENCHMARK(Timeout<&SteppingClock>)->Name("Timeout/stepping")->Arg(1)->Arg(64);
BENCHMARK(Timeout<&SteppingWallClock>)->Name("Timeout/wall")->Arg(1)->Arg(64);

void ClockRead(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(event::ReadClockMs());
  }
}
BENCHMARK(ClockRead)->Name("Timeout/clock-read");

}  // namespace
