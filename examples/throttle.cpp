// A timeout throttles an endpoint: a call that comes sooner than the interval after the previous
// call does no work and returns the blocked result. The example installs its own clock, so it runs
// instantly and the same way every time.
#include "check.h"
#include "event/event.h"

namespace {

double gNowMs = 0.0;
double ManualClock() noexcept { return gNowMs; }

class cCounter final : public event::cSlot<int> {
 public:
  cCounter() : cSlot(this, &cCounter::Count, "Counter") {}
  int Calls = 0;

 private:
  int Count() { return ++Calls; }
};

bool Keep(int* result, int peerResult) {
  *result = peerResult;
  return true;
}

}  // namespace

int main() {
  const event::tClock previous = event::SetClock(&ManualClock);
  constexpr int kBlocked = -1;
  event::cSignal<int> refresh("Refresh");
  cCounter counter;
  refresh.Connect(&counter, true);
  refresh.SetCombiner(event::cFreeFunctor<bool, int*, int>(&Keep), 0);
  refresh.SetTimeout(200, kBlocked);

  gNowMs = 1000.0;
  bool ok = example::Check(refresh.Invoke() == 1, "the first call passes");
  gNowMs = 1150.0;
  ok = example::Check(refresh.Invoke() == kBlocked, "150 ms later the call is blocked") && ok;
  // A blocked call counts as a call: the interval now runs from 1150.
  gNowMs = 1300.0;
  ok =
      example::Check(refresh.Invoke() == kBlocked, "150 ms after the blocked one, blocked again") &&
      ok;
  gNowMs = 1500.0;
  ok = example::Check(refresh.Invoke() == 2, "200 ms after the last call it passes") && ok;
  ok = example::Check(counter.Calls == 2, "blocked calls never reached the slot") && ok;

  event::SetClock(previous);
  return ok ? 0 : 1;
}
