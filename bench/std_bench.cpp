// The plain containers: a vector of std::function, the raw floor of virtual calls and a vector of
// delegates.
//
// None has a signal of its own, so the loop that calls the handlers is the emission, a
// push_back is a connection, and erasing the entry is the slot's destruction.
#include <algorithm>
#include <functional>
#include <vector>

#include "bench.h"
#include "raw_floor.h"

namespace {

using tFunctions = std::vector<std::function<int(int)>>;
using tPointers = std::vector<bench::iHandler*>;
using tDelegates = std::vector<bench::cDelegate>;

void Wire(tFunctions& functions, bench::cWork* works, int count) {
  for (int i = 0; i < count; ++i) {
    functions.emplace_back([work = works + i](int value) { return work->Add(value); });
  }
}

void Wire(tPointers& pointers, bench::iHandler* handlers, int count) {
  for (int i = 0; i < count; ++i) {
    pointers.push_back(bench::HandlerAt(handlers, i));
  }
}

void Wire(tDelegates& delegates, bench::cWork* works, int count) {
  const bench::cDelegate::tFunction add = bench::WorkAdd();
  for (int i = 0; i < count; ++i) {
    delegates.emplace_back(works + i, add);
  }
}

int Call(const std::function<int(int)>& function, int value) { return function(value); }
int Call(bench::iHandler* handler, int value) { return handler->Call(value); }
int Call(const bench::cDelegate& delegate, int value) { return delegate.Call(value); }

// The last result, as the libraries without a combiner return it.
template <class TList>
int CallLast(const TList& list, int value) {
  int last = 0;
  for (const auto& handler : list) {
    last = Call(handler, value);
  }
  return last;
}

template <class TList>
int CallSum(const TList& list, int value) {
  int sum = 0;
  for (const auto& handler : list) {
    sum = bench::Sum(sum, Call(handler, value));
  }
  return sum;
}

template <class TList, int (*call)(const TList&, int)>
void Emit(benchmark::State& state, const TList& list) {
  bench::EmitLoop(state, [&list](int value) { return call(list, value); });
}

// The handlers lie side by side in their list, their objects side by side in one array.
template <class TList, int (*call)(const TList&, int)>
void EmitOverWorks(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  std::vector<bench::cWork> works(static_cast<std::size_t>(count));
  TList list;
  Wire(list, works.data(), count);
  Emit<TList, call>(state, list);
}
BENCH_EMIT("function", (EmitOverWorks<tFunctions, &CallLast<tFunctions>>));
BENCH_EMIT_SUM("function", (EmitOverWorks<tFunctions, &CallSum<tFunctions>>));

template <int (*call)(const tPointers&, int)>
void EmitRaw(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  bench::iHandler* handlers = bench::NewHandlers(count);
  tPointers pointers;
  Wire(pointers, handlers, count);
  Emit<tPointers, call>(state, pointers);
  bench::DeleteHandlers(handlers);
}
BENCH_EMIT("raw", EmitRaw<&CallLast<tPointers>>);
BENCH_EMIT_SUM("raw", EmitRaw<&CallSum<tPointers>>);

BENCH_EMIT("delegate", (EmitOverWorks<tDelegates, &CallLast<tDelegates>>));
BENCH_EMIT_SUM("delegate", (EmitOverWorks<tDelegates, &CallSum<tDelegates>>));

void ChurnFunctions(benchmark::State& state) {
  std::vector<bench::cWork> works(bench::kChurnBase + 1);
  tFunctions functions;
  Wire(functions, works.data(), bench::kChurnBase);
  for (auto _ : state) {
    Wire(functions, works.data() + bench::kChurnBase, 1);
    functions.erase(functions.end() - 1);
  }
}
BENCH_CHURN("function", ChurnFunctions);

void ChurnRaw(benchmark::State& state) {
  bench::iHandler* handlers = bench::NewHandlers(bench::kChurnBase + 1);
  tPointers pointers;
  Wire(pointers, handlers, bench::kChurnBase);
  bench::iHandler* extra = bench::HandlerAt(handlers, bench::kChurnBase);
  for (auto _ : state) {
    pointers.push_back(extra);
    pointers.erase(std::find(pointers.begin(), pointers.end(), extra));
  }
  bench::DeleteHandlers(handlers);
}
BENCH_CHURN("raw", ChurnRaw);

void LifetimeFunctions(benchmark::State& state) {
  bench::cWork work;
  for (auto _ : state) {
    tFunctions functions;
    std::function<int(int)> function = [&work](int value) { return work.Add(value); };
    benchmark::DoNotOptimize(&functions);
    benchmark::DoNotOptimize(&function);
  }
}
BENCH_LIFETIME("function", LifetimeFunctions);

void LifetimeRaw(benchmark::State& state) {
  for (auto _ : state) {
    tPointers pointers;
    bench::iHandler* handler = bench::NewHandlers(1);
    benchmark::DoNotOptimize(&pointers);
    benchmark::DoNotOptimize(handler);
    bench::DeleteHandlers(handler);
  }
}
BENCH_LIFETIME("raw", LifetimeRaw);

// The handler alone, in storage on the stack as the signal and the slot of the other
// construction rows are; its class is out of sight, so this includes a call into its unit to
// construct it and one to destroy it.
void ConstructRaw(benchmark::State& state) {
  for (auto _ : state) {
    bench::cHandlerStorage storage;
    bench::iHandler* handler = bench::ConstructHandler(storage);
    benchmark::DoNotOptimize(handler);
    bench::DestroyHandler(handler);
  }
}
BENCH_CONSTRUCT("raw", ConstructRaw);

void ConstructDelegate(benchmark::State& state) {
  bench::cWork work;
  const bench::cDelegate::tFunction add = bench::WorkAdd();
  for (auto _ : state) {
    bench::cDelegate delegate(&work, add);
    benchmark::DoNotOptimize(&delegate);
  }
}
BENCH_CONSTRUCT("delegate", ConstructDelegate);

// Slots leave in creation order, so each one is erased from the front.
void ScalingFunctions(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  std::vector<bench::cWork> works(static_cast<std::size_t>(count));
  tFunctions functions;
  for (auto _ : state) {
    Wire(functions, works.data(), count);
    while (!functions.empty()) {
      functions.erase(functions.begin());
    }
  }
}
BENCH_SCALING("function", ScalingFunctions);

void ScalingRaw(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  bench::iHandler* handlers = bench::NewHandlers(count);
  tPointers pointers;
  for (auto _ : state) {
    Wire(pointers, handlers, count);
    for (int i = 0; i < count; ++i) {
      pointers.erase(std::find(pointers.begin(), pointers.end(), bench::HandlerAt(handlers, i)));
    }
  }
  bench::DeleteHandlers(handlers);
}
BENCH_SCALING("raw", ScalingRaw);

}  // namespace
