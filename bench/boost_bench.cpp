// Boost.Signals2: member-function slots bound with the library's own slot type.
#include <boost/bind/bind.hpp>
#include <boost/signals2.hpp>
#include <optional>
#include <vector>

#include "bench.h"

namespace {

namespace signals2 = boost::signals2;

using tSignal = signals2::signal<int(int)>;
using tSumSignal = signals2::signal<int(int), bench::cSumOfResults>;

// Connects the work through a slot that stores its bare address, so the element must neither move
// nor die while the signal can still be emitted. The returned connection may be dropped:
// destroying a plain connection leaves the slot linked.
template <class TSignal>
signals2::connection Wire(TSignal& signal, bench::cWork& work) {
  return signal.connect(
      typename TSignal::slot_type(&bench::cWork::Add, &work, boost::placeholders::_1));
}

template <class TSignal>
void Emit(benchmark::State& state) {
  // Sized in full before wiring, since growing the vector later would move the elements away from
  // the addresses the slots hold.
  std::vector<bench::cWork> works(static_cast<std::size_t>(state.range(0)));
  TSignal signal;
  for (auto& work : works) {
    Wire(signal, work);
  }
  // With 8 slots and value 3, tSignal returns an optional holding the last result, 3, while
  // tSumSignal folds all eight into 24.
  bench::EmitLoop(state, [&signal](int value) { return signal(value); });
}
BENCH_EMIT("boost", Emit<tSignal>);
BENCH_EMIT_SUM("boost", Emit<tSumSignal>);

void Churn(benchmark::State& state) {
  // The extra element, works.back(), is the one connected and disconnected in the loop; the first
  // 16 stay linked throughout.
  std::vector<bench::cWork> works(bench::kChurnBase + 1);
  tSignal signal;
  for (int i = 0; i < bench::kChurnBase; ++i) {
    Wire(signal, works[static_cast<std::size_t>(i)]);
  }
  for (auto _ : state) {
    // Leaving the scope disconnects, so each iteration starts again from kChurnBase slots.
    const signals2::scoped_connection connection(Wire(signal, works.back()));
  }
}
BENCH_CHURN("boost", Churn);

void ChurnLambda(benchmark::State& state) {
  std::vector<bench::cWork> works(bench::kChurnBase + 1);
  tSignal signal;
  for (int i = 0; i < bench::kChurnBase; ++i) {
    Wire(signal, works[static_cast<std::size_t>(i)]);
  }
  bench::cWork& work = works.back();
  for (auto _ : state) {
    signals2::connection connection =
        signal.connect([&work](int value) { return work.Add(value); });
    // A plain connection does not disconnect when destroyed; without this call the slots would
    // pile up from one iteration to the next.
    connection.disconnect();
  }
}
BENCHMARK(ChurnLambda)->Name("ChurnLambda/boost");

void Lifetime(benchmark::State& state) {
  bench::cWork work;
  for (auto _ : state) {
    tSignal signal;
    // The slot is built but never connected, so no linking cost enters this case.
    tSignal::slot_type slot(&bench::cWork::Add, &work, boost::placeholders::_1);
    benchmark::DoNotOptimize(&signal);
    benchmark::DoNotOptimize(&slot);
  }
}
BENCH_LIFETIME("boost", Lifetime);

void ConstructSignal(benchmark::State& state) { bench::ConstructEach<tSignal>(state); }
BENCH_CONSTRUCT("boost_signal", ConstructSignal);

void ConstructSlot(benchmark::State& state) {
  bench::cWork work;
  bench::ConstructEach<tSignal::slot_type>(state, &bench::cWork::Add, &work,
                                           boost::placeholders::_1);
}
BENCH_CONSTRUCT("boost_slot", ConstructSlot);

void Scaling(benchmark::State& state) {
  std::vector<bench::cWork> works(static_cast<std::size_t>(state.range(0)));
  // The optional lets one vector serve every iteration: emplace makes the scoped connection, and
  // reset destroys it, which disconnects the slot.
  std::vector<std::optional<signals2::scoped_connection>> connections(works.size());
  tSignal signal;
  for (auto _ : state) {
    for (std::size_t i = 0; i < works.size(); ++i) {
      connections[i].emplace(Wire(signal, works[i]));
    }
    // Runs only after all N are linked, so the signal grows from empty to N slots and shrinks
    // back, oldest first.
    for (auto& connection : connections) {
      connection.reset();
    }
  }
}
BENCH_SCALING("boost", Scaling);

void EmitVoid(benchmark::State& state) {
  std::vector<bench::cWork> works(static_cast<std::size_t>(state.range(0)));
  signals2::signal<void(int)> signal;
  for (auto& work : works) {
    signal.connect([&work](int value) { work.Add(value); });
  }
  // A void signal gives EmitLoop no result to keep, so the loop is written out and ClobberMemory
  // makes the handlers' writes count.
  int value = 0;
  for (auto _ : state) {
    signal(++value);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(EmitVoid)->Name("EmitVoid/boost")->Apply(bench::EmitSizes);

void EmitString(benchmark::State& state) {
  std::vector<bench::cTextWork> works(bench::kTextSlots);
  using tTextSignal = signals2::signal<int(std::string)>;
  tTextSignal signal;
  for (auto& work : works) {
    signal.connect(tTextSignal::slot_type(&bench::cTextWork::Add, &work, boost::placeholders::_1));
  }
  const std::string text = bench::Text();
  for (auto _ : state) {
    // Add returns its running total, so the first emission yields 40 and the second 80.
    benchmark::DoNotOptimize(signal(text));
  }
}
BENCHMARK(EmitString)->Name("EmitString/boost");

}  // namespace
