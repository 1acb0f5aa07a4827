// What the benchmarks of every library share: the handler's work, the sizes and the case names.
#ifndef EVENT_BENCH_BENCH_H
#define EVENT_BENCH_BENCH_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// The trivial work of every handler of every library: a running total keeps the call from being
// optimised away, and the argument comes back for the combiners to fold.
struct cWork {
  int Add(int value) {
    Total += value;
    return value;
  }
  int Total = 0;
};

// The work of the string cases: the handler reads the argument it takes by reference.
struct cTextWork {
  int Add(const std::string& text) {
    Total += static_cast<int>(text.size());
    return Total;
  }
  int Total = 0;
};

// The string cases emit this 40-character text, by value, to this many slots.
inline std::string Text() { return std::string(40, 'x'); }
constexpr int kTextSlots = 8;

// The combiner of the summing cases, written once for every library that folds results.
inline int Sum(int running, int result) { return running + result; }

// The same as a combiner over a range of slot results, the form Boost and libsigc++ take.
struct cSumOfResults {
  using result_type = int;
  template <class TIterator>
  int operator()(TIterator first, TIterator last) const {
    int sum = 0;
    for (; first != last; ++first) {
      sum = Sum(sum, *first);
    }
    return sum;
  }
};

// The measured loop of every emission case: @p emit called with a changing int argument.
template <class TEmit>
void EmitLoop(benchmark::State& state, TEmit emit) {
  int value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(emit(++value));
  }
}

// Objects made one by one with new, as users make them, each followed by an unrelated block of a
// changing size that stays alive, so that the objects do not lie side by side in the heap.
template <class T>
class cApart {
 public:
  explicit cApart(std::size_t count) {
    mi_Objects.reserve(count);
    mi_Others.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      mi_Objects.push_back(std::make_unique<T>());
      mi_Others.push_back(std::make_unique<char[]>(kOtherBase + kOtherStep * (i % kOtherKinds)));
    }
  }
  const std::vector<std::unique_ptr<T>>& Objects() const { return mi_Objects; }

 private:
  static constexpr std::size_t kOtherBase = 16;
  static constexpr std::size_t kOtherStep = 40;
  static constexpr std::size_t kOtherKinds = 4;
  std::vector<std::unique_ptr<T>> mi_Objects;
  std::vector<std::unique_ptr<char[]>> mi_Others;
};

// The loop of the construction rows: an object of type T made from @p args and destroyed again.
template <class T, class... TArgs>
void ConstructEach(benchmark::State& state, const TArgs&... args) {
  for (auto _ : state) {
    T object(args...);
    benchmark::DoNotOptimize(&object);
  }
}

// The churn case connects one slot to a signal that already has this many.
constexpr int kChurnBase = 16;

inline void EmitSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1)->Arg(8)->Arg(64)->Arg(512);
}

inline void ScalingSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);
}

}  // namespace bench

// Each library names its cases "<case>/<library>[/<N>]"; bench/report.py reads these names.
#define BENCH_EMIT(library, function) \
  BENCHMARK(function)->Name("Emit/" library)->Apply(bench::EmitSizes)
#define BENCH_EMIT_SUM(library, function) \
  BENCHMARK(function)->Name("EmitSum/" library)->Apply(bench::EmitSizes)
#define BENCH_CHURN(library, function) BENCHMARK(function)->Name("Churn/" library)
#define BENCH_LIFETIME(library, function) BENCHMARK(function)->Name("Lifetime/" library)
#define BENCH_CONSTRUCT(what, function) BENCHMARK(function)->Name("Construct/" what)
#define BENCH_SCALING(library, function) \
  BENCHMARK(function)->Name("Scaling/" library)->Apply(bench::ScalingSizes)

#endif
