// This library's other forms of slot and combiner: handlers and combiners named at compile time,
// callable slots, a family without a result, and a class-type argument.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench.h"
#include "event/event.h"

namespace {

using tSignal = event::cSignal<int, int>;

class cMethodSlot final : public event::cSlot<int, int> {
 public:
  cMethodSlot() : cSlot(this, event::Method<&cMethodSlot::Add>, "Method") {}

 private:
  int Add(int value) { return mi_Work.Add(value); }
  bench::cWork mi_Work;
};

bool SumCombiner(int* running, int result) {
  *running = bench::Sum(*running, result);
  return true;
}

template <class TSlot, class TSignal>
void Wire(TSignal& signal, std::vector<TSlot>& slots) {
  for (auto& slot : slots) {
    signal.Connect(&slot, true);
  }
}

void EmitMethod(benchmark::State& state) {
  std::vector<cMethodSlot> slots(static_cast<std::size_t>(state.range(0)));
  tSignal signal("Signal");
  Wire(signal, slots);
  bench::EmitLoop(state, [&signal](int value) { return signal.Invoke(value); });
}
BENCHMARK(EmitMethod)->Name("EmitMethod/event")->Apply(bench::EmitSizes);

void EmitMethodApart(benchmark::State& state) {
  const bench::cApart<cMethodSlot> slots(static_cast<std::size_t>(state.range(0)));
  tSignal signal("Signal");
  for (const auto& slot : slots.Objects()) {
    signal.Connect(slot.get(), true);
  }
  bench::EmitLoop(state, [&signal](int value) { return signal.Invoke(value); });
}
BENCHMARK(EmitMethodApart)->Name("EmitMethodApart/event")->Apply(bench::EmitSizes);

void EmitMethodSum(benchmark::State& state) {
  std::vector<cMethodSlot> slots(static_cast<std::size_t>(state.range(0)));
  tSignal signal("Signal");
  Wire(signal, slots);
  signal.SetCombiner(event::Function<&SumCombiner>, 0);
  bench::EmitLoop(state, [&signal](int value) { return signal.Invoke(value); });
}
BENCHMARK(EmitMethodSum)->Name("EmitMethodSum/event")->Apply(bench::EmitSizes);

// A slot bound to another object's member, which a signal calls through the virtual Invoke.
class cForeignSlot final : public event::cSlot<int, int> {
 public:
  cForeignSlot() : cSlot(&mi_Work, &bench::cWork::Add, "Foreign") {}

