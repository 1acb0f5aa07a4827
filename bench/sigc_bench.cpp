// libsigc++ 3: member-function slots on trackable objects, which disconnect when destroyed.
#include <sigc++/sigc++.h>

#include <optional>
#include <vector>

#include "bench.h"

namespace {

// The sigc::trackable base is what lets mem_fun tie a slot to its receiver's lifetime; Churn and
// Scaling rely on it and never call disconnect.
struct cTrackedWork : sigc::trackable, bench::cWork {};

using tSignal = sigc::signal<int(int)>;
using tSumSignal = tSignal::accumulated<bench::cSumOfResults>;

template <class TSignal>
void Wire(TSignal& signal, cTrackedWork& work) {
  signal.connect(sigc::mem_fun(work, &cTrackedWork::Add));
}

template <class TSignal>
void Emit(benchmark::State& state) {
  // Sized once and never resized, because each slot keeps the address of its element. Declared
  // before the signal, so the signal and its slots are destroyed first.
  std::vector<cTrackedWork> works(static_cast<std::size_t>(state.range(0)));
  TSignal signal;
  for (auto& work : works) {
    Wire(signal, work);
  }
  // With tSignal the call returns the last slot's result; with tSumSignal it returns what the
  // accumulator makes of all the results.
  bench::EmitLoop(state, [&signal](int value) { return signal(value); });
}
BENCH_EMIT("sigc", Emit<tSignal>);
BENCH_EMIT_SUM("sigc", Emit<tSumSignal>);

void Churn(benchmark::State& state) {
  std::vector<cTrackedWork> works(bench::kChurnBase);
  tSignal signal;
  for (auto& work : works) {
    Wire(signal, work);
  }
  std::optional<cTrackedWork> extra;
  for (auto _ : state) {
    extra.emplace();
    Wire(signal, *extra);
    // Destroying the receiver removes its slot, so every iteration starts again from kChurnBase
    // connections.
    extra.reset();
  }
}
BENCH_CHURN("sigc", Churn);

void ChurnLambda(benchmark::State& state) {
  std::vector<cTrackedWork> works(bench::kChurnBase);
  tSignal signal;
  for (auto& work : works) {
    Wire(signal, work);
  }
  bench::cWork work;
  for (auto _ : state) {
    // A lambda hides its captured reference from the library's tracking, so the connection has to
    // be cut by hand; otherwise each iteration would leave one more slot behind.
    sigc::connection connection = signal.connect([&work](int value) { return work.Add(value); });
    connection.disconnect();
  }
}
BENCHMARK(ChurnLambda)->Name("ChurnLambda/sigc");

void Lifetime(benchmark::State& state) {
  for (auto _ : state) {
    tSignal signal;
    cTrackedWork work;
    benchmark::DoNotOptimize(&signal);
    benchmark::DoNotOptimize(&work);
  }
}
BENCH_LIFETIME("sigc", Lifetime);

void ConstructSignal(benchmark::State& state) { bench::ConstructEach<tSignal>(state); }
BENCH_CONSTRUCT("sigc_signal", ConstructSignal);

// The receiver and a slot bound to it, which is what one of this library's slots stands for.
void ConstructSlot(benchmark::State& state) {
  for (auto _ : state) {
    cTrackedWork work;
    // The slot is declared after its receiver and so is destroyed before it, while the receiver is
    // still alive.
    sigc::slot<int(int)> slot = sigc::mem_fun(work, &cTrackedWork::Add);
    benchmark::DoNotOptimize(&work);
    benchmark::DoNotOptimize(&slot);
  }
}
BENCH_CONSTRUCT("sigc_slot", ConstructSlot);

void Scaling(benchmark::State& state) {
  // The optionals let receivers be built and destroyed one by one in storage that stays put. With
  // a range of 3, the signal grows from 0 to 3 slots and shrinks back to 0 in each iteration.
  std::vector<std::optional<cTrackedWork>> works(static_cast<std::size_t>(state.range(0)));
  tSignal signal;
  for (auto _ : state) {
    for (auto& work : works) {
      work.emplace();
      Wire(signal, *work);
    }
    for (auto& work : works) {
      work.reset();
    }
  }
}
BENCH_SCALING("sigc", Scaling);

void EmitVoid(benchmark::State& state) {
  std::vector<cTrackedWork> works(static_cast<std::size_t>(state.range(0)));
  sigc::signal<void(int)> signal;
  for (auto& work : works) {
    // Add returns an int, which hide_return drops to fit the void signature.
    signal.connect(sigc::hide_return(sigc::mem_fun(work, &cTrackedWork::Add)));
  }
  int value = 0;
  for (auto _ : state) {
    signal(++value);
    // There is no result to keep, so the clobber makes the handlers' writes to memory count as
    // observed.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(EmitVoid)->Name("EmitVoid/sigc")->Apply(bench::EmitSizes);

struct cTrackedTextWork : sigc::trackable, bench::cTextWork {};

void EmitString(benchmark::State& state) {
  std::vector<cTrackedTextWork> works(bench::kTextSlots);
  sigc::signal<int(std::string)> signal;
  for (auto& work : works) {
    signal.connect(sigc::mem_fun(work, &cTrackedTextWork::Add));
  }
  // Built once outside the loop, so that making the text is not timed.
  const std::string text = bench::Text();
  for (auto _ : state) {
    benchmark::DoNotOptimize(signal(text));
  }
}
BENCHMARK(EmitString)->Name("EmitString/sigc");

}  // namespace