 private:
  bench::cWork mi_Work;
};

void EmitForeign(benchmark::State& state) {
  std::vector<cForeignSlot> slots(static_cast<std::size_t>(state.range(0)));
  tSignal signal("Signal");
  Wire(signal, slots);
  bench::EmitLoop(state, [&signal](int value) { return signal.Invoke(value); });
}
BENCHMARK(EmitForeign)->Name("EmitForeign/event")->Apply(bench::EmitSizes);

// A lambda slot doing the same work as the member-function slot of the "event" rows.
auto MakeCallable(bench::cWork& work) {
  return [&work](int value) { return work.Add(value); };
}
using tCallableSlot =
    event::cCallableSlot<decltype(MakeCallable(std::declval<bench::cWork&>())), int, int>;

void EmitCallable(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<bench::cWork> works(count);
  std::vector<std::unique_ptr<tCallableSlot>> slots;
  tSignal signal("Signal");
  for (auto& work : works) {
    slots.push_back(std::make_unique<tCallableSlot>(MakeCallable(work), "Callable"));
    signal.Connect(slots.back().get(), true);
  }
  bench::EmitLoop(state, [&signal](int value) { return signal.Invoke(value); });
}
BENCHMARK(EmitCallable)->Name("EmitCallable/event")->Apply(bench::EmitSizes);

// The same lambdas linked in one line each, through a cConnections, which makes every slot with
// new as a receiver does.
void EmitLinked(benchmark::State& state) {
  std::vector<bench::cWork> works(static_cast<std::size_t>(state.range(0)));
  tSignal signal("Signal");
  event::cConnections links;
  for (auto& work : works) {
    links.Connect(signal, MakeCallable(work));
  }
  bench::EmitLoop(state, [&signal](int value) { return signal.Invoke(value); });
}
BENCHMARK(EmitLinked)->Name("EmitLinked/event")->Apply(bench::EmitSizes);

// Lambdas that take none of the signal's arguments: every emission hands them the leading none.
void EmitShorter(benchmark::State& state) {
  std::vector<bench::cWork> works(static_cast<std::size_t>(state.range(0)));
  tSignal signal("Signal");
  event::cConnections links;
  for (auto& work : works) {
    links.Connect(signal, [&work] { return work.Add(1); });
  }
  bench::EmitLoop(state, [&signal](int value) { return signal.Invoke(value); });
}
BENCHMARK(EmitShorter)->Name("EmitShorter/event")->Apply(bench::EmitSizes);

// The slots of the "event" rows linked in 8 ordered groups, one slot in eight to each.
void EmitGrouped(benchmark::State& state) {
  std::vector<cMethodSlot> slots(static_cast<std::size_t>(state.range(0)));
  tSignal signal("Signal");
  for (std::size_t i = 0; i < slots.size(); ++i) {
    signal.ConnectInGroup(&slots[i], static_cast<int>(i % 8));
  }
  bench::EmitLoop(state, [&signal](int value) { return signal.Invoke(value); });
}
BENCHMARK(EmitGrouped)->Name("EmitGrouped/event")->Apply(bench::EmitSizes);

// Every result collected into a vector reserved once, against the summing rows.
void EmitCollect(benchmark::State& state) {
  std::vector<cMethodSlot> slots(static_cast<std::size_t>(state.range(0)));
  tSignal signal("Signal");
  Wire(signal, slots);
  std::vector<int> results;
  results.reserve(slots.size());
  int value = 0;
  for (auto _ : state) {
    results.clear();
    signal.Collect([&results](int result) { results.push_back(result); }, ++value);
    benchmark::DoNotOptimize(results.data());
  }
}
BENCHMARK(EmitCollect)->Name("EmitCollect/event")->Apply(bench::EmitSizes);

// The lambdas of the "EmitLinked" rows, each tied to a live receiver.
void EmitTracked(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<bench::cWork> works(count);
  const auto receiver = std::make_shared<int>(0);
  tSignal signal("Signal");
  event::cConnections links;
  for (auto& work : works) {
    links.Connect(signal, event::Tracked(receiver, MakeCallable(work)));
  }
  bench::EmitLoop(state, [&signal](int value) { return signal.Invoke(value); });
}
BENCHMARK(EmitTracked)->Name("EmitTracked/event")->Apply(bench::EmitSizes);

// A family without a result, against libsigc++'s and Boost's void(int) signals.
class cVoidSlot final : public event::cSlot<void, int> {
 public:
  cVoidSlot() : cSlot(this, &cVoidSlot::Add, "Void") {}

 private:
  void Add(int value) { mi_Work.Add(value); }
  bench::cWork mi_Work;
};

void EmitVoid(benchmark::State& state) {
  std::vector<cVoidSlot> slots(static_cast<std::size_t>(state.range(0)));
  event::cSignal<void, int> signal("Signal");
  Wire(signal, slots);
  int value = 0;
  for (auto _ : state) {
    signal.Invoke(++value);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(EmitVoid)->Name("EmitVoid/event")->Apply(bench::EmitSizes);

// A class-type argument: a 40-character string by value, taken by reference by 8 slots.
class cTextSlot final : public event::cSlot<int, std::string> {
 public:
  cTextSlot() : cSlot(this, event::Method<&cTextSlot::Add>, "Text") {}

 private:
  int Add(const std::string& text) { return mi_Work.Add(text); }
  bench::cTextWork mi_Work;
};

void EmitString(benchmark::State& state) {
  std::vector<cTextSlot> slots(bench::kTextSlots);
  event::cSignal<int, std::string> signal("Signal");
  Wire(signal, slots);
  const std::string text = bench::Text();
  for (auto _ : state) {
    benchmark::DoNotOptimize(signal.Invoke(text));
  }
}
BENCHMARK(EmitString)->Name("EmitString/event");

// The same with the family's argument declared as a reference, which no Invoke copies.
class cTextReferenceSlot final : public event::cSlot<int, const std::string&> {
 public:
  cTextReferenceSlot() : cSlot(this, event::Method<&cTextReferenceSlot::Add>, "Text") {}

 private:
  int Add(const std::string& text) { return mi_Work.Add(text); }
  bench::cTextWork mi_Work;
};

void EmitStringReference(benchmark::State& state) {
  std::vector<cTextReferenceSlot> slots(bench::kTextSlots);
  event::cSignal<int, const std::string&> signal("Signal");
  Wire(signal, slots);
  const std::string text = bench::Text();
  for (auto _ : state) {
    benchmark::DoNotOptimize(signal.Invoke(text));
  }
}
BENCHMARK(EmitStringReference)->Name("EmitStringReference/event");

}  // namespace
